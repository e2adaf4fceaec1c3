/*
 * Saves and copies captured display pictures, reporting failures through callbacks or the log.
 * Each save asks for a path first and then writes with writeBitmapFile. A simulation-file refusal
 * arrives as a thrown quivex_error and is caught here, so it ends as a message and a false result
 * and does not propagate.
 */
#include "Displays/DisplayAction.h"

#include "Base/FileSaving.h"
#include "Base/quivex_error.h"
#include "Platform/Log.h"

const char* const kBitmapDefaultExtension = ".bmp";
const char* const kBitmapFileFilter = "BitMaps (*.bmp)|*.bmp|All Files (*.*)|*.*||";

namespace {

// The heading of a picture that was not written, the reason on the next line.
const std::string kPictureNotWritten = "File not found!\n";

}  // namespace

bool saveDisplayPicture(const std::optional<RgbImage>& capture, const BitmapSaveSteps& steps) {
  // The error is shown before any dialog, so the user is never asked for a path when there is no
  // picture.
  if (!capture) {
    steps.showError("Cannot create bitmap from display", "Error!");
    return false;
  }
  const std::optional<std::string> path = steps.askPath();
  if (!path) return false;
  std::string failure;
  // The old heading stays; the next line says which file and why, as other saves do.
  try {
    if (!writeBitmapFile(*path, *capture, failure)) {
      // The second line is built by fileNotWritten from the path and the system's failure text.
      steps.showError(kPictureNotWritten + fileNotWritten(*path, failure).detail, "Error!");
      return false;
    }
  } catch (const quivex_error& refused) {
    steps.showError(kPictureNotWritten + refused.detail, "Error!");
    return false;
  }
  return true;
}

bool exportPreviewPicture(const RgbImage& capture, const std::function<std::optional<std::string>()>& askPath,
                          const std::function<void(const std::string&, const std::string&)>& showRefusal) {
  const std::optional<std::string> path = askPath();
  if (!path) return false;
  try {
    if (!writeBitmapFile(*path, capture)) {
      // A plain write failure in a preview export is only logged; no box is shown.
      QUIVEX_LOG_AS(__FILE__, "CopyDisplay::doExportToBitmapFile", 2, "Cannot open the bitmap file.");
      return false;
    }
  } catch (const quivex_error& refused) {
    QUIVEX_LOG_AS(__FILE__, "CopyDisplay::doExportToBitmapFile", 2, refused.detail);
    // showRefusal is optional; without it the refusal is only logged.
    if (showRefusal) showRefusal(kPictureNotWritten + refused.detail, "Error!");
    return false;
  }
  return true;
}

bool copyPreviewPicture(const RgbImage& capture, const std::function<bool(const RgbImage&)>& putOnClipboard) {
  if (putOnClipboard(capture)) return true;
  QUIVEX_LOG_AS(__FILE__, "CopyDisplay::doCopyToClipboard", 2, "Cannot open the clipboard.");
  return false;
}

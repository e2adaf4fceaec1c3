#pragma once
// What the main view asks of the windowing layer to draw and copy its display, and
// the platform-free steps of saving a display picture as a bitmap file.

#include <functional>
#include <optional>
#include <string>

#include "Displays/DisplayBitmap.h"

class QuivexView;

class DisplayAction {
 public:
  virtual ~DisplayAction() = default;
  // gdiOnly: the 2-D picture is the whole picture; else the OpenGL one replaces it.
  virtual void copyDisplayToClipboard(QuivexView& view, bool gdiOnly) = 0;
  virtual void saveDisplayAsBitmap(QuivexView& view, bool gdiOnly) = 0;
  virtual void copyDataToClipboard(QuivexView& view) = 0;
  virtual void invalidate() = 0;
  // Makes the view's GL context current, then draws the current display.
  virtual void draw(QuivexView& view) = 0;
};

// The save dialog of display pictures.
extern const char* const kBitmapDefaultExtension;  // ".bmp"
extern const char* const kBitmapFileFilter;

// How saving a picture reaches the user.
struct BitmapSaveSteps {
  // The save dialog (overwrite prompt included): the chosen path, or nothing when
  // cancelled.
  std::function<std::optional<std::string>()> askPath;
  // An error box with an error icon.
  std::function<void(const std::string& text, const std::string& caption)> showError;
};

// Saves a captured view picture: no picture shows "Cannot create bitmap from
// display"; a cancelled dialog does nothing; a file that cannot be written shows
// "File not found!" and, on the next line, 'the file could not be written: "<path>"
// (<the system's reason>)', and leaves an existing file as it was; so does a file
// that holds a simulation, with 'cannot write "<path>": it is a simulation file (its
// first bytes are a simulation file's header)' on the next line (writeBitmapFile).
// All under "Error!". True when the file was written.
bool saveDisplayPicture(const std::optional<RgbImage>& capture, const BitmapSaveSteps& steps);

// The same for a dialog preview's picture, whose failures only go to the log, but for
// a file that holds a simulation: showRefusal (text, caption) says so as
// saveDisplayPicture does.
bool exportPreviewPicture(const RgbImage& capture, const std::function<std::optional<std::string>()>& askPath,
                          const std::function<void(const std::string&, const std::string&)>& showRefusal = nullptr);
// A dialog preview's picture to the clipboard; putOnClipboard is false when the
// clipboard could not be opened, which is logged.
bool copyPreviewPicture(const RgbImage& capture, const std::function<bool(const RgbImage&)>& putOnClipboard);

#pragma once
// Where the sample dialogs get their 3-D preview: the OpenGL sample control in a
// canvas of its own, steered through SamplePreview.
#include <string>

#include <wx/window.h>

#include "Dialogs/SamplePreview.h"

class OptionsDistributions;
class ViewTransform;
class quivex_sample;

// Ids of the sample previews in the settings dialogs.
constexpr int kScanPointPreviewId = 12686;
constexpr int kDistributionPreviewId = 12687;

struct SamplePreviewSetup {
  ViewTransform* camera = nullptr;
  const quivex_sample* sample = nullptr;
  OptionsDistributions* distributions = nullptr;
  bool showObjects = false;
  bool showRegions = true;
  std::string windowText;  // "openGLCreateSample", "openGLSample"
  int id = kScanPointPreviewId;
};

struct SamplePreviewWindow {
  wxWindow* window = nullptr;        // child of the parent, owned by it
  SamplePreview* preview = nullptr;  // the same object's steering interface
};

// The one place that chooses the sample preview control.
SamplePreviewWindow createSamplePreview(wxWindow* parent, const SamplePreviewSetup& setup);

class SampleDialogHost;

// "&Copy Display": the preview's picture on the clipboard. "Export &Display": the
// picture as a ".bmp" file the host's save dialog names. A preview that cannot be
// drawn says so; a clipboard or file that fails goes to the log. True when done.
bool copyPreviewDisplay(wxWindow* previewWindow, SampleDialogHost& host);
bool exportPreviewDisplay(wxWindow* previewWindow, SampleDialogHost& host);
// A dialog's command: copyId and exportId run the two above; false (nothing done)
// for any other id.
bool runPreviewPictureCommand(int id, int copyId, int exportId, wxWindow* previewWindow, SampleDialogHost& host);

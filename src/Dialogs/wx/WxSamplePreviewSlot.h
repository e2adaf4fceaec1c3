#pragma once
// Where the sample dialogs get their 3-D preview: the OpenGL sample control in a
// canvas of its own, steered through SamplePreview.
#include <string>

#include <wx/window.h>

#include "Dialogs/SamplePreview.h"

class OptionsDistributions;
class ViewTransform;
class quivex_sample;

struct SamplePreviewSetup {
  ViewTransform* camera = nullptr;
  quivex_sample* sample = nullptr;
  OptionsDistributions* distributions = nullptr;
  bool showObjects = false;
  bool showRegions = true;
  std::string windowText;  // "openGLCreateSample", "openGLSample"
};

struct SamplePreviewWindow {
  wxWindow* window = nullptr;        // child of the parent, owned by it
  SamplePreview* preview = nullptr;  // the same object's steering interface
};

// The one place that chooses the preview control (id 12686).
SamplePreviewWindow createSamplePreview(wxWindow* parent, const SamplePreviewSetup& setup);

#pragma once
// The OpenGL previews beside the microscope and distributions dialogs: a canvas that
// owns its control, and the steering interface the neutral dialog calls.

#include <memory>

#include "Dialogs/Distribution_Dlg.h"
#include "Dialogs/Micro_Dlg.h"

class wxWindow;

struct ScanPointPreviewWindow {
  wxWindow* window = nullptr;                 // a child of the parent given
  std::unique_ptr<ScanPointPreview> preview;  // what the dialog calls; dies before the dialog's copies
};

class SamplePreview;

struct DistributionPreviewWindow {
  wxWindow* window = nullptr;
  std::unique_ptr<DistributionPreview> preview;
  SamplePreview* samplePreview = nullptr;  // the window's, for the sample toolbox
};


ScanPointPreviewWindow createScanPointPreviewWindow(wxWindow* parent, Micro_Dlg& dialog);
DistributionPreviewWindow createDistributionPreviewWindow(wxWindow* parent, Distribution_Dlg& dialog);

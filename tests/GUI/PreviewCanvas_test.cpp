// The three previews in a dialog window: each makes its own context and draws a
// picture that its copy reads back; a paint that fails stays the preview's own.

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <cstdlib>
#include <new>

#include "GL/Dialogs/COpenGLIntTheme.h"
#include "GL/Dialogs/COpenGLScanMicro.h"
#include "GL/Dialogs/OpenGLSample.h"
#include "Wx/Dialogs/WxPreviewCanvas.h"
#include "Displays/CameraSteps.h"
#include "Options/OptionsMicroscope.h"
#include "PreviewSettle.h"
#include "Sample/quivex_sample.h"
#include "SampleObjects/Sphere.h"

namespace {

// Counts pixels with any channel below 255, reading the buffer as RGB triples; the loop stops when
// fewer than three bytes remain, so a trailing partial triple is ignored.
int notWhite(const RgbImage& image) {
  int count = 0;
  for (std::size_t i = 0; i + 2 < image.pixels.size(); i += 3)
    if (image.pixels[i] != 255 || image.pixels[i + 1] != 255 || image.pixels[i + 2] != 255) ++count;
  return count;
}

TEST(PreviewCanvas, ThreePreviewsDrawInOneDialog) {
  previewPaints();  // counting before the previews show
  quivex_sample sample;
  auto* sphere = new Sphere();
  sphere->radius = 50.0;
  // A radius of 50 centred at z = -51 puts the sphere's top at z = -1.
  sphere->translation = Vector3(0.0, 0.0, -51.0);
  sample.addObject(sphere);
  ASSERT_EQ(sample.generateRegions().code, ErrorNone);
  // Only the green channel is set, once per generated region.
  for (auto& entry : sample.regions) entry.second->color[1] = 0.8;

  ViewTransform sampleCamera, scanCamera;
  OpenGLSample samplePreview(&sampleCamera, &sample, nullptr);
  ScanPositions positions = {{0, 0, 0}, {60, 0, 0}};
  OptionsMicroscope microscope;
  microscope.beamRadius = 10;
  scanCamera.eyeTranslation[2] = 400;
  // The scan preview reads the positions, the beam radius and its own camera, set 400 away.
  COpenGLScanMicro scanPreview(&sample, &positions, &microscope, &scanCamera);
  std::map<int32_t, ThemeColour> stops = {{5, {1, 0, 0}}, {20, {0, 0, 1}}};
  COpenGLIntTheme themePreview(&stops);

  auto* dialog = new wxDialog(nullptr, wxID_ANY, "Previews");
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* sampleCanvas = new WxPreviewCanvas(dialog, samplePreview, 12687, wxSize(200, 200));
  auto* scanCanvas = new WxPreviewCanvas(dialog, scanPreview, 12686, wxSize(200, 200));
  auto* themeCanvas = new WxPreviewCanvas(dialog, themePreview, wxID_ANY, wxSize(60, 200));
  for (wxWindow* canvas : std::initializer_list<wxWindow*>{sampleCanvas, scanCanvas, themeCanvas})
    row->Add(canvas, 0, wxALL, 4);
  dialog->SetSizerAndFit(row);
  dialog->Show();
  // Captures are only checked after the previews report they have painted.
  ASSERT_TRUE(settlePreviews()) << "the previews were not painted";

  int index = 0;
  for (WxPreviewCanvas* canvas : {sampleCanvas, scanCanvas, themeCanvas}) {
    SCOPED_TRACE(index++);
    const std::optional<RgbImage> picture = canvas->capture();
    ASSERT_TRUE(picture) << "no GL context under the test display";
    EXPECT_EQ(picture->width, canvas->GetClientSize().x);
    // More than a fiftieth of the picture must be drawn: for a 200 by 200 canvas, over 800 pixels.
    EXPECT_GT(notWhite(*picture), picture->width * picture->height / 50);
    if (const char* keep = std::getenv("QUIVEX_KEEP_PICTURES"))
      writeBitmapFile(std::string(keep) + "/preview-canvas-" + std::to_string(index) + ".bmp", *picture);
  }
  // Drawing the scan preview leaves its camera in projection mode 1.
  EXPECT_EQ(scanCamera.projectionMode, 1);

  // The wheel over a preview zooms the host's camera.
  const double distance = sampleCamera.eyeTranslation[2];
  // A rotation of 120 over a delta of 120 is one notch, which should shorten the sample camera's
  // distance by the fraction kPreviewWheelStep.
  wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
  wheel.m_wheelRotation = 120;
  wheel.m_wheelDelta = 120;
  wheel.m_x = 10;
  wheel.m_y = 10;
  sampleCanvas->GetEventHandler()->ProcessEvent(wheel);
  EXPECT_NEAR(sampleCamera.eyeTranslation[2], distance * (1 - kPreviewWheelStep), 1e-9);
  dialog->Destroy();
  // Runs pending events after the dialog's Destroy, before the previews and sample go out of
  // scope.
  wxYield();
}

// A preview whose every paint runs out of memory.
struct FailingPreview : COpenGLStatic {
  FailingPreview() : COpenGLStatic(nullptr) {}
  // Counts each attempt before throwing, so the test can see that painting was tried again after a
  // failure.
  void paint() override {
    ++paints;
    throw std::bad_alloc();
  }
  int paints = 0;
};

// A failed paint is the preview's own: the dialog around it keeps running and closes
// as the user closes it.
TEST(PreviewCanvas, APaintThatRunsOutOfMemoryLeavesItsDialogRunning) {
  // Declared before the dialog, so the dialog and its canvas are destroyed before the preview they
  // draw.
  FailingPreview preview;
  wxDialog dialog(nullptr, wxID_ANY, "Preview");
  auto* canvas = new WxPreviewCanvas(&dialog, preview, wxID_ANY, wxSize(120, 120));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(canvas);
  dialog.SetSizerAndFit(sizer);
  wxTimer timer;
  int ticks = 0;
  // Every 20 ms, asks for another paint until three have failed or 299 ticks (about six seconds)
  // pass, then ends the modal loop with wxID_OK.
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (preview.paints < 3 && ++ticks < 300) {
      // The redraw callback is only called when set.
      if (preview.redraw) preview.redraw();  // as a host's repaint does
      return;
    }
    timer.Stop();
    dialog.EndModal(wxID_OK);
  });
  timer.Start(20);
  int result = 0;
  // The out-of-memory exceptions must not escape the modal loop.
  EXPECT_NO_THROW(result = dialog.ShowModal());
  timer.Stop();
  EXPECT_EQ(result, wxID_OK);
  EXPECT_GE(preview.paints, 3);
}

}  // namespace

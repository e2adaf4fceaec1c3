// The OpenGL previews in the dialogs that host them: each dialog opens with a preview
// canvas that draws its sample, points or colours, and the scan-point preview's mouse
// and tools reach the microscope dialog's fields and point list.

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include "Application/ApplicationTestSupport.h"
#include "Dialogs/gl/COpenGLScanMicro.h"
#include "Dialogs/wx/WxDistributionsDialog.h"
#include "Dialogs/wx/WxLayerDialog.h"
#include "Dialogs/wx/WxMicroscopeDialog.h"
#include "Dialogs/wx/WxPreviewCanvas.h"
#include "SampleObjects/Sphere.h"
#include "SettingsDialogDriver.h"
#include "support/LayerDialogInputs.h"

using namespace apptest;

namespace {

const std::string& kProgramDir = programDir();

// A sphere half sunk in a substrate, its regions built and coloured (they start black).
void makeSphereOnSubstrate(quivex_sample& sample) {
  sample.hasSubstrate = 1;
  auto* sphere = new Sphere();
  sphere->radius = 40.0;
  sphere->translation = Vector3(0.0, 0.0, -20.0);
  sample.addObject(sphere);
  ASSERT_EQ(sample.generateRegions().code, ErrorNone);
  double red = 0.9;
  for (auto& entry : sample.regions) {
    entry.second->color[0] = red;
    entry.second->color[1] = 0.7;
    red -= 0.5;
  }
}

WxPreviewCanvas* findPreview(wxWindow* window) {
  if (auto* canvas = dynamic_cast<WxPreviewCanvas*>(window)) return canvas;
  for (wxWindow* child : window->GetChildren())
    if (WxPreviewCanvas* found = findPreview(child)) return found;
  return nullptr;
}

void settle() {
  for (int i = 0; i < 20; ++i) {
    wxYield();
    wxMilliSleep(10);
  }
}

// Distinct colours of the preview's picture; a blank or failed preview has one.
std::size_t pictureColours(WxPreviewCanvas* canvas, const std::string& name) {
  EXPECT_NE(canvas, nullptr) << name;
  if (!canvas) return 0;
  const std::optional<RgbImage> picture = canvas->capture();
  EXPECT_TRUE(picture) << name << ": no GL context under the test display";
  if (!picture) return 0;
  std::set<unsigned> colours;
  for (std::size_t i = 0; i + 2 < picture->pixels.size(); i += 3)
    colours.insert(picture->pixels[i] << 16 | picture->pixels[i + 1] << 8 | picture->pixels[i + 2]);
  // Kept for people to look at when QUIVEX_GUI_SHOTS names a folder.
  if (const char* keep = std::getenv("QUIVEX_GUI_SHOTS")) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxImage image(picture->width, picture->height);
    std::copy(picture->pixels.begin(), picture->pixels.end(), image.GetData());
    image.SaveFile(std::string(keep) + "/preview-" + name + ".png", wxBITMAP_TYPE_PNG);
  }
  return colours.size();
}

class DialogPreviews : public Application {};

}  // namespace

TEST_F(DialogPreviews, MicroscopePreviewDrawsAndItsMouseReachesTheDialog) {
  start();
  simulation_* simulation = addDisplayedSimulation(*app, "a");
  makeSphereOnSubstrate(simulation->data().definedSample());
  simulation->data().definedPositions = {{0, 0, 0}, {20, 0, 0}};
  ViewTransform camera;
  camera.eyeTranslation[2] = 300;
  auto* dialog = new WxMicroscopeDialog(nullptr, simulation, camera, nullptr);
  dialog->Show();
  settle();
  WxPreviewCanvas* canvas = findPreview(dialog);
  ASSERT_EQ(canvas, dialog->previewWindow());
  EXPECT_GE(pictureColours(canvas, "microscope"), 4u);

  // A move shows the world point under the pointer; a single-point click adds it
  // through the dialog, whose count follows.
  const wxSize size = canvas->GetClientSize();
  wxMouseEvent move(wxEVT_MOTION);
  move.m_x = size.x / 2 + 5;
  move.m_y = size.y / 2;
  canvas->GetEventHandler()->ProcessEvent(move);
  const std::string shownX = static_cast<wxTextCtrl*>(dialog->control(Micro_Dlg::IdMouseX))->GetValue().utf8_string();
  EXPECT_NE(shownX, "0") << shownX;
  EXPECT_NE(dialog->model().cursor()[0], 0.0);

  camera.leftButtonAction = ToolSinglePoint;
  wxMouseEvent down(wxEVT_LEFT_DOWN);
  down.m_x = move.m_x;
  down.m_y = move.m_y;
  canvas->GetEventHandler()->ProcessEvent(down);
  wxMouseEvent up(wxEVT_LEFT_UP);
  up.m_x = move.m_x;
  up.m_y = move.m_y;
  canvas->GetEventHandler()->ProcessEvent(up);
  EXPECT_EQ(dialog->model().workingPoints().size(), 3u);
  EXPECT_EQ(static_cast<wxTextCtrl*>(dialog->control(Micro_Dlg::IdPointCount))->GetValue(), "3");

  // A delete band over the whole preview empties the list, and the count follows.
  camera.leftButtonAction = ToolDelete;
  wxMouseEvent press(wxEVT_LEFT_DOWN);
  press.m_x = press.m_y = 1;
  canvas->GetEventHandler()->ProcessEvent(press);
  wxMouseEvent release(wxEVT_LEFT_UP);
  release.m_x = size.x - 2;
  release.m_y = size.y - 2;
  canvas->GetEventHandler()->ProcessEvent(release);
  EXPECT_TRUE(dialog->model().workingPoints().empty());
  EXPECT_EQ(static_cast<wxTextCtrl*>(dialog->control(Micro_Dlg::IdPointCount))->GetValue(), "0");
  dialog->Destroy();
  settle();
}

TEST_F(DialogPreviews, DistributionsAndLayerPreviewsDrawTheSample) {
  LayerDialogInputs inputs;
  makeSphereOnSubstrate(inputs.sample);
  OptionsDistributions distributions;
  distributions.energyByPositionEnabled = 1;
  auto* dialog = new WxDistributionsDialog(nullptr, inputs.sample, distributions, inputs.camera, nullptr);
  dialog->Show();
  settle();
  EXPECT_GE(pictureColours(findPreview(dialog), "distributions"), 4u);
  dialog->Destroy();

  auto* layers = new WxLayerDialog(nullptr, &inputs.wizardMode, &inputs.simulator, inputs.sample, inputs.options,
                                   &inputs.camera, inputs.library);
  layers->Show();
  settle();
  EXPECT_GE(pictureColours(findPreview(layers), "layers"), 4u);
  layers->Destroy();
  settle();
}

TEST_F(DialogPreviews, ThemeDialogStripShowsItsColours) {
  OptionsIntensityTheme theme;
  theme.colourStops = {{4, {1, 0, 0}}, {16, {0, 1, 0}}, {28, {0, 0, 1}}};
  std::size_t colours = 0;
  EXPECT_EQ(runDriven(
                [&](wxWindow* d) {
                  settle();
                  colours = pictureColours(findPreview(d), "theme");
                  click(d, wxID_OK);
                },
                [&] { return runIntensityThemeDialog(nullptr, theme); }),
            0);
  // A ramp through three stops: many shades, not a flat fill.
  EXPECT_GE(colours, 16u);
}

// The OpenGL previews in the dialogs that host them: each dialog opens with a preview
// canvas that draws its sample, points or colours, and the scan-point preview's mouse
// and tools reach the microscope dialog's fields and point list.

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/image.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "Application/ApplicationTestSupport.h"
#include "GL/Dialogs/COpenGLScanMicro.h"
#include "Wx/Dialogs/WxCreateSampleDialog.h"
#include "Wx/Dialogs/WxDistributionsDialog.h"
#include "Wx/Dialogs/WxFileDialogs.h"
#include "Wx/Dialogs/WxLayerDialog.h"
#include "Wx/Dialogs/WxMicroscopeDialog.h"
#include "Wx/Dialogs/WxPreviewCanvas.h"
#include "Wx/Dialogs/WxSampleToolbox.h"
#include "SampleObjects/Sphere.h"
#include "PreviewSettle.h"
#include "SettingsDialogDriver.h"
#include "support/LayerDialogInputs.h"
#include "support/TempDir.h"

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

void settle() { EXPECT_TRUE(settlePreviews()) << "the shown previews were not painted"; }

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

// The share of the picture's most common colour: 1 for a flat fill (a camera inside
// the sample shows one), well below for a sample seen whole.
double commonestShare(WxPreviewCanvas* canvas) {
  const std::optional<RgbImage> picture = canvas ? canvas->capture() : std::nullopt;
  if (!picture || picture->pixels.empty()) return 1.0;
  std::map<unsigned, std::size_t> counts;
  std::size_t most = 0;
  for (std::size_t i = 0; i + 2 < picture->pixels.size(); i += 3)
    most = std::max(most, ++counts[picture->pixels[i] << 16 | picture->pixels[i + 1] << 8 | picture->pixels[i + 2]]);
  return static_cast<double>(most) / (picture->pixels.size() / 3);
}

// A menu command sent to a dialog, as its menu buttons send them.
void sendMenu(wxWindow* window, int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  event.SetEventObject(window);
  window->GetEventHandler()->ProcessEvent(event);
}

// A drag of the left button over the canvas, as the mouse makes it.
void drag(wxWindow* canvas, wxPoint from, wxPoint to) {
  wxMouseEvent down(wxEVT_LEFT_DOWN);
  down.m_x = from.x, down.m_y = from.y;
  down.m_leftDown = true;
  canvas->GetEventHandler()->ProcessEvent(down);
  wxMouseEvent move(wxEVT_MOTION);
  move.m_x = to.x, move.m_y = to.y;
  move.m_leftDown = true;
  canvas->GetEventHandler()->ProcessEvent(move);
  wxMouseEvent up(wxEVT_LEFT_UP);
  up.m_x = to.x, up.m_y = to.y;
  canvas->GetEventHandler()->ProcessEvent(up);
}

// "&Copy Display" puts the preview's picture on the clipboard and "Export &Display"
// writes it to the ".bmp" file the program's save dialog names.
void expectPictureCommands(wxWindow* dialog, WxPreviewCanvas* canvas, int copyId, int exportId,
                           const std::string& bitmap) {
  ASSERT_NE(canvas, nullptr);
  const wxSize size = canvas->GetClientSize();
  sendMenu(dialog, copyId);
  settle();
  ASSERT_TRUE(wxTheClipboard->Open());
  wxBitmapDataObject copied;
  const bool got = wxTheClipboard->IsSupported(wxDF_BITMAP) && wxTheClipboard->GetData(copied);
  wxTheClipboard->Close();
  ASSERT_TRUE(got) << "no picture on the clipboard";
  EXPECT_EQ(copied.GetBitmap().GetWidth(), size.x);
  EXPECT_EQ(copied.GetBitmap().GetHeight(), size.y);

  ScriptedAnswers& answers = scriptedAnswers();
  answers.active = true;
  answers.files = {bitmap};
  sendMenu(dialog, exportId);
  answers.active = false;
  EXPECT_TRUE(answers.files.empty()) << "the save dialog was asked";
  wxImage written;
  ASSERT_TRUE(written.LoadFile(bitmap, wxBITMAP_TYPE_BMP)) << bitmap;
  EXPECT_EQ(written.GetWidth(), size.x);
  std::set<unsigned> colours;
  for (int i = 0; i < written.GetWidth() * written.GetHeight(); ++i)
    colours.insert(written.GetData()[3 * i] << 16 | written.GetData()[3 * i + 1] << 8 | written.GetData()[3 * i + 2]);
  EXPECT_GE(colours.size(), 4u) << "a picture, not a blank";
}

class DialogPreviews : public Application {
 protected:
  void SetUp() override {
    Application::SetUp();
    previewPaints();  // counting before the first preview shows
  }
};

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

TEST_F(DialogPreviews, CreateSamplePreviewFramesWhatIsAddedAndGivesItsPicture) {
  LayerDialogInputs inputs;
  inputs.sample.substrate.scale = Vector3(10000, 10000, 10000);
  WxSampleDialogHost host(nullptr);
  CreateSampleDlg create(&inputs.camera, &inputs.simulator, inputs.sample, &inputs.options, host);
  create.substrateSize = 10000;
  auto* dialog = new WxCreateSampleDialog(nullptr, create);
  dialog->Show();
  settle();
  WxPreviewCanvas* canvas = findPreview(dialog);
  ASSERT_NE(canvas, nullptr);

  // "Use Substrate" ticked, then a sphere: each time the camera is aimed at the sample,
  // never left inside the substrate's 10 um face or the sphere.
  auto* useSubstrate = static_cast<wxCheckBox*>(dialog->FindWindow(kControlUseSubstrate));
  useSubstrate->SetValue(true);
  wxCommandEvent ticked(wxEVT_CHECKBOX, kControlUseSubstrate);
  ticked.SetInt(1);
  ticked.SetEventObject(useSubstrate);
  useSubstrate->GetEventHandler()->ProcessEvent(ticked);
  settle();
  EXPECT_EQ(inputs.sample.hasSubstrate, 1);
  EXPECT_LT(commonestShare(canvas), 0.9) << "the substrate face seen whole";
  pictureColours(canvas, "create-substrate");

  sendMenu(dialog, kCmdAddSphere);
  settle();
  ASSERT_EQ(inputs.sample.objects.size(), 1u);
  EXPECT_LT(commonestShare(canvas), 0.9) << "the sphere seen whole";
  EXPECT_GE(pictureColours(canvas, "create-sphere"), 4u);

  TempDir folder;
  expectPictureCommands(dialog, canvas, kCmdCopyDisplay, kCmdExportDisplay, folder.file("create.bmp"));
  dialog->Destroy();
  settle();
}

TEST_F(DialogPreviews, LayerPreviewGivesItsPicture) {
  LayerDialogInputs inputs;
  makeSphereOnSubstrate(inputs.sample);
  auto* layers = new WxLayerDialog(nullptr, &inputs.wizardMode, &inputs.simulator, inputs.sample, inputs.options,
                                   &inputs.camera, inputs.library);
  layers->Show();
  settle();
  EXPECT_LT(commonestShare(findPreview(layers)), 0.9);
  TempDir folder;
  expectPictureCommands(layers, findPreview(layers), kLayerCopyDisplay, kLayerExportDisplay, folder.file("layers.bmp"));
  layers->Destroy();
  settle();
}

TEST_F(DialogPreviews, DistributionsDialogHasTheSampleToolbox) {
  LayerDialogInputs inputs;
  makeSphereOnSubstrate(inputs.sample);
  OptionsDistributions distributions;
  inputs.camera.leftButtonAction = MousePan;
  auto* dialog = new WxDistributionsDialog(nullptr, inputs.sample, distributions, inputs.camera, nullptr);
  dialog->Show();
  settle();
  WxSampleToolStrip* strip = dialog->toolStrip();
  ASSERT_NE(strip, nullptr);
  EXPECT_TRUE(strip->IsShown());
  for (const ToolboxButton& b : SampleTools_dlg::buttons()) {
    wxWindow* button = dialog->FindWindow(b.id);
    ASSERT_NE(button, nullptr) << b.text;
    EXPECT_TRUE(button->IsShownOnScreen()) << b.text;
  }
  EXPECT_TRUE(strip->button(SampleTools_dlg::Translation)->GetValue()) << "the camera's mouse mode pressed";

  // Its buttons steer the preview's camera: rotation for the mouse, then a flat view.
  wxCommandEvent rotation(wxEVT_TOGGLEBUTTON, SampleTools_dlg::Rotation);
  strip->button(SampleTools_dlg::Rotation)->GetEventHandler()->ProcessEvent(rotation);
  EXPECT_EQ(inputs.camera.leftButtonAction, MouseRotate);
  wxCommandEvent flat(wxEVT_TOGGLEBUTTON, SampleTools_dlg::Flat);
  strip->button(SampleTools_dlg::Flat)->GetEventHandler()->ProcessEvent(flat);
  settle();
  EXPECT_EQ(inputs.camera.projectionMode, 1);
  EXPECT_LT(commonestShare(findPreview(dialog)), 0.95) << "the flat view shows the sample";
  pictureColours(findPreview(dialog), "distributions-flat");
  dialog->Destroy();
  settle();
}

TEST_F(DialogPreviews, MicroscopePreviewFramesThePointsAndPlacesLinesInTheScanPlane) {
  start();
  simulation_* simulation = addDisplayedSimulation(*app, "a");
  quivex_sample& sample = simulation->data().definedSample();
  sample.substrate.scale = Vector3(4000, 4000, 4000);
  makeSphereOnSubstrate(sample);
  simulation->data().definedPositions = {{0, 0, 0}, {20, 0, 0}};
  OptionsMicroscope& microscope = simulation->data().definedOptions().microscope;
  microscope.advancedBeamSettings = 1;
  microscope.scanningMode = ScanXZ;
  microscope.yPlanePosition = 50;
  microscope.scanPointSpacing = 100;
  ViewTransform camera;
  camera.eyeTranslation[2] = 1e6;  // a zoom an earlier opening left
  camera.rotationCentre[0] = 3e5;
  auto* dialog = new WxMicroscopeDialog(nullptr, simulation, camera, nullptr);
  dialog->Show();
  settle();
  WxPreviewCanvas* canvas = findPreview(dialog);
  ASSERT_NE(canvas, nullptr);
  // Framed on the points and the sphere (80 nm), not on the stale view.
  EXPECT_LT(camera.eyeTranslation[2], 1000);
  EXPECT_NEAR(camera.rotationCentre[0], 0, 100);
  EXPECT_EQ(camera.orthographicView, 1);
  EXPECT_LT(commonestShare(canvas), 0.95);
  EXPECT_GE(pictureColours(canvas, "microscope-framed"), 4u);
  EXPECT_TRUE(canvas->GetCursor().IsOk()) << "the scan-point cursor";
  EXPECT_FALSE(canvas->GetCursor().IsSameAs(*wxSTANDARD_CURSOR));

  // 10 nm a pixel, the middle of pixel a0 at x = -500 and of row b0 at z = -100: a
  // drag of 100 pixels across is a 1000 nm line, 11 points at 100 nm from its start
  // to its end, all in the XZ plane at y = 50.
  const wxSize size = canvas->GetClientSize();
  const int a0 = size.x / 2 - 50, b0 = size.y / 2;
  camera.eyeTranslation[2] = 10.0 * size.y;
  camera.rotationCentre[0] = -500 - 10.0 * a0 - 5 + 5.0 * size.x;
  camera.rotationCentre[2] = -100 - 5.0 * (2 * b0 + 1 - size.y);
  dialog->model().workingPoints().clear();
  camera.leftButtonAction = ToolLine;
  drag(canvas, {a0, b0}, {a0 + 100, b0});
  const ScanPositions& points = dialog->model().workingPoints();
  ASSERT_EQ(points.size(), 11u);
  for (std::size_t k = 0; k < points.size(); ++k) {
    EXPECT_NEAR(points[k][0], -500 + 100.0 * k, 1e-6) << k;
    EXPECT_EQ(points[k][1], 50) << k;
    EXPECT_NEAR(points[k][2], -100, 1e-6) << k;
  }
  EXPECT_EQ(static_cast<wxTextCtrl*>(dialog->control(Micro_Dlg::IdPointCount))->GetValue(), "11");
  dialog->Destroy();
  settle();
}

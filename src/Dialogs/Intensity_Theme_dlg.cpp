/*
 * Edits a copy of an intensity theme and writes it back to the caller's record only on OK. A click
 * in the stop bar maps its row to a stop position and adds or removes a stop. Each edit is
 * followed by completeThemeEndStops, so both ends stay filled. The name and author go through
 * exchange, which takeData calls before a save or OK.
 */
#include "Dialogs/Intensity_Theme_dlg.h"

#include <cmath>

#include "Base/Constants.h"
#include "Displays/Canvas2D.h"
#include "Base/Utilities.h"

void completeThemeEndStops(std::map<int32_t, OptionsIntensityTheme::Colour>& stops) {
  if (stops.empty()) return;
  // Example: stops at 5 and 20 get a copy of 5's colour at 0 and of 20's at kLevelCount - 1; an
  // empty map stays empty.
  if (stops.begin()->first != 0) stops[0] = stops.begin()->second;
  const int32_t last = OptionsIntensityTheme::kLevelCount - 1;
  if (stops.rbegin()->first != last) stops[last] = stops.rbegin()->second;
}

Intensity_Theme_dlg::Intensity_Theme_dlg(OptionsIntensityTheme& caller)
    : SettingsDialog(nullptr, kCaption), caller_(caller) {
  assignFrom(caller);
}

void Intensity_Theme_dlg::assignFrom(const OptionsIntensityTheme& theme) {
  working_.colourStops = theme.colourStops;
  working_.themeName = theme.themeName;
  working_.themeAuthor = theme.themeAuthor;
  completeThemeEndStops(working_.colourStops);
  exchange(false);
}

bool Intensity_Theme_dlg::exchange(bool taking) {
  DataExchange dx(controls_, taking, sink(), caption());
  dx.text(IdName, working_.themeName);
  dx.text(IdAuthor, working_.themeAuthor);
  return !dx.failed();
}

// Rows count down from the bar's top, 85, six rows per stop. y 85 gives 31, y 270 gives 30 and so
// 1, y 271 to 276 give 0, and the bottom row, 277, gives -1.
int Intensity_Theme_dlg::stopAtRow(int y) { return 31 - static_cast<int>(std::trunc((y - 85) / 6.0)); }

void Intensity_Theme_dlg::addStop(PixelPoint p, const OptionsIntensityTheme::Colour& colour) {
  if (!inStopBar(p)) return;
  int k = stopAtRow(p.y);
  // Clamping turns the bottom edge's -1 into an add at position 0.
  if (k < 0) k = 0;
  if (k > 31) k = 31;
  working_.colourStops[k] = colour;
  completeThemeEndStops(working_.colourStops);
}

void Intensity_Theme_dlg::removeStop(PixelPoint p) {
  if (!inStopBar(p)) return;
  const int k = stopAtRow(p.y);
  // Here -1 is not clamped, so a release on row 277 removes nothing.
  if (k < 0 || k > 31) return;
  working_.colourStops.erase(k);
  completeThemeEndStops(working_.colourStops);
}

void Intensity_Theme_dlg::loadTheme(const std::string& path) {
  OptionsIntensityTheme loaded;
  if (loaded.readFile(path).code != ErrorNone) return;
  assignFrom(loaded);
}

bool Intensity_Theme_dlg::saveTheme(const std::string& path) {
  takeData();
  const quivex_error written = working_.exportFile(path);
  if (written.code == ErrorNone) return true;
  // A file that holds a simulation, or one the save could not read, says why below.
  const std::string why = written.detail.empty() ? std::string() : "\n" + written.detail;
  message("Impossible to save the theme in the file " + path + why, "Error!", MessageIcon::Stop);
  return false;
}

void Intensity_Theme_dlg::onLoadDefaults() {
  loadDefaultsAndShow(working_, kDefaultsFile);
  completeThemeEndStops(working_.colourStops);
}

SettingsDialog::End Intensity_Theme_dlg::onOk() {
  // This is checked before takeData, so an empty map keeps the dialog open without reading the
  // name and author.
  if (working_.colourStops.empty()) {
    message("At least one color must be present", "Empty theme!", MessageIcon::Stop);
    return End::Open;
  }
  takeData();
  caller_.colourStops = working_.colourStops;
  caller_.themeName = working_.themeName;
  caller_.themeAuthor = working_.themeAuthor;
  return End::Accepted;
}

void Intensity_Theme_dlg::paint(Canvas2D& canvas) const {
  canvas.setPen(kCanvasBlack, 1);
  canvas.setBrush(kCanvasWhite);
  canvas.drawRectangle(kStopBar);
  for (const auto& [k, colour] : working_.colourStops) {
    if (k < 0 || k > 31) continue;
    auto component = [](double c) {
      // Components outside 0..1 are clamped to 0 or 255 before scaling.
      return static_cast<uint8_t>(c >= 0.0 && c <= 1.0 ? c * 255 : c > 1.0 ? 255 : 0);
    };
    canvas.setPen({70, 70, 70}, 1);
    canvas.setBrush({component(colour[0]), component(colour[1]), component(colour[2])});
    // Stop k's marker spans bottom - 6 to bottom, with bottom = 277 - 6k, so stop 0 sits on the
    // bar's base and stop 31 reaches row 85.
    const int bottom = kStopBar.bottom - kMarkerHeight * k;
    canvas.drawRectangle({kStopBar.left, bottom - kMarkerHeight, kStopBar.right, bottom});
  }
}

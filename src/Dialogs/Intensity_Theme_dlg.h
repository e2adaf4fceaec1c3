#pragma once
// "Intensity Color Theme ": up to 32 colour stops on a vertical bar (position 0 at
// the bottom, 31 at the top), a name and an author, "*.itheme" files. A non-empty
// stop map always holds both end stops, as the colour strip would add them when
// it paints; only a theme loaded without stops can be empty, and OK refuses it.

#include <map>
#include <string>

#include "Base/Constants.h"
#include "Dialogs/SettingsDialog.h"
#include "Displays/Canvas2D.h"
#include "Options/OptionsIntensityTheme.h"

inline constexpr char kThemeFileExtension[] = "*.itheme";
inline constexpr char kThemeFileFilter[] = "Intensity Theme File (*.itheme)|*.itheme||";

// Adds the missing end stops: the first stop's colour at 0, the last one's at 31.
void completeThemeEndStops(std::map<int32_t, OptionsIntensityTheme::Colour>& stops);

class Intensity_Theme_dlg : public SettingsDialog {
 public:
  enum Control : int {
    IdSave = 1312,
    IdLoad = 1313,
    IdName = 1314,
    IdAuthor = 1315,
    IdSaveDefaults = 1231,
  };
  static constexpr const char* kCaption = "Intensity Color Theme ";
  static constexpr const char* kDefaultsFile = DisplayDefaultsFiles::kIntensityTheme;
  // Client rectangles of the stop bar and of the strip; one stop is 6 pixels high.
  static constexpr PixelRect kStopBar{250, 85, 270, 277};
  static constexpr PixelRect kStrip{280, 85, 310, 277};
  static constexpr int kMarkerHeight = 6;

  explicit Intensity_Theme_dlg(OptionsIntensityTheme& caller);

  End onOk() override;

  const OptionsIntensityTheme& working() const { return working_; }
  // The strip draws this map.
  const std::map<int32_t, OptionsIntensityTheme::Colour>& stops() const { return working_.colourStops; }
  // The strip's own binding: it may add the end stops itself when it paints.
  std::map<int32_t, OptionsIntensityTheme::Colour>& stripStops() { return working_.colourStops; }

  // The stop position under a row of the bar: stop k covers rows 271 - 6k .. 276 - 6k.
  static int stopAtRow(int y);
  // Edges included: the bottom row, 277, still picks stop 0.
  static bool inStopBar(PixelPoint p) {
    return p.x >= kStopBar.left && p.x <= kStopBar.right && p.y >= kStopBar.top && p.y <= kStopBar.bottom;
  }
  // Left press in the bar, after the colour dialog's OK.
  void addStop(PixelPoint p, const OptionsIntensityTheme::Colour& colour);
  // Right release in the bar.
  void removeStop(PixelPoint p);

  // "Load...": a file that cannot be read changes nothing, silently.
  void loadTheme(const std::string& path);
  // "Save...": false, with a message, when the file could not be written or holds a
  // simulation ("Impossible to save the theme in the file <path>" and, on the next
  // line, simulationFileRefusal's text), which stays as it was.
  bool saveTheme(const std::string& path);
  void onSaveDefaults() override { saveDefaultsIfTaken(working_, kDefaultsFile); }
  void onLoadDefaults() override;

  // The stop bar and its markers.
  void paint(Canvas2D& canvas) const;

 private:
  bool exchange(bool taking) override;
  void assignFrom(const OptionsIntensityTheme& theme);

  OptionsIntensityTheme& caller_;
  OptionsIntensityTheme working_;
};

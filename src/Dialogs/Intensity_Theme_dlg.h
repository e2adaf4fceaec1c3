#pragma once
// "Intensity Color Theme ": up to 32 colour stops on a vertical bar (position 0 at
// the bottom, 31 at the top), a name and an author, "*.itheme" files. A non-empty
// stop map always holds both end stops, as the colour strip would add them when
// it paints; only a theme loaded without stops can be empty, and OK refuses it.

#include <memory>
#include <optional>
#include <string>

#include "Dialogs/DialogDefaults.h"
#include "Dialogs/SettingsFieldExchange.h"
#include "Displays/Canvas2D.h"
#include "Options/OptionsIntensityTheme.h"

inline constexpr char kThemeFileExtension[] = "*.itheme";
inline constexpr char kThemeFileFilter[] = "Intensity Theme File (*.itheme)|*.itheme||";

// Adds the missing end stops: the first stop's colour at 0, the last one's at 31.
void completeThemeEndStops(std::map<int32_t, OptionsIntensityTheme::Colour>& stops);

class Intensity_Theme_dlg {
 public:
  static constexpr int kSaveId = 1312;
  static constexpr int kLoadId = 1313;
  static constexpr int kNameId = 1314;
  static constexpr int kAuthorId = 1315;
  static constexpr int kLoadDefaultsId = 1230;
  static constexpr int kSaveDefaultsId = 1231;
  // Client rectangles of the stop bar and of the strip; one stop is 6 pixels high.
  static constexpr PixelRect kStopBar{250, 85, 270, 277};
  static constexpr PixelRect kStrip{280, 85, 310, 277};
  static constexpr int kMarkerHeight = 6;

  explicit Intensity_Theme_dlg(OptionsIntensityTheme& caller);

  struct Controls {
    std::string name;
    std::string author;
  };
  Controls controls;

  const OptionsIntensityTheme& workingCopy() const { return *working_; }
  // The strip draws this map.
  const std::map<int32_t, OptionsIntensityTheme::Colour>& stops() const { return working_->colourStops; }
  // The strip's own binding: it may add the end stops itself when it paints.
  std::map<int32_t, OptionsIntensityTheme::Colour>& stripStops() { return working_->colourStops; }
  void loadControls();
  void takeControls();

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
  // "Save...": a message when the file could not be written.
  std::optional<FieldMessage> saveTheme(const std::string& path);
  // Where "Save Defaults" and "Load Defaults" find the file.
  std::string defaultsFolder = dialogDefaultsFolder();
  void saveDefaults();
  void loadDefaults();

  DialogOutcome ok();
  // The stop bar and its markers.
  void paint(Canvas2D& canvas) const;

 private:
  void assignFrom(const OptionsIntensityTheme& theme);

  OptionsIntensityTheme& caller_;
  std::unique_ptr<OptionsIntensityTheme> working_;
};

#pragma once
// "Backscattered Electron Sensor Settings": the sensor's 101 x 101 efficiency
// matrix (a text file), working distance and cell size, and the energy filter (a
// ".dat" file). Files are read into temporaries: a matrix or filter replaces the
// working copy's only when the whole file is good. OK (and each wizard button)
// assigns the working copy to the caller's group once its checks pass.

#include <memory>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "Constants.h"
#include "Dialogs/SettingsDialogPresenter.h"
#include "Options/OptionsAdvBackSet.h"

class Canvas2D;

inline constexpr char kMatrixFileExtension[] = "*.txt";
inline constexpr char kMatrixFileFilter[] = "Matrix File (*.txt)|*.txt||";
inline constexpr char kFilterFileExtension[] = ".dat";
inline constexpr char kFilterFileFilter[] = "Data files (*.dat)|*.dat||";
// Shown, caption "Notice", before the filter file is chosen.
extern const char kFilterFileNotice[];
// The static texts of the help dialog, top to bottom.
extern const char* const kBackMatrixHelpLines[18];

// The numbers of a sensor matrix file: runs of digits and dots, anything else
// delimits. Empty when a run is not a number (such as "1.2.3").
std::optional<std::vector<double>> readMatrixFileNumbers(std::istream& in);

class AdvBackSet_dlg : public SettingsDialogPresenter<AdvBackSet_dlg, OptionsAdvBackSet> {
 public:
  static constexpr const char* kDefaultsFileName = OptionDefaultsFiles::kAdvBackSet;
  static constexpr int kUseSensorId = 1226;
  static constexpr int kWorkingDistanceId = 1221;
  static constexpr int kDivisionXId = 1227;
  static constexpr int kDivisionYId = 1228;
  static constexpr int kFilterByEnergyId = 1324;
  static constexpr int kPathTextId = 1233;
  static constexpr int kLoadFileId = 1222;
  static constexpr int kHelpId = 1304;
  static constexpr int kUpdateViewId = 1235;
  static constexpr int kLoadFilterId = 1325;
  static constexpr int kSaveDefaultsId = 1231;
  static constexpr int kLoadDefaultsId = 1230;
  static constexpr int kPreviousId = 1147;
  static constexpr int kWizardCancelId = 1145;
  static constexpr int kFinishId = 1144;
  static constexpr int kNextId = 1143;

  AdvBackSet_dlg(int* wizardMode, OptionsAdvBackSet& caller);

  struct Controls {
    bool useSensor = false;
    std::string workingDistance;
    std::string divisionX;
    std::string divisionY;
    bool filterByEnergy = false;
    std::string pathText;
  };
  Controls controls;

  // Wizard buttons shown, OK and Cancel hidden.
  bool isWizardPage() const { return wizardMode_ && *wizardMode_ != 0; }
  void loadControls();
  FieldError takeControls();

  DialogOutcome ok();
  // Wizard codes: 1 next, 2 previous, 3 finish, 4 cancel; then the OK path.
  DialogOutcome wizardButton(int code);

  // "Load file..." after the file dialog: path becomes the path text and the file
  // it names is loaded. A message when it failed (the specified failure state is
  // then in the working copy).
  std::optional<FieldMessage> loadMatrixFile(const std::string& path);
  // A filter file the user chose. Nothing when it cannot be opened; a message when
  // it is refused.
  std::optional<FieldMessage> loadFilterFile(const std::string& path);

  // "Update View": with a valid matrix, takes the controls; the window repaints.
  FieldError updateView();
  // Also shows the loaded group's matrix file name.
  void loadDefaults();

  // The previews, in the dialog's client coordinates.
  void paintMatrixPreview(Canvas2D& canvas, int clientWidth) const;
  void paintFilterGraph(Canvas2D& canvas) const;

 private:
  void clearMatrix();

  int* wizardMode_;
};

#pragma once
// "Backscattered Electron Sensor Settings": the sensor's 101 x 101 efficiency
// matrix (a text file), working distance and cell size, and the energy filter (a
// ".dat" file). Files are read into temporaries: a matrix or filter replaces the
// working copy's only when the whole file is good. OK (and each wizard button)
// assigns the working copy to the caller's group once its checks pass.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "Base/Constants.h"
#include "Dialogs/SettingsDialog.h"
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

class AdvBackSet_dlg : public GroupSettingsDialog<OptionsAdvBackSet> {
 public:
  enum Control : int {
    IdUseSensor = 1226,
    IdWorkingDistance = 1221,
    IdDivisionX = 1227,
    IdDivisionY = 1228,
    IdFilterByEnergy = 1324,
    IdPathText = 1233,
    IdLoadFile = 1222,
    IdHelp = 1304,
    IdUpdateView = 1235,
    IdLoadFilter = 1325,
    IdSaveDefaults = 1231,
  };
  static constexpr const char* kCaption = "Backscattered Electron Sensor Settings";
  static constexpr const char* kDefaultsFile = OptionDefaultsFiles::kAdvBackSet;

  AdvBackSet_dlg(int* wizardMode, OptionsAdvBackSet& caller);

  // The wizard buttons shown as a wizard page, OK and Cancel otherwise.
  void initDialog() override {
    exchange(false);
    applyWizardButtons(true);
  }
  End onOk() override;

  // "Load file..." after the file dialog: path becomes the path text and the file
  // it names is loaded. False, with a message, when it failed (the matrix is then
  // cleared and the sensor off).
  bool loadMatrixFile(const std::string& path);
  // A filter file the user chose. False when it cannot be opened (silently) or is
  // refused (with a message); the filter then stays as it was.
  bool loadFilterFile(const std::string& path);

  // "Update View": with a valid matrix, takes the controls; the window repaints.
  void updateView();
  // Also shows the loaded group's matrix file name.
  void onLoadDefaults() override;

  // The previews, in the dialog's client coordinates.
  void paintMatrixPreview(Canvas2D& canvas, int clientWidth) const;
  void paintFilterGraph(Canvas2D& canvas) const;

 private:
  bool exchange(bool taking) override;
  void clearMatrix();
};

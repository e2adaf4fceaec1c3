#pragma once
// "Energy by Position Distribution Options": a modeless panel beside the
// energy-density display. Every change is applied at once: the working copy goes
// to the simulation's defined group, the recombination also to the in-force one,
// then the view pushes the whole group in force and redraws. The regions' carrier
// diffusion lengths are edited in a list and written into both samples.
//
// The dialog points into one simulation: its opener closes it before that
// simulation goes away or stops being the displayed one, and after close() every
// call does nothing.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Dialogs/SettingsDialog.h"
#include "Options/OptionsEnergyByPosition.h"

class OptionsDistributions;
class quivex_sample;
class simulation_data;

// The simulation's groups and samples the dialog edits, fetched on each use so
// that a replaced sample copy is never used through a stale reference.
class EnergyByPositionTarget {
 public:
  virtual ~EnergyByPositionTarget() = default;
  virtual OptionsEnergyByPosition& definedGroup() = 0;
  virtual OptionsEnergyByPosition& inForceGroup() = 0;
  virtual const OptionsDistributions& definedDistributions() = 0;
  virtual quivex_sample& definedSample() = 0;
  virtual quivex_sample& inForceSample() = 0;
  // Held around writes to the in-force copies, which a run reads.
  virtual std::recursive_mutex& lock() = 0;
};

std::unique_ptr<EnergyByPositionTarget> makeEnergyByPositionTarget(simulation_data& data);

class DEpos_Dlg : public SettingsDialog {
 public:
  // "Apply" is the OK button and "Close" the Cancel button.
  enum Control : int {
    IdSum = 1199,
    IdDiffuse = 1445,
    IdNormalize = 1417,
    IdRecombination = 1326,
    IdFlatXZ = 1206,
    IdFlatXY = 1212,
    IdProjection = 1207,
    IdYPlane = 1208,  // an edit with its spin
    IdZPlane = 1209,
    IdSlider = 1220,
    IdVisibleEnergy = 1222,
    IdRegionList = 1262,  // items: the regions' carrier diffusion lengths
    IdRecombinationLabel = 1522,
    IdVisibleEnergyLabel = 1523,
  };
  static const std::vector<int> kProjectionGroup;
  static constexpr const char* kCaption = "Energy by Position Distribution Options";

  // applyToView pushes the defined group in force and redraws (the dialog
  // actions' applyEnergyByPositionOptions).
  DEpos_Dlg(std::unique_ptr<EnergyByPositionTarget> target, std::function<void()> applyToView);

  static bool isShown(int controlId);
  // Spin ranges: 0 .. divisions - 1 of the Cartesian grid, read at construction.
  int yPlaneMaximum() const { return yPlaneMaximum_; }
  int zPlaneMaximum() const { return zPlaneMaximum_; }
  // The list's first column, in id order.
  const std::vector<std::string>& regionNames() const { return regionNames_; }
  const OptionsEnergyByPosition& working() const { return working_; }
  bool isClosed() const { return closed_; }

  void initDialog() override;
  // "Apply": a pending cell edit first; the panel stays open.
  End onOk() override;

  // Events. Each is false when a field or a cell was refused (with a message).
  bool checkBoxClicked(int controlId);  // the check boxes and radios; "Diffuse" only takes the data
  bool spinMoved();
  bool sliderReleased(int position);
  // At each keystroke: a text that is not (yet) a number is left alone, silently.
  bool visibleEnergyEdited();

  // In-place editing of column 1; row is the region's index in id order.
  void beginCellEdit(int row);
  bool isEditingCell() const { return editedRow_ >= 0; }
  std::string cellEditText;
  // Commits a pending cell edit (Enter, "Apply", a click in the list or on its
  // header). A length that is not a number > 0 is refused: the old value stays.
  bool commitCellEdit();

  // The opener destroys the dialog; from here on nothing is touched.
  void close() { closed_ = true; }

 private:
  bool exchange(bool taking) override;
  bool apply();

  std::unique_ptr<EnergyByPositionTarget> target_;
  std::function<void()> applyToView_;
  OptionsEnergyByPosition working_;
  std::vector<std::string> regionNames_;
  int yPlaneMaximum_ = 0;
  int zPlaneMaximum_ = 0;
  int editedRow_ = -1;
  bool closed_ = false;
};

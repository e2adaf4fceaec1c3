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
#include <optional>
#include <string>
#include <vector>

#include "Dialogs/SettingsFieldExchange.h"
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

class DEpos_Dlg {
 public:
  static constexpr int kApplyId = 1;
  static constexpr int kCloseId = 2;
  static constexpr int kSumId = 1199;
  static constexpr int kDiffuseId = 1445;
  static constexpr int kNormalizeId = 1417;
  static constexpr int kRecombinationId = 1326;
  static constexpr int kFlatXZId = 1206;
  static constexpr int kFlatXYId = 1212;
  static constexpr int kProjectionId = 1207;
  static constexpr int kYPlaneId = 1208;
  static constexpr int kZPlaneId = 1209;
  static constexpr int kYSpinId = 1210;
  static constexpr int kZSpinId = 1211;
  static constexpr int kSliderId = 1220;
  static constexpr int kVisibleEnergyId = 1222;
  static constexpr int kRegionListId = 1262;
  static constexpr int kRecombinationLabelId = 1522;
  static constexpr int kVisibleEnergyLabelId = 1523;

  // applyToView pushes the defined group in force and redraws (the dialog
  // actions' applyEnergyByPositionOptions).
  DEpos_Dlg(std::unique_ptr<EnergyByPositionTarget> target, std::function<void()> applyToView);

  struct RegionRow {
    std::string name;
    std::string length;  // "Carrier Diffusion Length"
  };
  struct Controls {
    bool sumOverProjectedAxes = false;
    bool diffuse = false;
    bool normalizeByVolume = false;
    std::string recombination;
    int projection = 0;
    std::string yPlane;
    std::string zPlane;
    std::string visibleEnergyPercent;
    int sliderPosition = 0;
    std::vector<RegionRow> regions;
  };
  Controls controls;

  static bool isShown(int controlId);
  // Spin ranges: 0 .. divisions - 1 of the Cartesian grid, read at construction.
  int yPlaneMaximum() const { return yPlaneMaximum_; }
  int zPlaneMaximum() const { return zPlaneMaximum_; }
  const OptionsEnergyByPosition& workingCopy() const { return working_; }
  bool isClosed() const { return closed_; }

  void loadControls();
  FieldError takeControls();

  // Events. Each returns a message to show when a field or a cell was refused.
  FieldError checkBoxClicked(int controlId);  // 1199, 1206, 1212, 1207, 1417; "Diffuse" only exchanges
  FieldError spinMoved();
  FieldError sliderReleased(int position);
  FieldError visibleEnergyEdited();
  FieldError applyButton();  // "Apply": a pending cell edit first

  // In-place editing of column 1; row is the region's index in id order.
  void beginCellEdit(int row);
  bool isEditingCell() const { return editedRow_ >= 0; }
  std::string cellEditText;
  // Commits a pending cell edit (Enter, "Apply", a click in the list or on its
  // header). A length that is not a number > 0 is refused: the old value stays.
  FieldError commitCellEdit();

  // The opener destroys the dialog; from here on nothing is touched.
  void close() { closed_ = true; }

 private:
  FieldError apply();
  void fillRegionRows();

  std::unique_ptr<EnergyByPositionTarget> target_;
  std::function<void()> applyToView_;
  OptionsEnergyByPosition working_;
  int yPlaneMaximum_ = 0;
  int zPlaneMaximum_ = 0;
  int editedRow_ = -1;
  bool closed_ = false;
};

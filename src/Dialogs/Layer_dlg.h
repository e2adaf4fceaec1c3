#pragma once
// The layer dialog's state and commands on a simulation's defined sample, edited in
// place: the region list with colours, compositions, merging and unmerging, the
// geometry through the create-sample dialog, 3DS import and ".sam" saves. The wizard
// buttons set the wizard mode first. Done, Next and Finish are refused, with the
// object and field named, while an object holds a value a run refuses (a sample read
// from a file); Cancel always ends. Escape and the close box cancel: the wizard's
// Cancel in the wizard; outside it, changes made are kept (after Done's check) or
// put back, as the user answers.
#include <string>
#include <vector>

#include "Options/simulation_options.h"
#include "Sample/quivex_sample.h"

class Region_Library;
class SampleDialogHost;
class SamplePreview;
class ViewTransform;
class quivex_simulator;

enum LayerCommand {
  kLayerDone = 1,
  kLayerCreateOrModify = 1240,
  kLayerImport = 32804,
  kLayerSave = 32805,
  kLayerSaveAs = 32806,
  kLayerCopyDisplay = 32953,
  kLayerExportDisplay = 32954,
  kLayerMerge = 1181,
  kLayerUnmerge = 1182,
  kLayerNext = 1143,
  kLayerFinish = 1144,
  kLayerCancel = 1145,
  kLayerRegionList = 1124,
};

class Layer_dlg {
 public:
  struct Row {
    int32_t regionId;
    std::string name;
    quivex_sample::Color colour;
  };

  Layer_dlg(int* wizardMode, quivex_simulator* simulator, quivex_sample& sample, simulation_options& options,
            ViewTransform* camera, Region_Library& library, SampleDialogHost& host);

  static const std::vector<quivex_sample::Color>& regionPalette();
  // 16 x 16 RGB bytes: the colour (x 255, truncated) inside a black border.
  static std::vector<unsigned char> regionImage(const quivex_sample::Color& colour);

  bool isWizard() const { return wizardMode_ && *wizardMode_ != 0; }
  std::vector<Row> rows() const;
  void setSelection(std::vector<int> rows);
  const std::vector<int>& selection() const { return selection_; }

  // Runs a command; true when the dialog ends.
  bool onCommand(int id);
  // Escape or the close box; true when the dialog ends.
  bool onClose();
  // The opener's answer once the dialog ended: 0 when it leaves changes in the sample
  // or options, 1 when it leaves them as they were.
  int result() const { return changed_ ? 0 : 1; }
  // The composition dialog on the region of a row (-1: none).
  void openComposition(int row);
  // A click in the list: row -1 outside any row, column 0 the first.
  void onListClick(int row, int column);

  // Regions, then palette colours; an error is shown.
  bool generateAndColour(quivex_sample& sample);

  void setPreview(SamplePreview* preview) { preview_ = preview; }
  // Where the preview looks: the centre of the oct-tree bounds with z negated.
  void aimPreview();
  quivex_sample& sample() { return sample_; }
  ViewTransform* camera() { return camera_; }
  simulation_options& options() { return options_; }
  Region_Library& library() { return library_; }
  quivex_simulator* simulator() { return simulator_; }

  std::string samplePath = "Untitled";
  std::string sampleExtension = "sam";

 private:
  // The regions of the selected rows; none selected is reported.
  std::vector<Region_Info*> selectedRegions();
  // False, after telling the user, when a run would refuse an object of the sample.
  bool acceptSample();
  void merge();
  void unmerge();
  void createOrModify();
  void save();
  void saveAs();
  void importFile();
  void repaint();

  int* wizardMode_;
  quivex_simulator* simulator_;
  quivex_sample& sample_;
  simulation_options& options_;
  ViewTransform* camera_;
  Region_Library& library_;
  SampleDialogHost& host_;
  SamplePreview* preview_ = nullptr;
  std::vector<int> selection_;
  bool pathChosen_ = false;
  // What the dialog opened on, put back when the user drops the changes.
  quivex_sample openedSample_;
  simulation_options openedOptions_;
  bool changed_ = false;
};

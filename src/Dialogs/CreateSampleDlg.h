#pragma once
// The create-sample dialog's state and commands on a working sample: the object
// list, adding, modifying, duplicating, translating and deleting objects, the
// substrate tools, 3DS import, and the ".sam" files. It never copies the sample
// back: the caller keeps or drops the working copy after OK or Cancel. Exit, Escape
// and the close box ask before changes made here are dropped.
#include <string>
#include <vector>

#include "Sample/quivex_sample.h"

class SampleDialogHost;
class SamplePreview;
class ViewTransform;
class quivex_simulator;
class simulation_options;

enum CreateSampleCommand {
  kCmdGenerateSample = 1,
  kCmdExit = 2,
  kCmdNewSample = 32842,
  kCmdOpenSample = 32843,
  kCmdSaveSample = 32844,
  kCmdImport = 32841,
  kCmdAddPlane = 32861,
  kCmdAddBox = 32851,
  kCmdAddTruncatedPyramid = 32911,
  kCmdAddSphere = 32859,
  kCmdAddCylinder = 32863,
  kCmdAddCone = 32864,
  kCmdAddRoundedCube = 32865,
  kCmdCopyDisplay = 32951,
  kCmdExportDisplay = 32957,
  kCmdModify = 32847,
  kCmdModifyUnique = 32860,
  kCmdPlaceOver = 32855,
  kCmdPlaceUnder = 32856,
  kCmdMergeWithSubstrate = 32857,
  kCmdCutOutOfSubstrate = 32858,
  kCmdInsertInSubstrate = 32862,
  kCmdDuplicate = 32846,
  kCmdDelete = 32848,
  kCmdDeleteAll = 32849,
  kCmdTranslate = 32936,
  kControlObjectList = 1243,
  kControlWireFrame = 1260,
  kControlUseSubstrate = 1272,
  kControlSubstrateSize = 1264,
};

struct SampleCommandText {
  int id;
  const char* menuText;  // empty for the tool-bar-only command
  const char* tooltip;
};

// One popup of the dialog's menu: its title and command ids (0 a separator).
struct SampleMenuPopup {
  const char* title;
  std::vector<int> items;
};

class CreateSampleDlg {
 public:
  CreateSampleDlg(ViewTransform* camera, quivex_simulator* simulator, quivex_sample& sample,
                  simulation_options* options, SampleDialogHost& host);

  static const std::vector<SampleCommandText>& commandTexts();
  static const SampleCommandText* findCommand(int id);
  // The menu as configured (advanced commands removed); "&Edit" is the third popup,
  // the one the list's right click shows.
  static std::vector<SampleMenuPopup> menu();
  // Command ids in tool-bar order, 0 a separator; advanced buttons left out.
  static std::vector<int> toolBar();
  // Commands the configured switches remove (the substrate tools and "&Import").
  static bool isRemovedCommand(int id);

  // List row i is the i-th object in ascending id order.
  std::vector<std::string> rowNames() const;
  const std::vector<int>& selection() const { return selection_; }
  void setSelection(std::vector<int> rows);

  // Runs a command; true when the list and preview are to be refreshed.
  bool onCommand(int id);
  // "Generate Sample": true when a run can build every object (sampleObjectRefusal).
  // Otherwise the first refusal is shown, the refused object is the selection (or the
  // substrate size is refusedControl) and the dialog stays open.
  bool acceptSample();
  // The control to take the focus after acceptSample refused: the object list or
  // the substrate size.
  int refusedControl() const { return refusedControl_; }

  // How Exit, Escape and the close box leave: at once, as Exit, while nothing was
  // changed; after a change the user is asked whether to keep the changes, and Keep
  // ends as "Generate Sample" does (after its check, which may keep the dialog open).
  enum class ExitAnswer { Stay, Keep, Drop };
  ExitAnswer onExit();
  // True once a command changed the working sample.
  bool changed() const { return changed_; }

  void onWireFrameChanged(int value);
  void onUseSubstrateChanged(int value);
  void onSubstrateSizeChanged(double size);
  // The substrate size as typed: a number is taken as onSubstrateSizeChanged takes it;
  // anything else is refused with the field named, and the field is the
  // refusedControl. True when taken.
  bool onSubstrateSizeText(const std::string& text);
  static constexpr const char* kSubstrateSizeLabel = "Substrate size (nm):";

  void setPreview(SamplePreview* preview) { preview_ = preview; }
  quivex_sample& sample() { return sample_; }
  ViewTransform* camera() { return camera_; }
  simulation_options* options() { return options_; }

  double substrateSize = 0.0;
  int wireFrame = 0;
  int useSubstrate = 0;

 private:
  std::vector<int32_t> selectedIds() const;
  void addObject(int32_t type);
  void modifySelected();
  void deleteSelected();
  void duplicateSelected();
  void translateSelected();
  void substrateTool(int id);
  void openSample();
  void saveSample();
  void importFile();
  void repaint();
  // Aims the preview's camera at the whole sample.
  void frame();

  ViewTransform* camera_;
  quivex_simulator* simulator_;
  quivex_sample& sample_;
  simulation_options* options_;
  SampleDialogHost& host_;
  SamplePreview* preview_ = nullptr;
  std::vector<int> selection_;
  int refusedControl_ = 0;
  bool changed_ = false;
};

// A typed ".sam" save name: without an extension ".sam" is appended. True when the
// final extension is exactly "sam"; otherwise the user is told nothing was saved.
bool completeSampleSavePath(std::string& path, SampleDialogHost& host);
// Writes the sample; a writer error goes under "Save Sample Error!".
void writeSampleFile(quivex_simulator* simulator, const std::string& path, const quivex_sample& sample,
                     SampleDialogHost& host);

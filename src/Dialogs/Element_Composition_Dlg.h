#pragma once
// The composition dialog's state: a working copy of one region's composition with
// its formula, fractions, density, colour and secondary-electron energies (shown in
// eV, stored in keV), an optional virtual element, and the user layer library. The
// region changes only after a valid "Done"; library writes and the validation's
// changes to the options take effect at once.
#include <string>
#include <vector>

#include "Models/Region_Composition.h"

class Region_Library;
class SampleDialogHost;
class simulation_options;

enum CompositionControl {
  kCompositionName = 1130,
  kCompositionFormula = 1001,
  kCompositionDensity = 1034,
  kCompositionVirtualZ = 1037,
  kCompositionVirtualA = 1038,
  kCompositionPlasmon = 1039,
  kCompositionWorkFunction = 1040,
  kCompositionUserDensity = 1035,
  kCompositionUserDistributions = 1036,
  kCompositionVirtual = 1417,
  kCompositionList = 1133,
  kCompositionAutoComplete = 1136,
  kCompositionAddToLibrary = 1137,
  kCompositionColor = 1292,
  kCompositionFromDatabase = 1489,
  kCompositionLoadFromLibrary = 32939,
};

class Element_Composition_Dlg {
 public:
  // One row of the element list: image 0 a known element, 1 an unknown one.
  struct Row {
    int image;
    std::string symbol;
    std::string z;
    std::string weightFraction;
    std::string atomicFraction;
  };
  enum Column { ElementColumn = 0, ZColumn = 1, WeightColumn = 2, AtomicColumn = 3 };

  Element_Composition_Dlg(simulation_options& options, Region_Composition& target, Region_Library& library,
                          SampleDialogHost& host);

  // What the user reads beside an edit, which names it in messages ("Density
  // (g/cm3):"); empty for an id that is not an edit.
  static const char* label(int id);

  // The texts of the edits and boxes, as the controls show them.
  struct Controls {
    std::string name;
    std::string formula;
    std::string density;
    std::string virtualZ;
    std::string virtualA;
    std::string plasmonEnergy;
    std::string workFunction;
    bool userDensity = false;
    bool userDistributions = false;
    int focus = 0;  // the edit a refusal puts the cursor in, until the window has done so
  };
  Controls controls;

  std::vector<Row> rows() const;
  std::vector<std::string> libraryNames() const { return libraryNames_; }
  // Exactly one element and it is virtual: "Virtual Element" ticked, Z and A
  // enabled, the formula disabled.
  bool isVirtualState() const;
  bool autoCompleteEnabled() const { return autoCompleteEnabled_; }
  bool isEditing() const { return editing_; }
  int editRow() const { return editRow_; }
  int editColumn() const { return editColumn_; }
  // The cell editor's text.
  std::string editText;
  // Focus goes to the name when the fractions were typed, else to the formula.
  bool focusOnName() const { return composition_.userCompositionFlag != 0; }
  const Region_Composition& composition() const { return composition_; }

  // User events. Each reports a refused field itself.
  void onFormulaChanged();
  void onDensityTyped();
  void onUserDensityClicked();
  void onUserDistributionsClicked();
  void onVirtualClicked();
  // A click on the list (row -1 outside the rows); starts an edit in columns 2 and 3.
  void onListClick(int row, int column);
  // A header click, a column resized: ends an edit in progress.
  void onHeaderEvent();
  void endEdit();
  void autoComplete(int markRow);
  void onNameChosen(const std::string& name);
  void onNameTyped();
  void addToLibrary();
  void chooseColour();
  void getFromDatabase();
  // "Done": true when the dialog ends (the region has the composition).
  bool onOK();

 private:
  // Controls to members, with the data exchange's checks; false after a refusal,
  // which names the edit and puts the cursor in it.
  bool readControls();
  // The same for what runs while the user types or edits a cell: the cursor stays
  // where it is.
  bool readControlsWhileTyping();
  void refuse(int id, const std::string& text);
  void writeControls();
  void writeDensity();
  void takeVirtualValues();
  void loadFromLibrary();
  bool validate();
  void deriveAtomicFromWeight();
  void deriveWeightFromAtomic();
  void densityFromWeights();

  simulation_options& options_;
  Region_Composition& target_;
  Region_Library& library_;
  SampleDialogHost& host_;
  Region_Composition composition_;
  std::vector<std::string> libraryNames_;
  double virtualZ_ = 0.0;
  double virtualA_ = 0.0;
  double plasmonEnergy_ = 0.0;  // eV
  double workFunction_ = 0.0;   // eV
  bool editing_ = false;
  int editRow_ = -1;
  int editColumn_ = 0;
  bool autoCompleteEnabled_ = false;
};

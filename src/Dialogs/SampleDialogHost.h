#pragma once
// What the sample dialogs ask of the windowing layer: message boxes, questions,
// the colour and file pickers, and the smaller dialogs they open modally. The wx
// dialogs implement it; tests answer from scripts.
#include <string>

#include "Geometry/Vector3.h"

class CreateSampleDlg;
class Element_Composition_Dlg;
class SampleObjectEditor;
struct MergeRadiusValues;

class SampleDialogHost {
 public:
  virtual ~SampleDialogHost() = default;

  virtual void showMessage(const std::string& text, const std::string& caption) = 0;
  virtual bool askYesNo(const std::string& text, const std::string& caption, bool defaultNo) = 0;
  // rgb holds red in the low byte; false when the picker was cancelled.
  virtual bool chooseColour(int& rgb) = 0;
  // Empty when cancelled. The save picker asks before overwriting.
  virtual std::string chooseOpenFile(const std::string& defaultExtension, const std::string& filter) = 0;
  virtual std::string chooseSaveFile(const std::string& defaultExtension, const std::string& filter) = 0;

  // Modal sub-dialogs; true when they ended with OK.
  virtual bool runObjectEditor(SampleObjectEditor& editor) = 0;
  virtual bool runTranslate(Vector3& offset) = 0;
  virtual bool runMergeOptions(MergeRadiusValues& values) = 0;
  virtual bool runCreateSample(CreateSampleDlg& dialog) = 0;
  virtual bool runComposition(Element_Composition_Dlg& dialog) = 0;
};

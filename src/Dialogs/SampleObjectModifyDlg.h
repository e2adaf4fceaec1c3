#pragma once
// The editors of one sample object each: planes and boxes, round shapes, rounded
// boxes and truncated pyramids. Each copies the object's fields into texts keyed by
// control id, lets the user edit them and writes them back only in onOK; Cancel
// leaves the object untouched. A text that does not parse is refused, and so is an
// object a run would refuse (sampleObjectRefusal: the same limits), the field named
// in the message ("Translation (nm) z: Please enter a number.") and given the focus.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SampleObjects/SampleObject.h"

class SampleDialogHost;

enum SampleEditorControl {
  kControlName = 1258,
  kControlRegionName = 1263,
  kControlChangeColor = 1266,
  kControlTranslationX = 1249,
  kControlRotationX = 1252,
  kControlSizeX = 1226,  // size, scale or stretch by dialog
  kControlRoundScaleX = 1229,
  kControlRadius = 1273,
  kControlDivisions = 1268,
  kControlLengthX = 1333,
  kControlAngleA = 1328,
};

struct EditorField {
  enum Kind { Text, Double, Integer };
  int id = 0;
  std::string group;  // the label of the row the field sits in ("Translation (nm):")
  std::string name;   // the field in messages: the row's label, and the axis in a row of three
  Kind kind = Double;
  std::string text;
  bool shown = true;
  // What the field was filled with: an untouched text gives back exactly this,
  // which 15 digits alone could not.
  std::string initialText;
  double initialValue = 0.0;
};

// The control that edits a field of the object.
struct FieldControl {
  const void* field;
  int control;
};

// Where the colour swatch sits, as fractions of the client size.
struct SwatchPlacement {
  double left, right, top, bottom;
};

class SampleObjectEditor {
 public:
  virtual ~SampleObjectEditor() = default;

  int dialogId() const { return dialogId_; }
  const std::string& title() const { return title_; }
  const SwatchPlacement& swatch() const { return swatch_; }
  std::vector<EditorField>& fields() { return fields_; }
  const std::vector<EditorField>& fields() const { return fields_; }
  EditorField* field(int id);
  std::string text(int id) const;
  void setText(int id, const std::string& text);

  // 24-bit RGB, red in the low byte; each channel int(c * 255).
  int colour() const { return colour_; }
  void setColour(int rgb) { colour_ = rgb; }
  // "Change Color": the picker on the current colour; the object changes in onOK.
  bool changeColour(SampleDialogHost& host);

  // The triangles of the rest of the sample the object belongs to. An edit that gives
  // the object more triangles is refused when the sample with them could not be built
  // (OctTree::memoryRefusal), judged from the counts before any triangle is made.
  void setRestOfSample(uint64_t triangles) { restOfSample_ = triangles; }

  // Parses every field, checks, writes back. A refusal is shown and the dialog
  // stays open (false).
  bool onOK(SampleDialogHost& host);
  // The control of the field the last onOK refused, to take the focus; 0 for none.
  int refusedField() const { return refusedField_; }

 protected:
  SampleObjectEditor(SampleObject& object, int dialogId, std::string title, SwatchPlacement swatch);
  void addField(int id, const std::string& group, EditorField::Kind kind, const std::string& text);
  void addDouble(int id, const std::string& group, double value);
  void addVector(int firstId, const std::string& group, const Vector3& value);
  double value(int id) const { return values_.at(id); }
  Vector3 vectorValue(int firstId) const { return Vector3(value(firstId), value(firstId + 1), value(firstId + 2)); }
  // The class's own check after parsing; a message refuses.
  virtual std::string check() const { return std::string(); }
  // The class's own fields, from the parsed values.
  virtual void writeOwnFields(SampleObject& target) const = 0;
  // The control of the field that makes the edited object (trial) refused; 0 when
  // none of this editor's own fields does.
  virtual int refusedControl(const SampleObject& trial) const;
  // The control that sets how many triangles the object makes; 0 when none does.
  virtual int trianglesControl() const { return 0; }
  // The controls of the fields of target (an object of this editor's type) that
  // the run's limits check.
  virtual std::vector<FieldControl> fieldControls(const SampleObject& target) const = 0;
  // The three controls from firstId of the vector at v.
  static void appendVectorControls(std::vector<FieldControl>& controls, const Vector3& v, int firstId);

  SampleObject& object_;

 private:
  int dialogId_;
  std::string title_;
  SwatchPlacement swatch_;
  std::vector<EditorField> fields_;
  std::map<int, double> values_;
  int colour_ = 0;
  int refusedField_ = 0;
  uint64_t restOfSample_ = 0;
  // Every edited field into target.
  void writeFields(SampleObject& target) const;
  // Why the integer field's text, which no int holds, is refused.
  std::string integerRefusal(const EditorField& f) const;
};

// Planes and boxes ("Size (nm):"; a plane has no z size edit but keeps its z scale).
class SampleObjectModifyDlg : public SampleObjectEditor {
 public:
  explicit SampleObjectModifyDlg(SampleObject& object);

 private:
  void writeOwnFields(SampleObject& target) const override;
  std::vector<FieldControl> fieldControls(const SampleObject& target) const override;
};

// Spheres, cones and cylinders.
class ModifyConeDlg : public SampleObjectEditor {
 public:
  explicit ModifyConeDlg(SampleObject& object);

 private:
  void writeOwnFields(SampleObject& target) const override;
  int refusedControl(const SampleObject& trial) const override;
  int trianglesControl() const override { return kControlDivisions; }
  std::vector<FieldControl> fieldControls(const SampleObject& target) const override;
};

class ModifyRoundRec : public SampleObjectEditor {
 public:
  explicit ModifyRoundRec(SampleObject& object);

 private:
  void writeOwnFields(SampleObject& target) const override;
  int refusedControl(const SampleObject& trial) const override;
  int trianglesControl() const override { return kControlDivisions; }
  std::vector<FieldControl> fieldControls(const SampleObject& target) const override;
};

class ModifyTruncatedPyramid : public SampleObjectEditor {
 public:
  explicit ModifyTruncatedPyramid(SampleObject& object);

 private:
  std::string check() const override;
  void writeOwnFields(SampleObject& target) const override;
  std::vector<FieldControl> fieldControls(const SampleObject& target) const override;
};

// The editor dialog of a type code (200, 204, 205, 236), 0 for none (meshes, the
// substrate).
int editorDialogForType(int32_t type);
// The editor of that object, null when its type has none.
std::unique_ptr<SampleObjectEditor> makeSampleObjectEditor(SampleObject& object);

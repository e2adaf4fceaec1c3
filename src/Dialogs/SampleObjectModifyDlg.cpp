/*
 * Builds the modal editors of single sample objects as lists of text fields keyed by control id,
 * then parses, checks and writes them back. The base constructor fills the shared rows (name,
 * hidden region, translation, rotation), and each subclass adds its own. onOK parses every number
 * and runs the subclass's check. It then writes the fields into a clone and asks
 * sampleObjectRefusal and the memory limit about that clone before touching the real object.
 * fieldControls maps the clone's field addresses to control ids, so a refused field can be given
 * the focus. makeSampleObjectEditor picks the subclass from the object's type through
 * editorDialogForType.
 */
#include "Dialogs/SampleObjectModifyDlg.h"

#include <cmath>

#include "Dialogs/DialogFieldText.h"
#include "Dialogs/SampleDialogHost.h"
#include "Sample/OctTree.h"
#include "Sample/quivex_sample.h"
#include "SampleObjects/RoundRec.h"
#include "SampleObjects/SampleObjectSpheric.h"
#include "SampleObjects/TruncatedPyramid.h"

namespace {

// Truncates rather than rounds: 0.5 gives 127 and 1.0 gives 255.
int channelByte(double c) { return static_cast<int>(c * 255.0); }

int toRgb(const Vector3& c) { return channelByte(c.x) | (channelByte(c.y) << 8) | (channelByte(c.z) << 16); }

Vector3 fromRgb(int rgb) {
  // Red comes from the low byte, green from the next and blue from the third, each as byte / 255.
  return Vector3((rgb & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, ((rgb >> 16) & 0xff) / 255.0);
}

// The count a round shape's geometry cannot build (too many triangles) is no limit
// of one field: the divisions are refused.
int refusedRoundControl(const SampleObject& trial, int limitControl) {
  if (limitControl) return limitControl;
  // rfind at position 0 is a prefix test. An unusable field whose name starts with "divisions"
  // maps to the single Divisions control, and a control found by the base search wins first.
  return trial.findUnusableField().rfind("divisions", 0) == 0 ? kControlDivisions : 0;
}

void appendRoundControls(std::vector<FieldControl>& controls, const SampleObjectSpheric& round) {
  controls.push_back({&round.radius, kControlRadius});
  // Theta and phi both map to the one Divisions control because the round dialogs write the same
  // count into both.
  controls.push_back({&round.divisionsTheta, kControlDivisions});
  controls.push_back({&round.divisionsPhi, kControlDivisions});
}

}  // namespace

SampleObjectEditor::SampleObjectEditor(SampleObject& object, int dialogId, std::string title, SwatchPlacement swatch)
    : object_(object), dialogId_(dialogId), title_(std::move(title)), swatch_(swatch), colour_(toRgb(object.color)) {
  addField(kControlName, "Name:", EditorField::Text, object.name);
  addField(kControlRegionName, "Region:", EditorField::Text, object.regionName);
  // The field is hidden but kept: its text stays the stored region name, so writeFields writes it
  // back unchanged.
  field(kControlRegionName)->shown = false;
  addVector(kControlTranslationX, "Translation (nm):", object.translation);
  addVector(kControlRotationX, "Rotation (deg):", object.rotation);
}

void SampleObjectEditor::addField(int id, const std::string& group, EditorField::Kind kind, const std::string& text) {
  EditorField f;
  f.id = id;
  f.group = group;
  f.name = fieldName(group);
  f.kind = kind;
  f.text = text;
  fields_.push_back(f);
}

void SampleObjectEditor::addDouble(int id, const std::string& group, double value) {
  addField(id, group, EditorField::Double, formatFieldNumber(value));
  // The exact double and its text are kept so that onOK can hand back the stored value for an
  // untouched text instead of reparsing a formatted one.
  fields_.back().initialText = fields_.back().text;
  fields_.back().initialValue = value;
}

void SampleObjectEditor::addVector(int firstId, const std::string& group, const Vector3& value) {
  const double components[] = {value.x, value.y, value.z};
  const char* const axes[] = {" x", " y", " z"};
  for (int axis = 0; axis < 3; ++axis) {
    addDouble(firstId + axis, group, components[axis]);
    // Ids run firstId, +1 and +2, and the name gains the axis so that messages can name one axis
    // of the row.
    fields_.back().name += axes[axis];
  }
}

EditorField* SampleObjectEditor::field(int id) {
  for (EditorField& f : fields_)
    if (f.id == id) return &f;
  // Returns null for an id no constructor added. The constructors that dereference the result rely
  // on the addVector call before it.
  return nullptr;
}

std::string SampleObjectEditor::text(int id) const {
  for (const EditorField& f : fields_)
    if (f.id == id) return f.text;
  return std::string();
}

void SampleObjectEditor::setText(int id, const std::string& text) {
  // An unknown id is ignored.
  if (EditorField* f = field(id)) f->text = text;
}

bool SampleObjectEditor::changeColour(SampleDialogHost& host) {
  int rgb = colour_;
  // Only colour_ changes. The object gets the colour in writeFields, so Cancel after picking
  // leaves the object's colour as it was.
  if (!host.chooseColour(rgb)) return false;
  colour_ = rgb;
  return true;
}

bool SampleObjectEditor::onOK(SampleDialogHost& host) {
  // Both are reset on each call so that a value or focus from an earlier refused attempt does not
  // survive. value() reads values_ with at(), so every number field must be parsed before check()
  // or writeFields runs.
  values_.clear();
  refusedField_ = 0;
  for (const EditorField& f : fields_) {
    if (f.kind == EditorField::Double) {
      double v = f.initialValue;
      // An untouched text skips parsing and keeps initialValue exactly. The first field that fails
      // ends the loop, so only one message is shown at a time.
      if (f.text != f.initialText && !parseFieldNumber(f.text, v)) {
        refusedField_ = f.id;
        host.showMessage(namedFieldMessage(f.name, kEnterNumberMessage), "Error");
        return false;
      }
      values_[f.id] = v;
    } else if (f.kind == EditorField::Integer) {
      int v = 0;
      // Integer texts are always parsed, with no untouched shortcut, and the int is stored in
      // values_ as a double.
      if (!parseFieldInt(f.text, v)) {
        refusedField_ = f.id;
        host.showMessage(integerRefusal(f), "Error");
        return false;
      }
      values_[f.id] = v;
    }
  }
  std::string refusal = check();
  if (refusal.empty()) {
    // The edited object as a run would find it: what it refuses is refused here,
    // before the object changes and its solid vanishes from the preview.
    const std::unique_ptr<SampleObject> trial(object_.clone());
    writeFields(*trial);
    refusal = sampleObjectRefusal(*trial);
    // The focus goes to the field the trial's own check points to, mapped through this editor's
    // controls. A result of 0 leaves the focus where it is.
    if (!refusal.empty()) refusedField_ = refusedControl(*trial);
    // The sample is judged as a run builds it, before it is built: the preview and the
    // regions would otherwise make what does not fit.
    const uint64_t triangles = trial->plannedTriangleCount();
    // Only growth is judged, so an edit that keeps or lowers the count is never refused for
    // memory. For example, with 50000 now, 80000 after the edit and 1000000 elsewhere,
    // memoryRefusal is asked about 1080000.
    if (refusal.empty() && triangles > object_.plannedTriangleCount()) {
      refusal = OctTree::memoryRefusal(static_cast<size_t>(restOfSample_ + triangles));
      if (!refusal.empty()) refusedField_ = trianglesControl();
    }
  }
  if (!refusal.empty()) {
    host.showMessage(refusal, "Error");
    return false;
  }
  // This line is reached only with no refusal, so a refused OK leaves object_ as it was.
  writeFields(object_);
  return true;
}

std::string SampleObjectEditor::integerRefusal(const EditorField& f) const {
  // A whole number too large for an int is refused as a run refuses it, with its limit.
  double whole = 0.0;
  // Only a whole number reaches the object's own limits: "3000000000" can get findInvalidValue's
  // message for that field, while "2.5" or "abc" falls to the generic integer message.
  if (parseFieldNumber(f.text, whole) && whole == std::floor(whole)) {
    const std::unique_ptr<SampleObject> named(object_.clone());
    // The clone carries the name typed in the dialog rather than the stored one.
    named->name = text(kControlName);
    for (const FieldControl& c : fieldControls(*named)) {
      // Each field this control writes is tried, and the first refusal wins. For the round
      // editors, Divisions maps to both theta and phi.
      if (c.control != f.id) continue;
      const std::string refusal = named->findInvalidValue(c.field, whole);
      if (!refusal.empty()) return refusal;
    }
  }
  return namedFieldMessage(f.name, kEnterIntegerMessage);
}

int SampleObjectEditor::refusedControl(const SampleObject& trial) const {
  // Addresses are compared, so the list must be built from trial itself, since pointers into
  // object_ would never match. Fields missing from the list, such as translation and rotation,
  // give 0.
  const void* refused = trial.findInvalidField();
  for (const FieldControl& f : fieldControls(trial))
    if (f.field == refused) return f.control;
  return 0;
}

void SampleObjectEditor::appendVectorControls(std::vector<FieldControl>& controls, const Vector3& v, int firstId) {
  controls.push_back({&v.x, firstId});
  controls.push_back({&v.y, firstId + 1});
  controls.push_back({&v.z, firstId + 2});
}

void SampleObjectEditor::writeFields(SampleObject& target) const {
  target.name = text(kControlName);
  target.regionName = text(kControlRegionName);
  target.translation = vectorValue(kControlTranslationX);
  target.rotation = vectorValue(kControlRotationX);
  writeOwnFields(target);
  // The colour comes from colour_, not from a text field, so it never goes through parsing.
  target.color = fromRgb(colour_);
}

SampleObjectModifyDlg::SampleObjectModifyDlg(SampleObject& object)
    : SampleObjectEditor(object, 200, "Modify", {200.0 / 290, 275.0 / 290, 15.0 / 228, 45.0 / 228}) {
  addVector(kControlSizeX, "Size (nm):", object.scale);
  // A plane's z size is hidden, yet its text still holds the stored z scale, so writeOwnFields
  // writes it back unchanged.
  if (object.type == SampleObjectTypePlane) field(kControlSizeX + 2)->shown = false;
}

void SampleObjectModifyDlg::writeOwnFields(SampleObject& target) const { target.scale = vectorValue(kControlSizeX); }

std::vector<FieldControl> SampleObjectModifyDlg::fieldControls(const SampleObject& target) const {
  std::vector<FieldControl> controls;
  appendVectorControls(controls, target.scale, kControlSizeX);
  return controls;
}

ModifyConeDlg::ModifyConeDlg(SampleObject& object)
    : SampleObjectEditor(object, 204, "Modify Cone, Cylinder or Sphere",
                         {200.0 / 290, 275.0 / 290, 15.0 / 250, 45.0 / 250}) {
  addVector(kControlSizeX, "Scale:", object.scale);
  // The static_cast relies on makeSampleObjectEditor choosing this editor only for the sphere,
  // cone and cylinder types.
  const auto& round = static_cast<const SampleObjectSpheric&>(object);
  addDouble(kControlRadius, "Radius (nm):", round.radius);
  // Only theta is shown. writeOwnFields sets phi to the same count, so a phi that differed is
  // overwritten on OK.
  addField(kControlDivisions, "Divisions:", EditorField::Integer, std::to_string(round.divisionsTheta));
}

void ModifyConeDlg::writeOwnFields(SampleObject& target) const {
  auto& round = static_cast<SampleObjectSpheric&>(target);
  round.scale = vectorValue(kControlSizeX);
  round.radius = value(kControlRadius);
  // The parsed int comes back from values_ as a double and is narrowed again here.
  round.divisionsTheta = round.divisionsPhi = static_cast<int32_t>(value(kControlDivisions));
}

int ModifyConeDlg::refusedControl(const SampleObject& trial) const {
  // The base mapping comes first, and a refused divisions count falls back to the Divisions
  // control.
  return refusedRoundControl(trial, SampleObjectEditor::refusedControl(trial));
}

std::vector<FieldControl> ModifyConeDlg::fieldControls(const SampleObject& target) const {
  std::vector<FieldControl> controls;
  appendVectorControls(controls, target.scale, kControlSizeX);
  appendRoundControls(controls, static_cast<const SampleObjectSpheric&>(target));
  return controls;
}

ModifyRoundRec::ModifyRoundRec(SampleObject& object)
    : SampleObjectEditor(object, 205, "Modify Rounded Rectangle", {200.0 / 290, 275.0 / 290, 15.0 / 276, 45.0 / 276}) {
  const auto& box = static_cast<const RoundRec&>(object);
  addVector(kControlRoundScaleX, "Scale:", box.scale);
  addDouble(kControlRadius, "Radius (nm):", box.radius);
  addField(kControlDivisions, "Divisions:", EditorField::Integer, std::to_string(box.divisionsTheta));
  // Stretch reuses the Size ids, while the scale moves to kControlRoundScaleX.
  addVector(kControlSizeX, "Stretch:", box.stretch);
}

int ModifyRoundRec::refusedControl(const SampleObject& trial) const {
  return refusedRoundControl(trial, SampleObjectEditor::refusedControl(trial));
}

std::vector<FieldControl> ModifyRoundRec::fieldControls(const SampleObject& target) const {
  const auto& box = static_cast<const RoundRec&>(target);
  std::vector<FieldControl> controls;
  appendVectorControls(controls, box.scale, kControlRoundScaleX);
  appendVectorControls(controls, box.stretch, kControlSizeX);
  appendRoundControls(controls, box);
  return controls;
}

void ModifyRoundRec::writeOwnFields(SampleObject& target) const {
  auto& box = static_cast<RoundRec&>(target);
  box.scale = vectorValue(kControlRoundScaleX);
  box.radius = value(kControlRadius);
  box.divisionsTheta = box.divisionsPhi = static_cast<int32_t>(value(kControlDivisions));
  box.stretch = vectorValue(kControlSizeX);
}

ModifyTruncatedPyramid::ModifyTruncatedPyramid(SampleObject& object)
    : SampleObjectEditor(object, 236, "Modify Truncated Pyramid",
                         {200.0 / 485, 275.0 / 485, 366.0 / 562, 394.0 / 562}) {
  const auto& pyramid = static_cast<const TruncatedPyramid&>(object);
  addVector(kControlLengthX, "Length (nm):", Vector3(pyramid.lengthX, pyramid.lengthY, pyramid.lengthZ));
  addDouble(kControlAngleA, "Angle A (deg):", pyramid.angleA);
  // Angles B to D take the ids kControlAngleA + 1 to + 3, which check and writeOwnFields read back
  // in the same order.
  addDouble(kControlAngleA + 1, "Angle B (deg):", pyramid.angleB);
  addDouble(kControlAngleA + 2, "Angle C (deg):", pyramid.angleC);
  addDouble(kControlAngleA + 3, "Angle D (deg):", pyramid.angleD);
}

std::string ModifyTruncatedPyramid::check() const {
  std::string message;
  // checkParameters fills message when it refuses, and a true result means no refusal. A refusal
  // from check leaves refusedField_ at 0.
  if (TruncatedPyramid::checkParameters(value(kControlLengthX), value(kControlLengthX + 1), value(kControlLengthX + 2),
                                        value(kControlAngleA), value(kControlAngleA + 1), value(kControlAngleA + 2),
                                        value(kControlAngleA + 3), message))
    return std::string();
  return message;
}

std::vector<FieldControl> ModifyTruncatedPyramid::fieldControls(const SampleObject& target) const {
  // The scale has no control here: a stored one the run refuses is named, not focused.
  const auto& pyramid = static_cast<const TruncatedPyramid&>(target);
  // Only the lengths have controls, so a refused angle gets no focus either.
  return {{&pyramid.lengthX, kControlLengthX}, {&pyramid.lengthY, kControlLengthX + 1},
          {&pyramid.lengthZ, kControlLengthX + 2}};
}

void ModifyTruncatedPyramid::writeOwnFields(SampleObject& target) const {
  auto& pyramid = static_cast<TruncatedPyramid&>(target);
  pyramid.lengthX = value(kControlLengthX);
  pyramid.lengthY = value(kControlLengthX + 1);
  pyramid.lengthZ = value(kControlLengthX + 2);
  pyramid.angleA = value(kControlAngleA);
  pyramid.angleB = value(kControlAngleA + 1);
  pyramid.angleC = value(kControlAngleA + 2);
  pyramid.angleD = value(kControlAngleA + 3);
}

// The codes are the dialog ids the constructors pass, so the two must change together.
int editorDialogForType(int32_t type) {
  switch (type) {
    case SampleObjectTypePlane:
    case SampleObjectTypeBox:
      return 200;
    case SampleObjectTypeSphere:
    case SampleObjectTypeCone:
    case SampleObjectTypeCylindre:
      return 204;
    case SampleObjectTypeRoundRec:
      return 205;
    case SampleObjectTypeTruncatedPyramid:
      return 236;
    default:
      return 0;
  }
}

std::unique_ptr<SampleObjectEditor> makeSampleObjectEditor(SampleObject& object) {
  // Dispatching on the code keeps the choice of editor for each type in the one switch above.
  switch (editorDialogForType(object.type)) {
    case 200:
      return std::make_unique<SampleObjectModifyDlg>(object);
    case 204:
      return std::make_unique<ModifyConeDlg>(object);
    case 205:
      return std::make_unique<ModifyRoundRec>(object);
    case 236:
      return std::make_unique<ModifyTruncatedPyramid>(object);
    default:
      // Null for every type that editorDialogForType answers with 0.
      return nullptr;
  }
}

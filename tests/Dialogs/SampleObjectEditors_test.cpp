// The object editors: what OK writes back untouched and edited, the fields each
// shape shows, refused texts, the pyramid's checks, and which editor a type opens.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "SampleObjects/Box.h"
#include "SampleObjects/Cone.h"
#include "SampleObjects/Cylindre.h"
#include "SampleObjects/MeshObject.h"
#include "SampleObjects/Plane.h"
#include "SampleObjects/RoundRec.h"
#include "SampleObjects/Sphere.h"
#include "SampleObjects/TruncatedPyramid.h"
#include "Dialogs/SampleDialogFakes.h"

// The test expects 127/255 for an input of 0.5, so the colour is held as whole bytes and 0.5 * 255
// = 127.5 is cut down to 127 rather than rounded up; every other field must come back exactly.
TEST(SampleObjectEditors, OkWithoutEditsKeepsEveryFieldButQuantisesTheColour) {
  Box box;
  // Values with no short exact decimal form, so exact equality below needs the editor's texts to
  // round-trip them without loss.
  box.translation = Vector3(0.1, -2.0 / 3.0, 1e-7);
  box.rotation = Vector3(12.5, 0.0, -90.0);
  box.scale = Vector3(1.0 / 3.0, 10.0, 7.25);
  box.color = Vector3(1.0, 0.5, 0.0);
  box.name = "Block";
  ScriptedHost host;
  SampleObjectModifyDlg editor(box);
  // OK succeeds only when every field parses and passes its check, then writes all fields back to
  // the object.
  ASSERT_TRUE(editor.onOK(host));
  EXPECT_EQ(box.translation.y, -2.0 / 3.0);
  EXPECT_EQ(box.translation.z, 1e-7);
  EXPECT_EQ(box.scale.x, 1.0 / 3.0);
  EXPECT_EQ(box.rotation.x, 12.5);
  EXPECT_EQ(box.name, "Block");
  EXPECT_EQ(box.color.x, 1.0);
  EXPECT_EQ(box.color.y, 127.0 / 255.0);
  EXPECT_EQ(box.color.z, 0.0);
  EXPECT_TRUE(host.messages.empty());
}

TEST(SampleObjectEditors, PlaneHidesItsZSizeAndKeepsIt) {
  Plane plane;
  plane.scale = Vector3(1000.0, 1000.0, 1.0);
  SampleObjectModifyDlg editor(plane);
  // The plane shows x and y of the size row and hides z and the region name; the last line shows a
  // box keeps z visible.
  EXPECT_TRUE(editor.field(kControlSizeX)->shown);
  EXPECT_TRUE(editor.field(kControlSizeX + 1)->shown);
  EXPECT_FALSE(editor.field(kControlSizeX + 2)->shown);
  EXPECT_FALSE(editor.field(kControlRegionName)->shown);
  // Only x is edited; the hidden z text is not applied over the stored 1.0.
  editor.setText(kControlSizeX, "50");
  ScriptedHost host;
  ASSERT_TRUE(editor.onOK(host));
  EXPECT_EQ(plane.scale.x, 50.0);
  EXPECT_EQ(plane.scale.z, 1.0);
  Box box;
  EXPECT_TRUE(SampleObjectModifyDlg(box).field(kControlSizeX + 2)->shown);
}

TEST(SampleObjectEditors, OneDivisionsValueSetsBothCounts) {
  Cone cone;
  // ModifyConeDlg serves a Cone here and a Sphere in a later test; the type map gives dialog 204
  // to sphere, cone and cylinder alike.
  ModifyConeDlg editor(cone);
  // One divisions field feeds both divisionsTheta and divisionsPhi.
  editor.setText(kControlDivisions, "7");
  editor.setText(kControlRadius, "2.5");
  ScriptedHost host;
  ASSERT_TRUE(editor.onOK(host));
  EXPECT_EQ(cone.divisionsTheta, 7);
  EXPECT_EQ(cone.divisionsPhi, 7);
  EXPECT_EQ(cone.radius, 2.5);

  // The rounded box: scale on 1229..1231, stretch on the ids that are sizes elsewhere.
  RoundRec box;
  ModifyRoundRec roundEditor(box);
  // kControlRoundScaleX + 1 is scale y, and kControlSizeX, a size on other shapes, is stretch x on
  // the rounded box.
  roundEditor.setText(kControlRoundScaleX + 1, "3");
  roundEditor.setText(kControlSizeX, "20");
  roundEditor.setText(kControlDivisions, "3");
  roundEditor.setText(kControlRadius, "0");  // sharp corners: still a box
  ASSERT_TRUE(roundEditor.onOK(host));
  EXPECT_EQ(box.scale.y, 3.0);
  EXPECT_EQ(box.stretch.x, 20.0);
  EXPECT_EQ(box.divisionsTheta, 3);
  EXPECT_EQ(box.divisionsPhi, 3);
  EXPECT_EQ(box.radius, 0.0);
}

TEST(SampleObjectEditors, ValuesNoSolidCanHaveAreRefusedWithTheFieldNamedAndFocused) {
  // Each case: the shape, the field edited, its text, and what the run's check says.
  struct Case {
    int32_t type;
    int id;
    const char* text;
    const char* message;
  };
  // Limits differ by shape: radius must be above 0 for sphere, cone and cylinder but may be 0 on a
  // round box, as may its stretch; divisionsTheta starts at 3 on a cone and divisionsPhi at 2 on a
  // round box; 100000 divisions pass the range yet fail the build check. The message prints the
  // parsed value, so 1e300 shows as 1e+300.
  const Case cases[] = {
      {SampleObjectTypeSphere, kControlRadius, "-200",
       "Invalid radius of the sample object S: -200 nm (allowed above 0 up to 1000000000 nm)"},
      {SampleObjectTypeSphere, kControlRadius, "0",
       "Invalid radius of the sample object S: 0 nm (allowed above 0 up to 1000000000 nm)"},
      {SampleObjectTypeSphere, kControlSizeX + 2, "-1",
       "Invalid scale z of the sample object S: -1 (allowed above 0 up to 1000000000)"},
      {SampleObjectTypeCone, kControlDivisions, "2",
       "Invalid divisionsTheta of the sample object S: 2 (allowed 3 to 10000000)"},
      {SampleObjectTypeCone, kControlSizeX + 2, "1e300",
       "Invalid scale z of the sample object S: 1e+300 (allowed above 0 up to 1000000000)"},
      {SampleObjectTypeCylindre, kControlRadius, "-1",
       "Invalid radius of the sample object S: -1 nm (allowed above 0 up to 1000000000 nm)"},
      {SampleObjectTypeRoundRec, kControlRadius, "-0.5",
       "Invalid radius of the sample object S: -0.5 nm (allowed 0 to 1000000000 nm)"},
      {SampleObjectTypeRoundRec, kControlSizeX + 1, "-3",
       "Invalid stretch y of the sample object S: -3 nm (allowed 0 to 1000000000 nm)"},
      {SampleObjectTypeRoundRec, kControlRoundScaleX, "0",
       "Invalid scale x of the sample object S: 0 (allowed above 0 up to 1000000000)"},
      {SampleObjectTypeRoundRec, kControlDivisions, "1",
       "Invalid divisionsPhi of the sample object S: 1 (allowed 2 to 10000000)"},
      {SampleObjectTypeSphere, kControlDivisions, "100000",
       "The sample object S cannot be built: its divisions (too many triangles) is not usable."},
      {SampleObjectTypeBox, kControlSizeX, "-1000",
       "Invalid size x of the sample object S: -1000 nm (allowed above 0 up to 1000000000 nm)"},
      {SampleObjectTypePlane, kControlSizeX + 1, "0",
       "Invalid size y of the sample object S: 0 nm (allowed above 0 up to 1000000000 nm)"},
      {SampleObjectTypeTruncatedPyramid, kControlLengthX + 2, "0",
       "Invalid lengthZ of the sample object S: 0 nm (allowed above 0 up to 1000000000 nm)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.text);
    std::unique_ptr<SampleObject> object;
    if (c.type == SampleObjectTypeSphere) object = std::make_unique<Sphere>();
    if (c.type == SampleObjectTypeCone) object = std::make_unique<Cone>();
    if (c.type == SampleObjectTypeCylindre) object = std::make_unique<Cylindre>();
    if (c.type == SampleObjectTypeRoundRec) object = std::make_unique<RoundRec>();
    if (c.type == SampleObjectTypeBox) object = std::make_unique<Box>();
    if (c.type == SampleObjectTypePlane) object = std::make_unique<Plane>();
    if (c.type == SampleObjectTypeTruncatedPyramid) object = std::make_unique<TruncatedPyramid>();
    object->name = "S";
    // A clone taken before editing, so the object's serialised text can be compared after the
    // refusal.
    const std::unique_ptr<SampleObject> before(object->clone());
    std::unique_ptr<SampleObjectEditor> editor = makeSampleObjectEditor(*object);
    ASSERT_NE(editor, nullptr);
    editor->setText(c.id, c.text);
    ScriptedHost host;
    // A refusal shows exactly one message with caption Error and returns false.
    EXPECT_FALSE(editor->onOK(host));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], ScriptedHost::Message(c.message, "Error"));
    // refusedField reports the control id of the refused field, the one given focus.
    EXPECT_EQ(editor->refusedField(), c.id);
    // The same refusal a run gives, and the object untouched.
    std::ostringstream kept, was;
    object->write(kept);
    before->write(was);
    // Comparing the whole written form catches any field written back before the check failed.
    EXPECT_EQ(kept.str(), was.str());

    // Put right, the same editor takes it.
    editor->setText(c.id, "4");
    EXPECT_TRUE(editor->onOK(host));
    EXPECT_EQ(editor->refusedField(), 0);
  }
}

// The message names the field by its row's label, with the axis in a row of three.
TEST(SampleObjectEditors, UnparsableTextsAreRefusedAndTheObjectKeepsItsValues) {
  // id is the edited control, text its new contents, message the expected first line of the
  // refusal.
  struct Case {
    int id;
    const char* text;
    const char* message;
  };
  // The first five fail parsing and are named by row label plus axis; 7.5 fails as an integer;
  // 99999999999 parses but exceeds an int, so it gets the range-check form, using the edited name
  // Renamed and the sphere's lower limit 1 rather than the cone's 3.
  for (const Case& c : {Case{kControlTranslationX, "abc", "Translation (nm) x: Please enter a number."},
                        Case{kControlRotationX + 2, "1.5x", "Rotation (deg) z: Please enter a number."},
                        Case{kControlSizeX + 1, "nan", "Scale y: Please enter a number."},
                        Case{kControlRadius, "", "Radius (nm): Please enter a number."},
                        Case{kControlDivisions, "7.5", "Divisions: Please enter an integer."},
                        // Beyond an int: refused as a run refuses it, with its limit.
                        Case{kControlDivisions, "99999999999",
                             "Invalid divisionsTheta of the sample object Renamed: 99999999999 (allowed 1 to "
                             "10000000)"}}) {
    SCOPED_TRACE(c.text);
    Sphere sphere;
    sphere.name = "Sphere_0";
    // The cone editor on a sphere, the pairing the type map gives.
    ModifyConeDlg editor(sphere);
    editor.setText(kControlName, "Renamed");
    editor.setText(c.id, c.text);
    ScriptedHost host;
    EXPECT_FALSE(editor.onOK(host));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].first, c.message);
    EXPECT_EQ(editor.refusedField(), c.id);
    // The rename is not applied because another field was refused: nothing is written until every
    // field passes.
    EXPECT_EQ(sphere.name, "Sphere_0");
  }
}

TEST(SampleObjectEditors, PyramidChecksRefuseWithTheFirstFailingMessage) {
  struct Case {
    const char* x;
    const char* z;
    const char* a;
    const char* c;
    const char* d;
    const char* message;  // empty: accepted
  };
  for (const Case& c :
       {Case{"10", "10", "45", "45", "90", "Angle A and/or C are too wide"}, Case{"10", "10", "90", "90", "90", ""},
        Case{"10", "1", "70", "70", "500", ""}, Case{"10", "-1", "70", "70", "90", "X-Y-Z values cannot be negative"},
        Case{"10", "1", "200", "70", "90", "A-B-C angles values must be between -180 and 180 degrees"},
        Case{"10", "10", "90", "90", "40", "Angle B and/or D are too wide"}}) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.z << " " << c.a << " " << c.c << " " << c.d);
    TruncatedPyramid pyramid;
    ModifyTruncatedPyramid editor(pyramid);
    editor.setText(kControlLengthX, c.x);
    editor.setText(kControlLengthX + 2, c.z);
    editor.setText(kControlAngleA, c.a);
    editor.setText(kControlAngleA + 2, c.c);
    editor.setText(kControlAngleA + 3, c.d);
    ScriptedHost host;
    const bool accepted = editor.onOK(host);
    // An empty expected message means the row must be accepted.
    EXPECT_EQ(accepted, std::string(c.message).empty());
    if (accepted) {
      EXPECT_EQ(pyramid.lengthZ, std::stod(c.z));
    } else {
      ASSERT_EQ(host.messages.size(), 1u);
      EXPECT_EQ(host.messages[0], ScriptedHost::Message(c.message, "Error"));
      EXPECT_EQ(pyramid.lengthZ, 10.0);  // untouched
    }
  }
}

TEST(SampleObjectEditors, EachTypeOpensItsDialogAndMeshesNone) {
  struct Case {
    int32_t type;
    int dialog;
  };
  // Plane and box share dialog 200, sphere, cone and cylinder 204, the rounded box 205, the
  // pyramid 236; mesh and substrate get 0, meaning no editor.
  for (const Case& c :
       {Case{SampleObjectTypePlane, 200}, Case{SampleObjectTypeBox, 200}, Case{SampleObjectTypeSphere, 204},
        Case{SampleObjectTypeCone, 204}, Case{SampleObjectTypeCylindre, 204}, Case{SampleObjectTypeRoundRec, 205},
        Case{SampleObjectTypeTruncatedPyramid, 236}, Case{SampleObjectTypeMesh, 0}, Case{SampleObjectTypeSubstrate, 0}})
    EXPECT_EQ(editorDialogForType(c.type), c.dialog) << c.type;
  MeshObject mesh;
  // No editor is made for a mesh, matching its dialog id 0.
  EXPECT_EQ(makeSampleObjectEditor(mesh), nullptr);
}

// changeColour keeps the picked colour in the editor; the object changes only when OK writes it
// back.
TEST(SampleObjectEditors, ChangeColorTakesEffectOnlyAtOk) {
  Box box;
  SampleObjectModifyDlg editor(box);
  ScriptedHost host;
  host.colours.push_back(0x00ff00);
  // True when the host's picker returned a colour.
  ASSERT_TRUE(editor.changeColour(host));
  EXPECT_EQ(box.color.x, 1.0);  // still red
  ASSERT_TRUE(editor.onOK(host));
  EXPECT_EQ(box.color.x, 0.0);
  EXPECT_EQ(box.color.y, 1.0);
  // The colours queue is now empty, so the picker reports a cancel and changeColour returns false.
  EXPECT_FALSE(editor.changeColour(host));  // cancelled picker
}

/*
 * Tests for the sample's bookkeeping apart from the turned region build: object names and ids,
 * purging sides on removal, region access and colours, the secondary-electron element check,
 * per-region physics parameters, clear, deep copies, and validation of every shape's values. Each
 * test builds its own quivex_sample, mostly through buildSubstrateAndBox, which gives regions 1
 * and 2 for the substrate and 3 and 4 for the box. The namespace-scope static runs before any
 * test, so the region parameters find their element table. Validation messages are compared word
 * for word or by prefix, so a change in their wording shows up here.
 */
#include "Sample/quivex_sample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "Models/ElementEnergyTable.h"
#include "Models/PhysicsData.h"
#include "Options/OptionsPhysicModel.h"
#include "SampleObjects/Box.h"
#include "SampleObjects/Cone.h"
#include "SampleObjects/Cylindre.h"
#include "SampleObjects/MeshObject.h"
#include "SampleObjects/Plane.h"
#include "SampleObjects/RoundRec.h"
#include "SampleObjects/Sphere.h"
#include "SampleObjects/TruncatedPyramid.h"
#include "support/TempDir.h"
#include "support/TestProgramDir.h"

// Region parameters read the process-wide element table beside the program.
static const std::string& kProgramDir = useTestProgramDirectory();

namespace {

// A sample with the substrate and a box, regions built.
void buildSubstrateAndBox(quivex_sample& sample) {
  sample.hasSubstrate = 1;
  sample.addObject(new Box());
  sample.generateRegions();
}

// Compares object pointers only, never dereferences them, so it can be asked about objects that
// removeObjects has already deleted.
bool anySideNames(const quivex_sample& sample, const SampleObject* object) {
  for (const auto& entry : sample.regions)
    for (const ObjectSide& side : entry.second->objectSides)
      if (side.object == object) return true;
  return false;
}

TEST(quivex_sample, NewSampleHasTheDefaults) {
  quivex_sample sample;
  EXPECT_EQ(sample.reservedSetting, 20);
  EXPECT_EQ(sample.hasSubstrate, 0);
  EXPECT_EQ(sample.tilt, 0.0);
  EXPECT_EQ(sample.substrate.scale, Vector3(1000, 1000, 1000));
  EXPECT_EQ(sample.substrate.name, "Substrate");
  ASSERT_TRUE(sample.tree);
  EXPECT_EQ(sample.tree->triangleCount(), 0u);
}

// Only a plain number after "Type_" counts. "Box_7a", "Box_", "Boxes_1" and other types' names are
// ignored. "Box_00" and "Box_01" count as 0 and 1, so the next free number is 2. An unknown type
// yields an empty prefix, "_0".
TEST(quivex_sample, UniqueNamesTakeTheSmallestFreeNumberOfTheType) {
  const struct {
    std::vector<std::string> existing;
    std::string expected;
  } cases[] = {
      {{}, "Box_0"},
      {{"Box_0", "Box_1", "Box_3"}, "Box_2"},
      {{"Box_0", "Box_7a", "Box_1"}, "Box_2"},
      {{"Box_7a", "Box_0", "Box_1", "Box_2", "Box_3", "Box_4", "Box_5", "Box_6"}, "Box_8"},
      {{"Box_x", "Boxes_1", "Box_", "Box", "Sphere_0"}, "Box_0"},
      {{"Box_00", "Box_01"}, "Box_2"},
  };
  for (const auto& c : cases) {
    quivex_sample sample;
    int32_t id = 0;
    for (const std::string& name : c.existing) {
      auto* object = new Box();
      object->name = name;
      // Names are set through the objects map directly, because addObject would rename them.
      sample.objects[id++].reset(object);
    }
    Box probe;
    EXPECT_EQ(sample.makeUniqueObjectName(probe), c.expected) << testing::PrintToString(c.existing);
  }
  quivex_sample sample;
  SampleObject unknown;
  unknown.type = 42;
  EXPECT_EQ(sample.makeUniqueObjectName(unknown), "_0");
  EXPECT_EQ(sample.makeUniqueObjectName(Substrate()), "Substrate_0");
}

// With ids 0, 1 and 3 taken, addObject picks 2 and later 4. It overwrites "Mine" with the next
// free name of the type. findObjectId gives -1 for an object the sample does not hold.
TEST(quivex_sample, AddObjectRenamesAndTakesTheSmallestFreeId) {
  quivex_sample sample;
  for (int32_t id : {0, 1, 3}) sample.objects[id].reset(new Sphere());
  auto* box = new Box();
  box->name = "Mine";
  EXPECT_EQ(sample.addObject(box), 2);
  EXPECT_EQ(box->name, "Box_0");
  EXPECT_EQ(sample.getObject(2), box);
  EXPECT_EQ(sample.findObjectId(box), 2);
  Box stranger;
  EXPECT_EQ(sample.findObjectId(&stranger), -1);
  EXPECT_EQ(sample.addObject(new Box()), 4);
  EXPECT_EQ(sample.getObject(4)->name, "Box_1");
}

// The substrate gives 1 and 2, the box 3 and 4, the sphere 5 and 6. The sphere's outside is merged
// into 2.
TEST(quivex_sample, RemovingObjectsPurgesTheirSidesFromEveryRegion) {
  quivex_sample sample;
  buildSubstrateAndBox(sample);
  const int32_t sphereId = sample.addObject(new Sphere());
  sample.generateRegions();
  Region_Info& outside = *sample.findRegion(2);
  // The sphere's outside merged into the substrate's outside.
  sample.mergeRegions(sample.findRegion(6), &outside);
  const SampleObject* box = sample.getObject(0);
  const SampleObject* sphere = sample.getObject(sphereId);
  // Id 99 holds no object and is skipped without error.
  sample.removeObjects({0, sphereId, 99});
  EXPECT_TRUE(sample.objects.empty());
  EXPECT_FALSE(anySideNames(sample, box));
  EXPECT_FALSE(anySideNames(sample, sphere));
  // The merged region keeps only the substrate's side, and the rebuild leaves just the substrate's
  // 2 regions.
  ASSERT_EQ(outside.objectSides.size(), 1u);
  EXPECT_EQ(outside.objectSides[0].object, &sample.substrate);

  sample.generateRegions();
  EXPECT_EQ(sample.getRegionCount(), 2u);
}

// getRegion takes a zero-based index: index 3 is region id 4. With 4 regions, index 4 throws a
// quivex_error with ErrorIndexOutOfRange.
TEST(quivex_sample, GetRegionChecksItsIndex) {
  quivex_sample sample;
  buildSubstrateAndBox(sample);
  EXPECT_EQ(sample.getRegion(0).regionId, 1);
  EXPECT_EQ(sample.getRegion(3).regionId, 4);
  try {
    sample.getRegion(4);
    ADD_FAILURE() << "no error past the last region";
  } catch (const quivex_error& e) {
    EXPECT_EQ(e.code, ErrorIndexOutOfRange);
  }
}

// A fixed seed makes the random colours repeatable. The two listed colours go to the first two
// regions. Regions 2 and 3 get components that are whole multiples of 1/255, from 0 up to 254/255.
TEST(quivex_sample, RegionColoursBeyondTheListAreRandomSteps) {
  quivex_sample sample;
  buildSubstrateAndBox(sample);
  std::srand(12345);
  EXPECT_EQ(sample.setRegionColors({{0.1, 0.2, 0.3}, {0.4, 0.5, 0.6}}).code, ErrorNone);
  EXPECT_EQ(sample.getRegion(1).color[2], 0.6);
  for (size_t i = 2; i < 4; ++i) {
    for (double component : sample.getRegion(i).color) {
      EXPECT_GE(component, 0.0);
      EXPECT_LE(component, 254.0 / 255.0);
      const double steps = component * 255.0;
      EXPECT_NEAR(steps, std::round(steps), 1e-9);
    }
  }
}

// The table lists Si with 4 valence electrons, O with 6 and Ca with -1. The check fails whenever a
// region contains Ca.
TEST(quivex_sample, SecondaryElectronCheckListsEachFailingElementPerRegion) {
  TempDir dir;
  ElementEnergyTable table;
  table.load(dir.write("numlist.dat", "Z NVE E1 E2\n14 4 16.7 4.85\n8 6 1 2\n20 -1 5 6\n"));
  quivex_sample sample;
  buildSubstrateAndBox(sample);
  std::string message = "untouched";
  // With no elements in any region the check passes.
  EXPECT_TRUE(sample.checkSecondaryElectronElements(message, table));  // no elements yet
  sample.getRegion(0).setComposition("SiO2");
  sample.getRegion(2).setComposition("CaSi");
  EXPECT_FALSE(sample.checkSecondaryElectronElements(message, table));
  sample.getRegion(0).setComposition("Ca");
  message = "untouched";
  EXPECT_FALSE(sample.checkSecondaryElectronElements(message, table));
  // The message is replaced, not appended to. It names Ca once per region that holds it: region 0
  // ("Ca") and region 2 ("CaSi").
  EXPECT_EQ(message,
            "One or more elements you chose cannot be simulated with secondary electrons."
            "For more information, see the file int/numlist.dat.\nElement : "
            "\nCa : nb of valence electrons=-1\nCa : nb of valence electrons=-1");
  sample.getRegion(0).setComposition("Si");
  sample.getRegion(2).setComposition("SiO2");
  message = "untouched";
  EXPECT_TRUE(sample.checkSecondaryElectronElements(message, table));
  // On success the message is left exactly as it was.
  EXPECT_EQ(message, "untouched");
}

// Under model 0, Mg (Z 12) and Al (Z 13) take different formulas for J. Model 1 uses the
// Berger-Seltzer form and model 2 evaluateTwoRangeFit. KMonsel is 0.8576 - (workFunction + 0.001)
// / J; for example, 0.8576 - 0.005 / J with a work function of 0.004.
TEST(quivex_sample, RegionParametersFollowTheIonisationModel) {
  const double kMgJoyLuo = 11.5 * 12 * 0.001;
  const auto bergerSeltzer = [](double Z) { return 0.0588 / std::pow(Z, 0.19) + 0.00976 * Z; };
  const struct {
    int32_t model;
    const char* formula;
    double expectedJ;
  } cases[] = {
      {0, "Mg", kMgJoyLuo},         {0, "Al", bergerSeltzer(13)},
      {1, "Mg", bergerSeltzer(12)}, {2, "Mg", evaluateTwoRangeFit(12)},
      {7, "Mg", kMgJoyLuo},  // an unknown model works as model 0
  };
  for (const auto& c : cases) {
    quivex_sample sample;
    buildSubstrateAndBox(sample);
    Region_Info& region = sample.getRegion(0);
    region.setComposition(c.formula);
    region.workFunction = 0.004;
    OptionsPhysicModel options;
    options.ionisationPotentialModel = c.model;
    sample.computeRegionParameters(options);
    const ElementData& element = *region.elements.at(0);
    SCOPED_TRACE(testing::Message() << "model " << c.model << " " << c.formula);
    EXPECT_DOUBLE_EQ(element.J, c.expectedJ);
    EXPECT_DOUBLE_EQ(element.KGauvin, 0.734 * std::pow(element.atomicNumber, 0.037));
    EXPECT_DOUBLE_EQ(element.KMonsel, 0.8576 - (0.004 + 0.001) / c.expectedJ);
    EXPECT_DOUBLE_EQ(element.ZFWtOverA, element.atomicNumber * element.FWt / element.atomicWeight);
    EXPECT_DOUBLE_EQ(element.FWtOverA, element.FWt / element.atomicWeight);
    // The transport needs edges and cell bounds.
    std::vector<CTriangle*> triangles;
    sample.tree->getTriangles(triangles);
    ASSERT_FALSE(triangles.empty());
    // computeRegionParameters also fills each triangle's edge E1 = p1 - p0 and the root cell's
    // half size.
    EXPECT_EQ(triangles[0]->E1, triangles[0]->p1 - triangles[0]->p0);
    EXPECT_EQ(sample.tree->root().halfSize, sample.tree->root().size / 2);
  }
}

// clear empties the objects, the regions, the tree and the substrate's polygons. It keeps the
// substrate flag, both angles, reservedSetting and the substrate's scale.
TEST(quivex_sample, ClearKeepsFlagsAnglesAndSubstrateFields) {
  quivex_sample sample;
  buildSubstrateAndBox(sample);
  sample.tilt = 12;
  sample.rotation = 34;
  sample.reservedSetting = 7;
  sample.substrate.scale = Vector3(5, 6, 7);
  sample.substrate.polygons.push_back({});
  sample.clear();
  EXPECT_TRUE(sample.objects.empty());
  EXPECT_EQ(sample.getRegionCount(), 0u);
  EXPECT_EQ(sample.tree->triangleCount(), 0u);
  EXPECT_TRUE(sample.substrate.polygons.empty());
  EXPECT_EQ(sample.hasSubstrate, 1);
  EXPECT_EQ(sample.tilt, 12);
  EXPECT_EQ(sample.rotation, 34);
  EXPECT_EQ(sample.reservedSetting, 7);
  EXPECT_EQ(sample.substrate.scale, Vector3(5, 6, 7));
}

// Every pointer of a sample points into that sample.
void expectSelfContained(const quivex_sample& sample) {
  // Each side must name this sample's own substrate or one of its own objects, and never an object
  // of the sample it was copied from.
  for (const auto& entry : sample.regions) {
    for (const ObjectSide& side : entry.second->objectSides) {
      const bool own = side.object == &sample.substrate || sample.findObjectId(side.object) >= 0;
      EXPECT_TRUE(own) << "region " << entry.first;
    }
  }
  std::vector<CTriangle*> triangles;
  sample.tree->getTriangles(triangles);
  // Each triangle's region pointers must be this sample's regions with the same ids.
  for (const CTriangle* t : triangles) {
    EXPECT_EQ(t->regionA, sample.findRegion(t->regionIdA));
    EXPECT_EQ(t->regionB, sample.findRegion(t->regionIdB));
  }
}

TEST(quivex_sample, CopiesAreDeepAndPointIntoThemselves) {
  quivex_sample source;
  buildSubstrateAndBox(source);
  source.addObject(new Sphere());
  source.generateRegions();
  // A merge in the source checks that the copy carries merged side lists too.
  source.mergeRegions(source.findRegion(6), source.findRegion(2));
  source.tilt = 5;

  quivex_sample copy(source);
  expectSelfContained(copy);
  EXPECT_EQ(copy.getRegionCount(), source.getRegionCount());
  EXPECT_EQ(copy.tree->triangleCount(), source.tree->triangleCount());
  EXPECT_EQ(copy.findRegion(2)->objectSides.size(), 2u);
  // The objects are copied, not shared.
  EXPECT_NE(copy.getObject(0), source.getObject(0));
  EXPECT_EQ(copy.tilt, 5);

  quivex_sample assigned;
  assigned.addObject(new Box());
  // Assignment replaces the Box the target already held, leaving exactly the source's two objects.
  assigned = source;
  expectSelfContained(assigned);
  EXPECT_EQ(assigned.objects.size(), 2u);

  // Assigning a sample to itself keeps everything.
  quivex_sample& alias = assigned;
  assigned = alias;
  expectSelfContained(assigned);
  EXPECT_EQ(assigned.tree->triangleCount(), source.tree->triangleCount());

  // The copy lives on after the source is gone.
  auto* temporary = new quivex_sample(source);
  // The copy is taken from a heap sample that is then deleted, and rebuilding the survivor must
  // not touch it. 5 regions = substrate 2 + box 2 + sphere 2, minus the one merge.
  quivex_sample survivor(*temporary);
  delete temporary;
  survivor.generateRegions();
  expectSelfContained(survivor);
  EXPECT_EQ(survivor.getRegionCount(), 5u);
}

// With hasSubstrate cleared after the build, the copy does not map substrate sides onto its own
// substrate: they hold a null object. The box's side still maps onto the copy's box.
TEST(quivex_sample, CopyWithoutSubstrateLeavesItsSidesWithoutObject) {
  quivex_sample source;
  buildSubstrateAndBox(source);
  source.hasSubstrate = 0;
  quivex_sample copy(source);
  EXPECT_EQ(copy.findRegion(1)->objectSides[0].object, nullptr);
  EXPECT_EQ(copy.findRegion(3)->objectSides[0].object, copy.getObject(0));
}

// The message names the failing object and field. An infinite substrate scale passes while
// hasSubstrate is 0 and fails once it is 1.
TEST(quivex_sample, ObjectValueCheckNamesTheObjectAndField) {
  quivex_sample sample;
  sample.addObject(new Box());
  const int32_t id = sample.addObject(new Sphere());
  std::string message;
  EXPECT_TRUE(sample.checkObjectValues(message));
  static_cast<Sphere*>(sample.getObject(id))->divisionsPhi = 0;
  EXPECT_FALSE(sample.checkObjectValues(message));
  EXPECT_NE(message.find("Sphere_0"), std::string::npos);
  EXPECT_NE(message.find("divisionsPhi"), std::string::npos);
  static_cast<Sphere*>(sample.getObject(id))->divisionsPhi = 4;
  sample.substrate.scale.x = std::numeric_limits<double>::infinity();
  EXPECT_TRUE(sample.checkObjectValues(message));  // not in use
  sample.hasSubstrate = 1;
  EXPECT_FALSE(sample.checkObjectValues(message));
  EXPECT_NE(message.find("Substrate"), std::string::npos);
}

// Values the geometry could take but no solid can have: the run is refused with
// the object or region, the field, the value and what is allowed.
TEST(quivex_sample, ValuesNoSolidCanHaveAreRefusedWithTheirRange) {
  // A Sphere radius must be above 0, while a RoundRec radius may be 0.
  const struct {
    std::function<SampleObject*()> make;
    const char* message;  // empty: a solid can have it
  } cases[] = {
      {[] {
         auto* s = new Sphere();
         s->radius = 0;
         return s;
       },
       "Invalid radius of the sample object Sphere_0: 0 nm (allowed above 0 up to 1000000000 nm)"},
      {[] {
         auto* c = new Cylindre();
         c->radius = -2.5;
         return c;
       },
       "Invalid radius of the sample object Cylindre_0: -2.5 nm (allowed above 0 up to 1000000000 nm)"},
      {[] {
         auto* c = new Cone();
         c->divisionsTheta = 0;
         return c;
       },
       "Invalid divisionsTheta of the sample object Cone_0: 0 (allowed 3 to 10000000)"},
      {[] {
         auto* r = new RoundRec();
         r->radius = -1;
         return r;
       },
       "Invalid radius of the sample object RoundRectangle_0: -1 nm (allowed 0 to 1000000000 nm)"},
      {[] {
         auto* r = new RoundRec();  // sharp corners: still a box
         r->radius = 0;
         return r;
       },
       ""},
  };
  for (const auto& c : cases) {
    quivex_sample sample;
    sample.addObject(c.make());
    std::string message;
    // An empty expected message means the check must pass, and the returned message must also be
    // empty.
    EXPECT_EQ(sample.checkObjectValues(message), !*c.message) << c.message;
    EXPECT_EQ(message, c.message);
  }

  // A region with elements needs a density; vacuum (no element) does not.
  quivex_sample sample;
  buildSubstrateAndBox(sample);
  // Region 3 is the box's inside. Once it holds Cu, a density of 0 is refused. Clearing its
  // elements turns it into vacuum, which needs no density.
  Region_Info& box = *sample.findRegion(3);
  box.setComposition("Cu");
  std::string message;
  EXPECT_TRUE(sample.checkObjectValues(message)) << message;
  box.density = 0;
  EXPECT_FALSE(sample.checkObjectValues(message));
  EXPECT_EQ(message, "Invalid density of the region " + box.name + ": 0 g/cm3 (allowed above 0 g/cm3)");
  box.elements.clear();
  EXPECT_TRUE(sample.checkObjectValues(message)) << message;
}

// Every size, scale, radius and division count of every shape: what no solid can
// have (a negative size turns the surface inside out and the run gave a plausible
// but wrong result) is refused with the object and the field named; the smallest
// value each shape still closes a surface with, and values up to 1e9, pass.
TEST(quivex_sample, EveryShapeRefusesSizesScalesAndDivisionsNoSolidCanHave) {
  using Set = std::function<void(SampleObject&, double)>;
  // Each maker turns a member pointer into a setter taking a double, so one table can cover fields
  // of Vector3, SampleObjectSpheric, RoundRec and TruncatedPyramid alike.
  const auto scale = [](double Vector3::*axis) { return Set([axis](SampleObject& o, double v) { o.scale.*axis = v; }); };
  const auto round = [](double SampleObjectSpheric::*field) {
    return Set([field](SampleObject& o, double v) { static_cast<SampleObjectSpheric&>(o).*field = v; });
  };
  const auto count = [](int32_t SampleObjectSpheric::*field) {
    return Set([field](SampleObject& o, double v) {
      // Counts are stored as int32_t, so the double is cast. This is why count fields are never
      // tried with NaN, infinity or 1e300.
      static_cast<SampleObjectSpheric&>(o).*field = static_cast<int32_t>(v);
    });
  };
  const auto stretch = [](double Vector3::*axis) {
    return Set([axis](SampleObject& o, double v) { static_cast<RoundRec&>(o).stretch.*axis = v; });
  };
  const auto length = [](double TruncatedPyramid::*field) {
    return Set([field](SampleObject& o, double v) { static_cast<TruncatedPyramid&>(o).*field = v; });
  };
  const auto mesh = [] {
    auto* m = new MeshObject();
    m->triangles.emplace_back(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));
    return m;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    std::function<SampleObject*()> make;
    Set set;
    const char* field;     // as the message names it
    double below;          // refused, just under what a run takes
    double smallest;       // taken
    bool takesFractions;   // a count takes no NaN, infinity or 1e300
  } cases[] = {
      {[] { return new Box(); }, scale(&Vector3::x), "size x", 0, 1e-6, true},
      {[] { return new Box(); }, scale(&Vector3::y), "size y", 0, 1e-6, true},
      {[] { return new Box(); }, scale(&Vector3::z), "size z", 0, 1e-6, true},
      {[] { return new Plane(); }, scale(&Vector3::x), "size x", 0, 1e-6, true},
      {[] { return new Plane(); }, scale(&Vector3::y), "size y", 0, 1e-6, true},
      {[] { return new Sphere(); }, scale(&Vector3::z), "scale z", 0, 1e-6, true},
      {[] { return new Sphere(); }, round(&SampleObjectSpheric::radius), "radius", 0, 1e-6, true},
      {[] { return new Sphere(); }, count(&SampleObjectSpheric::divisionsTheta), "divisionsTheta", 0, 1, false},
      {[] { return new Sphere(); }, count(&SampleObjectSpheric::divisionsPhi), "divisionsPhi", 0, 1, false},
      {[] { return new Cone(); }, scale(&Vector3::z), "scale z", 0, 1e-6, true},
      {[] { return new Cone(); }, scale(&Vector3::x), "scale x", 0, 1e-6, true},
      {[] { return new Cone(); }, round(&SampleObjectSpheric::radius), "radius", 0, 1e-6, true},
      {[] { return new Cone(); }, count(&SampleObjectSpheric::divisionsTheta), "divisionsTheta", 2, 3, false},
      {[] { return new Cylindre(); }, scale(&Vector3::z), "scale z", 0, 1e-6, true},
      {[] { return new Cylindre(); }, round(&SampleObjectSpheric::radius), "radius", 0, 1e-6, true},
      {[] { return new Cylindre(); }, count(&SampleObjectSpheric::divisionsTheta), "divisionsTheta", 2, 3, false},
      {[] { return new RoundRec(); }, scale(&Vector3::y), "scale y", 0, 1e-6, true},
      {[] { return new RoundRec(); }, round(&SampleObjectSpheric::radius), "radius", -1e-9, 0, true},
      {[] { return new RoundRec(); }, stretch(&Vector3::x), "stretch x", -1e-9, 0, true},
      {[] { return new RoundRec(); }, stretch(&Vector3::z), "stretch z", -1e-9, 0, true},
      {[] { return new RoundRec(); }, count(&SampleObjectSpheric::divisionsTheta), "divisionsTheta", 0, 1, false},
      {[] { return new RoundRec(); }, count(&SampleObjectSpheric::divisionsPhi), "divisionsPhi", 1, 2, false},
      {[] { return new TruncatedPyramid(); }, length(&TruncatedPyramid::lengthX), "lengthX", 0, 1e-6, true},
      {[] { return new TruncatedPyramid(); }, length(&TruncatedPyramid::lengthY), "lengthY", 0, 1e-6, true},
      {[] { return new TruncatedPyramid(); }, length(&TruncatedPyramid::lengthZ), "lengthZ", 0, 1e-6, true},
      {[] { return new TruncatedPyramid(); }, scale(&Vector3::x), "scale x", 0, 1e-6, true},
      {mesh, scale(&Vector3::z), "scale z", 0, 1e-6, true},
  };
  for (const auto& c : cases) {
    // Every field is tried at -1000 and just below its minimum. Fractional fields are also tried
    // at both infinities, NaN, 1e300, and just above the 1e9 limit.
    std::vector<double> refused = {-1000, c.below};
    if (c.takesFractions) refused.insert(refused.end(), {-inf, inf, nan, 1e300, 1.000001e9});
    for (double value : refused) {
      quivex_sample sample;
      sample.addObject(c.make());
      const SampleObject& object = *sample.getObject(0);
      c.set(*sample.getObject(0), value);
      std::string message;
      EXPECT_FALSE(sample.checkObjectValues(message)) << object.name << " " << c.field << " " << value;
      // rfind with position 0 returning 0 means the message starts with the expected "Invalid
      // <field> of the sample object <name>: " prefix.
      EXPECT_EQ(message.rfind(std::string("Invalid ") + c.field + " of the sample object " + object.name + ": ", 0),
                0u)
          << message;
    }
    // Each field must accept its smallest value and its upper end: 1e9 for fractional fields, 25
    // for counts.
    for (double value : {c.smallest, c.takesFractions ? 1e9 : 25.0}) {
      quivex_sample sample;
      sample.addObject(c.make());
      c.set(*sample.getObject(0), value);
      std::string message;
      EXPECT_TRUE(sample.checkObjectValues(message)) << c.field << " " << value << ": " << message;
    }
  }
}

// The substrate is sized by its scale, and only when it is in use.
TEST(quivex_sample, SubstrateInUseRefusesSizesNoBulkCanHave) {
  // Negative, zero and overlarge sizes all pass while the substrate is out of use and fail once
  // hasSubstrate is 1.
  for (double value : {-1000.0, 0.0, 1e300}) {
    quivex_sample sample;
    sample.substrate.scale.y = value;
    std::string message;
    EXPECT_TRUE(sample.checkObjectValues(message)) << message;
    sample.hasSubstrate = 1;
    EXPECT_FALSE(sample.checkObjectValues(message));
    EXPECT_EQ(message.rfind("Invalid size y of the sample object Substrate: ", 0), 0u) << message;
  }
}

// A write about to happen (RANGE_SAMPLE, an editor) is checked against the same
// limits: a scale of a turned or moved object may be anything finite.
TEST(quivex_sample, OneValueIsCheckedAgainstItsFieldsLimit) {
  // findInvalidValue judges a candidate value for one field without writing it. Translation and
  // rotation have no limit, while a scale must be above 0 and at most 1e9.
  Sphere sphere;
  sphere.name = "S";
  EXPECT_EQ(sphere.findInvalidValue(&sphere.scale.z, -1),
            "Invalid scale z of the sample object S: -1 (allowed above 0 up to 1000000000)");
  EXPECT_EQ(sphere.findInvalidValue(&sphere.scale.z, 2), "");
  EXPECT_EQ(sphere.findInvalidValue(&sphere.translation.z, -1e8), "");
  EXPECT_EQ(sphere.findInvalidValue(&sphere.rotation.x, -90), "");
  // findInvalidField gives nullptr when every field is valid, otherwise the address of the failing
  // field.
  EXPECT_EQ(sphere.findInvalidField(), nullptr);
  sphere.scale.y = 0;
  EXPECT_EQ(sphere.findInvalidField(), &sphere.scale.y);
}

// Values already in the destination, and repeats within the source, are skipped. The new ones are
// appended in source order: {3, 1} plus {1, 4, 4, 2, 3} gives {3, 1, 4, 2}.
TEST(quivex_sample, AppendUniqueKeepsOrderAndSkipsHeldValues) {
  std::vector<int32_t> destination{3, 1};
  appendUnique({1, 4, 4, 2, 3}, destination);
  EXPECT_EQ(destination, (std::vector<int32_t>{3, 1, 4, 2}));
}

}  // namespace

// Regions, triangle labels, merges and the turn of the whole sample.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <utility>

#include "Base/Utilities.h"
#include "Sample/quivex_sample.h"
#include "SampleObjects/Box.h"
#include "SampleObjects/Cone.h"
#include "SampleObjects/Cylindre.h"
#include "SampleObjects/MeshObject.h"
#include "SampleObjects/Plane.h"
#include "SampleObjects/RoundRec.h"
#include "SampleObjects/Sphere.h"
#include "SampleObjects/TruncatedPyramid.h"
#include "support/CapturedLog.h"
#include "support/MemoryCeiling.h"

namespace {

// Collects every triangle of the sample's tree in the order getTriangles fills the list. Several
// tests below compare two samples triangle by triangle by index, so they rely on two builds of the
// same objects giving the same order.
std::vector<CTriangle*> trianglesOf(const quivex_sample& sample) {
  std::vector<CTriangle*> list;
  sample.tree->getTriangles(list);
  return list;
}

// Lists region ids in the map's iteration order. Tests compare the result with ascending vectors
// such as {1, 2, 3}, so a gap left by a merge or an unmerge shows up directly in the comparison.
std::vector<int32_t> regionIds(const quivex_sample& sample) {
  std::vector<int32_t> ids;
  for (const auto& entry : sample.regions) ids.push_back(entry.first);
  return ids;
}

// True only when the region lists this exact object pointer with this side. In the tests, side 1
// goes with the "Inside" regions and side 2 with the "Outside" ones.
bool holds(const Region_Info& region, const SampleObject* object, int32_t side) {
  for (const ObjectSide& s : region.objectSides)
    if (s.object == object && s.side == side) return true;
  return false;
}

// A build with neither a substrate nor any object is not an error. It leaves no region, and the
// tree reports zero triangles, zero size and a zero maximum extent.
TEST(SampleRegions, EmptySampleHasNoRegionsAndAZeroSizedTree) {
  quivex_sample sample;
  EXPECT_EQ(sample.generateRegions().code, ErrorNone);
  EXPECT_EQ(sample.getRegionCount(), 0u);
  EXPECT_EQ(sample.tree->triangleCount(), 0u);
  EXPECT_EQ(sample.tree->size(), 0.0);
  EXPECT_EQ(sample.tree->extentMax(), Vector3());
}

// The substrate alone gives region 1 for its inside and region 2 for its outside. Each of its 2
// triangles must carry both ids and the matching region pointers, so the build also links
// pointers, not only ids.
TEST(SampleRegions, SubstrateAloneGivesRegionsOneAndTwo) {
  quivex_sample sample;
  sample.hasSubstrate = 1;
  sample.generateRegions();
  ASSERT_EQ(regionIds(sample), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(sample.findRegion(1)->name, "Substrate Inside");
  EXPECT_EQ(sample.findRegion(2)->name, "Substrate Outside");
  EXPECT_TRUE(holds(*sample.findRegion(1), &sample.substrate, 1));
  EXPECT_TRUE(holds(*sample.findRegion(2), &sample.substrate, 2));
  const auto triangles = trianglesOf(sample);
  ASSERT_EQ(triangles.size(), 2u);
  for (const CTriangle* t : triangles) {
    EXPECT_EQ(t->regionIdA, 1);
    EXPECT_EQ(t->regionA, sample.findRegion(1));
    EXPECT_EQ(t->regionIdB, 2);
    EXPECT_EQ(t->regionB, sample.findRegion(2));
  }
  // The expected size is 21 × 500 = 10500, and the lower extent is -10000 on every axis.
  EXPECT_EQ(sample.tree->size(), 21.0 * 500);
  EXPECT_EQ(sample.tree->extentMin(), Vector3(-10000, -10000, -10000));
}

// Objects sit at ids 2 and 5, but regions are numbered 1 to 4 by the walk over the objects map.
// The sphere at id 2 comes first and gets 1 and 2; the box at id 5 gets 3 and 4.
TEST(SampleRegions, RegionIdsFollowTheObjectsOrderNotTheirIds) {
  quivex_sample sample;
  sample.objects[5].reset(new Box());
  sample.objects[2].reset(new Sphere());
  sample.objects[2]->name = "Ball";
  sample.generateRegions();
  ASSERT_EQ(regionIds(sample), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(sample.findRegion(1)->name, "Ball Inside");
  EXPECT_TRUE(holds(*sample.findRegion(4), sample.getObject(5), 2));
  // The tree's list: objects in ascending id.
  const auto triangles = trianglesOf(sample);
  // The first triangle belongs to the sphere, inside region 1. The last belongs to the box, inside
  // region 3.
  EXPECT_EQ(triangles.front()->regionIdA, 1);
  EXPECT_EQ(triangles.back()->regionIdA, 3);
}

// The substrate gives 1 and 2 and the box gives 3 and 4. The box's outside (4) is merged into the
// substrate's outside (2), and a composition is set on 2. The next build must keep that merge and
// that composition.
TEST(SampleRegions, MergeSurvivesTheNextBuild) {
  quivex_sample sample;
  sample.hasSubstrate = 1;
  const int32_t boxId = sample.addObject(new Box());
  sample.generateRegions();
  ASSERT_EQ(regionIds(sample), (std::vector<int32_t>{1, 2, 3, 4}));
  const SampleObject* box = sample.getObject(boxId);

  // After the merge, no triangle may still name region 4, and each B pointer must match its id.
  // Merging therefore relabels triangles and relinks their pointers at once.
  sample.mergeRegions(sample.findRegion(4), sample.findRegion(2));
  for (const CTriangle* t : trianglesOf(sample)) {
    EXPECT_NE(t->regionIdB, 4);
    EXPECT_EQ(t->regionB, sample.findRegion(t->regionIdB));
  }
  sample.findRegion(2)->setComposition("Au");

  sample.generateRegions();
  // The ids are compacted: the box's own outside region no longer exists, so only 1, 2 and 3
  // remain.
  ASSERT_EQ(regionIds(sample), (std::vector<int32_t>{1, 2, 3}));
  const Region_Info& outside = *sample.findRegion(2);
  ASSERT_EQ(outside.objectSides.size(), 2u);
  EXPECT_TRUE(holds(outside, &sample.substrate, 2));
  EXPECT_TRUE(holds(outside, box, 2));
  EXPECT_EQ(outside.compositionText, "Au");
  const auto triangles = trianglesOf(sample);
  // 14 triangles = 2 for the substrate + 12 for the box. From index 2 on, the box's triangles
  // separate its inside (3) from the shared outside (2).
  ASSERT_EQ(triangles.size(), 14u);
  for (size_t i = 2; i < triangles.size(); ++i) {
    EXPECT_EQ(triangles[i]->regionIdA, 3);
    EXPECT_EQ(triangles[i]->regionIdB, 2);
    EXPECT_EQ(triangles[i]->regionB, &outside);
  }
}

// Pushing the box's outside side twice into region 2 imitates damaged data. The rebuild must fold
// the duplicates away rather than merge region 2 into itself. The result is 3 ids, and 2 distinct
// sides in region 2.
TEST(SampleRegions, DuplicatedSidesOfDamagedDataDoNotMergeARegionIntoItself) {
  quivex_sample sample;
  sample.hasSubstrate = 1;
  const int32_t boxId = sample.addObject(new Box());
  sample.generateRegions();
  SampleObject* box = sample.getObject(boxId);
  Region_Info& outside = *sample.findRegion(2);
  outside.objectSides.push_back({box, 2});
  outside.objectSides.push_back({box, 2});
  sample.generateRegions();
  ASSERT_EQ(regionIds(sample), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(sample.findRegion(2)->objectSides.size(), 2u);
}

// The substrate gives 1 and 2, the sphere 3 and 4, the box 5 and 6. Region 5, the box's inside,
// gets a composition and a custom name before the box moves and the sphere is removed.
TEST(SampleRegions, CompositionStaysWithItsSideAcrossMovesAndRemovals) {
  quivex_sample sample;
  sample.hasSubstrate = 1;
  const int32_t first = sample.addObject(new Sphere());
  const int32_t boxId = sample.addObject(new Box());
  sample.generateRegions();
  Region_Info& boxInside = *sample.findRegion(5);
  ASSERT_TRUE(holds(boxInside, sample.getObject(boxId), 1));
  boxInside.setComposition("Cu");
  boxInside.name = "My copper";

  // Moving the box changes its triangles but not its sides. The composition must follow the (box,
  // 1) side, not region id 5 or the old geometry.
  sample.getObject(boxId)->translate(0, 0, 40);
  sample.removeObjects({first});
  sample.generateRegions();
  // With the sphere gone, the box's regions are renumbered 3 and 4. The inside keeps "Cu" and "My
  // copper"; the untouched outside gets the default name.
  ASSERT_EQ(regionIds(sample), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(sample.findRegion(3)->compositionText, "Cu");
  EXPECT_EQ(sample.findRegion(3)->name, "My copper");
  EXPECT_EQ(sample.findRegion(4)->name, "Box_0 Outside");
}

// The build gives 1 to 6: substrate 1 and 2, box 3 and 4, sphere 5 and 6. Merging 4 and 6 into 2
// and 3 into 1 leaves {1, 2, 5}.
TEST(SampleRegions, UnmergeGivesTheSmallestFreeIdsAndStaysSeparate) {
  quivex_sample sample;
  sample.hasSubstrate = 1;
  sample.addObject(new Box());
  sample.addObject(new Sphere());
  sample.generateRegions();  // 1..6
  sample.mergeRegions(sample.findRegion(4), sample.findRegion(2));
  sample.mergeRegions(sample.findRegion(6), sample.findRegion(2));
  sample.mergeRegions(sample.findRegion(3), sample.findRegion(1));
  ASSERT_EQ(regionIds(sample), (std::vector<int32_t>{1, 2, 5}));
  sample.findRegion(2)->setComposition("C");

  // Unmerging region 2 leaves it only its first side, the substrate's outside. The split-off box
  // outside takes the smallest free id, 3, and the sphere outside takes 4. The composition "C"
  // goes with the split sides, as region 4 shows.
  sample.unmergeRegion(sample.findRegion(2));
  ASSERT_EQ(regionIds(sample), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(sample.findRegion(2)->objectSides.size(), 1u);
  EXPECT_TRUE(holds(*sample.findRegion(3), sample.getObject(0), 2));
  EXPECT_TRUE(holds(*sample.findRegion(4), sample.getObject(1), 2));
  EXPECT_EQ(sample.findRegion(4)->compositionText, "C");

  // Rebuilding keeps the unmerged sides in separate regions. The sphere's outside ends up as id 6
  // and still carries "C". The merge into region 1, which the unmerge did not touch, still holds
  // two sides.
  sample.generateRegions();
  EXPECT_EQ(regionIds(sample), (std::vector<int32_t>{1, 2, 4, 5, 6}));
  EXPECT_EQ(sample.findRegion(1)->objectSides.size(), 2u);  // the untouched merge stays
  EXPECT_EQ(sample.findRegion(6)->compositionText, "C");
}

// linkTriangleRegions leaves regionA alone when regionIdA is 77, which no region has. It fills a
// null regionB from its id 2.
TEST(SampleRegions, LinkingKeepsPointersOfUnknownIds) {
  quivex_sample sample;
  sample.hasSubstrate = 1;
  sample.generateRegions();
  CTriangle* t = trianglesOf(sample)[0];
  Region_Info* before = t->regionA;
  t->regionIdA = 77;
  t->regionB = nullptr;
  sample.linkTriangleRegions();
  EXPECT_EQ(t->regionA, before);
  EXPECT_EQ(t->regionB, sample.findRegion(2));
}

// A sample whose first triangle has its first vertex at (1, 0, 0).
quivex_sample unitVertexSample() {
  quivex_sample sample;
  // A single mesh triangle. Its first vertex (1, 0, 0) has unit length, so after the turn that
  // vertex is simply the turned unit x vector.
  auto* mesh = new MeshObject();
  mesh->triangles.emplace_back(Vector3(1, 0, 0), Vector3(0, 0.5, 0), Vector3(0, 0, 0.5));
  sample.addObject(mesh);
  return sample;
}

// Worked cases: a tilt of 90 takes (1, 0, 0) to (0, 0, 1) and a rotation of 90 takes it to (0, 1,
// 0). {90, 90} still gives (0, 0, 1), so the tilt is applied first. The tilted point lies on the z
// axis, which a rotation about z leaves in place.
TEST(SampleRegions, TiltTurnsAboutYAndRotationAboutZ) {
  const struct {
    double tilt, rotation;
    Vector3 expected;
  } cases[] = {
      {90, 0, {0, 0, 1}},   {0, 90, {0, 1, 0}},  {-90, 0, {0, 0, -1}},
      {180, 0, {-1, 0, 0}}, {90, 90, {0, 0, 1}}, {45, 0, {std::sqrt(0.5), 0, std::sqrt(0.5)}},
  };
  for (const auto& c : cases) {
    quivex_sample sample = unitVertexSample();
    sample.tilt = c.tilt;
    sample.rotation = c.rotation;
    sample.generateRegions();
    const CTriangle& t = *trianglesOf(sample)[0];
    SCOPED_TRACE(testing::Message() << "tilt " << c.tilt << " rotation " << c.rotation);
    EXPECT_NEAR(t.p0.x, c.expected.x, 1e-9);
    EXPECT_NEAR(t.p0.y, c.expected.y, 1e-9);
    EXPECT_NEAR(t.p0.z, c.expected.z, 1e-9);
    // The normal must stay of unit length after the turn.
    EXPECT_NEAR(length(t.normal), 1.0, 1e-12);
    // The region pointers must be relinked after the turned build.
    EXPECT_EQ(t.regionA, sample.findRegion(1));
  }
  // The size comes from the turned vertices: (1, 0, 0) turned by 45 reaches 0.707.
  quivex_sample sample = unitVertexSample();
  // applyTiltAndRotation stores the angles and rebuilds. The tree size must be 21 times the
  // largest coordinate magnitude of the turned vertices. A tilt of 45 brings (1, 0, 0) down to
  // about 0.707, so m < 1 shows the size does not come from the unturned vertices.
  sample.applyTiltAndRotation(45, 0);
  EXPECT_EQ(sample.tilt, 45);
  double m = 0;
  for (const CTriangle* t : trianglesOf(sample))
    for (const Vector3& v : {t->p0, t->p1, t->p2}) m = std::max({m, std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
  EXPECT_DOUBLE_EQ(sample.tree->size(), 21.0 * m);
  EXPECT_LT(m, 1.0);
}

// A substrate and a sphere turned by tilt and rotation.
quivex_sample turnedSphereOnSubstrate(double tilt, double rotation) {
  // An EXPECT inside the helper fails the calling test if the turn reports an error.
  quivex_sample sample;
  sample.hasSubstrate = 1;
  sample.addObject(new Sphere());
  EXPECT_EQ(sample.applyTiltAndRotation(tilt, rotation).code, ErrorNone);
  return sample;
}

// Any angle turns the sample as its part within one turn does: added whole to a
// vertex's polar angle, an angle past about 1e15 degrees left nothing of it, and every
// vertex fell on one line through the axis.
TEST(SampleRegions, AnAngleTurnsAsItsPartWithinOneTurn) {
  // Each angle pairs with its remainder within one turn, and the remainder keeps the angle's sign:
  // 390 → 30, -390 → -30, 720 → 0. Both axes are tried with each case.
  const struct {
    double angle, within;
  } cases[] = {{1e18, 280}, {-1e18, -280}, {1e16, 280}, {390, 30}, {-390, -30}, {720, 0}};
  for (const auto& c : cases) {
    for (const bool aboutY : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.angle << (aboutY ? " about y" : " about z"));
      const quivex_sample turned = aboutY ? turnedSphereOnSubstrate(c.angle, 0) : turnedSphereOnSubstrate(0, c.angle);
      const quivex_sample expected =
          aboutY ? turnedSphereOnSubstrate(c.within, 0) : turnedSphereOnSubstrate(0, c.within);
      const auto a = trianglesOf(turned), b = trianglesOf(expected);
      ASSERT_EQ(a.size(), b.size());
      // The tolerance scales with the sample: one part in 1e9 of the expected tree size.
      const double rounding = 1e-9 * expected.tree->size();
      for (size_t i = 0; i < a.size(); ++i)
        for (const auto& [p, q] : {std::pair(a[i]->p0, b[i]->p0), {a[i]->p1, b[i]->p1}, {a[i]->p2, b[i]->p2}})
          ASSERT_LT(length(p - q), rounding) << "triangle " << i;
      EXPECT_NEAR(turned.tree->size(), expected.tree->size(), rounding);
    }
  }
}

// Whatever the angle, every triangle keeps its edges: the sample keeps its shape.
TEST(SampleRegions, ATurnByAnyFiniteAngleKeepsEveryTriangle) {
  // The unturned sample supplies the reference edge lengths and the tolerance.
  const quivex_sample unturned = turnedSphereOnSubstrate(0, 0);
  const auto before = trianglesOf(unturned);
  const auto edges = [](const CTriangle& t) {
    return std::array<double, 3>{length(t.p1 - t.p0), length(t.p2 - t.p1), length(t.p0 - t.p2)};
  };
  // The angles reach 1e308, near the largest double. The test only asks that every triangle keep
  // its three edge lengths, so the turn neither stretches nor collapses the shape.
  for (const auto& [tilt, rotation] : {std::pair(1e308, 0.0), {0.0, -1e308}, {1e18, 1e18}, {-1.5e15, 7e17}}) {
    SCOPED_TRACE(testing::Message() << "tilt " << tilt << " rotation " << rotation);
    const quivex_sample turned = turnedSphereOnSubstrate(tilt, rotation);
    const auto after = trianglesOf(turned);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
      const auto e = edges(*after[i]), f = edges(*before[i]);
      for (int k = 0; k < 3; ++k) ASSERT_NEAR(e[k], f[k], 1e-9 * unturned.tree->size()) << "triangle " << i;
    }
  }
}

TEST(SampleRegions, UnturnedBuildEqualsTheAreasAlone) {
  // With tilt and rotation both 0, generateRegions must give exactly what generate_areas_ gives.
  // Coordinates, normals and region ids are compared with exact equality, not a tolerance.
  auto build = [](bool turned) {
    quivex_sample sample;
    sample.hasSubstrate = 1;
    sample.addObject(new Sphere());
    sample.addObject(new Cone());
    if (turned)
      sample.generateRegions();
    else
      sample.generate_areas_();
    return sample;
  };
  const quivex_sample a = build(true), b = build(false);
  EXPECT_EQ(regionIds(a), regionIds(b));
  const auto ta = trianglesOf(a), tb = trianglesOf(b);
  ASSERT_EQ(ta.size(), tb.size());
  for (size_t i = 0; i < ta.size(); ++i) {
    EXPECT_EQ(ta[i]->p0, tb[i]->p0);
    EXPECT_EQ(ta[i]->p2, tb[i]->p2);
    EXPECT_EQ(ta[i]->normal, tb[i]->normal);
    EXPECT_EQ(ta[i]->regionIdA, tb[i]->regionIdA);
    EXPECT_EQ(ta[i]->regionIdB, tb[i]->regionIdB);
  }
  EXPECT_EQ(a.tree->size(), b.tree->size());
}

// Every shape type appears once, with the sample tilted by 30.
TEST(SampleRegions, FullBuildGeneratesAndDividesOnceAndLogsEveryShape) {
  CapturedLog log;
  quivex_sample sample;
  sample.hasSubstrate = 1;
  sample.addObject(new Plane());
  sample.addObject(new Box());
  sample.addObject(new Sphere());
  sample.addObject(new Cone());
  sample.addObject(new Cylindre());
  sample.addObject(new RoundRec());
  sample.addObject(new TruncatedPyramid());
  sample.tilt = 30;
  // divisionCount is a running counter, so the difference across a call counts the tree divisions
  // made by that call.
  const size_t divisions = OctTree::divisionCount();
  EXPECT_EQ(sample.generateRegions().code, ErrorNone);
  // The turned tree is the only one: a large sample's tree takes seconds to divide.
  EXPECT_EQ(OctTree::divisionCount() - divisions, 1u);

  // 776 = 2 + 2 + 12 + 224 + 24 + 48 + 452 + 12. There are 16 regions: the substrate and 7
  // objects, two sides each.
  const char* const once[] = {
      "Number of triangles for shape (substrate) Substrate : 2",
      "Number of triangles for shape (plane) Plane_0 : 2",
      "Number of triangles for shape (box) Box_0 : 12",
      "Number of triangles for shape (sphere) Sphere_0 : 224",
      "Number of triangles for shape (cone) Cone_0 : 24",
      "Number of triangles for shape (cylindre) Cylindre_0 : 48",
      "Number of triangles for shape (rounded box) RoundRectangle_0 : 452",
      "Number of triangles for shape (truncated pyramid) TruncatedPyramid_0 : 12",
      "Number of triangles for sample : 776",
      "Size of oct-tree: ",
      "Maximum levels of oct-tree: 40",
  };
  // Each message must appear exactly once, so no shape is triangulated twice within one build.
  for (const char* text : once) EXPECT_EQ(log.find(3, text).size(), 1u) << text;
  EXPECT_EQ(log.find(3, "Box::GenerateTriangles").size(), 1u);
  EXPECT_EQ(sample.getRegionCount(), 16u);
  EXPECT_EQ(sample.tree->triangleCount(), 776u);
  EXPECT_GT(sample.tree->countNodes(), 1u);

  const size_t turns = OctTree::divisionCount();
  // A later turn of the built sample divides once more and keeps all 776 triangles.
  EXPECT_EQ(sample.applyTiltAndRotation(10, 20).code, ErrorNone);
  EXPECT_EQ(OctTree::divisionCount() - turns, 1u);
  EXPECT_EQ(sample.tree->triangleCount(), 776u);
}

// Judged from the shapes' divisions before any triangle is made: a refused sample has
// none of its shapes triangulated and an empty tree, and says so in the unit that shows
// its sizes. At the estimate's own figure it builds, with exactly the count judged.
TEST(SampleRegions, ASampleWhoseTrianglesWouldNotFitIsRefusedBeforeAnyIsMade) {
  // Worked counts: sphere 8 × 100 × 7 = 5600, cone 2 × 3000 = 6000, cylinder 4 × 1500 = 6000,
  // rounded box 8 × 904 + 4 = 7236. Each adds the substrate's 2.
  const struct {
    const char* label;
    std::function<SampleObject*()> make;
    size_t triangles;  // the substrate's 2 included
  } cases[] = {
      {"sphere", [] {
         auto* sphere = new Sphere();
         sphere->divisionsTheta = 100;  // 8 * 100 * 7
         return sphere;
       },
       5602},
      {"cone", [] {
         auto* cone = new Cone();
         cone->divisionsTheta = 3000;
         return cone;
       },
       6002},
      {"cylinder", [] {
         auto* cylinder = new Cylindre();
         cylinder->divisionsTheta = 1500;
         return cylinder;
       },
       6002},
      {"rounded box", [] {
         auto* box = new RoundRec();
         box->divisionsTheta = 20;
         box->divisionsPhi = 20;  // 8 * (80 + 800 + 20 + 4) + 4
         return box;
       },
       7238},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto makeSample = [&c] {
      quivex_sample sample;
      sample.hasSubstrate = 1;
      sample.addObject(c.make());
      return sample;
    };
    // The estimate exceeds the raw triangle bytes and grows with every extra triangle. A ceiling
    // of needed - 1 is therefore the largest one the build must refuse.
    const uint64_t needed = OctTree::estimatedBytes(c.triangles);
    EXPECT_GT(needed, c.triangles * sizeof(CTriangle));
    EXPECT_GT(OctTree::estimatedBytes(c.triangles + 1), needed);
    {
      // The ceiling is scoped by the braces, so the second build below runs under its own limit.
      MemoryCeiling ceiling(needed - 1);
      CapturedLog log;
      quivex_sample sample = makeSample();
      const size_t divisions = OctTree::divisionCount();
      const quivex_error refused = sample.generateRegions();
      EXPECT_EQ(refused.code, ErrorMemoryAllocation);
      // The detail gives the triangle count, the estimate and the available memory, both sizes
      // formatted by memorySizeText.
      EXPECT_EQ(refused.detail, "The sample's " + std::to_string(c.triangles) +
                                    " triangles and their oct-tree would take about " +
                                    memorySizeText(static_cast<double>(needed)) + " of memory; " +
                                    memorySizeText(static_cast<double>(needed - 1)) +
                                    " are available. Use fewer divisions or smaller meshes.");
      // The available size must not print as "0.0 GB", which would hide a small difference behind
      // too coarse a unit.
      EXPECT_EQ(refused.detail.find("0.0 GB"), std::string::npos);
      EXPECT_EQ(log.find(1, refused.detail).size(), 1u) << log.contents();
      // Not one shape was triangulated.
      EXPECT_TRUE(log.find(3, "Number of triangles for shape").empty()) << log.contents();
      // The refused build made no tree division, and the tree holds only its empty root node.
      EXPECT_EQ(OctTree::divisionCount(), divisions);
      EXPECT_EQ(sample.tree->triangleCount(), 0u);
      EXPECT_EQ(sample.tree->countNodes(), 1u);
    }
    // At exactly the estimate the build succeeds, with the same triangle count as judged.
    MemoryCeiling ceiling(needed);
    quivex_sample sample = makeSample();
    EXPECT_EQ(sample.generateRegions().code, ErrorNone);
    EXPECT_EQ(sample.tree->triangleCount(), c.triangles);
  }
}

}  // namespace

/*
 * Works out, without drawing, what the dialogs' previews need. CameraFacing reads the eye or view
 * direction out of the model-view matrix once, then tests each triangle against it. screenToWorld
 * maps a pixel onto the scan plane, and the extent functions fold object points into a Bounds
 * through includePoint, falling back from objects to substrate to oct-tree cell. The scan tools
 * add points only inside the given bounds and erase points inside a rectangle. themeTexels
 * interpolates a 32-entry colour strip between its stops.
 */
#include "Dialogs/PreviewGeometry.h"

#include <algorithm>
#include <cmath>

#include "Dialogs/PreviewMeshes.h"
#include "Displays/CameraSteps.h"
#include "Options/OptionsMicroscope.h"
#include "Geometry/CTriangle.h"
#include "Sample/OctTree.h"
#include "Sample/quivex_sample.h"
#include "SampleObjects/MeshObject.h"
#include "SampleObjects/SampleObject.h"
#include "SampleObjects/TruncatedPyramid.h"

// A projectionMode of 1 is taken as orthographic; any other value as perspective.
CameraFacing::CameraFacing(const ViewTransform& camera) : orthographic_(camera.projectionMode == 1) {
  // The model view is a turn A and a shift t: the eye, at the view's origin, lies at
  // -A^T t in the sample, and the viewer of a flat view along A^T (0, 0, 1).
  const Matrix4 m = cameraModelViewMatrix(camera);
  // The matrix is read column by column: column j of the turn starts at m[4j], and the shift is
  // m[12] to m[14].
  const auto column = [&m](int j) { return Vector3(m[4 * j], m[4 * j + 1], m[4 * j + 2]); };
  const Vector3 shift(m[12], m[13], m[14]);
  eye_ = Vector3(-dot(column(0), shift), -dot(column(1), shift), -dot(column(2), shift));
  // m[2], m[6] and m[10] are the third row of the turn, which is A^T (0, 0, 1).
  toward_ = Vector3(m[2], m[6], m[10]);
}

bool CameraFacing::operator()(const CTriangle& t) const {
  // Seen from where the triangle lies: one direction for all of them (from the view's
  // centre, and the perspective turn in flat views too) showed wedges of a sphere
  // from their far side.
  return dot(t.normal, orthographic_ ? toward_ : eye_ - t.p0) > 0.0;
}

const Region_Info* shownRegion(const CTriangle& t, bool facing) { return facing ? t.regionB : t.regionA; }

ScanPlane scanPlaneOf(const OptionsMicroscope& microscope, bool locked) {
  return {microscope.scanningMode, locked, microscope.xPlanePosition, microscope.yPlanePosition,
          microscope.zPlanePosition};
}

ScanPosition screenToWorld(const ViewTransform& camera, int width, int height, int a, int b, const ScanPlane& plane) {
  // Clamped to 1 so that the divisions below never divide by zero.
  width = std::max(width, 1);
  height = std::max(height, 1);
  // r is half the vertical span. For example, a 200 x 100 view with eye z 10 gives r 4.5, u 0.045,
  // t 0.09 and aspect 2, so pixel (0, 0) maps to across -9.95 and down -4.95 from the rotation
  // centre.
  const double r = 0.45 * camera.eyeTranslation[2];
  const double u = r / (width / 2.0);
  const double t = r / (height / 2.0);
  const double aspect = static_cast<double>(width) / height;
  // The middle of the pixel: a click lands on what is drawn there, not half a pixel
  // up and left of it.
  const double across = aspect * ((a + 0.5) * u - r) / 0.9;
  const double down = ((b + 0.5) * t - r) / 0.9;
  const double* c = camera.rotationCentre;
  // An unlocked plane puts the point at z 0 under the rotation centre's x and y.
  if (!plane.locked) return {c[0] + across, c[1] + down, 0.0};
  // Mode 1 sends across to x and down to z with y fixed; mode 2 sends across to y and down to z
  // with x fixed; any other mode is XY with z fixed.
  switch (plane.mode) {
    case 1:
      return {c[0] + across, plane.fixedY, c[2] + down};
    case 2:
      return {plane.fixedX, c[1] + across, c[2] + down};
    default:
      return {c[0] + across, c[1] + down, plane.fixedZ};
  }
}

bool Bounds::contains(const ScanPosition& p) const {
  for (int i = 0; i < 3; ++i)
    if (!(min[i] < p[i] && p[i] < max[i])) return false;
  return true;
}

std::optional<Bounds> octTreeBounds(const quivex_sample& sample) {
  if (!sample.tree) return std::nullopt;
  const OctTreeNode& root = sample.tree->root();
  // The root cell is a cube of side size about its centre.
  const double h = root.size / 2.0;
  return Bounds{{root.centre.x - h, root.centre.y - h, root.centre.z - h},
                {root.centre.x + h, root.centre.y + h, root.centre.z + h}};
}

bool addScanPointIfInside(ScanPositions& positions, const std::optional<Bounds>& bounds, const ScanPosition& p) {
  // Without bounds nothing is ever added; the return tells whether p was added.
  if (!bounds || !bounds->contains(p)) return false;
  positions.push_back(p);
  return true;
}

void includePoint(std::optional<Bounds>& box, const ScanPosition& p) {
  if (!box) {
    // The first point makes a box of zero size.
    box = Bounds{p, p};
    return;
  }
  for (int i = 0; i < 3; ++i) {
    box->min[i] = std::min(box->min[i], p[i]);
    box->max[i] = std::max(box->max[i], p[i]);
  }
}

namespace {

void includeVector(std::optional<Bounds>& box, const Vector3& v) { includePoint(box, {v.x, v.y, v.z}); }

// The points an object's surfaces are drawn through.
void includeObject(std::optional<Bounds>& box, const SampleObject& object) {
  switch (object.type) {
    case SampleObjectTypePlane:
    case SampleObjectTypeSubstrate:
      // The four corners of the unit square at z 0, bit 0 of i choosing x and bit 1 choosing y,
      // turned into the sample by the object.
      for (int i = 0; i < 4; ++i) includeVector(box, object.transformPoint(i & 1 ? 0.5 : -0.5, i & 2 ? 0.5 : -0.5, 0));
      return;
    case SampleObjectTypeBox:
      // The eight corners of the unit cube, bits 0, 1 and 2 of i choosing x, y and z.
      for (int i = 0; i < 8; ++i)
        includeVector(box, object.transformPoint(i & 1 ? 0.5 : -0.5, i & 2 ? 0.5 : -0.5, i & 4 ? 0.5 : -0.5));
      return;
    case SampleObjectTypeTruncatedPyramid:
      // An object whose cast fails adds nothing to the box.
      if (const auto* pyramid = dynamic_cast<const TruncatedPyramid*>(&object))
        for (const Vector3& c : pyramid->computeCorners()) includeVector(box, object.transformPoint(c.x, c.y, c.z));
      return;
    case SampleObjectTypeMesh:
      if (const auto* mesh = dynamic_cast<const MeshObject*>(&object))
        for (const CTriangle& t : mesh->triangles)
          for (const Vector3* p : {&t.p0, &t.p1, &t.p2}) includeVector(box, object.transformPoint(p->x, p->y, p->z));
      return;
    default:
      // The triangles a preview draws: a shape's full divisions could take gigabytes.
      for (const CTriangle& t : previewTriangles(object, kPreviewTrianglesPerObject))
        for (const Vector3* p : {&t.p0, &t.p1, &t.p2}) includeVector(box, *p);
  }
}

std::optional<Bounds> objectsExtent(const quivex_sample& sample) {
  std::optional<Bounds> box;
  for (const auto& entry : sample.objects)
    if (entry.second) includeObject(box, *entry.second);
  return box;
}

bool finiteBox(const std::optional<Bounds>& box) {
  if (!box) return false;
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(box->min[i]) || !std::isfinite(box->max[i])) return false;
  return true;
}

}  // namespace

std::optional<Bounds> sampleExtent(const quivex_sample& sample) {
  std::optional<Bounds> box = objectsExtent(sample);
  // The substrate is used only when no object gave a box.
  if (!box && sample.hasSubstrate) includeObject(box, sample.substrate);
  if (!box) box = octTreeBounds(sample);
  // Whatever fallback was reached, a box that is not finite gives nothing.
  return finiteBox(box) ? box : std::nullopt;
}

std::optional<Bounds> scanViewExtent(const quivex_sample& sample, const ScanPositions& points, double beamRadius,
                                     double spacing) {
  std::optional<Bounds> box = objectsExtent(sample);
  // A non-finite object box is dropped, but the points below can still frame the view.
  if (!finiteBox(box)) box.reset();
  // A non-finite beam radius counts as 0 and a negative one by its size.
  const double r = std::isfinite(beamRadius) ? std::fabs(beamRadius) : 0.0;
  for (const ScanPosition& p : points) {
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
    // The beam circle widens the box in x and y only; z is the point's own.
    includePoint(box, {p[0] - r, p[1] - r, p[2]});
    includePoint(box, {p[0] + r, p[1] + r, p[2]});
  }
  // With neither usable objects nor finite points, the view frames the sample as a sample preview
  // does.
  if (!box) return sampleExtent(sample);
  // For example, r 0.5 and spacing 2 give a least size of max(5, 4, 1) = 5, so an axis 2 wide
  // grows by 1.5 on each side; an axis already at least 5 wide is left alone.
  const double least = std::max({10.0 * r, 2.0 * (std::isfinite(spacing) ? std::fabs(spacing) : 0.0), 1.0});
  for (int i = 0; i < 3; ++i) {
    const double grow = std::max(0.0, least - (box->max[i] - box->min[i])) / 2.0;
    box->min[i] -= grow;
    box->max[i] += grow;
  }
  return box;
}

void frameCamera(ViewTransform& camera, const Bounds& box, int width, int height) {
  // A margin round the box, so its edges never touch the view's.
  constexpr double kShare = 1.0 / 1.2;
  frameCameraOn(camera, box.min, box.max, width, height, kShare);
}

namespace {
bool usableSpacing(double spacing) { return spacing > 0.0 && std::isfinite(spacing); }
double roundHalfUp(double value) { return std::floor(value + 0.5); }
}  // namespace

ScanToolOutcome addLinePoints(ScanPositions& positions, const std::optional<Bounds>& bounds, const ScanPosition& a,
                              const ScanPosition& b, double spacing) {
  // A spacing that is not positive, or NaN, adds nothing and is not refused.
  if (!usableSpacing(spacing)) return ScanToolOutcome::Done;
  const double length = std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                                  (b[2] - a[2]) * (b[2] - a[2]));
  // Also catches a NaN length; equal ends add nothing.
  if (!(length > 0.0)) return ScanToolOutcome::Done;
  // For example, length 10 and spacing 3 give n 3 and points at 0, 3, 6 and 9; spacing 4 gives n 3
  // (2.5 rounded up) and a last point at 12, past b.
  const double n = roundHalfUp(length / spacing);
  // n + 1 points would be made; written negated so that a NaN count is refused.
  if (!(n + 1 <= kMaxScanToolPoints)) return ScanToolOutcome::TooMany;
  for (double k = 0; k <= n; ++k) {
    const double f = k * spacing / length;
    // A point outside the bounds is skipped but still counts toward the limit above.
    addScanPointIfInside(positions, bounds,
                         {a[0] + f * (b[0] - a[0]), a[1] + f * (b[1] - a[1]), a[2] + f * (b[2] - a[2])});
  }
  return ScanToolOutcome::Done;
}

ScanToolOutcome addAreaPoints(ScanPositions& positions, const std::optional<Bounds>& bounds, ScanPosition a,
                              ScanPosition b, double s, const ScanPlane& plane) {
  if (!usableSpacing(s)) return ScanToolOutcome::Done;
  // Each axis is sorted so that a is the low corner and b the high one.
  for (int i = 0; i < 3; ++i)
    if (a[i] > b[i]) std::swap(a[i], b[i]);
  // Whole spacings across, and one point more: both edges are in.
  const double cx = roundHalfUp((b[0] - a[0]) / s) + 1;
  const double cy = roundHalfUp((b[1] - a[1]) / s) + 1;
  const double cz = roundHalfUp((b[2] - a[2]) / s) + 1;
  // By default the area is in XY, every point at a's z.
  double n[3] = {cx, cy, 1}, step[3] = {s, s, 0};
  // Mode 1 lays the area in XZ at a's y; mode 2 lays it in YZ at a's x.
  if (plane.locked && plane.mode == 1) {
    n[1] = 1, n[2] = cz;
    step[1] = 0, step[2] = s;
  } else if (plane.locked && plane.mode == 2) {
    n[0] = 1, n[2] = cz;
    step[0] = 0, step[2] = s;
  }
  // Written negated so that a NaN count is refused as too many.
  if (!(n[0] * n[1] * n[2] <= kMaxScanToolPoints)) return ScanToolOutcome::TooMany;
  for (double i = 0; i < n[0]; ++i)
    for (double j = 0; j < n[1]; ++j)
      for (double k = 0; k < n[2]; ++k)
        addScanPointIfInside(positions, bounds, {a[0] + i * step[0], a[1] + j * step[1], a[2] + k * step[2]});
  return ScanToolOutcome::Done;
}

void deletePointsInside(ScanPositions& positions, const ScanPosition& a, const ScanPosition& b,
                        const ScanPlane& plane) {
  // The axes compared: x and y by default, x and z in mode 1, y and z in mode 2.
  int first = 0, second = 1;
  if (plane.locked && plane.mode == 1) second = 2;
  if (plane.locked && plane.mode == 2) first = 1, second = 2;
  // Strict on both sides, so a point on the rectangle's edge is kept.
  const auto strictlyBetween = [](double v, double p, double q) { return std::min(p, q) < v && v < std::max(p, q); };
  positions.erase(std::remove_if(positions.begin(), positions.end(),
                                 [&](const ScanPosition& p) {
                                   return strictlyBetween(p[first], a[first], b[first]) &&
                                          strictlyBetween(p[second], a[second], b[second]);
                                 }),
                  positions.end());
}

int nextRegionId(const quivex_sample& sample, int current) {
  if (sample.regions.empty()) return -1;
  // current need not be a region id: with ids 2, 5 and 9, current 7 gives 9, and 9 wraps to 2.
  const auto next = sample.regions.upper_bound(current);
  return next == sample.regions.end() ? sample.regions.begin()->first : next->first;
}

int firstRegionId(const quivex_sample& sample) { return sample.regions.empty() ? -1 : sample.regions.begin()->first; }

std::vector<ThemeColour> themeTexels(std::map<int32_t, ThemeColour>& stops) {
  if (stops.empty()) return {};
  // When the smallest key is not 0, a stop at 0 takes the smallest key's colour; emplace leaves an
  // existing key untouched.
  if (stops.begin()->first != 0) stops.emplace(0, stops.begin()->second);
  if (stops.rbegin()->first != 31) stops.emplace(31, stops.rbegin()->second);
  std::vector<ThemeColour> texels(32, ThemeColour{0.0, 0.0, 0.0});
  // Only the stops on the scale shape it: one outside would write past the table.
  const auto begin = stops.lower_bound(0);
  const auto end = stops.upper_bound(31);
  for (auto it = begin; it != end; ++it) {
    texels[it->first] = it->second;
    const auto next = std::next(it);
    if (next == end) break;
    // Neighbouring stops give n 0, so the loop is skipped and there is no division by zero. For
    // example, stops at 0 with 0 and at 4 with 1 give texels 1, 2 and 3 the values 1/3, 2/3 and 1.
    const int c = it->first, f = next->first, n = f - c - 1;
    for (int i = 1; i <= n; ++i)
      for (int k = 0; k < 3; ++k) texels[c + i][k] = ((n - i) * it->second[k] + i * next->second[k]) / n;
  }
  return texels;
}

#pragma once
// The decisions of the dialogs' 3-D previews, without OpenGL: which side of a sample
// triangle shows, where a pixel of the scan-point view lies in the sample, what the
// scan-point tools add or remove, the region "Change View" moves to, and the texels
// of a colour-theme strip.

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <vector>

#include "Geometry/Vector3.h"
#include "Options/ViewTransform.h"
#include "Simulation/ScanPosition.h"

class CTriangle;
class OptionsMicroscope;
class Region_Info;
class quivex_sample;

// Whether a triangle's normal points at the camera as the previews draw through it
// (cameraModelViewMatrix): at the eye of the perspective camera, seen from where the
// triangle lies, or along the view of the orthographic one. Taken once per paint.
class CameraFacing {
 public:
  explicit CameraFacing(const ViewTransform& camera);
  bool operator()(const CTriangle& triangle) const;

 private:
  bool orthographic_;
  Vector3 eye_;     // the eye in the sample (perspective)
  Vector3 toward_;  // from the sample toward the viewer (orthographic)
};
// The region a triangle is drawn in: side B when it faces the camera, else side A.
const Region_Info* shownRegion(const CTriangle& triangle, bool facing);

// The plane new scan points are placed in.
struct ScanPlane {
  int mode = 0;  // 0 XY, 1 XZ, 2 YZ
  bool locked = false;
  double fixedX = 0.0, fixedY = 0.0, fixedZ = 0.0;
};
ScanPlane scanPlaneOf(const OptionsMicroscope& microscope, bool locked);

// The world point under pixel (a, b) of a width x height orthographic scan view. The
// horizontal span follows the aspect, the vertical one does not.
ScanPosition screenToWorld(const ViewTransform& camera, int width, int height, int a, int b, const ScanPlane& plane);

// The root cell of the sample's oct-tree; nothing for a sample without a tree.
struct Bounds {
  ScanPosition min{};
  ScanPosition max{};
  bool contains(const ScanPosition& p) const;  // strictly inside on every axis
};
std::optional<Bounds> octTreeBounds(const quivex_sample& sample);
bool addScanPointIfInside(ScanPositions& positions, const std::optional<Bounds>& bounds, const ScanPosition& p);

// Grows box (nothing yet: a box of the one point) to hold p.
void includePoint(std::optional<Bounds>& box, const ScanPosition& p);
// What a sample preview frames: the sample's objects, or the substrate's top face when
// there are none (a substrate thousands of times larger than the objects on it would
// shrink them to a dot), or the oct-tree's cell; nothing for an empty sample.
std::optional<Bounds> sampleExtent(const quivex_sample& sample);
// What the scan-point view frames: the scan points with their beam circles and the
// sample's objects, or, with neither, the sample as sampleExtent. A lone point or line
// is widened to a few beam circles and spacings, so that it is not magnified without end.
std::optional<Bounds> scanViewExtent(const quivex_sample& sample, const ScanPositions& points, double beamRadius,
                                     double spacing);
// Aims camera at box: the pan centre at its middle and the distance at which all of it
// shows, with a small margin, in a width x height view of the camera's projection (the
// orthographic one seen along its axis). Orientation and mouse settings stay.
void frameCamera(ViewTransform& camera, const Bounds& box, int width, int height);

// A drag that would make more points than this is refused: it would freeze the dialog.
constexpr double kMaxScanToolPoints = 100000;

enum class ScanToolOutcome { Done, TooMany };
// The points of a line from a towards b, spaced by spacing, both ends included (the
// last one the whole number of spacings nearest to b); the points of an area spanned
// by a and b in the plane, its edges included. Points outside the bounds are
// skipped; a spacing that is not positive adds nothing.
ScanToolOutcome addLinePoints(ScanPositions& positions, const std::optional<Bounds>& bounds, const ScanPosition& a,
                              const ScanPosition& b, double spacing);
ScanToolOutcome addAreaPoints(ScanPositions& positions, const std::optional<Bounds>& bounds, ScanPosition a,
                              ScanPosition b, double spacing, const ScanPlane& plane);
// Removes the points strictly inside the rectangle a-b on the plane's two axes; the
// others keep their order.
void deletePointsInside(ScanPositions& positions, const ScanPosition& a, const ScanPosition& b,
                        const ScanPlane& plane);

// The id of the region after current in id order, wrapping; -1 without regions.
int nextRegionId(const quivex_sample& sample, int current);
// The smallest region id, -1 without regions.
int firstRegionId(const quivex_sample& sample);

// A theme's 32 texels. Stops at 0 and 31 are added to stops with the colours of the
// first and last stop inside the scale; stops outside 0-31 write nothing. Empty
// when stops is.
using ThemeColour = std::array<double, 3>;
std::vector<ThemeColour> themeTexels(std::map<int32_t, ThemeColour>& stops);

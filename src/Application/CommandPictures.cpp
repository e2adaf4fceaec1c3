/*
 * Draws each tool-bar command's 16-pixel picture from a few shape helpers, and maps the commands
 * that have a desktop stock icon to that icon's theme name. Each helper sets the canvas pen and
 * brush itself before it draws, so no picture depends on what the previous one left selected. A
 * composite picture is built from these helpers in order, with later shapes covering earlier ones.
 * drawCommandPicture switches on the command id and calls one of these pictures or draws a few
 * shapes inline.
 */
#include "Application/CommandPictures.h"

#include <cmath>
#include <vector>

#include "Base/Constants.h"
#include "Application/QuivexCommands.h"

namespace {

// Colours shared by several pictures. kOutline is the default edge of every filled shape drawn
// through box and polygon.
constexpr CanvasColour kOutline{60, 60, 60};
constexpr CanvasColour kPaper{255, 255, 255};
constexpr CanvasColour kSample{170, 120, 70};
constexpr CanvasColour kBeam{40, 120, 230};
constexpr CanvasColour kCurve{210, 30, 30};
constexpr CanvasColour kArrow{40, 160, 60};
constexpr CanvasColour kScreen{200, 225, 250};

// Fills and outlines a rectangle with a 1-pixel pen. Passing the same colour as fill and outline
// gives a solid block with no dark edge, as the markers, bands and dots below do.
void box(Canvas2D& canvas, PixelRect rect, CanvasColour fill, CanvasColour outline = kOutline) {
  canvas.setPen(outline, 1);
  canvas.setBrush(fill);
  canvas.drawRectangle(rect);
}

void polygon(Canvas2D& canvas, const std::vector<PixelPoint>& points, CanvasColour fill,
             CanvasColour outline = kOutline) {
  canvas.setPen(outline, 1);
  canvas.setBrush(fill);
  canvas.drawPolygon(points);
}

// The width only thickens the stroke: beams and curves use 2 so they stand out from the 1-pixel
// outlines.
void line(Canvas2D& canvas, PixelPoint from, PixelPoint to, CanvasColour colour, int width = 1) {
  canvas.setPen(colour, width);
  canvas.drawLine(from, to);
}

void path(Canvas2D& canvas, const std::vector<PixelPoint>& points, CanvasColour colour, int width = 1) {
  canvas.setPen(colour, width);
  canvas.drawPolyline(points);
}

// An ellipse outline turned by angle (radians) about its centre, as a closed path.
void orbit(Canvas2D& canvas, double cx, double cy, double rx, double ry, double angle, CanvasColour colour) {
  // Steps 0 to 24 give 25 points, and the last one (t = 2π) lands back on the first, which closes
  // the polyline. Each point is rotated by angle and then rounded. For atom's first orbit, step 0
  // gives x = 7 and y = 0, so (7.5 + 7, 7.5) rounds to (15, 8), because lround takes halves away
  // from zero.
  std::vector<PixelPoint> points;
  for (int step = 0; step <= 24; ++step) {
    const double t = step * 2 * MathConstants::kPi / 24;
    const double x = rx * std::cos(t), y = ry * std::sin(t);
    points.push_back({static_cast<int>(std::lround(cx + x * std::cos(angle) - y * std::sin(angle))),
                      static_cast<int>(std::lround(cy + x * std::sin(angle) + y * std::cos(angle)))});
  }
  path(canvas, points, colour);
}

// A small line graph with its two axes, the base of the graph commands.
void axesWithCurve(Canvas2D& canvas, CanvasColour curve) {
  // The axes are one polyline, running up the left side and along the bottom.
  path(canvas, {{2, 1}, {2, 14}, {15, 14}}, kOutline);
  path(canvas, {{3, 12}, {5, 7}, {7, 4}, {9, 7}, {11, 11}, {14, 12}}, curve, 2);
}

// A picture (a framed screen with a curve), the base of the display commands.
void smallPicture(Canvas2D& canvas, PixelRect frame) {
  box(canvas, frame, kScreen);
  // The curve is placed relative to the frame's edges, so it follows the frame wherever it is
  // drawn. A frame with left and top 5 and right and bottom 15 gives the points (7, 12), (9, 9),
  // (11, 10) and (13, 7).
  path(canvas,
       {{frame.left + 2, frame.bottom - 3}, {frame.left + 4, frame.top + 4}, {frame.left + 6, frame.bottom - 5},
        {frame.right - 2, frame.top + 2}},
       kCurve);
}

void page(Canvas2D& canvas, PixelRect rect) {
  box(canvas, rect, kPaper);
  // Ruled lines go every 2 pixels, starting 3 below the top and continuing while above bottom - 2.
  // A page whose top is 1 and bottom is 12 gets lines at 4, 6 and 8.
  for (int y = rect.top + 3; y < rect.bottom - 2; y += 2) line(canvas, {rect.left + 2, y}, {rect.right - 3, y}, kOutline);
}

// Out of the program, to a file: an arrow to the lower right.
void exportArrow(Canvas2D& canvas) {
  // A closed arrow shape with a darker green edge than its fill. Callers draw it after the picture
  // or page at the upper left, so it lies over them.
  polygon(canvas, {{8, 10}, {12, 10}, {12, 7}, {16, 12}, {12, 16}, {12, 14}, {8, 14}}, kArrow, CanvasColour{20, 90, 30});
}

void newPage(Canvas2D& canvas) {
  polygon(canvas, {{3, 1}, {10, 1}, {13, 4}, {13, 15}, {3, 15}}, kPaper);
  // The polygon already cuts off the corner; this path draws the inner edges of the fold.
  path(canvas, {{10, 1}, {10, 4}, {13, 4}}, kOutline);
}

void folder(Canvas2D& canvas) {
  box(canvas, {1, 3, 7, 6}, CanvasColour{210, 165, 60});
  box(canvas, {1, 5, 15, 14}, CanvasColour{210, 165, 60});
  // The lighter front flap is drawn last, so it covers the lower part of the two boxes behind it.
  polygon(canvas, {{3, 8}, {16, 8}, {14, 14}, {1, 14}}, CanvasColour{250, 215, 110});
}

void disk(Canvas2D& canvas) {
  box(canvas, {1, 1, 15, 15}, CanvasColour{60, 90, 170});
  box(canvas, {4, 1, 12, 6}, kPaper);
  box(canvas, {4, 10, 12, 15}, CanvasColour{200, 200, 200});
}

void sampleLayers(Canvas2D& canvas) {
  box(canvas, {1, 5, 15, 8}, CanvasColour{225, 195, 130});
  box(canvas, {1, 8, 15, 11}, kSample);
  box(canvas, {1, 11, 15, 15}, CanvasColour{120, 120, 145});
  canvas.setPen(kOutline, 1);
  canvas.setBrush(CanvasColour{245, 205, 60});
  // There is no ellipse helper, so the pen and brush are set here by hand before drawing.
  canvas.drawEllipse({8, 0, 14, 6});
}

void microscope(Canvas2D& canvas) {
  polygon(canvas, {{4, 0}, {12, 0}, {9, 10}, {7, 10}}, CanvasColour{150, 200, 250});
  box(canvas, {1, 10, 15, 15}, kSample);
  // x takes 3, 8 and 13, giving three solid markers in the sample; they are solid because fill and
  // outline share a colour.
  for (int x = 3; x <= 13; x += 5) box(canvas, {x - 1, 11, x + 1, 13}, kCurve, kCurve);
}

void histogram(Canvas2D& canvas) {
  const CanvasColour bars{240, 150, 50};
  box(canvas, {1, 9, 5, 15}, bars);
  box(canvas, {4, 5, 8, 15}, bars);
  box(canvas, {7, 2, 11, 15}, bars);
  box(canvas, {10, 7, 14, 15}, bars);
}

void gear(Canvas2D& canvas) {
  const CanvasColour metal{150, 150, 165};
  // The teeth come first, then the body ellipse over their inner ends, then a paper-filled hub.
  // This order makes the teeth stick out from the rim.
  for (const PixelRect& tooth : {PixelRect{6, 0, 10, 4}, PixelRect{6, 12, 10, 16}, PixelRect{0, 6, 4, 10},
                                 PixelRect{12, 6, 16, 10}})
    box(canvas, tooth, metal);
  canvas.setPen(kOutline, 1);
  canvas.setBrush(metal);
  canvas.drawEllipse({2, 2, 14, 14});
  canvas.setBrush(kPaper);
  canvas.drawEllipse({6, 6, 10, 10});
}

void backscatteredSensor(Canvas2D& canvas) {
  box(canvas, {1, 11, 15, 15}, kSample);
  // The beam is drawn in width 2 down to the sample surface, and two thin rays go up from that
  // point to the detector boxes above it.
  line(canvas, {8, 0}, {8, 11}, kBeam, 2);
  const CanvasColour orange{240, 140, 30};
  line(canvas, {8, 11}, {4, 6}, orange);
  line(canvas, {8, 11}, {12, 6}, orange);
  box(canvas, {1, 3, 6, 6}, CanvasColour{90, 90, 130});
  box(canvas, {10, 3, 15, 6}, CanvasColour{90, 90, 130});
}

void atom(Canvas2D& canvas) {
  orbit(canvas, 7.5, 7.5, 7, 3, 0.0, kBeam);
  orbit(canvas, 7.5, 7.5, 7, 3, MathConstants::kPi / 3, kBeam);
  orbit(canvas, 7.5, 7.5, 7, 3, -MathConstants::kPi / 3, kBeam);
  canvas.setPen(kCurve, 1);
  canvas.setBrush(kCurve);
  canvas.drawEllipse({6, 6, 10, 10});
}

void darkFieldSensor(Canvas2D& canvas) {
  // Here the rays leave the underside of the sample and go down to detector boxes below it, the
  // mirror of backscatteredSensor.
  line(canvas, {8, 0}, {8, 5}, kBeam, 2);
  box(canvas, {1, 5, 15, 8}, kSample);
  const CanvasColour orange{240, 140, 30};
  line(canvas, {8, 8}, {3, 12}, orange);
  line(canvas, {8, 8}, {13, 12}, orange);
  box(canvas, {0, 12, 5, 15}, CanvasColour{90, 90, 130});
  box(canvas, {11, 12, 16, 15}, CanvasColour{90, 90, 130});
}

void monitor(Canvas2D& canvas) {
  box(canvas, {1, 1, 15, 12}, CanvasColour{30, 30, 40});
  box(canvas, {6, 12, 10, 14}, CanvasColour{120, 120, 120});
  box(canvas, {4, 14, 12, 16}, CanvasColour{120, 120, 120});
  path(canvas, {{8, 2}, {8, 5}, {5, 8}, {6, 10}}, CanvasColour{255, 200, 60});
  path(canvas, {{8, 5}, {11, 7}, {12, 10}}, CanvasColour{255, 110, 60});
}

void energyMap(Canvas2D& canvas) {
  const CanvasColour heat[3][3] = {{{40, 60, 200}, {60, 180, 220}, {40, 60, 200}},
                                   {{60, 180, 220}, {240, 80, 40}, {240, 220, 60}},
                                   {{40, 60, 200}, {240, 220, 60}, {60, 180, 220}}};
  // A 3×3 grid of 5-pixel cells, with heat indexed by row and then column. Each cell ends where
  // the next begins (6 + 5c equals 1 + 5(c + 1)), so neighbouring cells share an edge.
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      box(canvas, {1 + 5 * column, 1 + 5 * row, 6 + 5 * column, 6 + 5 * row}, heat[row][column]);
}

void intensityProfile(Canvas2D& canvas) {
  const CanvasColour bands[] = {{240, 60, 40}, {240, 200, 50}, {80, 200, 80}, {60, 160, 230}, {50, 60, 190}};
  // Five solid bands are stacked every 3 pixels at the right, each ending where the next starts,
  // and the profile curve is drawn beside them.
  for (int band = 0; band < 5; ++band) box(canvas, {11, 1 + 3 * band, 16, 4 + 3 * band}, bands[band], bands[band]);
  path(canvas, {{0, 13}, {3, 10}, {5, 3}, {7, 10}, {10, 13}}, kBeam, 2);
}

void toolbox(Canvas2D& canvas) {
  // The handle is drawn first, so the lid box covers its lower ends.
  path(canvas, {{5, 5}, {5, 1}, {11, 1}, {11, 5}}, kOutline, 2);
  box(canvas, {1, 4, 15, 8}, CanvasColour{170, 40, 35});
  box(canvas, {1, 7, 15, 15}, CanvasColour{210, 60, 50});
  box(canvas, {7, 6, 9, 10}, CanvasColour{220, 220, 220});
}

void autoAdjust(Canvas2D& canvas) {
  axesWithCurve(canvas, kBeam);
  // Arrows out to both ends of the value axis: the range fits the data.
  const CanvasColour fit{200, 40, 160};
  line(canvas, {13, 3}, {13, 9}, fit);
  polygon(canvas, {{11, 3}, {13, 0}, {15, 3}}, fit, fit);
  polygon(canvas, {{11, 9}, {13, 12}, {15, 9}}, fit, fit);
}

void adjust(Canvas2D& canvas) {
  path(canvas, {{2, 1}, {2, 14}, {15, 14}}, kOutline);
  // Ticks at 3, 7 and 11 mark the value axis. The slider track runs at the middle tick, with its
  // knob box drawn over it.
  for (int y = 3; y <= 11; y += 4) line(canvas, {2, y}, {5, y}, kOutline);
  line(canvas, {7, 7}, {15, 7}, kOutline);
  box(canvas, {9, 4, 13, 11}, CanvasColour{150, 150, 165});
}

void information(Canvas2D& canvas) {
  canvas.setPen(CanvasColour{20, 60, 150}, 1);
  canvas.setBrush(CanvasColour{40, 100, 200});
  canvas.drawEllipse({0, 0, 16, 16});
  // Fill and outline are both paper, so the dot and bar stay plain white on the disc.
  box(canvas, {7, 3, 9, 5}, kPaper, kPaper);
  box(canvas, {7, 7, 9, 13}, kPaper, kPaper);
}

}  // namespace

std::string stockPictureOf(int commandId) {
  switch (commandId) {
    case CommandId::FileNew:
      return "document-new-symbolic";
    case CommandId::FileOpen:
      return "document-open-symbolic";
    case CommandId::FileSave:
      return "document-save-symbolic";
    case CommandId::CopyData:
      return "edit-copy-symbolic";
    case CommandId::Run:
      return "media-playback-start-symbolic";
    case CommandId::Pause:
      return "media-playback-pause-symbolic";
    case CommandId::Stop:
      return "media-playback-stop-symbolic";
    case CommandId::About:
      return "help-about-symbolic";
    default:
      return "";
  }
}

bool drawCommandPicture(Canvas2D& canvas, int commandId) {
  switch (commandId) {
    case CommandId::FileNew:
      newPage(canvas);
      break;
    case CommandId::FileOpen:
      folder(canvas);
      break;
    case CommandId::FileSave:
      disk(canvas);
      break;
    case CommandId::CopyData:
      // The second page overlaps the first and, because it is drawn after it, hides the first
      // page's lower right.
      page(canvas, {1, 1, 10, 12});
      page(canvas, {6, 4, 15, 15});
      break;
    case CommandId::CopyDisplay:
      box(canvas, {1, 1, 10, 11}, kScreen);
      smallPicture(canvas, {5, 5, 15, 15});
      break;
    case CommandId::ExportDisplay:
      smallPicture(canvas, {0, 0, 11, 11});
      exportArrow(canvas);
      break;
    case CommandId::ExportData:
      page(canvas, {0, 0, 10, 12});
      exportArrow(canvas);
      break;
    case CommandId::ModifySample:
      sampleLayers(canvas);
      break;
    case CommandId::SetUpMicroscope:
      microscope(canvas);
      break;
    case CommandId::SelectDistributions:
      histogram(canvas);
      break;
    case CommandId::RuntimeOption:
      gear(canvas);
      break;
    case CommandId::BackscatteredSensorSettings:
      backscatteredSensor(canvas);
      break;
    case CommandId::ChangePhysicalModels:
      atom(canvas);
      break;
    case CommandId::AdfSensorSettings:
      darkFieldSensor(canvas);
      break;
    case CommandId::DisplayOptions:
      monitor(canvas);
      break;
    case CommandId::DistributionDisplayOptions:
      axesWithCurve(canvas, kCurve);
      break;
    case CommandId::EnergyDistributionDisplayOptions:
      energyMap(canvas);
      break;
    case CommandId::IntensityDistributionDisplayOptions:
      intensityProfile(canvas);
      break;
    case CommandId::DisplayToolbox:
      toolbox(canvas);
      break;
    case CommandId::Run:
      // Run, Pause and Stop are simple enough to draw inline without a helper.
      polygon(canvas, {{4, 2}, {13, 8}, {4, 14}}, CanvasColour{0, 160, 0});
      break;
    case CommandId::Pause:
      box(canvas, {3, 2, 7, 14}, CanvasColour{210, 160, 0});
      box(canvas, {9, 2, 13, 14}, CanvasColour{210, 160, 0});
      break;
    case CommandId::Stop:
      box(canvas, {3, 3, 13, 13}, CanvasColour{200, 0, 0});
      break;
    case CommandId::AutoAdjustScale:
      autoAdjust(canvas);
      break;
    case CommandId::AdjustScale:
      adjust(canvas);
      break;
    case CommandId::About:
      information(canvas);
      break;
    // An unknown id draws nothing, leaving the canvas as the caller cleared it.
    default:
      return false;
  }
  return true;
}

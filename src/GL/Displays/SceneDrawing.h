#pragma once
// OpenGL drawing shared by the trajectory display, the energy-density display and the
// dialog previews: camera steps, the sample, the axes, the energy legend, wire cubes.

#include <string>
#include <optional>
#include <vector>

#include "Displays/ScreenLabels.h"

class CTriangle;
class OctTreeNode;
class OptionsDisplay;
class OutlineFont;
class ViewTransform;
class quivex_sample;

// Projection over the whole viewport, then an identity model view.
void applyProjection(const ViewTransform& camera, int width, int height, double depth);
// Multiplies the camera's model view onto the current matrix.
void applyModelView(const ViewTransform& camera);
// Light 0 of the 3-D displays, shining from the viewer's upper left; set while the
// model view is the identity.
void setUpSceneLight(float ambient);
// The projection of the legends at the right of a width x height view: a 45 degree
// perspective, identity model view, no depth test.
void beginLegendProjection(int width, int height);

// A bound 1-D texture of entries RGB float texels, linear and clamped to the end texels
// (a border colour would bleed into the ends). The caller deletes it.
unsigned makeColourScaleTexture(const float* rgb, int entries);
// The bound texture as a bar from (-halfWidth, -halfHeight) to (halfWidth, halfHeight),
// 0 at the bottom and 1 at the top, framed border wide in the current colour. Leaves
// texturing off.
void drawFramedColourBar(double halfWidth, double halfHeight, double border);

// A triangle's normal and vertices, inside the caller's glBegin(GL_TRIANGLES).
void emitTriangle(const CTriangle& triangle);
// The twelve edges of a cube centred on the origin.
void drawWireCube(double edge);
// The sample's triangles by the display options, the substrate's box under its surface
// (in a flat side view, its section through the pan centre), and after a wire frame
// the oct-tree cells. Leaves lighting as it found it only for the wire frame, which
// turns it off.
void drawSample(const quivex_sample& sample, const OptionsDisplay& display, const ViewTransform& camera);
// Every cell below node as a red wire box.
void drawOctTreeBoxes(const OctTreeNode& node);
// Labelled black ticks around the pan centre, spanning distance x factor; returns the
// labels placed on the screen.
std::vector<PlacedLabel> drawAxes(const ViewTransform& camera, double factor, const OutlineFont& font,
                                  const std::vector<LabelBox>& keepClear = {});
// Labels of scene points for the current matrices and viewport, written flat on the
// screen in the current colour (see layOutLabels); returns those placed.
std::vector<PlacedLabel> drawSceneLabels(const std::vector<LabelRequest>& requests, const OutlineFont& font,
                                         const std::vector<LabelBox>& keepClear = {});
// A legend's texts at their heights beside a colour bar laid out by legendLayout, in
// the legend projection moved to the bar's centre, in the current colour.
void drawLegendTexts(const LegendLayout& layout, const std::vector<LegendLabel>& labels, const OutlineFont& font);
// A line of text along the bottom left of a width x height view, in the legend
// projection, shrunk to fit the view's width, in the current colour.
void drawViewNote(int width, int height, const std::string& text, const OutlineFont& font);
// The widest of the texts, in em.
double widestText(const std::vector<LegendLabel>& labels, const OutlineFont& font);
// The energy colour scale with its labels at the right of a width x height view, in its
// own projection.
void drawEnergyLegend(int width, int height, double beamEnergy, const OutlineFont& font,
                      const std::optional<LabelBox>& covered = std::nullopt);
// The pixels that legend covers.
LabelBox energyLegendBox(int width, int height, double beamEnergy, const OutlineFont& font,
                         const std::optional<LabelBox>& covered = std::nullopt);

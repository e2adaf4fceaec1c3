#pragma once
// OpenGL drawing shared by the trajectory display, the energy-density display and the
// dialog previews: camera steps, the sample, the axes, the energy legend, wire cubes.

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

// A triangle's normal and vertices, inside the caller's glBegin(GL_TRIANGLES).
void emitTriangle(const CTriangle& triangle);
// The twelve edges of a cube centred on the origin.
void drawWireCube(double edge);
// The sample's triangles by the display options, and after a wire frame the oct-tree
// cells. Leaves lighting as it found it only for the wire frame, which turns it off.
void drawSample(const quivex_sample& sample, const OptionsDisplay& display);
// Every cell below node as a red wire box.
void drawOctTreeBoxes(const OctTreeNode& node);
// Labelled black ticks around the pan centre, spanning distance x factor.
void drawAxes(const ViewTransform& camera, double factor, const OutlineFont& font);
// The energy colour scale with its labels at the right of a width x height view, in its
// own projection.
void drawEnergyLegend(int width, int height, double beamEnergy, const OutlineFont& font);

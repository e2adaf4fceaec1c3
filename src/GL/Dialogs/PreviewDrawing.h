#pragma once
// Drawing shared by the sample and scan-point previews.

#include <cstdint>

class CameraFacing;
class PreviewMeshes;
class OutlineFont;
class SampleObject;
class quivex_sample;

// Light 0, directional, and lighting on.
void setPreviewLighting();
// The sample's triangles in the colour of the region they show (alpha 0.2); with a
// highlighted region (not -1) only that region's triangles. facing decides which side
// a triangle shows.
void drawRegionTriangles(const quivex_sample& sample, int highlightedRegion, const CameraFacing& facing);
// An object's surfaces by its type code, as lines when wireFrame; ends in fill mode.
// A round object is drawn from its mesh in meshes, of at most `most` triangles.
void drawObjectSurfaces(const SampleObject& object, bool wireFrame, PreviewMeshes& meshes, uint64_t most);
// The dashed black outline of the sample's root cell.
void drawDashedRootCube(const quivex_sample& sample);

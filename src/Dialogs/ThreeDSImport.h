#pragma once
// The two ways the GUI takes geometry from a 3DS file: as mesh sample objects added
// to the working sample (create-sample dialog), or as the whole sample's triangles
// with two regions per material (layer dialog). Both read and check the whole file
// first, judge the memory of the sample it makes from its face count
// (OctTree::memoryRefusal) before making any triangle, and change nothing when it fails.
#include <string>
#include <vector>

#include "Dialogs/ThreeDSReader.h"
#include "Geometry/Vector3.h"
#include "Sample/quivex_sample.h"
#include "Base/quivex_error.h"

class OptionsDistributions;

// What an import command tells its dialog.
struct ThreeDSImportResult {
  // ErrorNone, or why nothing was imported; detail is the text for the user.
  quivex_error error;
  // ThreeDSReader::kVersionWarning or empty; shown even when the import went on.
  std::string warning;
  // Create-sample import: the names of the added objects, in file order, for the list.
  std::vector<std::string> addedNames;
  // Layer import: where the preview looks (the mesh box's centre, z negated) and the
  // extent it shows (the oct-tree size).
  Vector3 viewTarget;
  double viewExtent = 0.0;
};

// One MeshObject per 3DS object, in file order, added with addObject; each face
// becomes a triangle at (x, y, -z). Each mesh and its region are named after the
// material of its object's last face (for an object without faces, the one the
// previous object left; "" when the reader has no such material).
std::vector<std::string> addThreeDSObjects(const ThreeDSReader& reader, quivex_sample& sample);

// The create-sample dialog's "&Import": reads path, then addThreeDSObjects. On any
// error the sample is unchanged.
ThreeDSImportResult importThreeDSObjects(const std::string& path, quivex_sample& sample);

// The layer dialog's "Import": replaces sample by the file's triangles (side A 2m,
// side B 2m + 1 for material m) in an oct-tree sized to them, sets the energy box of
// distributions to the mesh, names and colours the regions (palette, then random
// colours). The new sample is built apart and replaces the old one only when the
// file read and holds geometry: a failed import, a file without faces or of zero
// extent leaves sample and distributions as they were.
ThreeDSImportResult importThreeDSLayers(const std::string& path, const std::vector<quivex_sample::Color>& palette,
                                        quivex_sample& sample, OptionsDistributions& distributions);
// The same from a loaded reader.
ThreeDSImportResult replaceSampleByThreeDS(const ThreeDSReader& reader,
                                           const std::vector<quivex_sample::Color>& palette, quivex_sample& sample,
                                           OptionsDistributions& distributions);

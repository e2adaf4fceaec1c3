#pragma once
// Reader of 3-D modelling tool mesh files (".3ds"): mesh objects with their vertices,
// triangular faces and face materials, and the material names. The file comes from
// the user, so every length, count and index is checked against the bytes and the
// records it claims; a file that breaks any of them is rejected whole, and nothing of
// it is kept.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Base/quivex_error.h"

struct ThreeDSFace {
  uint32_t a = 0;
  uint32_t b = 0;
  uint32_t c = 0;
  // Index into the reader's materials; 0 when no face material group names the face.
  int32_t material = 0;
};

struct ThreeDSObject {
  std::vector<std::array<float, 3>> vertices;
  std::vector<ThreeDSFace> faces;
  // The material last named by one of the object's face material groups, else 0.
  int32_t material = 0;
};

struct ThreeDSMaterial {
  std::string name;  // at most 255 characters
};

class ThreeDSReader {
 public:
  static constexpr const char* kVersionWarning = "This 3DS file is over version 3 so it may load incorrectly";
  static constexpr const char* kWarningCaption = "Warning";
  // Longest material name kept; the rest of a longer one is skipped.
  static constexpr size_t kMaxMaterialNameLength = 255;

  // Does nothing when the reader is already loaded. Otherwise reads the file and sets
  // the loaded flag. Errors leave the reader not loaded and empty: ErrorFileOpen when
  // the file cannot be read, ErrorInvalidStream when it is not a 3DS file or is
  // damaged (the detail says so and names the fault).
  quivex_error read(const std::string& path);
  // The same over bytes already in memory.
  quivex_error readBytes(const std::string& bytes);

  bool isLoaded() const { return loaded_; }
  size_t objectCount() const { return objects_.size(); }
  size_t materialCount() const { return materials_.size(); }
  const std::vector<ThreeDSObject>& objects() const { return objects_; }
  const std::vector<ThreeDSMaterial>& materials() const { return materials_; }
  // kVersionWarning when the file's version is above 3 (it was read all the same),
  // else empty. The caller shows it with the caption kWarningCaption.
  const std::string& warning() const { return warning_; }
  // Box of every vertex read, as stored (z not negated). Empty (maxima at the lowest
  // float, minima at the highest) when no vertex was read.
  const std::array<float, 3>& boxMax() const { return boxMax_; }
  const std::array<float, 3>& boxMin() const { return boxMin_; }

 private:
  bool loaded_ = false;
  std::vector<ThreeDSObject> objects_;
  std::vector<ThreeDSMaterial> materials_;
  std::string warning_;
  std::array<float, 3> boxMax_ = emptyMax();
  std::array<float, 3> boxMin_ = emptyMin();

  static std::array<float, 3> emptyMax();
  static std::array<float, 3> emptyMin();
  friend class ThreeDSParser;
};

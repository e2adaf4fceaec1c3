#pragma once
// The colour scale of an intensity map: colour stops on 32 levels, with a name and
// an author. Saved as "*.itheme" files and as its defaults file.

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "Options/OptionsGroup.h"

class OptionsIntensityTheme : public OptionsGroup {
 public:
  // Levels 0 (low end) to 31 (high end).
  static constexpr int32_t kLevelCount = 32;
  // Red, green and blue, each 0 to 1.
  using Colour = std::array<double, 3>;

  OptionsIntensityTheme() { reset(); }

  // The block has no tags and no version: a count, the stops, the name, the author.
  void write(std::ostream& out) const override;
  // Throws code 10 for a count or a level that cannot be, or a cut-off block; the
  // theme then stays as it was.
  void read(std::istream& in) override;
  void reset() override;

  void destroyColorStops() { colourStops.clear(); }

  std::map<int32_t, Colour> colourStops;
  std::string themeAuthor;
  std::string themeName;
};

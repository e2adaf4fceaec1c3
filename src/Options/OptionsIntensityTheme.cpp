#include "Options/OptionsIntensityTheme.h"

#include <istream>
#include <ostream>

#include "Base/StreamUtils.h"

namespace {
// int32 level and three doubles.
constexpr int64_t kStopBytes = 28;
}  // namespace

void OptionsIntensityTheme::reset() {
  destroyColorStops();
  colourStops.emplace(0, Colour{0.0, 0.0, 0.0});
  colourStops.emplace(kLevelCount - 1, Colour{1.0, 1.0, 1.0});
  themeAuthor.clear();
  themeName.clear();
}

void OptionsIntensityTheme::write(std::ostream& out) const {
  writeInt32(out, static_cast<int32_t>(colourStops.size()));
  for (const auto& [level, colour] : colourStops) {
    writeInt32(out, level);
    for (double component : colour) writeDouble(out, component);
  }
  writeString(out, themeName);
  writeString(out, themeAuthor);
}

void OptionsIntensityTheme::read(std::istream& in) {
  // Without tags nothing else tells a theme from garbage: check every count, level
  // and the stream before the old theme is replaced.
  int32_t count = 0;
  readInt32(in, count);
  if (!in) throw quivex_error(ErrorInvalidStream, "Intensity theme: no stop count");
  checkCountFits(in, count, kStopBytes, "intensity theme stop");
  std::map<int32_t, Colour> stops;
  for (int32_t i = 0; i < count; ++i) {
    int32_t level = 0;
    Colour colour{0.0, 0.0, 0.0};
    readInt32(in, level);
    for (double& component : colour) readDouble(in, component);
    if (level < 0 || level >= kLevelCount)
      throw quivex_error(ErrorInvalidStream, "Intensity theme level out of range: " + std::to_string(level));
    stops.emplace(level, colour);  // a repeated level keeps its first colour
  }
  if (!in) throw quivex_error(ErrorInvalidStream, "Intensity theme: stops cut off");
  std::string name = readString(in);
  std::string author = readString(in);
  if (!in) throw quivex_error(ErrorInvalidStream, "Intensity theme: name or author cut off");
  colourStops = std::move(stops);
  themeName = std::move(name);
  themeAuthor = std::move(author);
}

/*
 * Stores histogram drawing settings as a tagged binary block of nine int32 values after the
 * version, read back in the same order into a copy that replaces the group after the end tag
 * check.
 */
#include "Options/OptionsGraph.h"

#include <istream>
#include <ostream>

#include "Base/StreamUtils.h"

namespace {
constexpr char kBeginTag[] = "*GRAPH_OPT_BEG";
constexpr char kEndTag[] = "*GRAPH_OPT_END";
// Blocks up to this version hold no field.
constexpr int32_t kLastEmptyVersion = 3010403;
// Blocks of later versions hold normalize.
constexpr int32_t kLastWithoutNormalize = 30105020;
}  // namespace

void OptionsGraph::reset() {
  graphType = GraphBar;
  showScales = 1;
  showAxisLabels = 1;
  showTitle = 1;
  showTabs = 1;
  tabsX = 10;
  tabsY = 5;
  normalize = 0;
  graphValue = 255;
}

void OptionsGraph::write(std::ostream& out) const {
  writeTag(out, kBeginTag);
  writeInt32(out, kCurrentFileVersion);
  // graphValue comes before normalize, the last field, so read can stop before normalize for older
  // blocks.
  for (int32_t value : {graphType, showScales, showAxisLabels, showTitle, showTabs, tabsX, tabsY, graphValue, normalize})
    writeInt32(out, value);
  writeTag(out, kEndTag);
}

void OptionsGraph::read(std::istream& in) {
  OptionsGraph next(*this);
  expectTag(in, kTagWidth, kBeginTag);
  const int32_t version = readInt32(in);
  // Version 3010403 or older holds no fields, so every value stays; a version 30105020 block
  // supplies the eight values but leaves the current normalize.
  if (version <= kLastEmptyVersion) return;
  for (int32_t* value : {&next.graphType, &next.showScales, &next.showAxisLabels, &next.showTitle, &next.showTabs,
                         &next.tabsX, &next.tabsY, &next.graphValue})
    readInt32(in, *value);
  if (version > kLastWithoutNormalize) readInt32(in, next.normalize);
  expectTag(in, kTagWidth, kEndTag);
  *this = next;
}

/*
 * Reads and writes a region's record in the sample block and writes its line in the results text.
 * The written record always uses the current layout: version, tag, physical values, flags, name,
 * (object id, side) pairs looked up in the ObjectIdTable, mollerInit, colour, element records and
 * composition text. read_3131 accepts older layouts by the version the caller passes, skipping
 * retired fields and, before sides were stored by id, matching sides by object name. Work function
 * and plasmon energy are stored multiplied by 1000 and scaled back by 0.001 on read.
 */
#include "SampleObjects/Region_Info.h"

#include <istream>
#include <ostream>
#include <sstream>

#include "Platform/Log.h"
#include "Base/StreamUtils.h"

namespace {

const char* const kRegionTag = "*regionSDATA%%%";
const char* const kInside = " Inside";
const char* const kOutside = " Outside";
// The least an element record can occupy (the legacy tag text and its NUL).
constexpr int64_t kMinElementBytes = 16;

void requireGood(std::istream& in, const char* what) {
  // Called after each group of reads so the error names the part of the record where the stream
  // failed.
  if (!in) throw quivex_error(ErrorInvalidStream, std::string("Region record cut short at ") + what);
}

}  // namespace

std::string makeRegionName(const std::string& objectName, int32_t side) {
  // Any side other than 1 gives " Outside"; "Ball" with side 1 gives "Ball Inside".
  return objectName + (side == 1 ? kInside : kOutside);
}

void Region_Info::write(std::ostream& out, const ObjectIdTable& objects) const {
  std::vector<std::pair<int32_t, int32_t>> sides;
  for (const ObjectSide& side : objectSides) {
    bool known = false;
    // Linear search by pointer; if the table lists an object twice, the first id is used.
    for (const ObjectIdEntry& entry : objects) {
      if (entry.object == side.object) {
        sides.emplace_back(entry.id, side.side);
        known = true;
        break;
      }
    }
    // A side without an id could not be read back: it is left out, and said so.
    if (!known)
      QUIVEX_LOG(1, "Region " + std::to_string(regionId) + " (" + name +
                        "): a side whose object is not in the sample is not written");
  }
  // This order is the layout read_3131 takes for versions from 30107003 up, which kRecordVersion
  // is; both must change together.
  writeInt32(out, kRecordVersion);
  writeTag(out, kRegionTag);
  writeDouble(out, diffusionLength);
  // The element count comes here, but the elements themselves follow the colour.
  writeInt32(out, static_cast<int32_t>(elements.size()));
  writeDouble(out, density);
  writeDouble(out, workFunction * 1000.0);
  writeDouble(out, plasmonEnergy * 1000.0);
  writeInt32(out, regionId);
  writeInt32(out, substrateFlag);
  writeInt32(out, userDensityFlag);
  writeInt32(out, userCompositionFlag);
  writeInt32(out, checkedFlag);
  writeString(out, name);
  // The count of pairs kept, not of objectSides, so a reader gets exactly the pairs that follow.
  writeInt32(out, static_cast<int32_t>(sides.size()));
  for (const auto& side : sides) {
    writeInt32(out, side.first);
    writeInt32(out, side.second);
  }
  writeDouble(out, mollerInit);
  for (double component : color) writeDouble(out, component);
  for (const ElementPtr& element : elements) element->write(out);
  writeString(out, compositionText);
}

void Region_Info::read_3131(std::istream& in, const ObjectIdTable& objects, int32_t version) {
  expectTag(in, kTagWidth, kRegionTag);
  if (version > 30104071) {
    readDouble(in, diffusionLength);
    negativeInverseDiffusionLength = -1.0 / diffusionLength;
  }
  // A retired int32 before 30105005, read and discarded; the retired doubles below are handled the
  // same way.
  if (version < 30105005) readInt32(in);
  const int32_t elementCount = readInt32(in);
  readDouble(in, density);
  if (version < 30105001) readDouble(in);
  // Stored in thousandths: a stored 4500 reads back as 4.5.
  workFunction = readDouble(in) * 0.001;
  plasmonEnergy = readDouble(in) * 0.001;
  readInt32(in, regionId);
  readInt32(in, substrateFlag);
  readInt32(in, userDensityFlag);
  readInt32(in, userCompositionFlag);
  readInt32(in, checkedFlag);
  if (version < 30105022) readDouble(in);
  requireGood(in, "its flags");
  name = readString(in);
  // Cleared first so a reused object does not keep sides from an earlier record.
  objectSides.clear();

  const int32_t sideCount = readInt32(in);
  requireGood(in, "its side count");
  if (version >= 30107003) {
    // Each pair is two int32s, 8 bytes.
    checkCountFits(in, sideCount, 8, "region side");
    for (int32_t i = 0; i < sideCount; ++i) {
      const int32_t objectId = readInt32(in);
      const int32_t side = readInt32(in);
      requireGood(in, "its sides");
      SampleObject* object = nullptr;
      for (const ObjectIdEntry& entry : objects) {
        if (entry.id == objectId) {
          object = entry.object;
          break;
        }
      }
      // An unknown id is logged and thrown, so no side is kept without its object.
      if (!object) {
        std::ostringstream detail;
        detail << "Region ID (" << regionId << ") without valid object (" << objectId << ").";
        QUIVEX_LOG_AS("src\\Sample\\Region_Info", "Region_Info::read_3131", 1, detail.str());
        throw quivex_error(ErrorFileRead, detail.str() + "\n");
      }
      objectSides.push_back({object, side});
    }
  } else {
    checkCountFits(in, sideCount, 4, "region side name");
    for (int32_t i = 0; i < sideCount; ++i) {
      const std::string sideName = readString(in);
      requireGood(in, "its side names");
      std::string objectName = sideName;
      int32_t side = 2;
      // Older records name sides as object name plus " Inside" or " Outside", matched at the last
      // occurrence: "Ball Inside" gives object "Ball", side 1, and a name with neither suffix is
      // side 2 under its whole name.
      std::string::size_type at = sideName.rfind(kInside);
      if (at != std::string::npos) {
        objectName = sideName.substr(0, at);
        side = 1;
      } else if ((at = sideName.rfind(kOutside)) != std::string::npos) {
        objectName = sideName.substr(0, at);
      }
      // Every entry with that name gets a side, so duplicate names add several sides and an
      // unknown name adds none without an error.
      for (const ObjectIdEntry& entry : objects)
        if (entry.name == objectName) objectSides.push_back({entry.object, side});
    }
  }

  readDouble(in, mollerInit);
  for (double& component : color) readDouble(in, component);
  requireGood(in, "its colour");

  elements.clear();
  // The element count was read near the start but is checked only now, at 16 bytes an element at
  // least.
  checkCountFits(in, elementCount, kMinElementBytes, "region element");
  for (int32_t i = 0; i < elementCount; ++i) {
    ElementPtr element(new ElementData());
    element->read(in);
    requireGood(in, "its elements");
    // An element is known by its symbol (a virtual one by "Vv"): without one, a run
    // would fail on the element's data with nothing to name it by.
    if (element->symbolText().empty())
      throw quivex_error(ErrorInvalidStream,
                         "sample block: the region \"" + name + "\" holds an element without a symbol");
    elements.push_back(std::move(element));
  }

  // Older records carry no composition text; it is rebuilt from symbols and repetition counts, so
  // Si once and O twice give "SiO2".
  if (version >= 30105001) {
    compositionText = readString(in);
  } else {
    compositionText.clear();
    for (const ElementPtr& element : elements) {
      compositionText += element->symbolText();
      if (element->repetition > 1) compositionText += std::to_string(element->repetition);
    }
  }
  requireGood(in, "its composition");
}

// Each set bit adds a tab and one value, in this fixed order whatever order the bits are given;
// other bits are ignored. Example: flags 0x3 writes tab, name, tab, id.
quivex_error Region_Info::describe(std::ostream& out, uint32_t flags) const {
  if (flags & 0x1) out << '\t' << name;
  if (flags & 0x2) out << '\t' << regionId;
  if (flags & 0x10) out << '\t' << substrateFlag;
  if (flags & 0x20) out << '\t' << density;
  if (flags & 0x80) out << '\t' << plasmonEnergy;
  if (flags & 0x200) out << '\t' << userDensityFlag;
  if (flags & 0x400) out << '\t' << userCompositionFlag;
  if (flags & 0x800) out << '\t' << workFunction;
  if (flags & 0x1000) out << '\t' << checkedFlag;
  if (flags & 0x2000) out << '\t' << mollerInit;
  if (flags & 0x4000) out << '\t' << "(" << color[0] << ", " << color[1] << ", " << color[2] << ")";
  if (flags & 0x8000) {
    out << '\t';
    for (const ElementPtr& element : elements) out << element->symbolText();
  }
  return quivex_error(ErrorNone);
}

// A null source gives null either way; with copy false the source is deleted and null returned.
Region_Info* Region_Info::clone(const Region_Info* source, bool copy) {
  if (!source) return nullptr;
  if (copy) return new Region_Info(*source);
  delete source;
  return nullptr;
}

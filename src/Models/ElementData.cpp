/*
 * Fills an element's constants from the built-in table by its symbol and writes and reads its
 * binary record. It also gives the tab-separated text export, the clone-or-delete hook of element
 * holders, and the process-wide database folders behind one mutex. write produces only the current
 * record, and read accepts the current record and an older form under a different tag. read
 * mirrors write field by field, so a field added to one must go at the same position in the other,
 * behind a version test on read.
 */
#include "Models/ElementData.h"

#include <istream>
#include <mutex>
#include <ostream>

#include "Platform/Log.h"
#include "Base/StreamUtils.h"

namespace {

const char* const kElementTag = "*ELEMENTDATA_XX";
const char* const kOldElementTag = "*ELEMENTDATA%%%";
// The current tag must end within this many bytes: 4 length bytes, 15 characters, NUL.
constexpr int64_t kTagSearchLimit = 20;
// Records older than this version store Z as an int32 and carry no virtual flag.
constexpr int32_t kFirstVersionWithDoubleZ = 30105004;

// Folder state shared by every element; each access takes the mutex.
struct DatabaseFolders {
  std::mutex mutex;
  std::string elsepa;
  std::string mott;
};

DatabaseFolders& databaseFolders() {
  // A function-local static, initialised once on first use even when several threads call this at
  // the same time.
  static DatabaseFolders folders;
  return folders;
}

void writeTriple(std::ostream& out, const double (&values)[3]) {
  out << "(" << values[0] << ", " << values[1] << ", " << values[2] << ")";
}

}  // namespace

// Assigning a default-constructed object resets every field, the region name and virtual flag
// included.
void ElementData::clear() { *this = ElementData(); }

void ElementData::setFromSymbol(int32_t rep) {
  TableEntry entry;
  // When the lookup fails, only a non-virtual element is marked unknown; a virtual one keeps the
  // constants its user gave.
  if (lookupSymbol(symbol, entry)) {
    atomicNumber = entry.atomicNumber;
    density = entry.density;
    atomicWeight = entry.atomicWeight;
    ef = entry.ef;
    kf = entry.kf;
    ep = entry.ep;
  } else if (!isVirtual) {
    density = -1.0;
  }
  repetition = rep;
}

std::string ElementData::symbolText() const {
  // Length 0, 1 or 2 up to the first NUL; symbol[2] is never read.
  return std::string(symbol, symbol[0] == '\0' ? 0 : (symbol[1] == '\0' ? 1 : 2));
}

void ElementData::setSymbol(const std::string& text) {
  symbol[0] = text.size() > 0 ? text[0] : '\0';
  // The second character is kept only when the first is set, so a symbol never starts with NUL and
  // then has a letter.
  symbol[1] = text.size() > 1 && symbol[0] != '\0' ? text[1] : '\0';
  symbol[2] = '\0';
}

void ElementData::write(std::ostream& out) const {
  writeTag(out, kElementTag);
  writeInt32(out, kRecordVersion);
  // Reserved int32, skipped by read.
  writeInt32(out, 0);
  writeDouble(out, FWt);
  writeDouble(out, atomicFraction);
  writeDouble(out, SigmaTElas);
  writeInt32(out, repetition);
  writeDouble(out, atomicNumber);
  writeInt32(out, isVirtual ? 1 : 0);
  // Written with the same padding rule as setSymbol, so a record always holds a terminated symbol.
  const char bytes[3] = {symbol[0], symbol[0] ? symbol[1] : '\0', '\0'};
  out.write(bytes, 3);
  // This order must match the pointer list in read field for field.
  for (double value : {density, atomicWeight, J, KGauvin, KMonsel, ef, kf, ep}) writeDouble(out, value);
  for (double value : Int_PRZ) writeDouble(out, value);
  for (double value : Int_PRZ_ABS) writeDouble(out, value);
}

void ElementData::read(std::istream& in) {
  int32_t version = 0;
  // The current tag is searched for within the limit, and its version follows it. The old tag is
  // matched at a fixed width and has no version field, so version stays 0 and the int32 Z branch
  // is taken.
  if (findTag(in, kElementTag, kTagSearchLimit)) {
    readInt32(in, version);
  } else if (!readTag(in, kTagWidth, kOldElementTag)) {
    return;
  }
  readInt32(in);  // reserved
  readDouble(in, FWt);
  readDouble(in, atomicFraction);
  readDouble(in, SigmaTElas);
  readInt32(in, repetition);
  if (version >= kFirstVersionWithDoubleZ) {
    readDouble(in, atomicNumber);
    readBool32(in, isVirtual);
  } else {
    int32_t z = 0;
    readInt32(in, z);
    atomicNumber = z;
  }
  in.read(symbol, 3);
  symbol[2] = '\0';  // a damaged record must still leave a terminated symbol
  for (double* field : {&density, &atomicWeight, &J, &KGauvin, &KMonsel, &ef, &kf, &ep}) readDouble(in, *field);
  // Records older than the current version, the old-tag form included, hold four more doubles
  // after ep, which are read and discarded.
  if (version < kRecordVersion)
    for (int i = 0; i < 4; ++i) readDouble(in);
  for (double& value : Int_PRZ) readDouble(in, value);
  for (double& value : Int_PRZ_ABS) readDouble(in, value);
}

// Each set bit adds one field in a fixed order; flags2 adds the region name and id after the
// symbol and the two triples at the end. Always reports no error.
quivex_error ElementData::describe(uint32_t flags, std::ostream& out, uint32_t flags2) const {
  if (flags & 0x1) out << '\t' << symbolText();
  if (flags2 & 0x20) out << '\t' << regionName;
  if (flags2 & 0x40) out << '\t' << regionId;
  if (flags & 0x2) out << '\t' << atomicNumber;
  if (flags & 0x8) out << '\t' << FWt;
  if (flags & 0x10) out << '\t' << atomicFraction;
  if (flags & 0x20) out << '\t' << SigmaTElas;
  if (flags & 0x40) out << '\t' << repetition;
  if (flags & 0x80) out << '\t' << density;
  if (flags & 0x100) out << '\t' << atomicWeight;
  if (flags & 0x200) out << '\t' << J;
  if (flags & 0x400) out << '\t' << KGauvin;
  if (flags & 0x800) out << '\t' << KMonsel;
  if (flags & 0x1000) out << '\t' << ef;
  if (flags & 0x2000) out << '\t' << kf;
  if (flags & 0x4000) out << '\t' << ep;
  if (flags2 & 0x8) {
    out << '\t';
    writeTriple(out, Int_PRZ);
  }
  if (flags2 & 0x10) {
    out << '\t';
    writeTriple(out, Int_PRZ_ABS);
  }
  return quivex_error(ErrorNone);
}

ElementData* ElementData::clone(const ElementData* source, bool copy) {
  if (!source) return nullptr;
  if (copy) return new ElementData(*source);
  delete source;
  return nullptr;
}

void ElementData::setElsepaPath(const std::string& folder) {
  {
    std::lock_guard<std::mutex> lock(databaseFolders().mutex);
    databaseFolders().elsepa = folder;
  }
  QUIVEX_LOG(3, "ELSEPA path used: " + folder);
}

void ElementData::setMottPath(const std::string& folder) {
  {
    std::lock_guard<std::mutex> lock(databaseFolders().mutex);
    databaseFolders().mott = folder;
  }
  QUIVEX_LOG(3, "Czyzewski90 path used: " + folder);
}

std::string ElementData::getElsepaPath() {
  // Returns a copy made under the lock, so a concurrent setter cannot change the string while it
  // is read.
  std::lock_guard<std::mutex> lock(databaseFolders().mutex);
  return databaseFolders().elsepa;
}

std::string ElementData::getMottPath() {
  std::lock_guard<std::mutex> lock(databaseFolders().mutex);
  return databaseFolders().mott;
}

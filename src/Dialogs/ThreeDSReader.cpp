/*
 * Parses a 3DS file's little-endian chunk tree into a ThreeDSReader: objects with their vertex
 * lists, face lists and per-face material indices, the material names, the box around all
 * vertices, and a version warning. Each chunk header is checked to lie inside its parent, and each
 * count, name and index is checked against the bytes before use. Any contradiction throws
 * DamagedFile, which readBytes turns into ErrorInvalidStream. Parsing fills a fresh reader that
 * replaces this one only when the whole file passed, so a failed read leaves the reader unchanged.
 */
#include "Dialogs/ThreeDSReader.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <new>

namespace {

constexpr uint16_t kMainChunk = 0x4D4D;
constexpr uint16_t kVersionChunk = 0x0002;
constexpr uint16_t kEditorChunk = 0x3D3D;
constexpr uint16_t kObjectChunk = 0x4000;
constexpr uint16_t kTriangleMeshChunk = 0x4100;
constexpr uint16_t kVertexListChunk = 0x4110;
constexpr uint16_t kFaceListChunk = 0x4120;
constexpr uint16_t kFaceMaterialChunk = 0x4130;
constexpr uint16_t kMaterialBlockChunk = 0xAFFF;
constexpr uint16_t kMaterialNameChunk = 0xA000;

// A header is a 2-byte id plus a 4-byte length that counts the header itself. A vertex is three
// 4-byte floats, and a face is three 2-byte indices plus a 2-byte flags word.
constexpr size_t kHeaderBytes = 6;
constexpr size_t kVertexBytes = 12;
constexpr size_t kFaceBytes = 8;
// Real files nest about six deep; the limit only keeps a crafted file from running
// the stack out through endlessly nested entered chunks.
constexpr int kMaxNesting = 32;

// Thrown inside the parser for any byte that contradicts the file's own structure.
struct DamagedFile {
  std::string what;
};

}  // namespace

// Reads one file's bytes into a fresh reader's fields; the caller swaps them in only
// when the whole file passed.
class ThreeDSParser {
 public:
  ThreeDSParser(const std::string& bytes, ThreeDSReader& out)
      : data_(reinterpret_cast<const unsigned char*>(bytes.data())), size_(bytes.size()), out_(out) {}

  // False when the file does not start with a main chunk. Throws DamagedFile.
  bool parse() {
    // A file shorter than one header, or not starting with the main id, counts as "not a 3DS file"
    // rather than damaged. The main chunk must still fit within the file.
    if (size_ < kHeaderBytes || u16(0) != kMainChunk) return false;
    const Chunk main = header(0, size_);
    readTopLevel(main.body, main.end, 1);
    return true;
  }

 private:
  struct Chunk {
    uint16_t id;
    size_t body;  // first byte after the header
    size_t end;   // one past the chunk's last byte
  };

  // Little-endian: the bytes 0x34 0x12 read as 0x1234. Callers keep the bytes read inside the
  // data.
  uint16_t u16(size_t at) const { return static_cast<uint16_t>(data_[at] | (data_[at + 1] << 8)); }
  uint32_t u32(size_t at) const {
    return static_cast<uint32_t>(data_[at]) | (static_cast<uint32_t>(data_[at + 1]) << 8) |
           (static_cast<uint32_t>(data_[at + 2]) << 16) | (static_cast<uint32_t>(data_[at + 3]) << 24);
  }
  float f32(size_t at) const {
    const uint32_t bits = u32(at);
    float value;
    // memcpy copies the 32 bits unchanged into the float, without breaking type-aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  static void damaged(const std::string& what) { throw DamagedFile{what}; }

  // The chunk at `at`, which must lie whole inside its parent (ending at parentEnd).
  Chunk header(size_t at, size_t parentEnd) const {
    // The subtraction cannot wrap, because every caller keeps at below parentEnd.
    if (parentEnd - at < kHeaderBytes) damaged("a chunk header is cut short");
    const uint16_t id = u16(at);
    const uint32_t length = u32(at + 2);
    if (length < kHeaderBytes) damaged("a chunk is shorter than its own header");
    // Compared as a difference rather than as at + length, so a length near 4 GiB cannot overflow
    // the sum. A length of 10 at offset 90 with parentEnd 100 fits exactly.
    if (length > parentEnd - at) damaged("a chunk runs past the end of the chunk or file holding it");
    return Chunk{id, at + kHeaderBytes, at + length};
  }

  void checkNesting(int depth) const {
    if (depth > kMaxNesting) damaged("its chunks are nested too deeply");
  }

  // A zero-terminated name starting at `at` within [at, end); returns the position
  // after the zero. At most maxKept characters are kept.
  size_t readName(size_t at, size_t end, size_t maxKept, std::string* name) const {
    // memchr searches only [at, end), so a name whose zero is not inside the chunk is refused
    // instead of read past. An empty range finds nothing and is refused too.
    const void* zero = std::memchr(data_ + at, 0, end - at);
    if (!zero) damaged("a name is not terminated within its chunk");
    const size_t length = static_cast<const unsigned char*>(zero) - (data_ + at);
    if (name) name->assign(reinterpret_cast<const char*>(data_ + at), std::min(length, maxKept));
    // A 3-character name at 100 returns 104, just past its zero. With maxKept 0 and no string,
    // only this position is wanted.
    return at + length + 1;
  }

  // A uint16 count of records of recordBytes each at `at`; they must fit before end.
  size_t readCount(size_t at, size_t end, size_t recordBytes, const char* what) const {
    // This check also keeps the "end - at - 2" below from wrapping. The count is at most 65535 and
    // records are at most 12 bytes, so the product cannot overflow; 3 vertices, for example, need
    // 36 bytes after the count.
    if (end - at < 2) damaged(std::string("the count of a ") + what + " is missing");
    const size_t count = u16(at);
    if (count * recordBytes > end - at - 2)
      damaged(std::string("a ") + what + " claims more records than its chunk holds");
    return count;
  }

  // The main and editor chunks' bodies: versions, objects, material blocks.
  void readTopLevel(size_t at, size_t end, int depth) {
    checkNesting(depth);
    // stopped_ is shared by every level, so a zero id inside the editor chunk also ends the main
    // chunk around it.
    while (at < end && !stopped_) {
      // Checked before header(), so a zero id with fewer than 6 bytes left still ends the contents
      // instead of failing as cut short.
      if (end - at >= 2 && u16(at) == 0) {
        // A chunk id 0 ends the file's contents.
        stopped_ = true;
        return;
      }
      const Chunk chunk = header(at, end);
      switch (chunk.id) {
        case kVersionChunk: {
          if (chunk.end - chunk.body < 4) damaged("the version chunk is cut short");
          // A version above 3 only sets the warning; parsing goes on.
          if (static_cast<int32_t>(u32(chunk.body)) > 3) out_.warning_ = ThreeDSReader::kVersionWarning;
          break;
        }
        case kEditorChunk:
          readTopLevel(chunk.body, chunk.end, depth + 1);
          break;
        case kObjectChunk:
          readObject(chunk, depth + 1);
          break;
        case kMaterialBlockChunk:
          readMaterial(chunk, depth + 1);
          break;
        // Unknown chunks are skipped whole by moving to their end.
        default:
          break;
      }
      at = chunk.end;
    }
  }

  void readObject(const Chunk& chunk, int depth) {
    ThreeDSObject object;
    int32_t current = 0;
    // The object's name is not kept, but it must still be terminated inside the chunk.
    const size_t afterName = readName(chunk.body, chunk.end, 0, nullptr);
    readObjectParts(afterName, chunk.end, object, current, depth);
    // Indices are checked only after all parts are read, so the check holds whichever order the
    // vertex and face lists come in.
    for (const ThreeDSFace& face : object.faces)
      if (face.a >= object.vertices.size() || face.b >= object.vertices.size() || face.c >= object.vertices.size())
        damaged("a face refers to a vertex its object does not have");
    out_.objects_.push_back(std::move(object));
  }

  void readObjectParts(size_t at, size_t end, ThreeDSObject& object, int32_t& current, int depth) {
    checkNesting(depth);
    while (at < end) {
      const Chunk chunk = header(at, end);
      switch (chunk.id) {
        case kTriangleMeshChunk:
          // The mesh chunk is read into the same object, so its lists and material groups all land
          // in one ThreeDSObject.
          readObjectParts(chunk.body, chunk.end, object, current, depth + 1);
          break;
        case kVertexListChunk:
          readVertices(chunk, object);
          break;
        case kFaceListChunk: {
          const size_t afterFaces = readFaces(chunk, object);
          // The face material groups live inside the face list, after the faces.
          readObjectParts(afterFaces, chunk.end, object, current, depth + 1);
          break;
        }
        case kFaceMaterialChunk:
          readFaceMaterial(chunk, object, current);
          break;
        default:
          break;
      }
      at = chunk.end;
    }
  }

  void readVertices(const Chunk& chunk, ThreeDSObject& object) {
    const size_t count = readCount(chunk.body, chunk.end, kVertexBytes, "vertex list");
    // assign replaces any earlier vertex list of this object, so only the last list read is kept.
    object.vertices.assign(count, {});
    size_t at = chunk.body + 2;
    for (auto& vertex : object.vertices) {
      for (size_t axis = 0; axis < 3; ++axis, at += 4) {
        vertex[axis] = f32(at);
        if (!std::isfinite(vertex[axis])) damaged("a vertex coordinate is not a finite number");
        // The box spans every vertex of every object, in file coordinates.
        out_.boxMax_[axis] = std::max(out_.boxMax_[axis], vertex[axis]);
        out_.boxMin_[axis] = std::min(out_.boxMin_[axis], vertex[axis]);
      }
    }
  }

  size_t readFaces(const Chunk& chunk, ThreeDSObject& object) {
    const size_t count = readCount(chunk.body, chunk.end, kFaceBytes, "face list");
    object.faces.assign(count, {});
    size_t at = chunk.body + 2;
    for (ThreeDSFace& face : object.faces) {
      face.a = u16(at);
      face.b = u16(at + 2);
      face.c = u16(at + 4);
      at += kFaceBytes;  // the flags word is not used
    }
    // The offset just past the last face record, body + 2 + 8 × count, where the face material
    // groups start.
    return at;
  }

  void readFaceMaterial(const Chunk& chunk, ThreeDSObject& object, int32_t& current) {
    std::string name;
    const size_t at = readName(chunk.body, chunk.end, ThreeDSReader::kMaxMaterialNameLength, &name);
    // Only materials defined before this group count; the last of equal names wins.
    for (size_t i = 0; i < out_.materials_.size(); ++i)
      if (out_.materials_[i].name == name) {
        current = static_cast<int32_t>(i);
        object.material = current;
      }
    // The face numbers follow the name, 2 bytes each.
    const size_t count = readCount(at, chunk.end, 2, "face material group");
    for (size_t i = 0; i < count; ++i) {
      const size_t face = u16(at + 2 + 2 * i);
      if (face >= object.faces.size()) damaged("a face material group names a face its object does not have");
      // A face named by two groups keeps the later group's material.
      object.faces[face].material = current;
    }
  }

  // Every material block adds one entry, with an empty name when it has no name chunk, so material
  // indices follow the block order in the file.
  void readMaterial(const Chunk& chunk, int depth) {
    checkNesting(depth);
    ThreeDSMaterial material;
    size_t at = chunk.body;
    while (at < chunk.end) {
      const Chunk part = header(at, chunk.end);
      if (part.id == kMaterialNameChunk)
        readName(part.body, part.end, ThreeDSReader::kMaxMaterialNameLength, &material.name);
      // Sub-chunks other than the name are skipped whole and not entered.
      at = part.end;
    }
    out_.materials_.push_back(std::move(material));
  }

  const unsigned char* data_;
  size_t size_;
  ThreeDSReader& out_;
  bool stopped_ = false;
};

std::array<float, 3> ThreeDSReader::emptyMax() {
  // The empty box starts inverted, so the first vertex read replaces both bounds on every axis.
  const float low = std::numeric_limits<float>::lowest();
  return {low, low, low};
}

std::array<float, 3> ThreeDSReader::emptyMin() {
  const float high = std::numeric_limits<float>::max();
  return {high, high, high};
}

quivex_error ThreeDSReader::read(const std::string& path) {
  // A loaded reader returns success without opening path; reading another file needs a fresh
  // reader.
  if (loaded_) return quivex_error();
  std::ifstream in(path, std::ios::binary);
  if (!in) return quivex_error(ErrorFileOpen, "The file \"" + path + "\" cannot be opened.");
  try {
    // The whole file is read into memory; a bad_alloc here is caught below.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only a stream error counts; reaching the end of the file is expected.
    if (in.bad()) return quivex_error(ErrorFileRead, "The file \"" + path + "\" cannot be read.");
    return readBytes(bytes);
  } catch (const std::bad_alloc&) {
    return quivex_error(ErrorMemoryAllocation, "There is not enough memory to read \"" + path + "\".");
  }
}

quivex_error ThreeDSReader::readBytes(const std::string& bytes) {
  if (loaded_) return quivex_error();
  // Parsed into fresh, so a throw or a refusal leaves this reader untouched.
  ThreeDSReader fresh;
  try {
    ThreeDSParser parser(bytes, fresh);
    if (!parser.parse()) return quivex_error(ErrorInvalidStream, "This is not a 3DS file.");
  } catch (const DamagedFile& fault) {
    return quivex_error(ErrorInvalidStream, "The 3DS file is damaged: " + fault.what + ".");
  } catch (const std::bad_alloc&) {
    return quivex_error(ErrorMemoryAllocation, "There is not enough memory to read the 3DS file.");
  }
  // The move replaces objects, materials, warning and box in one step, with loaded_ already set.
  fresh.loaded_ = true;
  *this = std::move(fresh);
  return quivex_error();
}

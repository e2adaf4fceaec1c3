#pragma once
// Tagged little-endian binary streams: the fields and tags every block writer
// and reader of the system uses.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>

struct quivex_error;

// Version written after most opening tags (3.3.0.4); compared as a plain integer.
constexpr int32_t kCurrentFileVersion = 30300004;
// Width every written tag is padded to.
constexpr int kTagWidth = 15;

// The text followed by '%' until it is at least width characters long.
std::string padTag(int width, const std::string& text);

// int32 (padded length + 1), the text padded to 15, a NUL.
void writeTag(std::ostream& out, const std::string& text);

// Searches forward for the text padded to width plus a NUL; true when found, the
// stream then just after the NUL. On failure the stream is at its end, failed.
bool readTag(std::istream& in, int width, const std::string& text);

// {11, "Tag not found : " + text}: what a block reader reports for a missing tag.
quivex_error tagNotFound(const std::string& text);

// readTag, throwing tagNotFound(text) when it fails.
void expectTag(std::istream& in, int width, const std::string& text);

// Looks for the tag (padded to 15) ending within the next limit bytes; when it is
// not there the stream is left where it was, state cleared.
bool findTag(std::istream& in, const std::string& text, int64_t limit);

// int32 n then n bytes; the text up to the first NUL among them. A negative length
// or one beyond the end of the stream throws {10, ...} before anything is allocated.
std::string readString(std::istream& in);
void writeString(std::ostream& out, const std::string& text);

// Fields. A read past the end leaves the missing bytes of the value as they were and
// sets fail and eof; callers find out through the block's end tag.
void writeInt32(std::ostream& out, int32_t value);
void readInt32(std::istream& in, int32_t& value);
int32_t readInt32(std::istream& in);
void writeUInt32(std::ostream& out, uint32_t value);
void readUInt32(std::istream& in, uint32_t& value);
void writeDouble(std::ostream& out, double value);
void readDouble(std::istream& in, double& value);
double readDouble(std::istream& in);
void writeFloat(std::ostream& out, float value);
void readFloat(std::istream& in, float& value);
void writeByte(std::ostream& out, uint8_t value);
void readByte(std::istream& in, uint8_t& value);
void writeBool32(std::ostream& out, bool value);  // as int32 0/1
void readBool32(std::istream& in, bool& value);   // any non-zero int32 is true

// The same bytes as writeInt32 and writeDouble, stored at `at` for a record built in
// memory and written at once (small fields cost a stream call each); each returns
// the byte after its own.
template <std::size_t N>
inline char* storeLittleEndian(char* at, std::uint64_t bits) {
  for (std::size_t i = 0; i < N; ++i) at[i] = static_cast<char>((bits >> (8 * i)) & 0xFFu);
  return at + N;
}
inline char* storeInt32(char* at, int32_t value) { return storeLittleEndian<4>(at, static_cast<uint32_t>(value)); }
inline char* storeDouble(char* at, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return storeLittleEndian<8>(at, bits);
}

// The bytes of writeDouble for each of count values, in few writes (a matrix has
// 10^5 cells and more); zeros when values is null.
void writeDoubles(std::ostream& out, const double* values, std::size_t count);

// Bytes between the read position and the end; -1 when the stream cannot tell
// (failed or not seekable). Leaves position and state unchanged.
int64_t bytesRemaining(std::istream& in);

// Throws {10, what + " count " + n + ...} when count items of bytesEach bytes
// cannot be in what is left of the stream (or count is negative, or the stream has
// already failed, so that the count was not read in full).
void checkCountFits(std::istream& in, int64_t count, int64_t bytesEach, const std::string& what);

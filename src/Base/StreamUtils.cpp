/*
 * Encodes and decodes the little-endian fields and padded tags of the binary files. Each integer,
 * float and double is split into bytes lowest first (putBytes, getBytes); floats pass through
 * memcpy, so their bit patterns come back unchanged. A tag is written as a length, the text padded
 * with '%' to kTagWidth, and a NUL. Readers find a tag by scanning forward byte by byte, so bytes
 * before it are skipped. Length and count fields are checked against bytesRemaining before
 * anything is sized from them, so a corrupt length throws ErrorInvalidStream instead of
 * allocating.
 */
#include "Base/StreamUtils.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>

#include "Base/quivex_error.h"

namespace {

// Writes the low N bytes of bits, lowest first, built in a local buffer so the stream gets a
// single write call.
template <size_t N>
void putBytes(std::ostream& out, uint64_t bits) {
  char bytes[N];
  storeLittleEndian<N>(bytes, bits);
  out.write(bytes, N);
}

// Reads N bytes over the little-endian image of bits: on a short read the bytes
// that did not come keep their old value.
template <size_t N>
uint64_t getBytes(std::istream& in, uint64_t bits) {
  unsigned char bytes[N];
  // Filling the buffer from the old value first is what keeps unread bytes: reading only AA BB
  // into an int32 that held 0x11223344 gives 0x1122BBAA.
  for (size_t i = 0; i < N; ++i) bytes[i] = static_cast<unsigned char>((bits >> (8 * i)) & 0xFFu);
  in.read(reinterpret_cast<char*>(bytes), N);
  uint64_t result = 0;
  for (size_t i = 0; i < N; ++i) result |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  return result;
}

// memcpy reinterprets the bits without an aliasing cast; the static_assert stops a pair of unequal
// widths from compiling.
template <typename Float, typename Bits>
Bits floatBits(Float value) {
  static_assert(sizeof(Float) == sizeof(Bits));
  Bits bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

template <typename Float, typename Bits>
Float bitsFloat(Bits bits) {
  Float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The NUL makes the match require the tag to end there: with width 15, a 15-letter text would
// otherwise match the first 15 bytes of a longer unpadded tag.
std::string tagPattern(int width, const std::string& text) {
  std::string pattern = padTag(width, text);
  pattern.push_back('\0');
  return pattern;
}

// Byte-wise forward search; the byte that breaks a partial match is not retried as
// the start of a new one. Compares at most limit bytes (negative: no limit).
bool searchPattern(std::istream& in, const std::string& pattern, int64_t limit) {
  // matched counts pattern bytes matched so far; count counts bytes consumed, so with a limit the
  // whole pattern must end within limit bytes.
  size_t matched = 0;
  int64_t count = 0;
  std::streambuf* buffer = in.rdbuf();
  // A stream already failed, or without a buffer, is marked failed and reported as not found, as a
  // missing tag is.
  if (!buffer || !in.good()) {
    in.setstate(std::ios::failbit);
    return false;
  }
  while (limit < 0 || count < limit) {
    const int c = in.get();
    // At end of stream get has set eof and fail; readTag leaves that state for its caller, findTag
    // clears it.
    if (c == std::char_traits<char>::eof()) return false;
    ++count;
    // Both sides are cast to unsigned char so bytes above 0x7F compare equal whether char is
    // signed or not.
    if (static_cast<unsigned char>(c) == static_cast<unsigned char>(pattern[matched])) {
      if (++matched == pattern.size()) return true;
    } else {
      matched = 0;
    }
  }
  return false;
}

}  // namespace

// A width of 0 or less, or a text already that long, is returned unpadded: padTag(5, "ab") is
// "ab%%%".
std::string padTag(int width, const std::string& text) {
  std::string padded = text;
  if (width > 0 && padded.size() < static_cast<size_t>(width)) padded.append(static_cast<size_t>(width) - padded.size(), '%');
  return padded;
}

void writeTag(std::ostream& out, const std::string& text) {
  const std::string padded = padTag(kTagWidth, text);
  // The length counts the NUL: a 3-letter tag writes 16, then 15 bytes of padded text, then the
  // NUL.
  writeInt32(out, static_cast<int32_t>(padded.size() + 1));
  out.write(padded.data(), static_cast<std::streamsize>(padded.size()));
  out.put('\0');
}

bool readTag(std::istream& in, int width, const std::string& text) {
  const auto flags = in.flags();
  in.unsetf(std::ios::skipws);
  // A limit of -1 scans to the end of the stream; on failure the stream stays at its end, failed,
  // which expectTag turns into tagNotFound.
  const bool found = searchPattern(in, tagPattern(width, text), -1);
  in.flags(flags);
  return found;
}

quivex_error tagNotFound(const std::string& text) { return quivex_error(ErrorTagNotFound, "Tag not found : " + text); }

void expectTag(std::istream& in, int width, const std::string& text) {
  if (!readTag(in, width, text)) throw tagNotFound(text);
}

bool findTag(std::istream& in, const std::string& text, int64_t limit) {
  if (in.fail()) return false;  // no position to go back to
  // The start position lets a missed tag leave the stream where it was, so the caller can look for
  // another tag from the same place.
  const std::streampos start = in.tellg();
  const auto flags = in.flags();
  in.unsetf(std::ios::skipws);
  const bool found = searchPattern(in, tagPattern(kTagWidth, text), limit);
  in.flags(flags);
  if (found) return true;
  // The state is cleared before seeking because seekg does nothing on a failed stream; a stream
  // with no buffer is left bad.
  in.clear(in.rdbuf() ? std::ios::goodbit : std::ios::badbit);
  in.seekg(start);
  return false;
}

std::string readString(std::istream& in) {
  int32_t length = 0;
  readInt32(in, length);
  // A length that could not be read gives an empty string, the stream left failed for the caller
  // to notice.
  if (!in) return std::string();
  if (length < 0) throw quivex_error(ErrorInvalidStream, "Invalid string length " + std::to_string(length));
  const int64_t left = bytesRemaining(in);
  // Only a stream that can tell its size is checked: length 1000 with 20 bytes left throws before
  // any allocation.
  if (left >= 0 && length > left)
    throw quivex_error(ErrorInvalidStream, "String length " + std::to_string(length) + " exceeds the " +
                                               std::to_string(left) + " bytes left in the stream");
  // Read in slices so that a stream that cannot tell its size never forces a huge allocation.
  std::string bytes;
  constexpr int32_t slice = 1 << 16;
  for (int32_t done = 0; done < length && in;) {
    const int32_t n = std::min(slice, length - done);
    const size_t old = bytes.size();
    bytes.resize(old + static_cast<size_t>(n));
    in.read(&bytes[old], n);
    // Shrinks to what actually arrived, so a short read leaves no zero-filled tail; the loop then
    // stops because the stream has failed.
    bytes.resize(old + static_cast<size_t>(in.gcount()));
    done += n;
  }
  // All length bytes are consumed but only those before the first NUL are returned: length 5
  // holding "ab\0cd" gives "ab".
  const auto nul = bytes.find('\0');
  if (nul != std::string::npos) bytes.resize(nul);
  return bytes;
}

void writeString(std::ostream& out, const std::string& text) {
  // The length counts only the text and no NUL is written; readString reads it back whole.
  writeInt32(out, static_cast<int32_t>(text.size()));
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void writeInt32(std::ostream& out, int32_t value) { putBytes<4>(out, static_cast<uint32_t>(value)); }
void readInt32(std::istream& in, int32_t& value) {
  value = static_cast<int32_t>(static_cast<uint32_t>(getBytes<4>(in, static_cast<uint32_t>(value))));
}
int32_t readInt32(std::istream& in) {
  int32_t value = 0;
  readInt32(in, value);
  return value;
}
void writeUInt32(std::ostream& out, uint32_t value) { putBytes<4>(out, value); }
void readUInt32(std::istream& in, uint32_t& value) { value = static_cast<uint32_t>(getBytes<4>(in, value)); }

void writeDouble(std::ostream& out, double value) { putBytes<8>(out, floatBits<double, uint64_t>(value)); }
// Packs up to 4096 doubles (32 KiB) into a stack block per write, the same bytes writeDouble would
// give one by one; a null values writes count zeros.
void writeDoubles(std::ostream& out, const double* values, std::size_t count) {
  constexpr std::size_t kChunk = 4096;
  char block[kChunk * sizeof(double)];
  for (std::size_t done = 0; done < count;) {
    const std::size_t n = std::min(kChunk, count - done);
    char* at = block;
    for (std::size_t i = 0; i < n; ++i) at = storeDouble(at, values ? values[done + i] : 0.0);
    out.write(block, static_cast<std::streamsize>(n * sizeof(double)));
    done += n;
  }
}
void readDouble(std::istream& in, double& value) {
  value = bitsFloat<double, uint64_t>(getBytes<8>(in, floatBits<double, uint64_t>(value)));
}
double readDouble(std::istream& in) {
  double value = 0.0;
  readDouble(in, value);
  return value;
}

void writeFloat(std::ostream& out, float value) { putBytes<4>(out, floatBits<float, uint32_t>(value)); }
void readFloat(std::istream& in, float& value) {
  value = bitsFloat<float, uint32_t>(static_cast<uint32_t>(getBytes<4>(in, floatBits<float, uint32_t>(value))));
}

void writeByte(std::ostream& out, uint8_t value) { putBytes<1>(out, value); }
void readByte(std::istream& in, uint8_t& value) { value = static_cast<uint8_t>(getBytes<1>(in, value)); }

void writeBool32(std::ostream& out, bool value) { writeInt32(out, value ? 1 : 0); }
void readBool32(std::istream& in, bool& value) {
  // v starts from the old value, so a failed read leaves value as it was, like the other readers.
  int32_t v = value ? 1 : 0;
  readInt32(in, v);
  value = (v != 0);
}

int64_t bytesRemaining(std::istream& in) {
  if (in.fail()) return -1;
  // The caller's state is saved because seeking to the end can change it; it is put back exactly
  // before returning.
  const std::ios::iostate state = in.rdstate();
  const std::streampos here = in.tellg();
  // tellg gives -1 when the stream cannot report a position (a pipe, say), so its end cannot be
  // known either.
  if (here == std::streampos(-1)) {
    in.clear(state);
    return -1;
  }
  in.seekg(0, std::ios::end);
  const std::streampos end = in.tellg();
  // Cleared before seeking back, since seekg does nothing on a failed stream.
  in.clear(state);
  in.seekg(here);
  if (end == std::streampos(-1)) return -1;
  return static_cast<int64_t>(end - here);
}

void checkCountFits(std::istream& in, int64_t count, int64_t bytesEach, const std::string& what) {
  if (count < 0) throw quivex_error(ErrorInvalidStream, "Invalid " + what + " count " + std::to_string(count));
  // A failed stream cannot tell what is left, and the count itself may be cut short.
  if (in.fail()) throw quivex_error(ErrorInvalidStream, "The " + what + " count could not be read");
  const int64_t left = bytesRemaining(in);
  // Dividing left instead of multiplying count avoids overflow: 3 items of 8 bytes with 20 bytes
  // left gives 3 > 2, so it throws; a bytesEach of 0 or less skips the size check.
  if (left >= 0 && bytesEach > 0 && count > left / bytesEach)
    throw quivex_error(ErrorInvalidStream, "The " + what + " count " + std::to_string(count) +
                                               " exceeds what is left in the stream");
}

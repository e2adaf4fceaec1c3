/*
 * Writes a fixture into one in-memory stream as a single chained expression ending in bytes().
 * Each method appends its value through the stream helpers and returns the builder.
 */
#pragma once
// Builds binary fixtures field by field: tags, versions and raw values in the
// little-endian layout of the file blocks.

#include <cstdint>
#include <sstream>
#include <string>

#include "Base/StreamUtils.h"

class BlockBuilder {
 public:
  BlockBuilder& tag(const std::string& text) {
    writeTag(out_, text);
    return *this;
  }
  BlockBuilder& i32(int32_t value) {
    writeInt32(out_, value);
    return *this;
  }
  BlockBuilder& f64(double value) {
    writeDouble(out_, value);
    return *this;
  }
  BlockBuilder& f32(float value) {
    writeFloat(out_, value);
    return *this;
  }
  BlockBuilder& byte(uint8_t value) {
    writeByte(out_, value);
    return *this;
  }
  BlockBuilder& str(const std::string& text) {
    writeString(out_, text);
    return *this;
  }
  // Appends the bytes exactly as given, with no tag or length in front.
  BlockBuilder& raw(const std::string& bytes) {
    out_ << bytes;
    return *this;
  }
  // Group needs a const write member that takes the stream; its output lands between the fields
  // written before and after it.
  template <typename Group>
  BlockBuilder& block(const Group& group) {
    group.write(out_);
    return *this;
  }
  std::string bytes() const { return out_.str(); }

 private:
  std::ostringstream out_;
};

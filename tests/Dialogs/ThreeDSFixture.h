#pragma once
// 3DS files made byte by byte for the reader's tests and the fuzzer's seeds: chunk
// builders and a cube.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace threeds {

inline std::string u16(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
inline std::string u32(uint32_t v) { return u16(static_cast<uint16_t>(v & 0xFFFF)) + u16(static_cast<uint16_t>(v >> 16)); }
inline std::string f32(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return u32(bits);
}
inline std::string name(const std::string& text) { return text + std::string(1, '\0'); }

inline std::string chunk(uint16_t id, const std::string& body) {
  return u16(id) + u32(static_cast<uint32_t>(6 + body.size())) + body;
}

using Vertex = std::array<float, 3>;
using Face = std::array<uint16_t, 3>;

inline std::string vertexList(const std::vector<Vertex>& vertices) {
  std::string body = u16(static_cast<uint16_t>(vertices.size()));
  for (const Vertex& v : vertices) body += f32(v[0]) + f32(v[1]) + f32(v[2]);
  return chunk(0x4110, body);
}

// The face material groups go inside the face list, after the faces, as real files
// have them.
inline std::string faceList(const std::vector<Face>& faces, const std::string& groups = std::string()) {
  std::string body = u16(static_cast<uint16_t>(faces.size()));
  for (const Face& f : faces) body += u16(f[0]) + u16(f[1]) + u16(f[2]) + u16(0);
  return chunk(0x4120, body + groups);
}

inline std::string faceMaterial(const std::string& material, const std::vector<uint16_t>& faces) {
  std::string body = name(material) + u16(static_cast<uint16_t>(faces.size()));
  for (uint16_t f : faces) body += u16(f);
  return chunk(0x4130, body);
}

inline std::string object(const std::string& objectName, const std::string& meshParts) {
  return chunk(0x4000, name(objectName) + chunk(0x4100, meshParts));
}

inline std::string material(const std::string& materialName) {
  // A colour chunk before the name, as modelling tools write, to be skipped.
  return chunk(0xAFFF, chunk(0xA010, std::string(12, '\x01')) + chunk(0xA000, name(materialName)));
}

inline std::string file(const std::string& editorParts, int32_t version = 3) {
  return chunk(0x4D4D, chunk(0x0002, u32(static_cast<uint32_t>(version))) + chunk(0x3D3D, editorParts));
}

// The cube [x0, x0 + side] x [y0, y0 + side] x [z0, z0 + side] in the file's axes, its
// twelve faces wound counter-clockwise seen from outside, as modelling tools write
// them; every face in material, when one is named.
inline std::string cube(float side, const std::string& materialName = std::string(), float x0 = 0, float y0 = 0,
                        float z0 = 0) {
  std::vector<Vertex> v;
  for (int i = 0; i < 8; ++i)
    v.push_back({x0 + side * (i & 1), y0 + side * ((i >> 1) & 1), z0 + side * ((i >> 2) & 1)});
  const std::vector<Face> faces = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                   {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  std::string groups;
  if (!materialName.empty()) groups = faceMaterial(materialName, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  return object("Cube", vertexList(v) + faceList(faces, groups));
}

}  // namespace threeds

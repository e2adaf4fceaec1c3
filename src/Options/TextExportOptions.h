#pragma once
// Bit masks of the results text export: one bit per column of each section.

#include <cstdint>

struct TextExportOptions {
  uint32_t collisions = 479;
  uint32_t trajectories = 120;
  uint32_t scanPoint = 28143;
  uint32_t elementsExtra = 65535;
  uint32_t elements = 65535;
  uint32_t regions = 65535;
  uint32_t sampleObjects = 255;  // bits 0x01..0x40: name, type, region, translation, rotation, scale, colour
  uint32_t reserved = 65535;
  uint32_t collisionTypes = 3;
};

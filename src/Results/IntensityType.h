#pragma once
// The result value an intensity profile or image shows for each scan point, with
// the labels the engine writes for it.

#include <cstdint>
#include <string>

enum IntensityType : int32_t {
  IntensityBackscattered = 0,
  IntensityBackscatteredWithSensor = 1,
  IntensitySecondary = 2,
  IntensityAbsorbedEnergy = 3,
  IntensityAbsorbedEnergyWithDiffusion = 4,
  IntensityTransmitted = 5,
  IntensityDetectedTransmitted = 6,
};

inline bool isIntensityType(int32_t type) { return type >= 0 && type <= 6; }

// The y-axis label of a profile; empty for an unknown type.
inline std::string intensityAxisLabel(int32_t type) {
  static const char* const labels[] = {"Backscattered Coefficient",
                                       "Backscattered Coefficient with sensor",
                                       "Secondary Yield Coefficient",
                                       "Absorbed Energy",
                                       "Absorbed Energy with Diffusion",
                                       "Transmitted Electron Coefficient",
                                       "Detected Transmitted Electron Coefficient"};
  return isIntensityType(type) ? labels[type] : std::string();
}

// The value column's header in the text table; empty for an unknown type.
inline std::string intensityColumnHeader(int32_t type) {
  static const char* const headers[] = {"BE",
                                        "BE with Sensor",
                                        "SE",
                                        "Absorbed Energy",
                                        "Absorbed Energy with diffusion",
                                        "Transmitted Electrons",
                                        "Detected Transmitted Electrons"};
  return isIntensityType(type) ? headers[type] : std::string();
}

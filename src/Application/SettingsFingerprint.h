#pragma once
// What the settings dialogs may change of a simulation, summed up as its file would
// hold it: OK with nothing changed is told from a change without keeping a copy (a
// sample's triangles may take hundreds of megabytes).

#include <cstdint>

class simulation_;

class SettingsFingerprint {
 public:
  // The defined sample, options and scan positions, the in-force options (a finished
  // run's sensors and displays) and the in-force regions' intensity flags.
  explicit SettingsFingerprint(simulation_& simulation);
  bool operator==(const SettingsFingerprint& other) const {
    return hash_ == other.hash_ && bytes_ == other.bytes_;
  }
  bool operator!=(const SettingsFingerprint& other) const { return !(*this == other); }

 private:
  std::uint64_t hash_ = 0;
  std::uint64_t bytes_ = 0;
};

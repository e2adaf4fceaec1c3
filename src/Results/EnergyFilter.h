#pragma once
// The backscattered-electron sensor's energy filter: a table of 101 transmission
// values spread evenly over an energy window.

#include <optional>

class OptionsAdvBackSet;

// The filter's transmission at energy e: T[k] + (100 t - k) (T[k + 1] - T[k]) with
// t = (e - lower) / (upper - lower), k = floor(100 t) and T[101] read as T[100];
// no value when e lies outside [lower, upper] or is not finite. A window of zero
// width gives T[0] at its one energy.
std::optional<double> energyFilterTransmission(const OptionsAdvBackSet& sensor, double energy);

#include "Models/CrossSections/BracketIndex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "Models/TabulatedInterpolation.h"

namespace {

// The index must give bracketLow's answer for every value: entries themselves and
// their neighbours in the last bit, bucket edges, values outside the table and
// values drawn at random, for tables dense at one end, with flat runs, and too
// small or too flat to be indexed at all.
void expectSameAsBracketLow(const std::vector<double>& table, BracketIndex::Scale scale, int buckets,
                            const char* name) {
  BracketIndex index;
  index.build(table, scale, buckets);
  const bool logarithmic = scale == BracketIndex::Scale::Logarithmic;
  std::vector<double> values;
  for (double entry : table) {
    values.push_back(entry);
    values.push_back(std::nextafter(entry, -std::numeric_limits<double>::infinity()));
    values.push_back(std::nextafter(entry, std::numeric_limits<double>::infinity()));
  }
  const double first = table.front(), last = table.back();
  for (int j = -2; j <= buckets + 2; ++j) {
    const double t = static_cast<double>(j) / buckets;
    values.push_back(logarithmic && first > 0.0 ? first * std::pow(last / first, t) : first + (last - first) * t);
  }
  std::mt19937 generator(7);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  for (int i = 0; i < 20000; ++i) {
    const double t = 1.2 * uniform(generator) - 0.1;
    values.push_back(logarithmic && first > 0.0 ? first * std::pow(last / first, t) : first + (last - first) * t);
  }
  values.push_back(-1.0);
  values.push_back(0.0);
  values.push_back(1e300);
  for (double value : values) {
    const double coordinate = logarithmic ? std::log(value) : value;
    ASSERT_EQ(index.bracket(table, value, coordinate), bracketLow(table, value)) << name << " at " << value;
  }
}

TEST(BracketIndex, GivesExactlyTheBracketOfTheFullSearch) {
  // A cumulative distribution crowded near 0 with a flat run at its end, as the
  // tabulated angle records are.
  std::vector<double> crowded;
  for (int i = 0; i < 300; ++i) crowded.push_back(1e-3 * std::pow(i / 300.0, 3.0));
  for (int i = 1; i <= 120; ++i) crowded.push_back(1e-3 + (1.0 - 1e-3) * i / 120.0);
  crowded.push_back(1.0);
  crowded.push_back(1.0);
  expectSameAsBracketLow(crowded, BracketIndex::Scale::Linear, 256, "crowded probabilities");
  expectSameAsBracketLow(crowded, BracketIndex::Scale::Linear, 3, "few buckets");

  // Energies from tens of eV to 30 keV on a logarithmic index.
  const std::vector<double> energies = {0.02, 0.03, 0.05, 0.07, 0.1, 0.15, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8,
                                        0.9,  1.0,  1.5,  2.0,  3.0, 4.0,  5.0, 7.0, 10.0, 15.0, 20.0, 25.0, 30.0};
  expectSameAsBracketLow(energies, BracketIndex::Scale::Logarithmic, 32, "energies");

  // Tables the index cannot cut: searched in full, with the same answers.
  expectSameAsBracketLow({0.0, 1.0}, BracketIndex::Scale::Linear, 256, "two entries");
  expectSameAsBracketLow({2.0, 2.0, 2.0}, BracketIndex::Scale::Linear, 256, "flat");
  expectSameAsBracketLow({0.0, 0.5, 1.0}, BracketIndex::Scale::Logarithmic, 32, "zero on a log scale");
}

}  // namespace

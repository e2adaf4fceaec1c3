#include "Script/ProfileAnalysisText.h"

#include <locale>
#include <ostream>
#include <sstream>

#include "Script/IntensityProfileAnalysis.h"

namespace {

struct ResultField {
  const char* name;
  double IntensityProfileAnalysis::*value;
};

// The ten written results, in the order of the block and of the table's columns.
const ResultField kFields[] = {
    {"snr", &IntensityProfileAnalysis::snr},
    {"mean left", &IntensityProfileAnalysis::meanLeft},
    {"mean right", &IntensityProfileAnalysis::meanRight},
    {"noise left", &IntensityProfileAnalysis::noiseLeft},
    {"noise right", &IntensityProfileAnalysis::noiseRight},
    {"max", &IntensityProfileAnalysis::max},
    {"FWHM left", &IntensityProfileAnalysis::fwhmLeft},
    {"FWHM right", &IntensityProfileAnalysis::fwhmRight},
    {"radius between 10 and 90% left", &IntensityProfileAnalysis::radiusLeft},
    {"radius between 10 and 90% right", &IntensityProfileAnalysis::radiusRight},
};
const char* const kNameColumn = "sim name";

// The number as a default-formatted stream writes it, whatever the global locale.
std::string number(double value) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text << value;
  return text.str();
}

}  // namespace

void writeProfileAnalysisBlock(std::ostream& out, const std::string& simName, const IntensityProfileAnalysis& record) {
  out << kNameColumn << ":\t" << simName << "\n" << std::flush;
  const std::size_t count = sizeof(kFields) / sizeof(kFields[0]);
  for (std::size_t i = 0; i < count; ++i) {
    // The last label has never carried a colon; scripts that read the block rely on it.
    out << kFields[i].name << (i + 1 < count ? ":\t" : "\t") << number(record.*kFields[i].value) << "\n" << std::flush;
  }
  out << "\n" << std::flush;
}

void writeProfileAnalysisHeader(std::ostream& out) {
  out << kNameColumn << "\t";
  for (const ResultField& field : kFields) out << field.name << "\t";
  out << "\n";
}

void writeProfileAnalysisRow(std::ostream& out, const std::string& simName, const IntensityProfileAnalysis& record) {
  out << simName << "\t";
  for (const ResultField& field : kFields) out << number(record.*field.value) << "\t";
  out << "\n";
}

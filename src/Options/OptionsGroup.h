#pragma once
// Base of every settings group: a binary block written to and read from a stream,
// a file of its own, and built-in defaults.

#include <iosfwd>
#include <string>

#include "Base/quivex_error.h"

class OptionsGroup {
 public:
  virtual ~OptionsGroup() = default;

  virtual void write(std::ostream& out) const;
  // Saves the group's block to path through a temporary file. Returns code 3 (empty
  // detail) when the file cannot be written or the block writer throws a
  // quivex_error; the previous file is then left as it was.
  quivex_error writeFile(const std::string& path) const;
  // The same for a file the user chose to export the group into: a file that holds a
  // simulation is refused, judged as the file is written, with code 5 and
  // simulationFileRefusal's text (Base/SimulationFileRefusal), and stays as it was.
  quivex_error exportFile(const std::string& path) const;
  // The same for a settings file of the program's own, at a name it picked itself
  // (saveSettingsFile, Base/SimulationFileRefusal): code 3 also where another user put
  // what is at the name in a folder others may write, and code 5 for a simulation file.
  // failure, when given, says why it was not saved.
  quivex_error writeSettingsFile(const std::string& path, std::string* failure = nullptr) const;
  virtual void read(std::istream& in);
  // Loads the group's block from path; code 3 when the file cannot be opened or the
  // block is damaged. The groups read into a copy and keep their values on failure.
  quivex_error readFile(const std::string& path);
  quivex_error writeFileTextMode(const std::string& path) const;
  quivex_error readFileTextMode(const std::string& path);
  virtual void reset();
  virtual void readStreamTextMode(std::istream& in);
  virtual void writeStreamTextMode(std::ostream& out) const;
};

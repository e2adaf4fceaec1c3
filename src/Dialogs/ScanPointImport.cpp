/*
 * Scans a stream one character at a time into number texts. A number that grows past the length
 * limit ends the scan with no numbers at all. The file reader opens in binary and reports a file
 * that cannot be opened instead of reading it.
 */
#include "Dialogs/ScanPointImport.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

namespace {

bool continuesNumber(int c) { return std::isdigit(c) || c == '.'; }
bool startsNumber(int c) { return continuesNumber(c) || c == '+' || c == '-'; }

}  // namespace

ScanPointNumbers readScanPointNumbers(std::istream& in) {
  ScanPointNumbers read;
  std::string number;
  bool reading = false;
  for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
    if (!reading) {
      if (!startsNumber(c)) continue;
      number.assign(1, static_cast<char>(c));
      reading = true;
    } else if (continuesNumber(c)) {
      number.push_back(static_cast<char>(c));
      // The length is checked after each append, so a 31-character number refuses the whole file,
      // including numbers already read.
      if (number.size() > kScanPointNumberLength) {
        read.status = ScanPointNumbers::NumberTooLong;
        read.numbers.clear();
        return read;
      }
    } else {
      // The ending character is dropped here, so "1-2" gives 1 and 2, not 1 and -2.
      read.numbers.push_back(number);
      reading = false;
    }
  }
  if (reading) read.numbers.push_back(number);  // a file may end inside a number
  return read;
}

ScanPointNumbers readScanPointFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ScanPointNumbers failed;
    failed.status = ScanPointNumbers::CannotOpen;
    return failed;
  }
  return readScanPointNumbers(in);
}

double scanPointNumberValue(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

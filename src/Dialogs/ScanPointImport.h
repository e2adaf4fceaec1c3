#pragma once
// The numbers of a scan-point text file, read before any point is added so that a
// bad file adds nothing. A number starts at a digit, "+", "-" or "." and goes on over
// digits and "." only; the character ending it is consumed unseen, any character
// that cannot start a number is skipped, so exponents are not read ("1e-5" is 1, -5).

#include <istream>
#include <string>
#include <vector>

constexpr size_t kScanPointNumberLength = 30;

struct ScanPointNumbers {
  enum Status { Read, CannotOpen, NumberTooLong };
  Status status = Read;
  std::vector<std::string> numbers;  // the texts, at most 30 characters each
};

ScanPointNumbers readScanPointNumbers(std::istream& in);
ScanPointNumbers readScanPointFile(const std::string& path);

// The standard text-to-double conversion of one number: "." and "-" give 0,
// "1.2.3" gives 1.2.
double scanPointNumberValue(const std::string& text);

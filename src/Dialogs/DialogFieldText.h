#pragma once
// Text of dialog fields as the dialogs exchange it: doubles shown with 15
// significant digits so that an untouched field reads back exactly, and parsers
// that refuse what is not a whole number with the usual prompt.
#include <string>

std::string formatFieldDouble(double value);
// As a stream writes a double with that precision ("0.333333" for 6).
std::string formatSignificant(double value, int digits);

// The whole text, blanks around allowed; false (value untouched) otherwise.
bool parseFieldDouble(const std::string& text, double& value);
bool parseFieldInt(const std::string& text, int& value);
// leadingNumber (the longest leading number of a text) is the settings fields' one.

extern const char* const kEnterNumberMessage;   // a double field that does not parse
extern const char* const kEnterIntegerMessage;  // an integer field that does not parse

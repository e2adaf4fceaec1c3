#pragma once
// Numbers in dialog fields, for every dialog: what a field shows and what it takes
// back. A double shows 15 significant digits and a float 7 (its own precision), so a
// shown value typed back gives the value again. A field is taken only when its whole
// text, blanks around it allowed, is one finite number that fits its type; anything
// else (letters after the number, "inf", "nan", 1e999, 1e-999) is refused and the
// value stays as it was.
#include <cstddef>
#include <cstdint>
#include <string>

std::string formatFieldNumber(double value);
std::string formatFieldFloat(float value);
// As a stream writes a double with that precision ("0.333333" for 6).
std::string formatSignificant(double value, int digits);

bool parseFieldNumber(const std::string& text, double& value);
// Also refuses a number beyond a float's range.
bool parseFieldFloat(const std::string& text, float& value);
bool parseFieldInteger(const std::string& text, long long& value);
// Also refuses a number beyond an int's range.
bool parseFieldInt(const std::string& text, int& value);

extern const char* const kEnterNumberMessage;   // a number field that does not parse
extern const char* const kEnterIntegerMessage;  // an integer field that does not parse

// A field's name in messages: the label shown beside it without the colon and blanks
// that end it ("Energy:" gives "Energy").
std::string fieldName(const std::string& label);
// A refusal of what a field holds, naming the field: "Energy: Please enter a
// number."; the text alone for a field without a label.
std::string namedFieldMessage(const std::string& label, const std::string& text);

// The edits that act on focus loss (the user-scales fields) read at most this many
// characters and take the number the text starts with.
inline constexpr std::size_t kFocusEditTextLimit = 89;
// The finite number at the start of the text (blanks before it allowed); false when
// the text does not start with one ("abc", "nan", 1e999, an empty text).
bool readLeadingNumber(const std::string& text, double& value);
// The base-10 integer at the start of the text (digits only, so -3.7 gives -3),
// saturated to an int; false when the text does not start with one.
bool readLeadingInteger(const std::string& text, int32_t& value);
// The same, 0 when the text does not start with one.
double leadingNumber(const std::string& text);
int32_t leadingInteger(const std::string& text);
// floor(value) as an int, saturated; 0 for NaN.
int32_t floorToInt32(double value);

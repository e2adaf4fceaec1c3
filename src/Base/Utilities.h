#pragma once
// Paths, file-dialog filters, small text and number helpers shared by the engine
// and both front ends.

#include <iosfwd>
#include <string>
#include <vector>

// The program's folder, no trailing separator (see Platform::programDirectory).
std::string getExecutableDirectory();
// The folder settings files are written to (Platform::settingsWriteFolder): the
// program folder's "Settings" when it takes files, else the user's configuration folder.
std::string getSettingsDirectory();

// Appends name to folder: '/' between them unless the folder is empty or ends in
// '/' or ':', or the name is empty or starts with '/' or '\'; every '\' of the name
// becomes '/'. The folder is kept as given.
std::string joinPath(const std::string& folder, const std::string& name);

// True when path is a regular file that opens for reading (a folder, a pipe or a
// device is not; a named pipe is not waited for).
bool fileCanBeOpened(const std::string& path);

// File-dialog kinds beyond the opening ones 0..5: the save dialogs of a simulation.
enum SaveDialogKind {
  kSaveSettingsDialog = 1,
  kSaveResultsDialog = 6,
  kSaveUnfinishedDialog = 7,
  kSaveUnfinishedResultsDialog = 8
};

// Default pattern and filter of file-dialog kinds 0..8; other kinds change nothing.
void getFileDialogFilter(int kind, std::string& defaultPattern, std::string& filter);

template <typename T>
void deleteAll(std::vector<T*>& items) {
  for (T* item : items) delete item;
  items.clear();
}

std::string toString(int value);
// A byte count in whole megabytes (2^20 bytes, rounded down): "42545 MB".
std::string megabytesText(double bytes);
// A byte count in the unit that shows it: whole bytes, KB or MB below 1 KB, 1 MB and
// 1 GB, GB with one decimal from there (units of 2^10, 2^20, 2^30 bytes, rounded down):
// "512 bytes", "440 KB", "953 MB", "42.5 GB".
std::string memorySizeText(double bytes);
// Lower-cases ASCII letters only, whatever the locale.
std::string toLower(const std::string& text);
// Empty, or nothing but ' ', '\r' and '\n'.
bool isBlankLine(const std::string& line);
// The byte-order mark that starts at offset of text, named for a message ("a UTF-8
// byte-order mark"); empty without one. Quoted, a mark shows as nothing at all.
std::string byteOrderMarkAt(const std::string& text, std::size_t offset);
// Leaves the stream at the start of the first non-blank line (at its end when
// there is none).
void skipBlankLines(std::istream& in);
// std::getline without a trailing '\r', so files with CRLF line ends read alike.
bool readTextLine(std::istream& in, std::string& line);

// What is left of a turn by degrees once its whole turns are taken away, exactly
// (std::fmod): 1e18 turns as 280 does, 390 as 30, -390 as -30, and an angle within one
// turn is kept as it is. The sample, its objects and their drawings turn by it: added
// whole to a polar angle or halved into a quaternion, an angle past about 1e15 leaves
// nothing of the turn it stands for.
double withinOneTurn(double degrees);
// floor(x), or ceil(x) when x - floor(x) >= 0.5.
double roundHalfUp(double x);
// Value at a (fractional) index of an axis of n points from minimum to maximum.
double binIndexToValue(int n, bool logarithmic, double maximum, double minimum, double index);
// Inverse of binIndexToValue, neither clamped nor rounded; -1 on a log axis for value <= 0.
double valueToBinIndex(int n, bool logarithmic, double maximum, double minimum, double value);

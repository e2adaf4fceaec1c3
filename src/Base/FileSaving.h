#pragma once
// Saving a file the user asked for, failing with the system's reason.

#include <functional>
#include <ios>
#include <iosfwd>
#include <string>

#include "Base/quivex_error.h"

// {5, 'the file could not be written: "<path>" (<reason>)'}, the reason the system's
// text for errorNumber ("No space left on device", "Permission denied").
quivex_error fileNotWritten(const std::string& path, int errorNumber);
// The same with the reason as Platform::replaceFileContents gave it.
quivex_error fileNotWritten(const std::string& path, const std::string& reason);
// The reason of an error fileNotWritten made for path ("Permission denied"); empty for
// any other error.
std::string fileNotWrittenReason(const quivex_error& error, const std::string& path);

// Writes path through Platform::replaceFileContents, so that a failure leaves the old
// file whole; throws the error of fileNotWritten, with the system's reason, when it
// fails.
void saveFileContents(const std::string& path, std::ios::openmode mode,
                      const std::function<void(std::ostream&)>& writer);

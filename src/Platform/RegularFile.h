#pragma once
// Opening a file to read, as the program reads its settings files: only a regular
// file, and never waiting for another program (a named pipe would hold the reader until
// someone writes into it).

#include <fstream>
#include <ios>
#include <string>

namespace Platform {

// A descriptor open for reading on the regular file at path, opened without waiting; -1
// with errno otherwise (EISDIR for a folder, EINVAL for a pipe, a socket or a device).
int openRegularFile(const std::string& path);

// Opens in on the regular file at path in mode (openRegularFile); false, in left closed,
// when it is none or cannot be opened.
bool openRegularFile(const std::string& path, std::ifstream& in, std::ios::openmode mode);

}  // namespace Platform

/*
 * Logs one entry, then prints the settings folder and the process log's file path, one per line.
 */
#include <iostream>

#include "Platform/Log.h"
#include "Base/Utilities.h"

int main() {
  QUIVEX_LOG(3, "started");
  std::cout << getSettingsDirectory() << "\n" << Platform::ProcessLog::instance().filePath() << "\n";
  return 0;
}

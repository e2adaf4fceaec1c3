// The GUI program: the wx application over the swapping simulator.
#include "Platform/AvailableMemory.h"
#include "Platform/Platform.h"
#include "Program/WinquivexApp.h"

wxIMPLEMENT_APP_NO_MAIN(WinquivexApp);

// wxIMPLEMENT_APP's main, the standard descriptors filled first: a closed one would be
// taken by the first file or connection the program opens (its log, the display's).
// The allocator's arenas are limited before the toolkit starts its threads.
int main(int argc, char** argv) {
  Platform::openClosedStandardDescriptors();
  Platform::limitAllocatorArenas();
  wxDISABLE_DEBUG_SUPPORT();
  return wxEntry(argc, argv);
}

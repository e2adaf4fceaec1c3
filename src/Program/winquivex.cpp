// The GUI program: the wx application over the swapping simulator.
#include "Program/WinquivexApp.h"

wxIMPLEMENT_APP(WinquivexApp);

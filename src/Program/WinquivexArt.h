#pragma once
// The program's pictures, drawn in code: the tool-bar buttons, the window and file
// icons and the splash.

#include <wx/bitmap.h>
#include <wx/icon.h>

// The 16x16 button of a command id: the desktop's stock icon where it has one, else
// the program's own drawing.
wxBitmap toolBarBitmap(int commandId);
// The application's icon (a beam entering a sample).
wxIcon applicationIcon();
// The 32x32 desktop icon of a file type: 0 simulation files, 1 simulation data files.
wxBitmap fileTypeIcon(int type);
// The start-up picture.
wxBitmap splashBitmap();

#pragma once
// A picture put on the desktop's clipboard, for the display and preview copy commands.

#include "Displays/DisplayBitmap.h"

// False when the clipboard could not be opened.
bool putPictureOnClipboard(const RgbImage& picture);

#pragma once
// The pictures of the main window's tool-bar buttons. Commands every desktop has a
// picture for (new, open, save, copy, run, pause, stop, help) take the desktop's stock
// icon; the program draws the others itself, as small vector drawings, and draws a
// stand-in for the stock ones too, for a desktop without an icon theme. No picture is
// a letter: a button says what it does by its shape.

#include <string>

#include "Displays/Canvas2D.h"

// The side of the square every picture is drawn in, in pixels.
constexpr int kCommandPictureSize = 16;

// The stock icon of a command: a desktop icon-theme name, of the theme's plain
// one-colour pictures ("media-playback-start-symbolic"), which read well at the
// tool bar's size where the older full-colour ones come out pale, like disabled
// buttons; empty when the program draws its own.
std::string stockPictureOf(int commandId);

// Draws the command's picture into the square (0, 0) to (16, 16) on a background the
// caller has cleared; false when the command has no picture.
bool drawCommandPicture(Canvas2D& canvas, int commandId);

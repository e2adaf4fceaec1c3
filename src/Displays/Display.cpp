/*
 * Clears the blank display to white with a black one-pixel outline across its size, and draws
 * nothing when the target has no 2-D canvas.
 */
#include "Displays/Display.h"

#include "Displays/DisplayKind.h"

void fillWhiteRect(Canvas2D& canvas, const PixelRect& rect) {
  canvas.setPen(kCanvasBlack, 1);
  canvas.setBrush(kCanvasWhite);
  canvas.drawRectangle(rect);
}

DisplayBlank::DisplayBlank(DisplaySettings* settings, int width, int height)
    : Display(DisplayKind::Blank, settings, width, height) {}

void DisplayBlank::draw(DrawTarget& target) {
  if (target.canvas) fillWhiteRect(*target.canvas, {0, 0, width(), height()});
}

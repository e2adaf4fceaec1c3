/*
 * Passes mouse input of 3-D displays to the camera steps: a button press stores the pointer as the
 * drag origin, and each move then advances it.
 */
#include "Displays/Display3D.h"

#include "Displays/CameraSteps.h"

void Display3D::OnLButtonDown(unsigned /*flags*/, int x, int y) { lastMouse_ = {x, y}; }

void Display3D::OnRButtonDown(unsigned /*flags*/, int x, int y) { lastMouse_ = {x, y}; }

void Display3D::OnMouseMove(unsigned flags, int x, int y) { dragCameraByMouse(camera(), flags, lastMouse_, x, y); }

void Display3D::OnMouseWheel(unsigned /*flags*/, int delta, PixelPoint point, const PixelRect& viewRect) {
  wheelCamera(camera(), delta, point, viewRect);
}

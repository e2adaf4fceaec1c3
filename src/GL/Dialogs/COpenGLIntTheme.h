#pragma once
// The colour strip of an intensity theme: its 32 levels from bottom to top.

#include <map>

#include "Dialogs/PreviewGeometry.h"
#include "GL/Dialogs/COpenGLStatic.h"

class COpenGLIntTheme : public COpenGLStatic {
 public:
  // stops is the host theme's map and outlives the control; painting adds the end
  // stops at 0 and 31 to it.
  explicit COpenGLIntTheme(std::map<int32_t, ThemeColour>* stops) : COpenGLStatic(nullptr), stops_(stops) {}

  void paint() override;

 private:
  std::map<int32_t, ThemeColour>* stops_;
};

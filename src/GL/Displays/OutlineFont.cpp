/*
 * Builds one display list per character code from an extruded outline font, then draws a string by
 * handing its bytes to glCallLists as list offsets. Each list draws its glyph in a scaled, pushed
 * matrix and then translates by the glyph's advance, so the lists called in a row lay characters
 * side by side. The advances are also kept in a 256-entry table for measuring widths. build and
 * release must run in the context that draws.
 */
#include "GL/Displays/OutlineFont.h"

#include <FTGL/ftgl.h>
#include <GL/gl.h>

#include <cstdarg>
#include <memory>

#include "Displays/TrajectoryScene.h"

namespace {
// Glyphs are made at this size and scaled down to one unit per em, which keeps the
// curves smooth.
constexpr unsigned kFaceSize = 64;
constexpr double kDepthInEm = 0.1;
}  // namespace

bool OutlineFont::build(int firstCode, int lastCode, const std::string& path) {
  release();
  if (firstCode < 0 || lastCode > 255 || firstCode > lastCode) return false;
  FTExtrudeFont face(path.c_str());
  if (face.Error() || !face.FaceSize(kFaceSize)) return false;
  // Depth is in face units; the 1/64 scale each list applies turns 6.4 units into 0.1 em.
  face.Depth(static_cast<float>(kDepthInEm * kFaceSize));
  // Our own lists hold the glyphs: FTGL must not open lists of its own inside them.
  face.UseDisplayList(false);
  const int count = lastCode - firstCode + 1;
  firstList_ = glGenLists(count);
  if (firstList_ == 0) return false;
  lists_ = static_cast<unsigned>(count);
  // Byte c then calls list listBase_ + c: with firstList_ 1000 and firstCode 1 the base is 999,
  // and 'A' (65) calls 1064, the list built for code 65.
  listBase_ = firstList_ - static_cast<unsigned>(firstCode);
  const double scale = 1.0 / kFaceSize;
  for (int code = firstCode; code <= lastCode; ++code) {
    const wchar_t text[2] = {static_cast<wchar_t>(code), 0};
    // Code 0 would be an empty string to FTGL, so it gets neither glyph nor advance.
    const double advance = code == 0 ? 0.0 : face.Advance(text) * scale;
    advances_[code] = advance;
    glNewList(firstList_ + static_cast<unsigned>(code - firstCode), GL_COMPILE);
    if (code != 0) {
      glPushMatrix();
      glScaled(scale, scale, scale);
      face.Render(text);
      glPopMatrix();
    }
    // Outside the pushed matrix, so the move stays in effect and the next list starts after this
    // glyph.
    glTranslated(advance, 0.0, 0.0);
    glEndList();
  }
  return true;
}

void OutlineFont::release() {
  if (lists_) glDeleteLists(firstList_, static_cast<int>(lists_));
  forget();
}

void OutlineFont::forget() {
  firstList_ = lists_ = listBase_ = 0;
  advances_.assign(256, 0.0);
}

double OutlineFont::textWidth(const std::string& text) const {
  double width = 0.0;
  for (const char c : text) width += advance(static_cast<unsigned char>(c));
  return width;
}

void OutlineFont::drawCentered(const std::string& text) const {
  glPushMatrix();
  glTranslated(-textWidth(text) / 2.0, 0.0, 0.0);
  draw(text);
  glPopMatrix();
}

void OutlineFont::draw(const std::string& text) const {
  if (!ready() || text.empty()) return;
  glPushMatrix();
  // glCallLists adds the list base to every byte; the saved list state and matrix give the caller
  // back its own base and position.
  glPushAttrib(GL_LIST_BIT);
  glListBase(listBase_);
  glCallLists(static_cast<int>(text.size()), GL_UNSIGNED_BYTE, reinterpret_cast<const unsigned char*>(text.data()));
  glPopAttrib();
  glPopMatrix();
}

OutlineFont& mainViewFont() {
  static OutlineFont font;
  return font;
}

void drawCenteredText(const OutlineFont& font, const char* format, ...) {
  if (!format) return;
  va_list args;
  va_start(args, format);
  const std::string text = formatLabelV(format, args);
  va_end(args);
  font.drawCentered(text);
}

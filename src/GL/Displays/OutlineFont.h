#pragma once
// 3-D outline text: one display list per character code, each drawing the glyph of
// that code (one unit per em, 0.1 em deep) and then moving on by its advance.

#include <string>
#include <vector>

class OutlineFont {
 public:
  OutlineFont() = default;
  ~OutlineFont() = default;
  OutlineFont(const OutlineFont&) = delete;
  OutlineFont& operator=(const OutlineFont&) = delete;

  // Builds codes firstCode..lastCode (within 0..255) into lists of the current
  // context, from the font file path; false when the font cannot be read (text then
  // draws nothing). A font built before is released first.
  bool build(int firstCode, int lastCode, const std::string& path = QUIVEX_OUTLINE_FONT);
  // Frees the lists; the context they were built in must be current.
  void release();
  // Forgets the lists without freeing them, for a context that is gone.
  void forget();
  bool ready() const { return lists_ != 0; }
  // The list base under which code c calls list base + c.
  unsigned listBase() const { return listBase_; }
  // Horizontal advance in em of a built code, 0 for others.
  double advance(unsigned char code) const { return advances_[code]; }
  double textWidth(const std::string& text) const;
  // The text centred horizontally on the current position, in a pushed matrix and
  // list state.
  void drawCentered(const std::string& text) const;
  // The text starting at the current position, in a pushed matrix and list state.
  void draw(const std::string& text) const;

 private:
  unsigned firstList_ = 0;
  unsigned lists_ = 0;
  unsigned listBase_ = 0;
  std::vector<double> advances_ = std::vector<double>(256, 0.0);
};

// The main view's font, built by the view when its context is made (codes 1 to 255).
OutlineFont& mainViewFont();

// printf-formatted (cut at 255 characters) text centred on the current position; a
// null format draws nothing.
void drawCenteredText(const OutlineFont& font, const char* format, ...) __attribute__((format(printf, 2, 3)));

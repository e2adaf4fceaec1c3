#pragma once
// A script path or object name: literal text with tags to be filled in per
// simulation entry.

#include <string>
#include <vector>

#include "Script/QuivexScriptTag.h"

struct QuivexScriptTaggedString {
  // Every literal character in order, tags left out.
  std::string text;
  // In written order; positions never decrease.
  std::vector<QuivexScriptTag> tags;

  void appendText(const std::string& piece) { text += piece; }
  void appendChar(char c) { text += c; }
  // The tag's value will stand where the text ends now.
  void appendTag(const QuivexScriptTag& tag) {
    tags.push_back(tag);
    tags.back().position = static_cast<unsigned>(text.size());
  }
};

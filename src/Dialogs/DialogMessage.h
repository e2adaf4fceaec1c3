#pragma once
// A message a dialog shows, without a window. Every dialog message is one of two
// kinds: a notice (information icon) or a refusal of what the user asked, a refused
// field or a file that failed (stop icon).

#include <functional>
#include <string>

enum class MessageIcon { Information, Stop };

struct DialogMessage {
  std::string text;
  std::string caption;
  MessageIcon icon = MessageIcon::Information;
  int focus = 0;  // the control given the focus after the message (0: leave it)
};

using MessageSink = std::function<void(const DialogMessage&)>;

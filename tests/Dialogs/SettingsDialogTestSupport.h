#pragma once
// Driving the neutral settings dialogs as a user would: type into a control, click a
// check box or radio button, press a button; messages are collected.

#include <string>
#include <vector>

#include "Dialogs/SettingsDialog.h"

namespace dlgtest {

struct Messages {
  std::vector<DialogMessage> shown;
  MessageSink sink() {
    return [this](const DialogMessage& m) { shown.push_back(m); };
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> list;
    for (const DialogMessage& m : shown) list.push_back(m.text);
    return list;
  }
};

inline void type(SettingsDialog& dialog, int id, const std::string& text) { dialog.controls().at(id).text = text; }

// Checks one radio button of a group, as a click does.
inline void click(SettingsDialog& dialog, const std::vector<int>& group, int id) {
  for (int button : group) dialog.controls().setChecked(button, button == id);
}

// A control shown to the user: visible and enabled.
inline bool usable(SettingsDialog& dialog, int id) {
  return dialog.controls().isVisible(id) && dialog.controls().isEnabled(id);
}

}  // namespace dlgtest

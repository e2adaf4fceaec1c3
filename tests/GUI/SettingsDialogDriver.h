#pragma once
// Drives a settings dialog from inside its modal loop: the script runs once the
// loop has started, through the dialogs' opened hook.

#include <gtest/gtest.h>
#include <wx/event.h>
#include <wx/window.h>

#include <functional>

#include "Dialogs/wx/WxSettingsDialogs.h"

inline std::function<void(wxWindow*)>& dialogScript() {
  static std::function<void(wxWindow*)> script;
  return script;
}

template <typename Run>
int runDriven(std::function<void(wxWindow*)> script, Run run) {
  dialogScript() = std::move(script);
  settingsDialogOpenedHook = [](wxWindow* dialog) { dialog->CallAfter([dialog] { dialogScript()(dialog); }); };
  const int result = run();
  settingsDialogOpenedHook = nullptr;
  return result;
}

inline void click(wxWindow* dialog, int id) {
  wxWindow* button = dialog->FindWindow(id);
  ASSERT_NE(button, nullptr) << id;
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

inline bool shown(wxWindow* dialog, int id) {
  wxWindow* w = dialog->FindWindow(id);
  return w && w->IsShown();
}

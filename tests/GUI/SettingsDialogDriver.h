#pragma once
// Drives a settings dialog from inside its own loop, as the user would: the steps run
// once the dialog is up (through the dialogs' opened hook, which every settings dialog
// calls before it is shown), with events sent or queued as clicks and typing are.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/event.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <functional>

#include "Wx/Dialogs/WxSettingsDialog.h"
#include "Wx/Dialogs/WxSettingsDialogs.h"

inline std::function<void(wxWindow*)>& dialogScript() {
  static std::function<void(wxWindow*)> script;
  return script;
}

// The next settings dialog opened runs script once its loop runs; the dialogs after
// it run none.
inline void whenOpened(std::function<void(wxWindow*)> script) {
  dialogScript() = std::move(script);
  settingsDialogOpenedHook = [](wxWindow* dialog) {
    std::function<void(wxWindow*)> steps = std::move(dialogScript());
    dialogScript() = nullptr;
    settingsDialogOpenedHook = nullptr;
    if (steps) dialog->CallAfter([dialog, steps] { steps(dialog); });
  };
}

template <typename Run>
int runDriven(std::function<void(wxWindow*)> script, Run run) {
  whenOpened(std::move(script));
  const int result = run();
  settingsDialogOpenedHook = nullptr;
  return result;
}

// A click on the button of that window id, handled at once.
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

namespace guitest {

// Runs steps on the next settings dialog once its modal loop runs.
inline void whenShown(std::function<void(WxSettingsDialog&)> steps) {
  whenOpened([steps](wxWindow* window) {
    if (auto* dialog = dynamic_cast<WxSettingsDialog*>(window); dialog && steps) steps(*dialog);
  });
}

inline void typeInto(WxSettingsDialog& dialog, int id, const char* text) {
  static_cast<wxTextCtrl*>(dialog.control(id))->SetValue(text);
}

// A click on the button of that neutral id, queued like the user's.
inline void postClick(WxSettingsDialog& dialog, int id) {
  wxWindow* target = dialog.control(id);
  wxCommandEvent click(wxEVT_BUTTON, target->GetId());
  click.SetEventObject(target);
  target->GetEventHandler()->QueueEvent(click.Clone());
}

// A click on a check box, radio button or toggle: the widget changes, then its event
// is queued.
template <class Widget>
void postToggle(WxSettingsDialog& dialog, int id, wxEventType type, bool value) {
  auto* widget = static_cast<Widget*>(dialog.control(id));
  widget->SetValue(value);
  wxCommandEvent click(type, widget->GetId());
  click.SetEventObject(widget);
  click.SetInt(value);
  widget->GetEventHandler()->QueueEvent(click.Clone());
}

}  // namespace guitest

#pragma once
// Drives a modal settings dialog from inside its own loop: the steps run once the
// dialog is up, through events posted as the user's clicks would be.

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/tglbtn.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <functional>

#include "Dialogs/wx/WxSettingsDialog.h"

namespace guitest {

// The settings dialog shown last, or null.
inline WxSettingsDialog* shownSettingsDialog() {
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* dialog = dynamic_cast<WxSettingsDialog*>(window); dialog && dialog->IsModal()) return dialog;
  return nullptr;
}

// Runs steps on the dialog once its modal loop runs.
inline void whenShown(std::function<void(WxSettingsDialog&)> steps) {
  wxTheApp->CallAfter([steps] {
    WxSettingsDialog* dialog = shownSettingsDialog();
    if (dialog) steps(*dialog);
  });
}

inline void typeInto(WxSettingsDialog& dialog, int id, const char* text) {
  static_cast<wxTextCtrl*>(dialog.control(id))->SetValue(text);
}

// A click on the button of that id, queued like the user's.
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

/*
 * Implements the wx window over a neutral SettingsDialog. Layout helpers create widgets and record
 * each one in windows_ under its neutral id. Command, text, spin, slider and focus-loss events all
 * lead to handle, which copies every widget into the model's controls, runs the model's OK, Cancel
 * or wizard logic, a callback or onControl, and then copies the controls back. The syncing_ flag,
 * set during fromModel, keeps the widget updates from re-entering handle. attach must come before
 * handle, finishLayout or the close box, since they use model_ without a null check.
 */
#include "Wx/Dialogs/WxSettingsDialog.h"
#include "Wx/Dialogs/WxFileDialogs.h"
#include "Wx/Dialogs/WxSettingsDialogs.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/statbox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

namespace {

// Labels are shown as written: "&" is a character, not a mnemonic.
wxString labelText(const std::string& text) { return wxControl::EscapeMnemonics(wxString::FromUTF8(text)); }

}  // namespace

// Null unless set. When set, runModal and showModeless pass it the dialog just before showing it.
void (*settingsDialogOpenedHook)(wxWindow* dialog) = nullptr;

void showDialogMessage(wxWindow* parent, const DialogMessage& message) {
  // The program's own box, which a scripted run answers.
  showMessageBox(message.text, message.caption,
                 message.icon == MessageIcon::Stop ? BoxIcon::Stop : BoxIcon::Information, parent);
  // A focus of 0 means no field. The lookup is by window id among parent's descendants, so it
  // finds a neutral id's widget only if the widget was made with that same id (OK and Cancel are
  // made as wxID_OK and wxID_CANCEL).
  if (message.focus != 0 && parent) {
    if (wxWindow* field = parent->FindWindow(message.focus)) field->SetFocus();
  }
}

WxSettingsDialog::WxSettingsDialog(wxWindow* parent, const std::string& caption, long style)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(caption), wxDefaultPosition, wxDefaultSize, style) {
  // These command events all go to onEvent, which maps the event's source widget back to its
  // neutral id. Text, spin and slider changes are bound per control by the helpers below.
  Bind(wxEVT_BUTTON, &WxSettingsDialog::onEvent, this);
  Bind(wxEVT_CHECKBOX, &WxSettingsDialog::onEvent, this);
  Bind(wxEVT_RADIOBUTTON, &WxSettingsDialog::onEvent, this);
  Bind(wxEVT_CHOICE, &WxSettingsDialog::onEvent, this);
  Bind(wxEVT_TOGGLEBUTTON, &WxSettingsDialog::onEvent, this);
  Bind(wxEVT_CHECKLISTBOX, &WxSettingsDialog::onEvent, this);
  // The close event is consumed here, so the toolkit's own close handling does not run; whatever
  // the model answers to Cancel decides whether the window ends.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { finish(model_->onCancel()); });
  // A wizard page hides OK and Cancel, which Escape would click: it is the wizard's
  // Cancel there.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    // The model_ check covers keys pressed before attach; without a shown wizard Cancel, Escape is
    // skipped to the toolkit's usual handling.
    const wxWindow* wizardCancel = FindWindow(IdWizardCancel);
    if (event.GetKeyCode() == WXK_ESCAPE && model_ && wizardCancel && wizardCancel->IsShown())
      handle(IdWizardCancel);
    else
      event.Skip();
  });
}

void WxSettingsDialog::attach(SettingsDialog& model) {
  model_ = &model;
  // The model's messages appear over this window, with focus then moved to the field they name.
  model_->setMessageSink([this](const DialogMessage& message) { showDialogMessage(this, message); });
}

int WxSettingsDialog::runModal() {
  if (settingsDialogOpenedHook) settingsDialogOpenedHook(this);
  // wxID_OK comes only from finish with End::Accepted; any other return code, such as wxID_CANCEL,
  // gives 1.
  return ShowModal() == wxID_OK ? 0 : 1;
}

void WxSettingsDialog::showModeless() {
  if (settingsDialogOpenedHook) settingsDialogOpenedHook(this);
  Show();
}

// Null for an unregistered id. notifyOnChange and notifyOnFocusLost dereference the result, so
// their control must be registered first.
wxWindow* WxSettingsDialog::control(int id) const {
  auto found = windows_.find(id);
  return found == windows_.end() ? nullptr : found->second;
}

// A second registration under the same id replaces the first; the old widget stays on screen but
// is no longer copied either way.
void WxSettingsDialog::add(int id, wxWindow* window) { windows_[id] = window; }

void WxSettingsDialog::notifyOnChange(int id) {
  control(id)->Bind(wxEVT_TEXT, [this, id](wxCommandEvent&) {
    // ChangeValue in fromModel sends no text event; the syncing_ check covers any other update
    // made during a copy back.
    if (!syncing_) handle(id);
  });
}

void WxSettingsDialog::notifyOnFocusLost(int id) {
  control(id)->Bind(wxEVT_KILL_FOCUS, [this, id](wxFocusEvent& event) {
    event.Skip();
    // Skip lets the control finish its own focus handling. CallAfter runs the handler later from
    // the event loop, once the focus change is over.
    CallAfter([this, id] { handle(id); });
  });
}

void WxSettingsDialog::onEvent(wxCommandEvent& event) {
  if (syncing_) return;
  // Linear search for the widget that sent the event. An event from an unregistered widget is
  // skipped so it propagates further; during syncing_ events are dropped without Skip.
  for (const auto& [id, window] : windows_) {
    if (window == event.GetEventObject()) {
      handle(id);
      return;
    }
  }
  event.Skip();
}

// Order matters: toModel first, so the handler sees what is on screen now; fromModel last, so its
// changes appear. For OK, the model's onOk may end the modal loop through finish, and fromModel
// still runs on the closing window.
void WxSettingsDialog::handle(int id) {
  toModel();
  switch (id) {
    case IdOk: finish(model_->onOk()); break;
    case IdCancel: finish(model_->onCancel()); break;
    case IdWizardNext:
    case IdWizardPrevious:
    case IdWizardFinish:
    case IdWizardCancel: finish(model_->onWizardButton(id)); break;
    default: {
      // A registered callback takes precedence: an id with a callback never reaches onControl.
      auto callback = callbacks_.find(id);
      if (callback != callbacks_.end())
        callback->second();
      else
        onControl(id);
      break;
    }
  }
  fromModel();
}

void WxSettingsDialog::update(const std::function<void()>& change) {
  toModel();
  change();
  fromModel();
}

void WxSettingsDialog::finish(SettingsDialog::End end) {
  // Open keeps the dialog up. A modeless end handler is used in place of the modal loop; with
  // neither a handler nor a running modal loop, nothing happens.
  if (end == SettingsDialog::End::Open) return;
  if (onModelessEnd_) {
    onModelessEnd_(end);
    return;
  }
  if (IsModal()) EndModal(end == SettingsDialog::End::Accepted ? wxID_OK : wxID_CANCEL);
}

void WxSettingsDialog::toModel() {
  DialogControls& controls = model_->controls();
  for (const auto& [id, window] : windows_) {
    // Every registered widget needs an entry in the model's controls, since at throws
    // std::out_of_range otherwise. Labels, static boxes and grids match no branch below and leave
    // their state unchanged.
    DialogControl& state = controls.at(id);
    if (auto* text = dynamic_cast<wxTextCtrl*>(window)) {
      state.text = text->GetValue().utf8_string();
    } else if (auto* box = dynamic_cast<wxCheckBox*>(window)) {
      state.checked = box->GetValue();
    } else if (auto* radio = dynamic_cast<wxRadioButton*>(window)) {
      state.checked = radio->GetValue();
    } else if (auto* toggle = dynamic_cast<wxToggleButton*>(window)) {
      state.checked = toggle->GetValue();
    } else if (auto* choice = dynamic_cast<wxChoice*>(window)) {
      state.selection = choice->GetSelection();
    } else if (auto* spin = dynamic_cast<wxSpinCtrl*>(window)) {
      // The spin's number is stored as decimal text, e.g. 42 becomes "42", the same field an edit
      // uses.
      state.text = std::to_string(spin->GetValue());
    } else if (auto* slider = dynamic_cast<wxSlider*>(window)) {
      state.selection = slider->GetValue();
    } else if (auto* list = dynamic_cast<wxCheckListBox*>(window)) {
      // itemChecks is resized to the list's count, dropping any earlier entries.
      state.itemChecks.assign(list->GetCount(), false);
      for (unsigned i = 0; i < list->GetCount(); ++i) state.itemChecks[i] = list->IsChecked(i);
    }
  }
}

void WxSettingsDialog::fromModel() {
  // Set for the whole pass so any event the updates raise does not call handle again.
  syncing_ = true;
  DialogControls& controls = model_->controls();
  bool shownChanged = false;
  for (const auto& [id, window] : windows_) {
    const DialogControl& state = controls.at(id);
    if (auto* text = dynamic_cast<wxTextCtrl*>(window)) {
      const wxString value = wxString::FromUTF8(state.text);
      // Compared first so that unchanged text keeps its cursor and selection.
      if (text->GetValue() != value) text->ChangeValue(value);
    } else if (auto* box = dynamic_cast<wxCheckBox*>(window)) {
      box->SetValue(state.checked);
    } else if (auto* radio = dynamic_cast<wxRadioButton*>(window)) {
      if (state.checked) radio->SetValue(true);  // checking one releases the others
    } else if (auto* toggle = dynamic_cast<wxToggleButton*>(window)) {
      toggle->SetValue(state.checked);
    } else if (auto* choice = dynamic_cast<wxChoice*>(window)) {
      // A selection of -1 (none) leaves the choice as it is.
      if (state.selection >= 0) choice->SetSelection(state.selection);
    } else if (auto* spin = dynamic_cast<wxSpinCtrl*>(window)) {
      spin->SetValue(wxString::FromUTF8(state.text));
    } else if (auto* slider = dynamic_cast<wxSlider*>(window)) {
      if (state.selection >= 0) slider->SetValue(state.selection);
    } else if (auto* table = dynamic_cast<wxGrid*>(window)) {
      // Only the second column is written, for rows that both the table and items have; further
      // rows keep their cells.
      for (int row = 0; row < table->GetNumberRows() && row < static_cast<int>(state.items.size()); ++row)
        table->SetCellValue(row, 1, wxString::FromUTF8(state.items[row]));
    } else if (auto* list = dynamic_cast<wxCheckListBox*>(window)) {
      // Items are rebuilt only when their count differs from the list's. Checks are then applied
      // to as many entries as both vectors cover.
      if (list->GetCount() != state.items.size()) {
        list->Clear();
        for (const std::string& item : state.items) list->Append(wxString::FromUTF8(item));
      }
      for (unsigned i = 0; i < list->GetCount() && i < state.itemChecks.size(); ++i)
        list->Check(i, state.itemChecks[i]);
    }
    // Enabled and visible apply to every registered widget, including labels and radio-box frames.
    window->Enable(state.enabled);
    if (window->IsShown() != state.visible) {
      window->Show(state.visible);
      shownChanged = true;
    }
  }
  if (controls.focus != 0) {
    if (wxWindow* focused = control(controls.focus)) focused->SetFocus();
    // The focus request is one-shot: it is cleared so that later passes do not move the focus
    // back.
    controls.focus = 0;
  }
  if (shownChanged) {
    // A control shown later (a choice the loaded defaults use) may need more room than
    // the window has: it grows rather than cut its controls.
    if (wxSizer* sizer = GetSizer()) {
      // E.g. a sizer minimum of 400x300 in a 380x320 client gives a 400x320 client: each side only
      // grows. Layout runs only when some visibility changed.
      const wxSize needed = sizer->GetMinSize(), client = GetClientSize();
      if (needed.x > client.x || needed.y > client.y)
        SetClientSize(wxSize(std::max(needed.x, client.x), std::max(needed.y, client.y)));
    }
    Layout();
  }
  syncing_ = false;
}

wxWindow* WxSettingsDialog::edit(wxWindow* parent, int id, long style) {
  // A fixed width of 90 pixels with the default height.
  auto* text = new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxSize(90, -1), style);
  add(id, text);
  return text;
}

wxSizer* WxSettingsDialog::editRow(wxWindow* parent, int id, const std::string& text, const std::string& unit,
                                   int labelId, int unitId) {
  // A row inside a titled box ("X" in "Matrix Division size (mm):") is named with it.
  std::string name = text;
  // The name becomes fieldName of the box's label, a space, then the row's text.
  if (const auto* box = dynamic_cast<const wxStaticBox*>(parent); box && !box->GetLabelText().empty())
    name = fieldName(box->GetLabelText().utf8_string()) + " " + text;
  // Before attach this does nothing, so the name is lost.
  nameControl(id, name);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(label(parent, labelId, text), 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
  row->Add(edit(parent, id), 0, wxALIGN_CENTER_VERTICAL);
  if (!unit.empty()) row->Add(label(parent, unitId, unit), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
  return row;
}

void WxSettingsDialog::nameControl(int id, const std::string& name) {
  if (model_) model_->controls().setLabel(id, name);
}

wxWindow* WxSettingsDialog::check(wxWindow* parent, int id, const std::string& text) {
  auto* box = new wxCheckBox(parent, id, labelText(text));
  add(id, box);
  return box;
}

wxWindow* WxSettingsDialog::button(wxWindow* parent, int id, const std::string& text) {
  // OK and Cancel take the toolkit's standard ids so that its Escape handling, which looks for a
  // wxID_CANCEL button, clicks Cancel. They are still registered under the neutral id.
  const int windowId = id == IdOk ? wxID_OK : id == IdCancel ? wxID_CANCEL : id;
  auto* made = new wxButton(parent, windowId, labelText(text));
  add(id, made);
  return made;
}

wxWindow* WxSettingsDialog::button(wxWindow* parent, int id, const std::string& text, std::function<void()> onClick) {
  // Stored before the button is made; a later call with the same id replaces the callback.
  callbacks_[id] = std::move(onClick);
  return button(parent, id, text);
}

wxWindow* WxSettingsDialog::spin(wxWindow* parent, int id, int lowest, int highest) {
  // Starts at lowest, right-aligned, with the arrow keys stepping the value.
  auto* made = new wxSpinCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxSP_ARROW_KEYS | wxALIGN_RIGHT, lowest, highest, lowest);
  made->Bind(wxEVT_SPINCTRL, [this, id](wxSpinEvent&) {
    if (!syncing_) handle(id);
  });
  add(id, made);
  return made;
}

wxWindow* WxSettingsDialog::slider(wxWindow* parent, int id, int lowest, int highest) {
  auto* made = new wxSlider(parent, id, lowest, lowest, highest, wxDefaultPosition, wxDefaultSize,
                            wxSL_HORIZONTAL | wxSL_AUTOTICKS);
  made->SetTickFreq(10);
  // Fires when the user releases the thumb, so dragging does not call handle at each step.
  made->Bind(wxEVT_SCROLL_CHANGED, [this, id](wxScrollEvent&) {
    if (!syncing_) handle(id);
  });
  add(id, made);
  return made;
}

wxWindow* WxSettingsDialog::checkList(wxWindow* parent, int id) {
  auto* made = new wxCheckListBox(parent, id);
  add(id, made);
  return made;
}

wxGrid* WxSettingsDialog::grid(wxWindow* parent, int id, const std::vector<std::string>& firstColumn,
                               const std::string& firstTitle, const std::string& secondTitle) {
  auto* made = new wxGrid(parent, id);
  // One row per first-column entry; the first column is read-only and the second is centred for
  // editing.
  made->CreateGrid(static_cast<int>(firstColumn.size()), 2);
  made->SetColLabelValue(0, wxString::FromUTF8(firstTitle));
  made->SetColLabelValue(1, wxString::FromUTF8(secondTitle));
  made->HideRowLabels();
  for (int row = 0; row < static_cast<int>(firstColumn.size()); ++row) {
    made->SetCellValue(row, 0, wxString::FromUTF8(firstColumn[row]));
    made->SetReadOnly(row, 0);
    made->SetCellAlignment(row, 1, wxALIGN_CENTER, wxALIGN_CENTER);
  }
  add(id, made);
  return made;
}

wxWindow* WxSettingsDialog::label(wxWindow* parent, int id, const std::string& text) {
  auto* made = new wxStaticText(parent, id, labelText(text));
  // Labels made with wxID_ANY are not registered, so the model cannot hide or disable them.
  if (id != wxID_ANY) add(id, made);
  return made;
}

wxStaticBoxSizer* WxSettingsDialog::radioBox(wxWindow* parent, const std::string& title, const std::vector<int>& ids,
                                             const std::vector<std::string>& labels, int boxId) {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, parent, labelText(title));
  // Registering the frame lets the model disable or hide the whole box.
  if (boxId != wxID_ANY) add(boxId, box->GetStaticBox());
  for (size_t i = 0; i < ids.size(); ++i) {
    auto* radio = new wxRadioButton(box->GetStaticBox(), ids[i], labelText(labels[i]), wxDefaultPosition,
                                    wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
    add(ids[i], radio);
    box->Add(radio, 0, wxALL, 2);
  }
  return box;
}

wxSizer* WxSettingsDialog::dialogButtons(wxWindow* parent, const std::vector<std::pair<int, std::string>>& extra,
                                         const std::string& okLabel, const std::string& cancelLabel) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  for (const auto& [id, text] : extra) row->Add(button(parent, id, text), 0, wxALL, 3);
  row->AddStretchSpacer();
  // All six buttons are always created, right of the stretch spacer with the extras on the left;
  // the model's visible flags, applied by fromModel, decide which show.
  for (const auto& [id, text] : std::vector<std::pair<int, std::string>>{{IdWizardPrevious, "<-- Previous"},
                                                                          {IdWizardNext, "Next -->"},
                                                                          {IdWizardFinish, "Finish"},
                                                                          {IdWizardCancel, "Cancel"},
                                                                          {IdOk, okLabel},
                                                                          {IdCancel, cancelLabel}})
    row->Add(button(parent, id, text), 0, wxALL, 3);
  return row;
}

std::vector<std::pair<int, std::string>> WxSettingsDialog::defaultsButtons(int saveId, int loadId) {
  // The lambdas read model_ at click time, so they need attach to have run before the click only,
  // not before this call.
  callbacks_[saveId] = [this] { model_->onSaveDefaults(); };
  callbacks_[loadId] = [this] { model_->onLoadDefaults(); };
  return {{saveId, "Save Defaults"}, {loadId, "Load Defaults"}};
}

void WxSettingsDialog::finishLayout(wxSizer* top, const std::vector<std::pair<int, std::string>>& extra) {
  top->Add(dialogButtons(this, extra), 0, wxEXPAND | wxALL, 5);
  SetSizer(top);
  // initDialog runs before fromModel so that the first display shows the model's starting values.
  // SetSizeHints comes after, so the size fits only the controls left visible.
  model_->initDialog();
  fromModel();
  top->SetSizeHints(this);
  widenForTitle();
}

void WxSettingsDialog::widenForTitle() {
  // The window manager writes the title in bold beside the window's icon and its
  // buttons, each about as wide as the bar is high: a narrow window cuts the title.
  constexpr int kTitleBarButtonRoom = 7;
  wxFont bold = GetFont();
  bold.MakeBold();
  int width = 0, height = 0;
  GetTextExtent(GetTitle(), &width, &height, nullptr, nullptr, &bold);
  // E.g. a bold title 200 pixels wide with a text height of 20 needs 200 + 7 × 20 = 340. A window
  // 300 wide gets both its width and its minimum width set to 340.
  const int least = width + kTitleBarButtonRoom * height;
  if (GetSize().x >= least) return;
  SetMinSize(wxSize(least, GetMinSize().y));
  SetSize(wxSize(least, GetSize().y));
}

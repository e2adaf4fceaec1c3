/*
 * Builds the Create Sample window: a bar of menu buttons and tool-bar buttons, the preview beside
 * the object list, and the substrate controls with Generate Mesh and Exit. Buttons, popup menu
 * items, double clicks and the Delete key all end in runCommand. runCommand closes on an accepted
 * sample, sends Exit and Cancel to leave, lets the preview copy or export its picture, and
 * otherwise copies the list selection into CreateSampleDlg and runs the command. Refusals go to
 * showRefusal, which refills the controls and focuses the control the model names. The preview is
 * handed to CreateSampleDlg here and taken back in the destructor.
 */
#include "Wx/Dialogs/WxCreateSampleDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Dialogs/DialogFieldText.h"
#include "Wx/Dialogs/WxSampleToolbox.h"

// host_ is built on this window and is passed to every reportingErrors call below.
WxCreateSampleDialog::WxCreateSampleDialog(wxWindow* parent, CreateSampleDlg& dialog)
    : WxModalByHandDialog(parent, kDialogId, "Create Sample", wxDefaultPosition, wxSize(780, 560),
                          wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      dialog_(dialog),
      host_(this) {
  auto* top = new wxBoxSizer(wxVERTICAL);

  // The dialog's menu as menu buttons, then the tool bar as a strip of buttons.
  auto* bar = new wxBoxSizer(wxHORIZONTAL);
  // Each popup becomes a button that opens its menu just below itself. PopupMenu returns only once
  // the menu is dismissed, so the menu can be deleted right after.
  for (const SampleMenuPopup& popup : CreateSampleDlg::menu()) {
    auto* button = new wxButton(this, wxID_ANY, popup.title, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    button->Bind(wxEVT_BUTTON, [this, popup, button](wxCommandEvent&) {
      wxMenu* menu = makePopup(popup);
      PopupMenu(menu, button->GetPosition() + wxPoint(0, button->GetSize().y));
      delete menu;
    });
    bar->Add(button, 0, wxRIGHT, 2);
  }
  bar->AddSpacer(12);
  for (int id : CreateSampleDlg::toolBar()) {
    // An id of 0 in the tool bar is a separator and becomes an 8-pixel gap.
    if (id == 0) {
      bar->AddSpacer(8);
      continue;
    }
    const SampleCommandText* command = CreateSampleDlg::findCommand(id);
    std::string label = command->menuText;
    // A command whose menu text is empty is labelled "Pyramid".
    if (label.empty()) label = "Pyramid";
    // Command ids pass the toolkit's window-id range: the button carries its own.
    auto* button =
        new wxButton(this, wxID_ANY, wxStripMenuCodes(label), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    button->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { runCommand(id); });
    // Recorded so commandButton(id) can return this button.
    commandButtons_[id] = button;
    button->SetToolTip(command->tooltip);
    bar->Add(button, 0, wxRIGHT, 2);
  }
  top->Add(bar, 0, wxEXPAND | wxALL, 4);

  auto* middle = new wxBoxSizer(wxHORIZONTAL);
  SamplePreviewSetup setup;
  setup.camera = dialog_.camera();
  setup.sample = &dialog_.sample();
  // Objects are drawn in the preview, but regions are not.
  setup.showObjects = true;
  setup.showRegions = false;
  setup.windowText = "openGLCreateSample";
  preview_ = createSamplePreview(this, setup);
  preview_.preview->setViewTarget(Vector3(0.0, 0.0, 0.0), 50.0);
  // The model keeps this pointer until the destructor clears it.
  dialog_.setPreview(preview_.preview);
  middle->Add(preview_.window, 1, wxEXPAND | wxRIGHT, 6);
  // wxLB_EXTENDED allows several rows to be selected, and takeSelection passes all of them on.
  list_ = new wxListBox(this, kControlObjectList, wxDefaultPosition, wxSize(200, -1), 0, nullptr, wxLB_EXTENDED);
  middle->Add(list_, 0, wxEXPAND);
  top->Add(middle, 1, wxEXPAND | wxLEFT | wxRIGHT, 4);

  // The substrate switches are shown: without them no sample built here could have
  // a substrate.
  auto* bottom = new wxBoxSizer(wxHORIZONTAL);
  useSubstrate_ = new wxCheckBox(this, kControlUseSubstrate, "Use Substrate");
  useSubstrate_->SetValue(dialog_.useSubstrate != 0);
  bottom->Add(useSubstrate_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  bottom->Add(new wxStaticText(this, wxID_ANY, CreateSampleDlg::kSubstrateSizeLabel), 0,
              wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  substrateSize_ = new wxTextCtrl(this, kControlSubstrateSize, formatFieldNumber(dialog_.substrateSize),
                                  wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
  bottom->Add(substrateSize_, 0, wxRIGHT, 8);
  wireFrame_ = new wxCheckBox(this, kControlWireFrame, "WireFrame");
  wireFrame_->SetValue(dialog_.wireFrame != 0);
  bottom->Add(wireFrame_, 0, wxALIGN_CENTER_VERTICAL);
  bottom->AddStretchSpacer();
  bottom->Add(new wxButton(this, wxID_OK, "Generate Mesh"), 0, wxRIGHT, 4);
  bottom->Add(new wxButton(this, wxID_CANCEL, "Exit"));
  top->Add(bottom, 0, wxEXPAND | wxALL, 6);
  SetSizer(top);
  SetMinSize(wxSize(640, 420));

  // Bound by id and not skipped, so wxDialog's own OK and Cancel handling never ends the dialog.
  // runCommand decides whether it closes.
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent& e) { runCommand(e.GetId()); }, wxID_OK);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent& e) { runCommand(e.GetId()); }, wxID_CANCEL);
  // Popup menu items carry command ids, so they go straight to runCommand.
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) { runCommand(e.GetId()); });
  // The close box and Escape leave as "Exit" does.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { leave(); });
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_ESCAPE)
      leave();
    else
      e.Skip();
  });
  list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { runCommand(kCmdModify); });
  // Delete acts once per press: on the key's release.
  list_->Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_DELETE) runCommand(kCmdDelete);
    e.Skip();
  });
  list_->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) {
    // The list's context menu is the third entry of the dialog's menu.
    wxMenu* menu = makePopup(CreateSampleDlg::menu()[2]);
    PopupMenu(menu);
    delete menu;
  });
  wireFrame_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { dialog_.onWireFrameChanged(e.IsChecked() ? 1 : 0); });
  useSubstrate_->Bind(wxEVT_CHECKBOX,
                      [this](wxCommandEvent& e) { dialog_.onUseSubstrateChanged(e.IsChecked() ? 1 : 0); });
  // Shared by focus loss and Enter. The model parses the text, and a refused value sends the focus
  // back to the field with its text selected.
  auto takeSize = [this]() {
    bool taken = true;
    reportingErrors(host_, [&] { taken = dialog_.onSubstrateSizeText(substrateSize_->GetValue().utf8_string()); });
    if (taken) return;
    // Back to the field, once the focus change that brought the message is over.
    CallAfter([this] {
      substrateSize_->SetFocus();
      substrateSize_->SelectAll();
    });
  };
  // Skip lets the default focus handling still run after the size is taken.
  substrateSize_->Bind(wxEVT_KILL_FOCUS, [takeSize](wxFocusEvent& e) {
    takeSize();
    e.Skip();
  });
  substrateSize_->Bind(wxEVT_TEXT_ENTER, [takeSize](wxCommandEvent&) { takeSize(); });

  // Built after the preview because the toolbox steers preview_.preview. The final refill fills
  // the list and selection from the model.
  toolbox_ = new WxSampleToolbox(this, preview_.preview, &dialog_.sample(), dialog_.camera());
  refill();
}

WxCreateSampleDialog::~WxCreateSampleDialog() {
  // Cleared first so the model holds no pointer to a preview that is being torn down.
  dialog_.setPreview(nullptr);
  if (toolbox_) toolbox_->Destroy();
  toolbox_ = nullptr;
}

int WxCreateSampleDialog::run() { return runModalByHand(toolbox_); }

// id 0 gives a separator. The caller owns the returned menu and must delete it.
wxMenu* WxCreateSampleDialog::makePopup(const SampleMenuPopup& popup) const {
  auto* menu = new wxMenu;
  for (int id : popup.items) {
    if (id == 0)
      menu->AppendSeparator();
    else
      menu->Append(id, CreateSampleDlg::findCommand(id)->menuText);
  }
  return menu;
}

void WxCreateSampleDialog::takeSelection() {
  wxArrayInt rows;
  list_->GetSelections(rows);
  // wxArrayInt holds the selected row indices; they are copied into the model as a std::vector.
  dialog_.setSelection(std::vector<int>(rows.begin(), rows.end()));
}

// Rewrites the list, its selection and the substrate fields from the model after any command may
// have changed it.
void WxCreateSampleDialog::refill() {
  list_->Clear();
  for (const std::string& name : dialog_.rowNames()) list_->Append(name);
  for (int row : dialog_.selection()) list_->SetSelection(row);
  substrateSize_->ChangeValue(formatFieldNumber(dialog_.substrateSize));
  useSubstrate_->SetValue(dialog_.useSubstrate != 0);
}

void WxCreateSampleDialog::showRefusal() {
  refill();
  // A refusedControl of 0 means there is no control to focus.
  if (dialog_.refusedControl() == 0) return;
  if (wxWindow* refused = FindWindow(dialog_.refusedControl())) refused->SetFocus();
}

void WxCreateSampleDialog::leave() {
  // Starts at Stay, so if onExit reports an error the window stays open and shows the refusal.
  CreateSampleDlg::ExitAnswer answer = CreateSampleDlg::ExitAnswer::Stay;
  reportingErrors(host_, [&] { answer = dialog_.onExit(); });
  if (answer == CreateSampleDlg::ExitAnswer::Keep)
    endModalByHand(wxID_OK);
  else if (answer == CreateSampleDlg::ExitAnswer::Drop)
    endModalByHand(wxID_CANCEL);
  else
    showRefusal();
}

void WxCreateSampleDialog::runCommand(int id) {
  if (id == wxID_OK || id == kCmdGenerateSample) {
    if (dialog_.acceptSample())
      endModalByHand(wxID_OK);
    else
      showRefusal();
    return;
  }
  if (id == wxID_CANCEL || id == kCmdExit) {
    leave();
    return;
  }
  // Copy and export of the preview picture are handled before the selection is read.
  if (runPreviewPictureCommand(id, kCmdCopyDisplay, kCmdExportDisplay, preview_.window, host_)) return;
  reportingErrors(host_, [&] {
    // The selection is copied before every command so the command acts on what the list currently
    // shows. The list is refilled only when onCommand reports a change.
    takeSelection();
    if (dialog_.onCommand(id)) refill();
  });
}

/*
 * Three modal dialogs that build their edits from a model object and hand the typed texts back to
 * it on OK. The object editor lays out the editor's fields as labelled rows and adds a colour
 * swatch, plus a pyramid sketch for one dialog id. In each dialog the OK button is bound here, so
 * the model checks the input first: when it accepts, the dialog ends with wxID_OK; when it
 * refuses, the dialog stays open, with a message or with focus on the refused edit. Cancel keeps
 * wx's default handling.
 */
#include "Wx/Dialogs/WxSampleEditDialogs.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Dialogs/DialogFieldText.h"
#include "Dialogs/SampleDialogHost.h"
#include "Wx/Dialogs/WxSettingsDialog.h"

namespace {

// The colour swatch: the editor's colour in a black one-pixel frame.
class ColourSwatch : public wxPanel {
 public:
  // Every paint reads the editor's current colour, so a Refresh after a change is enough to show
  // it.
  ColourSwatch(wxWindow* parent, const SampleObjectEditor& editor)
      : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(75, 30)), editor_(editor) {
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      const int rgb = editor_.colour();
      dc.SetPen(wxPen(*wxBLACK, 1));
      dc.SetBrush(wxBrush(wxColour(rgb & 0xff, (rgb >> 8) & 0xff, (rgb >> 16) & 0xff)));
      const wxSize size = GetClientSize();
      dc.DrawRectangle(0, 0, size.x, size.y);
    });
  }

 private:
  const SampleObjectEditor& editor_;
};

// The truncated pyramid seen from above: base X by Y, the smaller top inside, and
// the face each angle belongs to (A left, B back, C right, D front).
class PyramidPicture : public wxPanel {
 public:
  // Fixed drawing: the 60 by 50 top sits centred in the 140 by 100 base, both centred on (110,
  // 70), and four lines join matching corners.
  explicit PyramidPicture(wxWindow* parent) : wxPanel(parent, 241, wxDefaultPosition, wxSize(220, 150)) {
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      dc.SetPen(*wxBLACK_PEN);
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      const wxRect base(40, 20, 140, 100), top(80, 45, 60, 50);
      dc.DrawRectangle(base);
      dc.DrawRectangle(top);
      dc.DrawLine(base.GetTopLeft(), top.GetTopLeft());
      dc.DrawLine(base.GetTopRight(), top.GetTopRight());
      dc.DrawLine(base.GetBottomLeft(), top.GetBottomLeft());
      dc.DrawLine(base.GetBottomRight(), top.GetBottomRight());
      dc.DrawText("X", 105, 124);
      dc.DrawText("Y", 186, 62);
      dc.DrawText("A", 55, 62);
      dc.DrawText("C", 155, 62);
      dc.DrawText("B", 105, 24);
      dc.DrawText("D", 105, 100);
    });
  }
};

}  // namespace

WxSampleObjectEditorDialog::WxSampleObjectEditorDialog(wxWindow* parent, SampleObjectEditor& editor,
                                                       SampleDialogHost& host)
    : wxDialog(parent, editor.dialogId(), editor.title()), editor_(editor), host_(host) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxFlexGridSizer(2, 5, 5);
  wxBoxSizer* row = nullptr;
  std::string group;
  // A new row starts whenever the group text differs from the last field's: groups "X", "X", "Y"
  // give two rows, the first with two edits.
  for (const EditorField& field : editor_.fields()) {
    if (!row || field.group != group) {
      group = field.group;
      auto* label = new wxStaticText(this, wxID_ANY, group);
      row = new wxBoxSizer(wxHORIZONTAL);
      grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
      grid->Add(row, 1, wxEXPAND);
      // The label follows the first field of its group; each edit after it follows its own field.
      label->Show(field.shown);
    }
    // The edit's window id is the field's id, which onOK uses to find it again.
    auto* edit = new wxTextCtrl(this, field.id, field.text);
    edit->Show(field.shown);
    row->Add(edit, 1, wxRIGHT, 4);
  }
  // Only the edit column grows, so widening the dialog widens the edits.
  grid->AddGrowableCol(1);
  auto* colourRow = new wxBoxSizer(wxHORIZONTAL);
  swatch_ = new ColourSwatch(this, editor_);
  colourRow->Add(swatch_, 0, wxRIGHT, 8);
  colourRow->Add(new wxButton(this, kControlChangeColor, "Change Color"));
  // The sketch is added only for this one dialog id.
  if (editor_.dialogId() == 236) top->Add(new PyramidPicture(this), 0, wxALIGN_CENTER | wxTOP, 8);
  top->Add(colourRow, 0, wxALL, 8);
  top->Add(grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
  top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
  SetSizerAndFit(top);
  // Binding OK here replaces wx's default close, so the model checks the input before EndModal.
  Bind(wxEVT_BUTTON, &WxSampleObjectEditorDialog::onOK, this, wxID_OK);
  Bind(wxEVT_BUTTON, &WxSampleObjectEditorDialog::onChangeColour, this, kControlChangeColor);
}

void WxSampleObjectEditorDialog::onChangeColour(wxCommandEvent&) {
  // The swatch is repainted only when the editor reports a new colour.
  if (editor_.changeColour(host_)) swatch_->Refresh();
}

void WxSampleObjectEditorDialog::onOK(wxCommandEvent&) {
  // Focus moves off the edit first, so what is being typed is taken.
  SetFocus();
  // Windows found by id that are not text edits are skipped, leaving their field's text as it was.
  for (EditorField& field : editor_.fields())
    if (auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(field.id))) field.text = edit->GetValue().ToStdString();
  if (editor_.onOK(host_)) {
    EndModal(wxID_OK);
    return;
  }
  // A refusal with field 0 has no edit to point at, so the dialog just stays open.
  if (editor_.refusedField() == 0) return;
  if (auto* refused = dynamic_cast<wxTextCtrl*>(FindWindow(editor_.refusedField()))) {
    refused->SetFocus();
    // Selecting the whole text lets the user type a new value over it at once.
    refused->SelectAll();
  }
}

WxTranslateDialog::WxTranslateDialog(wxWindow* parent, Vector3& offset)
    : wxDialog(parent, DialogSampleObjectsTranslate::kDialogId, "Translate object(s)"), dialog_(offset) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY, "Apply this translation to all the selectionned objects?"), 0, wxALL, 8);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // The three edits take consecutive ids from kFirstEditId, in the same order as the texts onOK
  // reads.
  for (int i = 0; i < 3; ++i) {
    row->Add(new wxStaticText(this, wxID_ANY, DialogSampleObjectsTranslate::label(i)), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    edits_[i] = new wxTextCtrl(this, DialogSampleObjectsTranslate::kFirstEditId + i, dialog_.editText(i));
    row->Add(edits_[i], 1, wxRIGHT, 8);
  }
  top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
  top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
  SetSizerAndFit(top);
  Bind(wxEVT_BUTTON, &WxTranslateDialog::onOK, this, wxID_OK);
}

void WxTranslateDialog::onOK(wxCommandEvent&) {
  const std::array<std::string, 3> texts = {edits_[0]->GetValue().utf8_string(), edits_[1]->GetValue().utf8_string(),
                                            edits_[2]->GetValue().utf8_string()};
  // A returned message means the model refused; it is shown and the dialog stays open.
  if (const std::optional<DialogMessage> refused = dialog_.onOK(texts))
    showDialogMessage(this, *refused);
  else
    EndModal(wxID_OK);
}

// Two rows of label and edit, with ids from the model so its values fill them.
WxMergeOptionsDialog::WxMergeOptionsDialog(wxWindow* parent, MergeRadiusValues& values)
    : wxDialog(parent, CMergeRadiusDlg::kDialogId, "Merge Options"), dialog_(values) {
  auto* grid = new wxFlexGridSizer(2, 5, 5);
  grid->Add(new wxStaticText(this, wxID_ANY, CMergeRadiusDlg::kRadiusLabel), 0, wxALIGN_CENTER_VERTICAL);
  radius_ = new wxTextCtrl(this, CMergeRadiusDlg::kRadiusId, dialog_.radiusText());
  grid->Add(radius_, 1, wxEXPAND);
  grid->Add(new wxStaticText(this, wxID_ANY, CMergeRadiusDlg::kDivisionsLabel), 0, wxALIGN_CENTER_VERTICAL);
  divisions_ = new wxTextCtrl(this, CMergeRadiusDlg::kDivisionsId, dialog_.divisionsText());
  grid->Add(divisions_, 1, wxEXPAND);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 1, wxEXPAND | wxALL, 8);
  top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
  SetSizerAndFit(top);
  Bind(wxEVT_BUTTON, &WxMergeOptionsDialog::onOK, this, wxID_OK);
}

void WxMergeOptionsDialog::onOK(wxCommandEvent&) {
  // Both texts go to the model together; a message back keeps the dialog open, none ends it with
  // OK.
  if (const std::optional<DialogMessage> refused =
          dialog_.onOK(radius_->GetValue().utf8_string(), divisions_->GetValue().utf8_string()))
    showDialogMessage(this, *refused);
  else
    EndModal(wxID_OK);
}

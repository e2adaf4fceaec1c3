/*
 * Hosts Element_Composition_Dlg, which holds the layer composition's logic and keeps the field
 * values in dialog_.controls, inside a wxWidgets dialog. Every user action goes through act: the
 * window's fields are read into controls, the dialog's step runs, errors become a message box, and
 * controls are written back, with the element grid refilled unless a cell is being edited. Writing
 * uses ChangeValue, which raises no text event, so a write cannot re-enter act. The destructor
 * ends any open grid edit and releases the fraction editors before the child windows go.
 */
#include "Wx/Dialogs/WxCompositionDialog.h"

#include <utility>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dc.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Wx/Dialogs/WxFileDialogs.h"
#include "Options/FeatureSwitches.h"
#include "Base/quivex_error.h"

namespace {

// The element column: a green check for a known element, a red cross for one the
// element table lacks, then the symbol.
class ElementMarkRenderer : public wxGridCellStringRenderer {
 public:
  // Paints only the cell background through the base renderer, then a 10-pixel mark centred
  // vertically and the text 14 pixels to its right; for a 24-pixel row, the mark's top is at
  // rect.y + 7.
  void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
            bool selected) override {
    wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, selected);
    const wxString text = grid.GetCellValue(row, col);
    // refillGrid prefixes "!" for rows whose image is 1; the prefix selects the cross and is
    // dropped from the shown text.
    const bool unknown = text.StartsWith("!");
    const int x = rect.x + 3, y = rect.y + (rect.height - 10) / 2;
    dc.SetPen(wxPen(unknown ? *wxRED : wxColour(0, 160, 0), 2));
    if (unknown) {
      dc.DrawLine(x, y, x + 10, y + 10);
      dc.DrawLine(x, y + 10, x + 10, y);
    } else {
      dc.DrawLine(x, y + 5, x + 4, y + 10);
      dc.DrawLine(x + 4, y + 10, x + 10, y);
    }
    dc.SetTextForeground(attr.GetTextColour());
    dc.DrawText(unknown ? text.Mid(1) : text, x + 14, rect.y + 2);
  }
  // wxGrid copies renderers through Clone, and this renderer holds no state to copy.
  wxGridCellRenderer* Clone() const override { return new ElementMarkRenderer; }
};

// Adds a label from Element_Composition_Dlg::label(id) and an edit beside it in the two-column
// sizer; labelOut returns the label so the caller can hide it along with its field.
wxTextCtrl* addEdit(wxWindow* parent, wxFlexGridSizer* grid, int id, wxStaticText** labelOut = nullptr) {
  auto* text = new wxStaticText(parent, wxID_ANY, Element_Composition_Dlg::label(id));
  auto* edit = new wxTextCtrl(parent, id);
  grid->Add(text, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(edit, 1, wxEXPAND);
  if (labelOut) *labelOut = text;
  return edit;
}

}  // namespace

template <class F>
void WxCompositionDialog::act(F&& step) {
  try {
    // The step sees the fields as they are typed now, not as they were last written.
    readAll();
    step();
  } catch (const quivex_error& error) {
    showErrorBox(getErrorMessage(error), "Error", this);
  } catch (const std::exception& error) {
    showErrorBox(error.what(), "Error", this);
  }
  // Runs after a failed step as well, so the window shows what controls holds.
  writeAll();
  // A refused field gets the cursor, its text selected for mending.
  if (const int refused = std::exchange(dialog_.controls.focus, 0)) {
    if (wxWindow* field = FindWindow(refused)) {
      field->SetFocus();
      if (auto* edit = dynamic_cast<wxTextCtrl*>(field)) edit->SelectAll();
    }
  }
}

WxCompositionDialog::WxCompositionDialog(wxWindow* parent, Element_Composition_Dlg& dialog)
    : wxDialog(parent, kDialogId, "Layer Chemical Composition", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      dialog_(dialog) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* libraryButton = new wxButton(this, wxID_ANY, "Library", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  // The menu pops up just below the button, and its items share their ids with the buttons.
  libraryButton->Bind(wxEVT_BUTTON, [this, libraryButton](wxCommandEvent&) {
    wxMenu menu;
    menu.Append(kCompositionAddToLibrary, "Add to library");
    menu.Append(kCompositionLoadFromLibrary, "Load from library");
    PopupMenu(&menu, libraryButton->GetPosition() + wxPoint(0, libraryButton->GetSize().y));
  });
  top->Add(libraryButton, 0, wxALL, 4);

  // Two columns, label and field, with 4 pixels between rows and 6 between columns; the field
  // column takes any extra width.
  auto* fields = new wxFlexGridSizer(2, 4, 6);
  fields->AddGrowableCol(1);
  fields->Add(new wxStaticText(this, wxID_ANY, Element_Composition_Dlg::label(kCompositionName)), 0,
              wxALIGN_CENTER_VERTICAL);
  std::vector<wxString> names;
  for (const std::string& n : dialog_.libraryNames()) names.push_back(n);
  name_ = new wxComboBox(this, kCompositionName, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                         static_cast<int>(names.size()), names.data(), wxCB_DROPDOWN);
  fields->Add(name_, 1, wxEXPAND);
  formula_ = addEdit(this, fields, kCompositionFormula);
  formula_->SetMaxLength(50);
  density_ = addEdit(this, fields, kCompositionDensity);
  wxStaticText* zLabel = nullptr;
  wxStaticText* aLabel = nullptr;
  virtualZ_ = addEdit(this, fields, kCompositionVirtualZ, &zLabel);
  virtualA_ = addEdit(this, fields, kCompositionVirtualA, &aLabel);
  plasmon_ = addEdit(this, fields, kCompositionPlasmon);
  workFunction_ = addEdit(this, fields, kCompositionWorkFunction);
  top->Add(fields, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);

  auto* boxes = new wxBoxSizer(wxHORIZONTAL);
  userDensity_ = new wxCheckBox(this, kCompositionUserDensity, "User Defined Density");
  userDistributions_ = new wxCheckBox(this, kCompositionUserDistributions, "User Defined Distributions");
  virtual_ = new wxCheckBox(this, kCompositionVirtual, "Virtual Element");
  boxes->Add(userDensity_, 0, wxRIGHT, 8);
  boxes->Add(userDistributions_, 0, wxRIGHT, 8);
  boxes->Add(virtual_);
  top->Add(boxes, 0, wxALL, 8);

  grid_ = new wxGrid(this, kCompositionList);
  grid_->CreateGrid(0, 4);
  grid_->HideRowLabels();
  const char* headers[4] = {"Element", "Z", "Weight Fraction", "Atomic Fraction"};
  for (int c = 0; c < 4; ++c) grid_->SetColLabelValue(c, headers[c]);
  // Columns share the list's width as 2 : 1 : 2.5 : 2.5.
  grid_->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    const double widths[4] = {2.0, 1.0, 2.5, 2.5};
    const int width = grid_->GetClientSize().x;
    for (int c = 0; c < 4; ++c) grid_->SetColSize(c, static_cast<int>(width * widths[c] / 8.0));
    e.Skip();
  });
  grid_->SetDefaultCellAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
  grid_->SetMinSize(wxSize(420, 150));
  top->Add(grid_, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  autoComplete_ = new wxButton(this, kCompositionAutoComplete, "Auto-Complete Element Fractions");
  buttons->Add(autoComplete_, 0, wxRIGHT, 4);
  buttons->Add(new wxButton(this, kCompositionAddToLibrary, "Add to Library"), 0, wxRIGHT, 4);
  buttons->Add(new wxButton(this, kCompositionColor, "Color..."), 0, wxRIGHT, 4);
  buttons->Add(new wxButton(this, kCompositionFromDatabase, "Get from SE database"), 0, wxRIGHT, 4);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, wxID_OK, "Done"));
  top->Add(buttons, 0, wxEXPAND | wxALL, 8);
  SetSizerAndFit(top);

  // Outside advanced mode, the virtual-element box, its two fields and their labels are hidden,
  // and the layout is recomputed.
  if (!isAdvancedModeEnabled()) {
    for (wxWindow* w : std::initializer_list<wxWindow*>{virtual_, virtualZ_, virtualA_, zLabel, aLabel}) w->Hide();
    Layout();
  }

  // Each keystroke runs a full read, step and write cycle.
  formula_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { act([this] { dialog_.onFormulaChanged(); }); });
  density_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { act([this] { dialog_.onDensityTyped(); }); });
  userDensity_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { act([this] { dialog_.onUserDensityClicked(); }); });
  userDistributions_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    // The dialog compares with the flag as it was before this click.
    act([this] { dialog_.onUserDistributionsClicked(); });
  });
  virtual_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { act([this] { dialog_.onVirtualClicked(); }); });
  name_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& e) {
    // The chosen name is taken from the event rather than read from the combo box.
    act([this, name = e.GetString().ToStdString()] { dialog_.onNameChosen(name); });
  });
  name_->Bind(wxEVT_TEXT, &WxCompositionDialog::onNameText, this);
  grid_->Bind(wxEVT_GRID_CELL_CHANGED, &WxCompositionDialog::onCellChanged, this);
  grid_->Bind(wxEVT_GRID_SELECT_CELL, [this](wxGridEvent& e) {
    // The row is remembered for auto-complete, which works on the last selected row; the dialog is
    // told the column as 0 for the element and 1 for any other.
    markRow_ = e.GetRow();
    dialog_.onListClick(e.GetRow(), e.GetCol() == 0 ? 0 : 1);
    autoComplete_->Enable(dialog_.autoCompleteEnabled());
    e.Skip();
  });
  grid_->Bind(wxEVT_GRID_EDITOR_SHOWN, [this](wxGridEvent& e) {
    // Element and Z cannot be edited; only the fraction columns open an editor.
    if (e.GetCol() < 2) e.Veto();
  });
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { act([this] { dialog_.autoComplete(markRow_); }); },
      kCompositionAutoComplete);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { act([this] { dialog_.addToLibrary(); }); }, kCompositionAddToLibrary);
  Bind(
      wxEVT_MENU, [this](wxCommandEvent&) { act([this] { dialog_.addToLibrary(); }); }, kCompositionAddToLibrary);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { act([this] { dialog_.chooseColour(); }); }, kCompositionColor);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { act([this] { dialog_.getFromDatabase(); }); }, kCompositionFromDatabase);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { done(); }, wxID_OK);
  // Escape and the close box leave without the composition, whatever its fields hold
  // (by default they would click "Done", which checks them); Escape in a fraction
  // being edited only drops that edit.
  SetEscapeId(wxID_NONE);
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    // An Escape meant for an open fraction editor is passed on, so the grid drops that edit.
    if (event.GetKeyCode() == WXK_ESCAPE && !grid_->IsCellEditControlEnabled())
      EndModal(wxID_CANCEL);
    else
      event.Skip();
  });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(wxID_CANCEL); });

  writeAll();
  // The button stays off until a cell is selected and the dialog allows auto-complete.
  autoComplete_->Disable();
  if (dialog_.focusOnName()) {
    name_->SetFocus();
  } else {
    formula_->SetFocus();
    formula_->SelectAll();
  }
}

WxCompositionDialog::~WxCompositionDialog() {
  // An edit open as the window goes ends here, while the dialog is whole. The
  // fraction columns' text editor can then outlive the grid's teardown with its
  // handler still pushed on its control: release that control first.
  if (grid_->IsCellEditControlEnabled()) grid_->DisableCellEditControl();
  // GetCellEditor returns the editor with an extra reference, which DecRef gives back; the
  // editor's control is destroyed first if it was ever made.
  if (grid_->GetNumberRows() > 0) {
    for (int col : {2, 3}) {
      wxGridCellEditor* editor = grid_->GetCellEditor(0, col);
      if (editor->IsCreated()) editor->Destroy();
      editor->DecRef();
    }
  }
  // The children go now, while this is still a WxCompositionDialog, rather than in wxWindow's
  // destructor.
  DestroyChildren();
}

void WxCompositionDialog::done() {
  SetFocus();
  // A click on Done while a fraction is being edited only commits that edit; a second click checks
  // the composition and closes.
  if (grid_->IsCellEditControlEnabled()) {
    // Ends the edit (the change handler commits it) and stays open.
    grid_->SaveEditControlValue();
    grid_->HideCellEditControl();
    grid_->DisableCellEditControl();
    return;
  }
  bool ended = false;
  // onOK decides; a refused composition leaves the dialog open, with act's error shown and the
  // refused field focused.
  act([this, &ended] { ended = dialog_.onOK(); });
  if (ended) EndModal(wxID_OK);
}

void WxCompositionDialog::onCellChanged(wxGridEvent& event) {
  const int row = event.GetRow(), col = event.GetCol();
  // The text is read before act, because the writeAll at the end of act refills the grid from the
  // dialog's rows.
  const std::string text = grid_->GetCellValue(row, col).ToStdString();
  act([this, row, col, text] {
    // The dialog is pointed at the edited cell and given its text before endEdit.
    dialog_.onListClick(row, col);
    dialog_.editText = text;
    dialog_.endEdit();
  });
}

void WxCompositionDialog::onNameText(wxCommandEvent& event) {
  // A choice from the list changes the text too; only typing asks the question.
  const int selected = name_->GetSelection();
  // Picking an entry raises a text event whose string equals the selected entry, so that event
  // returns here; typed text that differs goes on.
  if (selected != wxNOT_FOUND && name_->GetString(selected) == event.GetString()) return;
  act([this] { dialog_.onNameTyped(); });
}

void WxCompositionDialog::readAll() {
  auto& c = dialog_.controls;
  c.name = name_->GetValue().ToStdString();
  c.formula = formula_->GetValue().ToStdString();
  c.density = density_->GetValue().ToStdString();
  c.virtualZ = virtualZ_->GetValue().ToStdString();
  c.virtualA = virtualA_->GetValue().ToStdString();
  c.plasmonEnergy = plasmon_->GetValue().ToStdString();
  c.workFunction = workFunction_->GetValue().ToStdString();
  c.userDensity = userDensity_->GetValue();
  c.userDistributions = userDistributions_->GetValue();
}

void WxCompositionDialog::writeAll() {
  const auto& c = dialog_.controls;
  auto put = [](wxTextCtrl* edit, const std::string& text) {
    // Compared first so an unchanged field keeps its cursor and selection; ChangeValue sends no
    // text event, so writing cannot re-enter act.
    if (edit->GetValue() != text) edit->ChangeValue(text);
  };
  if (name_->GetValue() != c.name) name_->ChangeValue(c.name);
  put(formula_, c.formula);
  put(density_, c.density);
  put(virtualZ_, c.virtualZ);
  put(virtualA_, c.virtualA);
  put(plasmon_, c.plasmonEnergy);
  put(workFunction_, c.workFunction);
  userDensity_->SetValue(c.userDensity);
  userDistributions_->SetValue(c.userDistributions);
  // The virtual state decides which inputs are live: either the Z and A fields are enabled and the
  // formula is disabled, or the other way round.
  const bool isVirtual = dialog_.isVirtualState();
  virtual_->SetValue(isVirtual);
  virtualZ_->Enable(isVirtual);
  virtualA_->Enable(isVirtual);
  formula_->Enable(!isVirtual);
  // Adds library names not yet listed (matched case-sensitively), such as one just added to the
  // library; existing entries are never removed here.
  for (const std::string& n : dialog_.libraryNames())
    if (name_->FindString(n, true) == wxNOT_FOUND) name_->Append(n);
  autoComplete_->Enable(dialog_.autoCompleteEnabled());
  refillGrid();
}

void WxCompositionDialog::refillGrid() {
  // Rebuilding would delete the cell being edited, so the grid is left as it is until the edit
  // ends.
  if (grid_->IsCellEditControlEnabled()) return;
  const auto rows = dialog_.rows();
  // The grid is rebuilt in full, and every new row gets its own renderer, which the grid then
  // owns.
  if (grid_->GetNumberRows() > 0) grid_->DeleteRows(0, grid_->GetNumberRows());
  grid_->AppendRows(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    grid_->SetCellValue(r, 0, (rows[r].image == 1 ? "!" : "") + rows[r].symbol);
    grid_->SetCellRenderer(r, 0, new ElementMarkRenderer);
    grid_->SetCellValue(r, 1, rows[r].z);
    grid_->SetCellValue(r, 2, rows[r].weightFraction);
    grid_->SetCellValue(r, 3, rows[r].atomicFraction);
    grid_->SetReadOnly(r, 0);
    grid_->SetReadOnly(r, 1);
  }
}

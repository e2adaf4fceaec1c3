/*
 * Wraps a Layer_dlg model in a resizable wx window with a File button that pops up a menu, the
 * sample preview, a one-column region list and a row of command buttons. Every button and menu
 * event goes to runCommand. runCommand first copies the list's selection into the model, then lets
 * the model act on the id. After that it either ends the by-hand modal loop or calls refill, which
 * rebuilds the list from the model's rows and selection. showLayerDialog creates the window, runs
 * it with only the toolbox left enabled beside it, reads the model's result and destroys the
 * window.
 */
#include "Wx/Dialogs/WxLayerDialog.h"

#include <wx/button.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "Wx/Dialogs/WxSampleToolbox.h"
#include "Options/simulation_options.h"
#include "Options/FeatureSwitches.h"

namespace {

// Builds a 16x16 bitmap from the RGB bytes of Layer_dlg::regionImage, with white as the
// transparent mask colour. The wxImage only borrows the vector's buffer (static data), so Copy()
// is needed before the vector goes out of scope.
wxBitmap regionBitmap(const quivex_sample::Color& colour) {
  std::vector<unsigned char> pixels = Layer_dlg::regionImage(colour);
  wxImage image(16, 16, pixels.data(), true);
  image.SetMaskColour(255, 255, 255);
  return wxBitmap(image.Copy());
}

}  // namespace

// host_ is declared before dialog_, so it is built first and can be passed to the model by
// reference.
WxLayerDialog::WxLayerDialog(wxWindow* parent, int* wizardMode, quivex_simulator* simulator, quivex_sample& sample,
                             simulation_options& options, ViewTransform* camera, Region_Library& library)
    : WxModalByHandDialog(parent, kDialogId, "Edit Layers", wxDefaultPosition, wxSize(760, 520),
                          wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      host_(this),
      dialog_(wizardMode, simulator, sample, options, camera, library, host_) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* menuRow = new wxBoxSizer(wxHORIZONTAL);
  struct Item {
    int id;
    const char* text;
  };
  std::vector<Item> fileItems = {{kLayerCreateOrModify, "Create..."},
                                 {kLayerImport, "&Import..."},
                                 {kLayerSave, "&Save"},
                                 {kLayerSaveAs, "Save &As..."},
                                 {kLayerCopyDisplay, "&Copy Display"},
                                 {kLayerExportDisplay, "Export &Display"},
                                 {kLayerDone, "&Exit"}};
  // Drops the Import entry when advanced mode is off; this relies on Import being the second
  // entry.
  if (!isAdvancedModeEnabled()) fileItems.erase(fileItems.begin() + 1);
  auto* fileButton = new wxButton(this, wxID_ANY, "&File", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  // fileItems is captured by value, so the menu still has its entries after the constructor
  // returns. The popup opens just under the button.
  fileButton->Bind(wxEVT_BUTTON, [this, fileItems, fileButton](wxCommandEvent&) {
    wxMenu menu;
    for (const Item& item : fileItems) menu.Append(item.id, item.text);
    PopupMenu(&menu, fileButton->GetPosition() + wxPoint(0, fileButton->GetSize().y));
  });
  menuRow->Add(fileButton);
  top->Add(menuRow, 0, wxALL, 4);

  auto* middle = new wxBoxSizer(wxHORIZONTAL);
  SamplePreviewSetup setup;
  setup.camera = dialog_.camera();
  setup.sample = &dialog_.sample();
  setup.distributions = &dialog_.options().distributions;
  setup.windowText = "openGLSample";
  preview_ = createSamplePreview(this, setup);
  // The model gets the preview before aimPreview, which works through it.
  dialog_.setPreview(preview_.preview);
  dialog_.aimPreview();
  middle->Add(preview_.window, 1, wxEXPAND | wxRIGHT, 6);
  list_ = new wxListCtrl(this, kLayerRegionList, wxDefaultPosition, wxSize(200, -1), wxLC_REPORT);
  list_->InsertColumn(0, "Name", wxLIST_FORMAT_LEFT, 196);
  middle->Add(list_, 0, wxEXPAND);
  top->Add(middle, 1, wxEXPAND | wxLEFT | wxRIGHT, 4);

  auto* bottom = new wxBoxSizer(wxHORIZONTAL);
  bottom->Add(new wxButton(this, kLayerCreateOrModify, "Create or Modify"), 0, wxRIGHT, 4);
  bottom->AddStretchSpacer();
  auto* import = new wxButton(this, wxID_ANY, "Import");
  import->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { runCommand(kLayerImport); });
  importButton_ = import;
  import->Show(isAdvancedModeEnabled());
  bottom->Add(import, 0, wxRIGHT, 4);
  bottom->Add(new wxButton(this, kLayerMerge, "Merge Selected Layers"), 0, wxRIGHT, 4);
  bottom->Add(new wxButton(this, kLayerUnmerge, "Unmerge Selected Layers"), 0, wxRIGHT, 4);
  bottom->AddStretchSpacer();
  const bool wizard = dialog_.isWizard();
  for (const Item& item : {Item{kLayerNext, "Next -->"}, Item{kLayerFinish, "Finish"}, Item{kLayerCancel, "Cancel"}}) {
    auto* button = new wxButton(this, item.id, item.text);
    button->Show(wizard);
    bottom->Add(button, 0, wxRIGHT, 4);
  }
  auto* done = new wxButton(this, wxID_OK, "Done");
  done->Show(!wizard);
  bottom->Add(done);
  top->Add(bottom, 0, wxEXPAND | wxALL, 6);
  SetSizer(top);
  // Never narrower than the row of buttons, whichever of them the mode shows.
  wxSize least = top->GetMinSize();
  least.IncTo(wxSize(600, 400));
  SetMinClientSize(least);
  // Keeps a larger starting size such as 760x520 and only grows the window to the minimum.
  wxSize size = GetClientSize();
  size.IncTo(least);
  SetClientSize(size);

  // Buttons and popup-menu items carry command ids, so both kinds of event go to runCommand with
  // that id.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { runCommand(e.GetId()); });
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) { runCommand(e.GetId()); });
  // The close box and Escape cancel.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { close(); });
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_ESCAPE)
      close();
    else
      e.Skip();
  });
  // Reports the clicked row to the model, then Skip lets the list go on to select it.
  list_->Bind(wxEVT_LEFT_DOWN, &WxLayerDialog::onListClick, this);
  list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) {
    // Errors while opening a row's composition are reported through host_. The list is refilled
    // either way.
    reportingErrors(host_, [&] { dialog_.openComposition(static_cast<int>(e.GetIndex())); });
    refill();
  });

  toolbox_ = new WxSampleToolbox(this, preview_.preview, &dialog_.sample(), dialog_.camera());
  // Gives the host the toolbox it works with.
  host_.toolbox = toolbox_;
  refill();
}

WxLayerDialog::~WxLayerDialog() {
  // Clears the model's pointer to the preview before the windows go away.
  dialog_.setPreview(nullptr);
  if (toolbox_) toolbox_->Destroy();
  toolbox_ = nullptr;
}

int WxLayerDialog::run() { return runModalByHand(toolbox_); }

void WxLayerDialog::onListClick(wxMouseEvent& event) {
  int flags = 0;
  // HitTest gives wxNOT_FOUND for a click below the last row; the model then gets -1.
  const long row = list_->HitTest(event.GetPosition(), flags);
  // The list has one column: a hit on a row's label is a hit in the first column.
  dialog_.onListClick(row == wxNOT_FOUND ? -1 : static_cast<int>(row), 0);
  event.Skip();
}

void WxLayerDialog::takeSelection() {
  std::vector<int> rows;
  // Collects the selected rows in ascending order, starting the search from -1; the vector is
  // empty when nothing is selected.
  for (long row = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
       row = list_->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    rows.push_back(static_cast<int>(row));
  dialog_.setSelection(rows);
}

void WxLayerDialog::refill() {
  // A new image list is made on each refill and the list takes ownership of it. Image i belongs to
  // row i, so each name is shown beside its own colour square.
  auto* images = new wxImageList(16, 16, true, 6);
  list_->DeleteAllItems();
  const std::vector<Layer_dlg::Row> rows = dialog_.rows();
  for (const Layer_dlg::Row& row : rows) images->Add(regionBitmap(row.colour), *wxWHITE);
  list_->AssignImageList(images, wxIMAGE_LIST_SMALL);
  for (size_t i = 0; i < rows.size(); ++i) list_->InsertItem(static_cast<long>(i), rows[i].name, static_cast<int>(i));
  // Puts back the selection the model holds, since DeleteAllItems cleared it.
  for (int row : dialog_.selection()) list_->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

void WxLayerDialog::runCommand(int id) {
  // The Done button carries wxID_OK and acts as the Done command.
  if (id == wxID_OK) id = kLayerDone;
  // Copy Display and Export Display are handled on the preview alone, without touching the model
  // or the list.
  if (runPreviewPictureCommand(id, kLayerCopyDisplay, kLayerExportDisplay, preview_.window, host_)) return;
  bool ends = false;
  reportingErrors(host_, [&] {
    takeSelection();
    ends = dialog_.onCommand(id);
  });
  // If the model throws, ends stays false and the list is refilled. An ending command leaves the
  // loop without a refill.
  if (ends) {
    endModalByHand(wxID_OK);
    return;
  }
  refill();
}

void WxLayerDialog::close() {
  bool ends = false;
  reportingErrors(host_, [&] { ends = dialog_.onClose(); });
  // When the model's onClose returns false, the window stays open and only the list is refilled.
  if (ends)
    endModalByHand(wxID_CANCEL);
  else
    refill();
}

int showLayerDialog(wxWindow* parent, int* wizardMode, quivex_simulator* simulator, quivex_sample& sample,
                    simulation_options& options, ViewTransform& camera, Region_Library& library) {
  auto* window = new WxLayerDialog(parent, wizardMode, simulator, sample, options, &camera, library);
  window->run();
  // The result comes from the model, not from run's return code, and it is read before Destroy.
  const int result = window->dialog().result();
  window->Destroy();
  return result;
}

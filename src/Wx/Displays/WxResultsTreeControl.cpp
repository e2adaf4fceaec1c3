/*
 * Shows the ResultsTree logic in a wxTreeCtrl under a hidden root, so each top-level node appears
 * as a root. Every node carries an ItemData pointing at its SectionItem, and itemOf reads that
 * pointer back on selection. The control attaches itself to the tree logic when built and detaches
 * when destroyed. Selection changes reach the tree only while nodes are not being deleted and the
 * tree is not clearing. Errors from selection and from popup commands are reported through the
 * frame's dialog opener and do not escape the event handlers.
 */
#include "Wx/Displays/WxResultsTreeControl.h"

#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/menu.h>

#include "Application/FileMenuAction.h"
#include "Application/OpenDialogAction.h"
#include "Application/QuivexMainFrame.h"
#include "Base/quivex_error.h"

namespace {

// Compared with the popup's result; a dismissed menu gives wxID_NONE, which matches none of them.
enum PopupId : int { PopupClose = 32947, PopupSave = 32948, PopupSaveAs = 32949 };

// Holds a non-owning pointer: the tree control deletes the ItemData with its node, but never the
// SectionItem.
class ItemData : public wxTreeItemData {
 public:
  explicit ItemData(SectionItem* item) : item(item) {}
  SectionItem* item;
};

// 16x16 node images on white: a simulation or scan point (a dot with its beam), a
// group (a folder), a result (a small graph).
wxBitmap nodeImage(int image) {
  // A 24-bit bitmap painted through a memory DC; 0 and 1 pick the first two pictures, any other
  // value the graph.
  wxBitmap bitmap(16, 16, 24);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  if (image == 0) {
    dc.SetPen(wxPen(wxColour(0, 0, 160)));
    dc.DrawLine(8, 0, 8, 9);
    dc.SetBrush(wxBrush(wxColour(200, 90, 0)));
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawEllipse(3, 7, 10, 8);
  } else if (image == 1) {
    dc.SetBrush(wxBrush(wxColour(240, 200, 80)));
    dc.SetPen(wxPen(wxColour(120, 90, 0)));
    dc.DrawRectangle(1, 4, 14, 10);
    dc.DrawRectangle(1, 2, 6, 3);
  } else {
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawLine(2, 1, 2, 14);
    dc.DrawLine(2, 14, 15, 14);
    dc.SetPen(wxPen(wxColour(200, 0, 0), 2));
    const wxPoint curve[] = {{3, 13}, {6, 9}, {9, 4}, {12, 9}, {14, 12}};
    dc.DrawLines(5, curve);
  }
  // Deselects the bitmap so the DC lets go of it before it is returned.
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

}  // namespace

WxResultsTreeControl::WxResultsTreeControl(wxWindow* parent, ResultsTree* tree, QuivexMainFrame* frame)
    : wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE),
      tree_(tree),
      frame_(frame) {
  auto* images = new wxImageList(16, 16, true);
  // White, the bitmaps' background, becomes the mask, and the indices 0 to 2 are the image numbers
  // the tree logic passes.
  for (int image = 0; image < 3; ++image) images->Add(nodeImage(image), *wxWHITE);
  AssignImageList(images);
  // The empty, hidden root that every appendRoot node hangs under.
  hiddenRoot_ = AddRoot("");
  Bind(wxEVT_TREE_SEL_CHANGED, &WxResultsTreeControl::onSelectionChanged, this);
  Bind(wxEVT_TREE_ITEM_RIGHT_CLICK, &WxResultsTreeControl::onPopup, this);
  // Attached only after the root exists, since appendRoot depends on it.
  tree_->attachControl(this);
}

WxResultsTreeControl::~WxResultsTreeControl() {
  // Set before detaching so selection events raised while the control is torn down are ignored.
  deleting_ = true;
  tree_->attachControl(nullptr);
}

SectionTreeControl::Node WxResultsTreeControl::appendRoot(const std::string& text, int image, SectionItem* item) {
  // The node handle is the wx item id's raw value; the other methods turn it back into a
  // wxTreeItemId.
  return AppendItem(hiddenRoot_, wxString::FromUTF8(text.c_str()), image, image, new ItemData(item)).GetID();
}

SectionTreeControl::Node WxResultsTreeControl::insertChild(Node parent, std::size_t index, const std::string& text,
                                                           int image, SectionItem* item) {
  return InsertItem(wxTreeItemId(parent), index, wxString::FromUTF8(text.c_str()), image, image, new ItemData(item))
      .GetID();
}

void WxResultsTreeControl::setText(Node node, const std::string& text) {
  SetItemText(wxTreeItemId(node), wxString::FromUTF8(text.c_str()));
}

void WxResultsTreeControl::expand(Node node) { Expand(wxTreeItemId(node)); }

void WxResultsTreeControl::deleteAllNodes() {
  // Deleting nodes can change the selection; the flag keeps those events away from the tree logic.
  deleting_ = true;
  DeleteChildren(hiddenRoot_);
  deleting_ = false;
}

void WxResultsTreeControl::selectNode(Node node) {
  const wxTreeItemId id(node);
  SelectItem(id);
  // Expands parents and scrolls as needed so the selected node is on screen.
  EnsureVisible(id);
}

SectionItem* WxResultsTreeControl::itemOf(const wxTreeItemId& id) const {
  if (!id.IsOk()) return nullptr;
  // Every node made here carries ItemData; the hidden root has none, so it gives null.
  const auto* data = static_cast<ItemData*>(GetItemData(id));
  return data ? data->item : nullptr;
}

void WxResultsTreeControl::onSelectionChanged(wxTreeEvent& event) {
  if (deleting_ || tree_->clearing()) return;
  try {
    tree_->onSelectionChanged(itemOf(event.GetItem()));
  } catch (const quivex_error& error) {
    frame_->dialogOpener().showMessage(getErrorMessage(error), "Error");
  } catch (const std::exception& error) {
    frame_->dialogOpener().showMessage("The chosen result could not be shown: " + describeException(error), "Error");
  }
}

void WxResultsTreeControl::onPopup(wxTreeEvent& event) {
  wxMenu menu;
  menu.Append(PopupClose, "Close");
  menu.Append(PopupSave, "Save");
  menu.Append(PopupSaveAs, "Save As");
  // Blocks until the menu closes; the point is in the control's coordinates.
  const int chosen = GetPopupMenuSelectionFromUser(menu, event.GetPoint());
  // On the displayed simulation, whichever node was under the cursor.
  try {
    FileMenuAction& file = frame_->fileMenuAction();
    if (chosen == PopupClose) file.OnCloseSimulation();
    if (chosen == PopupSave) file.OnFileSave();
    if (chosen == PopupSaveAs) file.OnFileSaveAs();
  } catch (const quivex_error& error) {
    frame_->dialogOpener().showMessage(getErrorMessage(error), "Error");
  } catch (const std::exception& error) {
    // Names the command for the message; only one of the three branches can have thrown, so any
    // other value means Save As.
    const char* what = chosen == PopupClose ? "Close" : chosen == PopupSave ? "Save" : "Save As";
    frame_->dialogOpener().showMessage(std::string("\"") + what + "\" could not be carried out: " +
                                           describeException(error),
                                       "Error");
  }
}

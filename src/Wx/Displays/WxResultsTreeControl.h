#pragma once
// The results tree's control: a tree with hidden root whose nodes carry the tree
// logic's items, the three node images, and the node popup (close, save, save as).

#include <wx/treectrl.h>

#include "Application/ResultsTree.h"

class QuivexMainFrame;

class WxResultsTreeControl : public wxTreeCtrl, public SectionTreeControl {
 public:
  WxResultsTreeControl(wxWindow* parent, ResultsTree* tree, QuivexMainFrame* frame);
  ~WxResultsTreeControl() override;

  Node appendRoot(const std::string& text, int image, SectionItem* item) override;
  Node insertChild(Node parent, std::size_t index, const std::string& text, int image, SectionItem* item) override;
  void setText(Node node, const std::string& text) override;
  void expand(Node node) override;
  void deleteAllNodes() override;
  void selectNode(Node node) override;

  // The item behind a node, or null.
  SectionItem* itemOf(const wxTreeItemId& id) const;

 private:
  void onSelectionChanged(wxTreeEvent& event);
  void onPopup(wxTreeEvent& event);

  ResultsTree* tree_;
  QuivexMainFrame* frame_;
  wxTreeItemId hiddenRoot_;
  bool deleting_ = false;
};

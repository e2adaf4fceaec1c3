#pragma once
// The main window: menus and tool bar built from the command table, the status bar,
// and the splitter with the results tree on the left and the main view on the right.
// Every menu item, button and accelerator goes through the one command dispatcher.

#include <optional>
#include <vector>

#include <wx/frame.h>

class QuivexMainFrame;
class ResultsTree;
class ResultsView;
class WxResultsTreeControl;
class WxResultsViewWindow;
class wxConfigBase;
class wxFileHistory;
class wxMenu;
class wxSplitterWindow;

class WinquivexFrame : public wxFrame {
 public:
  WinquivexFrame(QuivexMainFrame* frame, wxFileHistory* history);
  ~WinquivexFrame() override;

  // Menu items and tool-bar buttons by whether a simulation is displayed.
  void updateMenuItems();
  void updateToolBarButtons();

  WxResultsTreeControl* treeControl() const { return tree_; }
  WxResultsViewWindow* viewWindow() const { return view_; }
  wxRect viewScreenRect() const;

  // The size, place and maximized state of the last run, kept in config: restored
  // when the window still fits a present display's work area; otherwise the window
  // takes its default size centred in the primary display's work area. Before Show.
  void restorePlacement(wxConfigBase& config);
  // Called when a window of the frame is drawn. The first time, the window is on the
  // screen where any window manager put it: a window manager may place a new window
  // where it likes and honour only a move made once it is shown, so the window is
  // moved to the restored place if it lies elsewhere, then maximized if it was.
  void takeRestoredPlace();
  // True until takeRestoredPlace has run: only till then need drawings be watched.
  bool awaitsRestoredPlace() const { return placeToTake_.has_value(); }
  // The place and size the window has when not maximized, and whether it is.
  void savePlacement(wxConfigBase& config) const;
  // A passing text in pane 0, shown as a command's help is (the pane as wide as the
  // text) until called with show false, which brings the pane's own text back.
  void showPassingText(const wxString& text, bool show) { DoGiveHelp(text, show); }

 private:
  void buildMenus(wxFileHistory* history);
  void buildToolBar();
  void buildStatusBar();
  // The panes after the first keep their widths while the bar leaves pane 0 room for
  // its widest state, and give up width when it does not.
  void layOutStatusBar();
  // A command's help in pane 0 (the pointer on a button or a menu item) takes the room
  // it needs while it shows.
  void DoGiveHelp(const wxString& text, bool show) override;
  void onCommand(wxCommandEvent& event);
  bool simulationDisplayed() const;
  void rememberNormalRect();

  QuivexMainFrame* frame_;
  wxFileHistory* history_;
  wxMenu* recentMenu_ = nullptr;
  wxSplitterWindow* splitter_ = nullptr;
  WxResultsTreeControl* tree_ = nullptr;
  WxResultsViewWindow* view_ = nullptr;
  // Panes 1 on as wide as their widest texts; the least widths of pane 0 (its widest
  // state) and of the last pane (the size grip).
  std::vector<int> statusPaneWidths_;
  int statusPaneLeastFirst_ = 0;
  int statusPaneLeastLast_ = 0;
  // The room a bar's text takes besides its own width, and that of the help shown in
  // pane 0 (0 while none is).
  int statusTextPadding_ = 0;
  int statusHelpWidth_ = 0;
  wxRect normalRect_;  // the last place and size while neither maximized nor iconized
  // What restorePlacement chose, until the window is first drawn.
  std::optional<wxRect> placeToTake_;
  bool maximizeWhenPlaced_ = false;
};

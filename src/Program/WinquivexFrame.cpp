#include "Program/WinquivexFrame.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <string>

#include <wx/config.h>
#include <wx/filehistory.h>
#include <wx/menu.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "Application/ResultsTree.h"
#include "Application/ResultsView.h"
#include "Wx/Displays/WxResultsTreeControl.h"
#include "Program/WxResultsViewWindow.h"
#include "Application/CommandPictures.h"
#include "Program/WinquivexArt.h"
#include "Application/QuivexCommands.h"
#include "Application/QuivexMainFrame.h"
#include "Application/StatusBarLayout.h"
#include "Application/StatusBarTexts.h"
#include "Application/WindowPlacement.h"
#include "Wx/Dialogs/WxScreenAreas.h"

namespace {

// The prompt's first line is the status-bar help, the text after the break the tip.
std::string promptHelp(const QuivexCommand& command) {
  if (!command.prompt) return "";
  const std::string prompt = command.prompt;
  return prompt.substr(0, prompt.find('\n'));
}

std::string promptTip(const QuivexCommand& command) {
  if (!command.prompt) return "";
  const std::string prompt = command.prompt;
  const std::size_t cut = prompt.find('\n');
  return cut == std::string::npos ? "" : prompt.substr(cut + 1);
}

bool contains(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// The texts the status bar's fields after the stretching first one show until the
// first update.
const char* const kInitialPanes[] = {"Backscattering Coefficient 0.000000 ",
                                     "Secondary Yield: 0.000000",
                                     "Elapsed Time: 00:00:00",
                                     "Time Remaining: 00:00:00",
                                     "Progress:     0.0%",
                                     "                        "};

// How far in from its field's edges (inside the field's border) the bar draws a
// text, each side.
constexpr int kStatusTextMargin = 2;

// The window's size at its first start, or when its saved place no longer fits.
constexpr int kDefaultWidth = 1100;
constexpr int kDefaultHeight = 760;

// Where the window's place is kept among the program's settings.
const char* const kPlacementKeys[] = {"/MainWindow/X", "/MainWindow/Y", "/MainWindow/Width", "/MainWindow/Height"};
const char* const kMaximizedKey = "/MainWindow/Maximized";

}  // namespace

WinquivexFrame::WinquivexFrame(QuivexMainFrame* frame, wxFileHistory* history)
    : wxFrame(nullptr, wxID_ANY, "Quivex v3.3", wxDefaultPosition, wxSize(kDefaultWidth, kDefaultHeight)),
      frame_(frame),
      history_(history) {
  SetIcon(applicationIcon());
  buildMenus(history);
  buildToolBar();
  buildStatusBar();

  splitter_ = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE | wxSP_3D);
  splitter_->SetMinimumPaneSize(20);
  auto* view = static_cast<ResultsView*>(frame_->mainView());
  auto* tree = static_cast<ResultsTree*>(frame_->sectionView());
  tree_ = new WxResultsTreeControl(splitter_, tree, frame_);
  view_ = new WxResultsViewWindow(splitter_, view);
  splitter_->SplitVertically(tree_, view_, GetClientSize().GetWidth() / 4);

  Bind(wxEVT_MENU, &WinquivexFrame::onCommand, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    rememberNormalRect();
    event.Skip();
  });
  Bind(wxEVT_MOVE, [this](wxMoveEvent& event) {
    rememberNormalRect();
    // The display toolbox stays where it is: the view's legends make room for it anew.
    if (view_) view_->invalidate();
    event.Skip();
  });
}

WinquivexFrame::~WinquivexFrame() {
  if (history_ && recentMenu_) history_->RemoveMenu(recentMenu_);
}

void WinquivexFrame::buildMenus(wxFileHistory* history) {
  auto* bar = new wxMenuBar;
  const std::vector<int> removed = removedMenuItems();
  wxMenu* current = nullptr;
  std::string currentName;
  for (const QuivexCommand& command : commandTable()) {
    if (!command.menu || contains(removed, command.id)) continue;
    if (!current || currentName != command.menu) {
      current = new wxMenu;
      currentName = command.menu;
      bar->Append(current, wxString::FromUTF8(currentName == "File" ? "&File" : command.menu));
    }
    if (command.id == CommandId::RecentFileFirst) {
      // The history lists its entries (ids 57616 on) in this submenu.
      auto* recent = new wxMenu;
      current->AppendSeparator();
      current->AppendSubMenu(recent, "Recent Files");
      current->AppendSeparator();
      recentMenu_ = recent;
      if (history) {
        history->UseMenu(recent);
        history->AddFilesToMenu(recent);
      }
      continue;
    }
    current->Append(command.id, wxString::FromUTF8(command.menuText), wxString::FromUTF8(promptHelp(command).c_str()));
  }
  SetMenuBar(bar);
}

void WinquivexFrame::buildToolBar() {
  wxToolBar* bar = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT);
  bar->SetToolBitmapSize(wxSize(kCommandPictureSize, kCommandPictureSize));
  const std::vector<int> hidden = hiddenToolBarButtons();
  for (int id : toolBarOrder()) {
    if (id == 0) {
      bar->AddSeparator();
      continue;
    }
    if (contains(hidden, id)) continue;
    const QuivexCommand* command = findCommand(id);
    if (!command) continue;
    bar->AddTool(id, wxString::FromUTF8(promptTip(*command).c_str()), toolBarBitmap(id),
                 wxString::FromUTF8(promptTip(*command).c_str()), wxITEM_NORMAL);
    bar->SetToolLongHelp(id, wxString::FromUTF8(promptHelp(*command).c_str()));
  }
  bar->Realize();
}

void WinquivexFrame::buildStatusBar() {
  wxStatusBar* bar = CreateStatusBar(7);
  // A pane is as wide as the widest text it shows, measured with the bar's font, and
  // the room the bar leaves around a text: its border and its text margin each side.
  statusTextPadding_ = 2 * bar->GetBorderX() + 2 * kStatusTextMargin;
  const auto widest = [&](const std::vector<std::string>& texts) {
    int width = 0;
    for (const std::string& text : texts)
      width = std::max(width, bar->GetTextExtent(wxString::FromUTF8(text.c_str())).GetWidth());
    return width + statusTextPadding_;
  };
  const std::array<std::vector<std::string>, 6> sizing = statusPaneSizingTexts();
  statusPaneLeastFirst_ = widest(sizing[0]);
  statusPaneWidths_.clear();
  for (std::size_t pane = 1; pane <= std::size(kInitialPanes); ++pane) {
    std::vector<std::string> texts{kInitialPanes[pane - 1]};
    if (pane < sizing.size()) texts.insert(texts.end(), sizing[pane].begin(), sizing[pane].end());
    statusPaneWidths_.push_back(widest(texts));
  }
  // The last pane shows nothing: it may shrink to its borders.
  statusPaneLeastLast_ = statusTextPadding_;
  layOutStatusBar();
  bar->SetStatusText("Ready", 0);
  for (int pane = 1; pane < 7; ++pane) bar->SetStatusText(kInitialPanes[pane - 1], pane);
  SetStatusBarPane(0);
  // The panes follow the bar's width, which follows the frame's.
  bar->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    layOutStatusBar();
    event.Skip();
  });
}

void WinquivexFrame::layOutStatusBar() {
  wxStatusBar* bar = GetStatusBar();
  if (!bar || statusPaneWidths_.empty()) return;
  // What the panes may span: the bar's width less what the bar keeps for itself (the
  // size grip under GTK while the window can be resized), found with every pane
  // stretching.
  const int count = bar->GetFieldsCount();
  std::vector<int> widths(count, -1);
  bar->SetStatusWidths(count, widths.data());
  wxRect last;
  if (!bar->GetFieldRect(count - 1, last)) return;
  const int room = last.GetRight() + 1 + bar->GetBorderX();
  widths = statusHelpWidth_ > 0 ? statusPaneWidths(room, std::max(statusPaneLeastFirst_, statusHelpWidth_),
                                                   statusPaneWidths_, statusPaneLeastLast_, kHelpShare)
                                : statusPaneWidths(room, statusPaneLeastFirst_, statusPaneWidths_, statusPaneLeastLast_);
  widths[0] = -1;  // the stretching pane takes what the others leave
  bar->SetStatusWidths(count, widths.data());
}

void WinquivexFrame::DoGiveHelp(const wxString& text, bool show) {
  wxFrame::DoGiveHelp(text, show);
  wxStatusBar* bar = GetStatusBar();
  if (!bar) return;
  const int wanted = show && !text.empty() ? bar->GetTextExtent(text).GetWidth() + statusTextPadding_ : 0;
  if (wanted == statusHelpWidth_) return;
  statusHelpWidth_ = wanted;
  layOutStatusBar();
}

bool WinquivexFrame::simulationDisplayed() const { return !frame_->getDisplayedSimulations().empty(); }

void WinquivexFrame::updateMenuItems() {
  const bool displayed = simulationDisplayed();
  wxMenuBar* bar = GetMenuBar();
  for (const QuivexCommand& command : commandTable()) {
    if (command.id == CommandId::RecentFileFirst) continue;
    if (wxMenuItem* item = bar->FindItem(command.id)) item->Enable(isMenuItemEnabled(command.id, displayed));
  }
}

void WinquivexFrame::updateToolBarButtons() {
  const bool displayed = simulationDisplayed();
  wxToolBar* bar = GetToolBar();
  for (int id : toolBarOrder())
    if (id != 0 && bar->FindById(id)) bar->EnableTool(id, isToolBarButtonEnabled(id, displayed));
}

void WinquivexFrame::onCommand(wxCommandEvent& event) {
  // executeCommand shows what goes wrong; nothing may leave a handler.
  try {
    if (!executeCommand(*frame_, event.GetId())) event.Skip();
  } catch (...) {
  }
}

wxRect WinquivexFrame::viewScreenRect() const { return view_->GetScreenRect(); }

void WinquivexFrame::rememberNormalRect() {
  if (IsShown() && !IsMaximized() && !IsIconized() && !IsFullScreen()) normalRect_ = GetRect();
}

void WinquivexFrame::restorePlacement(wxConfigBase& config) {
  std::optional<ScreenRect> saved;
  int values[4];
  bool complete = true;
  for (int index = 0; index < 4; ++index) complete = complete && config.Read(kPlacementKeys[index], &values[index]);
  if (complete) saved = ScreenRect{values[0], values[1], values[2], values[3]};
  normalRect_ = toWxRect(mainWindowStartRect(saved, displayWorkAreas(), kDefaultWidth, kDefaultHeight));
  // Asked before Show too: without a window manager, or with one that takes it, the
  // window appears there at once.
  SetSize(normalRect_);
  placeToTake_ = normalRect_;
  maximizeWhenPlaced_ = false;
  config.Read(kMaximizedKey, &maximizeWhenPlaced_);
}

void WinquivexFrame::takeRestoredPlace() {
  if (!placeToTake_) return;
  const wxRect place = *placeToTake_;
  placeToTake_.reset();
  if (GetRect() != place) SetSize(place);
  // Maximized only now, so that the window manager keeps the restored place as the
  // one to return to.
  if (maximizeWhenPlaced_) Maximize();
}

void WinquivexFrame::savePlacement(wxConfigBase& config) const {
  const wxRect rect = IsMaximized() || IsIconized() ? normalRect_ : GetRect();
  const int values[4] = {rect.x, rect.y, rect.width, rect.height};
  for (int index = 0; index < 4; ++index) config.Write(kPlacementKeys[index], values[index]);
  config.Write(kMaximizedKey, IsMaximized());
}

#include "Program/WinquivexScript.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/toolbar.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include "Wx/Dialogs/WxDisplayToolDlg.h"
#include "Wx/Dialogs/WxFileDialogs.h"
#include "Wx/Dialogs/WxModalByHand.h"
#include "Wx/Dialogs/WxSampleToolbox.h"
#include "Wx/Dialogs/WxScreenAreas.h"
#include "Wx/Displays/WxResultsTreeControl.h"
#include "Platform/AvailableMemory.h"
#include "Program/WinquivexApp.h"
#include "Program/WinquivexFrame.h"
#include "Program/WinquivexDisplays.h"
#include "Application/QuivexCommands.h"
#include "Application/QuivexMainFrame.h"
#include "Application/StatusBarTexts.h"
#include "Threads/SimulationState.h"
#include "Threads/SimulationStatus.h"
#include "Simulation/SimulationLauncherThread.h"
#include "Simulation/quivex_simulator.h"
#include "Simulation/simulation_.h"

namespace {

// How often a waiting line looks again; a line that is done is followed at once.
constexpr int kPollMilliseconds = 10;
constexpr std::chrono::seconds kDialogWait{10};
constexpr std::chrono::seconds kRedrawWait{60};
constexpr std::chrono::seconds kPlaceWait{10};
constexpr std::chrono::seconds kPaneWait{20};

// The dialog running modal that a user could click, or null: a box shown from a
// dialog runs inside the dialog's loop and comes later in the list.
wxTopLevelWindow* modalDialog() {
  wxDialog* innermost = nullptr;
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) innermost = dialog;
  return innermost;
}

// The shown top-level window titled title: dialogs run "modal by hand" and modeless
// ones are not modal in the toolkit's sense.
wxTopLevelWindow* shownWindowTitled(const std::string& title) {
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(window);
        top && top->IsShown() && top->GetTitle().utf8_string() == title)
      return top;
  return nullptr;
}

// Posts the activation of the row reading text in window's list control, as a double
// click does (a list box's row is selected first); false when the window has no list
// or the list no such row.
bool activateListRow(wxWindow& window, const std::string& text) {
  for (wxWindow* child : window.GetChildren()) {
    if (auto* box = dynamic_cast<wxListBox*>(child)) {
      const int row = box->FindString(wxString::FromUTF8(text.c_str()), true);
      if (row == wxNOT_FOUND) return false;
      box->SetSelection(row);
      wxCommandEvent activated(wxEVT_LISTBOX_DCLICK, box->GetId());
      activated.SetEventObject(box);
      activated.SetInt(row);
      box->GetEventHandler()->AddPendingEvent(activated);
      return true;
    }
    if (auto* list = dynamic_cast<wxListCtrl*>(child)) {
      const long row = list->FindItem(-1, wxString::FromUTF8(text.c_str()));
      if (row == wxNOT_FOUND) return false;
      wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, list->GetId());
      activated.SetEventObject(list);
      activated.SetIndex(row);
      list->GetEventHandler()->AddPendingEvent(activated);
      return true;
    }
  }
  return false;
}

// Depth first, in display order.
void forEachNode(wxTreeCtrl& tree, const wxTreeItemId& node, int depth,
                 const std::function<bool(const wxTreeItemId&, int)>& visit) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = tree.GetFirstChild(node, cookie); child.IsOk(); child = tree.GetNextChild(node, cookie)) {
    if (!visit(child, depth)) return;
    forEachNode(tree, child, depth + 1, visit);
  }
}

// A user's click on a two-state control: the new state, then the control's event.
void clickControl(wxWindow* control) {
  wxCommandEvent click;
  if (auto* radio = dynamic_cast<wxRadioButton*>(control)) {
    radio->SetValue(true);
    click.SetEventType(wxEVT_RADIOBUTTON);
    click.SetInt(1);
  } else if (auto* box = dynamic_cast<wxCheckBox*>(control)) {
    box->SetValue(!box->GetValue());
    click.SetEventType(wxEVT_CHECKBOX);
    click.SetInt(box->GetValue());
  } else if (auto* toggle = dynamic_cast<wxToggleButton*>(control)) {
    toggle->SetValue(!toggle->GetValue());
    click.SetEventType(wxEVT_TOGGLEBUTTON);
    click.SetInt(toggle->GetValue());
  } else {
    click.SetEventType(wxEVT_BUTTON);
  }
  click.SetId(control->GetId());
  click.SetEventObject(control);
  control->GetEventHandler()->AddPendingEvent(click);
}

// A top-level window's rectangle as the X server has it, with the window manager's
// decorations: the window under the root that holds the top-left corner of the
// window's client area (so no other window may lie over that corner). The toolkit's
// own figures follow the server only as its events come in.
wxRect serverFrameRect(wxWindow& frame) {
  const wxDisplayInfo info = wxGetDisplayInfo();
  if (info.type != wxDisplayX11 || !info.dpy) return wxRect();
  ::Display* display = static_cast<::Display*>(info.dpy);
  const Window root = DefaultRootWindow(display);
  const wxPoint inside = frame.ClientToScreen(wxPoint(1, 1));
  int x = 0, y = 0;
  Window child = 0;
  if (!XTranslateCoordinates(display, root, root, inside.x, inside.y, &x, &y, &child) || !child) return wxRect();
  Window parent = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(display, child, &parent, &x, &y, &width, &height, &border, &depth)) return wxRect();
  return wxRect(x, y, static_cast<int>(width), static_cast<int>(height));
}

std::string rectText(const wxRect& rect) {
  return std::to_string(rect.x) + " " + std::to_string(rect.y) + " " + std::to_string(rect.width) + " " +
         std::to_string(rect.height);
}

}  // namespace

bool saveWindowShot(wxWindow* window, const std::string& path) {
  window->Update();
  return saveScreenShot(window->GetScreenRect(), path);
}

bool saveScreenShot(const wxRect& area, const std::string& path) {
  const wxRect rect = area.Intersect(wxRect(wxGetDisplaySize()));
  if (rect.IsEmpty()) return false;
  // The screen as the X server holds it, OpenGL canvases included; the toolkit's own
  // screen device context cannot be read under GTK 3.
  ::Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XImage* shot =
      XGetImage(display, DefaultRootWindow(display), rect.x, rect.y, rect.width, rect.height, AllPlanes, ZPixmap);
  bool saved = false;
  if (shot) {
    wxImage image(rect.width, rect.height);
    unsigned char* rgb = image.GetData();
    for (int y = 0; y < rect.height; ++y)
      for (int x = 0; x < rect.width; ++x, rgb += 3) {
        const unsigned long pixel = XGetPixel(shot, x, y);
        rgb[0] = static_cast<unsigned char>((pixel & shot->red_mask) >> 16);
        rgb[1] = static_cast<unsigned char>((pixel & shot->green_mask) >> 8);
        rgb[2] = static_cast<unsigned char>(pixel & shot->blue_mask);
      }
    XDestroyImage(shot);
    saved = image.SaveFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG);
  }
  XCloseDisplay(display);
  return saved;
}

namespace {

// The seconds a line may wait for what it names: its own for wait-finished, the pane's
// for wait-pane; 0 for the others, which wait only for the program itself.
long namedWaitSeconds(const std::string& line) {
  std::istringstream words(line);
  std::string verb;
  words >> verb;
  long seconds = 0;
  if ((verb == "wait-finished" || verb == "wait-deleted") && words >> seconds) return std::max(0L, seconds);
  if (verb == "wait-pane" || verb == "wait-reports") return static_cast<long>(kPaneWait.count());
  return 0;
}

}  // namespace

WinquivexScript::WinquivexScript(const std::string& path, WinquivexApp& app) : app_(app), timer_(this) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines_.push_back(line);
  if (!in.eof()) std::fprintf(stderr, "script: cannot read %s\n", path.c_str());
  // Whoever ends the program after a time gives the script its part of it: the waits
  // the lines name must fit in it, and every wait gives up when it is over, so that the
  // script says what did not happen before the program is ended from outside.
  if (const char* given = std::getenv("QUIVEX_GUI_SCRIPT_SECONDS")) {
    scriptSeconds_ = std::strtol(given, nullptr, 10);
    scriptEnd_ = std::chrono::steady_clock::now() + std::chrono::seconds(scriptSeconds_);
    long named = 0;
    for (const std::string& line : lines_) named += namedWaitSeconds(line);
    if (named > scriptSeconds_)
      refusal_ = "its waits add up to " + std::to_string(named) + " s (a wait-pane line " +
                 std::to_string(kPaneWait.count()) + " s), more than the " + std::to_string(scriptSeconds_) +
                 " s it may take";
  }
  scriptedAnswers().active = true;
  wxImage::AddHandler(new wxPNGHandler);
  Bind(wxEVT_TIMER, &WinquivexScript::onTimer, this);
}

WinquivexScript::~WinquivexScript() {
  if (listening_) {
    app_.Unbind(wxEVT_IDLE, &WinquivexScript::onIdle, this);
    wxEvtHandler::RemoveFilter(this);
  }
}

void WinquivexScript::start() {
  if (!refusal_.empty()) {
    std::fprintf(stderr, "script refused: %s\n", refusal_.c_str());
    app_.scriptFailed();
    next_ = lines_.size();
    exiting_ = true;
  }
  started_ = true;
  listening_ = true;
  wxEvtHandler::AddFilter(this);
  app_.Bind(wxEVT_IDLE, &WinquivexScript::onIdle, this);
  wxWakeUpIdle();
}

int WinquivexScript::FilterEvent(wxEvent& event) {
  if (event.GetEventType() == wxEVT_PAINT)
    if (auto* window = dynamic_cast<wxWindow*>(event.GetEventObject()))
      if (const wxWindow* top = wxGetTopLevelParent(window)) ++paints_[top];
  return Event_Skip;
}

void WinquivexScript::fail(const std::string& why) {
  std::fprintf(stderr, "script failed at line %zu: %s\n", next_ + 1, why.c_str());
  app_.scriptFailed();
  next_ = lines_.size();
  exiting_ = true;
  waiting_ = false;
  redrawAsked_ = false;
}

void WinquivexScript::onIdle(wxIdleEvent& event) {
  event.Skip();
  if (!started_) return;
  if (!settled_) {
    // The events the last line posted have been handled by now, but a dialog loop one
    // of them ended returns only after this pass: the next line waits for the loop's
    // next turn, in whichever loop then runs.
    if (!timer_.IsRunning()) timer_.StartOnce(1);
    return;
  }
  if (step()) {
    settled_ = false;
    event.RequestMore();
  } else if (started_ && !timer_.IsRunning()) {
    timer_.StartOnce(kPollMilliseconds);
  }
}

void WinquivexScript::onTimer(wxTimerEvent&) {
  settled_ = true;
  wxWakeUpIdle();
}

bool WinquivexScript::step() {
  if (!started_) return false;
  WinquivexFrame* frame = app_.frameWindow();
  if (exiting_) {
    // The program cannot end under a running dialog, whose caller still uses the
    // frame: the dialogs are cancelled one at a time, innermost first.
    if (wxDialog* dialog = innermostRunningDialog()) {
      cancelRunningDialog(dialog);
      return true;
    }
    exiting_ = false;
    stop();
    wxCommandEvent exit(wxEVT_MENU, CommandId::Exit);
    if (frame) frame->GetEventHandler()->AddPendingEvent(exit);
    return false;
  }
  if (next_ >= lines_.size()) {
    stop();
    return false;
  }
  // The first line waits for the frame window to be drawn; every line waits for the
  // commands posted before it and the engine's queued messages.
  const bool timeUp = scriptEnd_ && std::chrono::steady_clock::now() > *scriptEnd_;
  if (!frame || !frame->IsShownOnScreen() || paints_[frame] == 0) {
    if (timeUp) fail("the frame window was not drawn" + timeUpNote());
    return timeUp;
  }
  if (*commandsQueued_ > 0) {
    if (timeUp) fail("the menu command did not run" + timeUpNote());
    return timeUp;
  }
  if (QuivexMainFrame* mainFrame = app_.mainFrame(); mainFrame && mainFrame->runOneQueuedCommand()) return true;
  try {
    const std::string line = lines_[next_];
    if (run(line) && next_ < lines_.size()) {
      std::fprintf(stderr, "script: %s\n", line.c_str());
      ++next_;
      return true;
    }
  } catch (const std::exception& error) {
    fail(error.what());
    return true;
  }
  return exiting_;
}

void WinquivexScript::stop() {
  started_ = false;
  timer_.Stop();
}

bool WinquivexScript::waitFor(const std::function<bool()>& holds, std::chrono::seconds limit,
                              const std::function<std::string()>& why) {
  if (!waiting_) {
    waiting_ = true;
    waitUntil_ = std::chrono::steady_clock::now() + limit;
    if (scriptEnd_) waitUntil_ = std::min(waitUntil_, *scriptEnd_);
  }
  if (holds()) {
    waiting_ = false;
    return true;
  }
  if (std::chrono::steady_clock::now() > waitUntil_) {
    waiting_ = false;
    fail(why() + (scriptEnd_ && waitUntil_ == *scriptEnd_ ? timeUpNote() : std::string()));
    return true;
  }
  return false;
}

std::string WinquivexScript::timeUpNote() const {
  return " (the script's " + std::to_string(scriptSeconds_) + " s are up)";
}

bool WinquivexScript::redrawn(wxTopLevelWindow& window) {
  if (!redrawAsked_) {
    redrawAsked_ = true;
    paintsAsked_ = paints_[&window];
    window.Refresh();
  }
  const bool painted = waitFor([&] { return paints_[&window] > paintsAsked_; }, kRedrawWait,
                               [] { return std::string("the window was not redrawn"); });
  if (!painted) return false;
  redrawAsked_ = false;
  // What is still invalid is painted now, and what was drawn reaches the server before
  // the screen is read through another connection.
  window.Update();
  const wxDisplayInfo display = wxGetDisplayInfo();
  if (display.type == wxDisplayX11 && display.dpy) XSync(static_cast<::Display*>(display.dpy), False);
  return true;
}

void WinquivexScript::waitForFrame(WinquivexFrame& frame) {
  // Queued behind what was posted: the next line waits until it has run, or until
  // the dialog it opened runs its own loop (which goes on with the queue).
  ++*commandsQueued_;
  std::weak_ptr<int> queued = commandsQueued_;
  frame.CallAfter([queued] {
    if (auto count = queued.lock()) --*count;
  });
}

bool WinquivexScript::run(const std::string& line) {
  std::istringstream in(line);
  std::string verb, rest;
  in >> verb;
  std::getline(in >> std::ws, rest);
  WinquivexFrame* frame = app_.frameWindow();

  if (verb == "file") {
    scriptedAnswers().files.push_back(rest);
  } else if (verb == "save-type") {
    scriptedAnswers().nextSaveType = std::stoi(rest);
  } else if (verb == "answer") {
    if (rest != "yes" && rest != "no" && rest != "cancel") fail("unknown answer \"" + rest + "\"");
    scriptedAnswers().questions.push_back(rest);
  } else if (verb == "boxes") {
    scriptedAnswers().showBoxes = true;
  } else if (verb == "exit") {
    exiting_ = true;
  } else if (verb == "command") {
    wxCommandEvent command(wxEVT_MENU, std::stoi(rest));
    frame->GetEventHandler()->AddPendingEvent(command);
    waitForFrame(*frame);
  } else if (verb == "place") {
    std::istringstream numbers(rest);
    int x = 0, y = 0, width = 0, height = 0;
    if (!(numbers >> x >> y >> width >> height)) {
      fail("place needs x, y, width and height");
      return true;
    }
    // The window system moves the window later: the next line waits until it has.
    const wxRect wanted(x, y, width, height);
    if (!waiting_) frame->SetSize(wanted);
    return waitFor([&] { return frame->GetScreenRect() == wanted && serverFrameRect(*frame) == wanted; }, kPlaceWait,
                   [&] {
                     return "the window lies at " + rectText(frame->GetScreenRect()) + " (on the screen " +
                            rectText(serverFrameRect(*frame)) + ")";
                   });
  } else if (verb == "placed") {
    // The frame and the shown dialogs, toolboxes included: the windows whose places
    // the dump and the controls give.
    std::vector<wxWindow*> windows{frame};
    for (wxWindow* window : wxTopLevelWindows)
      if (dynamic_cast<wxDialog*>(window) && window->IsShown()) windows.push_back(window);
    const auto misplaced = [windows]() -> wxWindow* {
      for (wxWindow* window : windows)
        if (serverFrameRect(*window) != window->GetScreenRect()) return window;
      return nullptr;
    };
    return waitFor([&] { return !misplaced(); }, kPlaceWait, [&] {
      wxWindow* window = misplaced();
      return window ? "\"" + window->GetLabel().utf8_string() + "\" lies at " + rectText(serverFrameRect(*window)) +
                          ", not at " + rectText(window->GetScreenRect())
                    : std::string("the windows moved");
    });
  } else if (verb == "status") {
    // As the engine reports a run: state, coefficient, yield, elapsed and remaining
    // seconds, percent done.
    std::istringstream numbers(rest);
    SimulationStatus status;
    if (!(numbers >> status.state >> status.backscatteringCoefficient >> status.secondaryElectronYield >>
          status.elapsedSeconds >> status.remainingSeconds >> status.progress)) {
      fail("status needs a state and five numbers");
      return true;
    }
    if (QuivexMainFrame* mainFrame = app_.mainFrame()) mainFrame->updateStatusBar(status);
  } else if (verb == "point") {
    // The pointer comes over a tool-bar button, or leaves the buttons ("none"): the
    // bar gives the button's help to the frame, or takes it back.
    wxToolBar* bar = frame->GetToolBar();
    if (rest == "none")
      bar->OnMouseEnter(wxID_ANY);
    else if (!bar->FindById(std::stoi(rest)))
      fail("the tool bar has no button " + rest);
    else
      bar->OnMouseEnter(std::stoi(rest));
  } else if (verb == "close") {
    // From the event loop, as a click would come: the answer may end the program.
    frame->CallAfter([frame] { frame->Close(); });
    waitForFrame(*frame);
  } else if (verb == "select") {
    WxResultsTreeControl& tree = *frame->treeControl();
    wxTreeItemId found;
    forEachNode(tree, tree.GetRootItem(), 0, [&](const wxTreeItemId& node, int) {
      if (tree.GetItemText(node).utf8_string() == rest) found = node;
      return !found.IsOk();
    });
    if (!found.IsOk())
      fail("no tree node \"" + rest + "\"");
    else
      tree.SelectItem(found);
  } else if (verb == "wait-finished") {
    // Finished, and out of the launcher: the message that tells the window of the end
    // was queued before, and is taken in before the next line.
    quivex_simulator* simulator = app_.simulator();
    return waitFor(
        [&] {
          return simulator && !simulator->simulations.empty() &&
                 std::all_of(simulator->simulations.begin(), simulator->simulations.end(),
                             [](simulation_* s) { return s->getState() == SimulationFinished; }) &&
                 simulator->getLaunchedSimulationCount() == 0;
        },
        std::chrono::seconds(std::stoi(rest)), [] { return std::string("the simulations did not finish"); });
  } else if (verb == "wait-deleted") {
    quivex_simulator* simulator = app_.simulator();
    return waitFor([&] { return !simulator || simulator->deletionsAside() == 0; }, std::chrono::seconds(std::stoi(rest)),
                   [] { return std::string("the closed simulations were not freed"); });
  } else if (verb == "wait-reports") {
    // "wait-reports 2": until the launcher has sent two more progress reports; the
    // next line is taken once the window has taken them in.
    quivex_simulator* simulator = app_.simulator();
    if (!simulator) {
      fail("there is no simulator");
      return true;
    }
    SimulationLauncherThread& launcher = simulator->launcher();
    if (!waiting_) reportsAwaited_ = launcher.getProgressReportCount() + std::stoi(rest);
    return waitFor([&] { return launcher.getProgressReportCount() >= reportsAwaited_; }, kPaneWait,
                   [] { return std::string("the launcher sent no progress report"); });
  } else if (verb == "wait-pane") {
    // "wait-pane 0 Running": until the status bar's pane reads the text.
    std::istringstream words(rest);
    int pane = 0;
    std::string text;
    words >> pane;
    std::getline(words >> std::ws, text);
    wxStatusBar* bar = frame->GetStatusBar();
    return waitFor([&] { return bar->GetStatusText(pane).utf8_string() == text; }, kPaneWait, [&] {
      return "pane " + std::to_string(pane) + " reads \"" + bar->GetStatusText(pane).utf8_string() + "\", not \"" +
             text + "\"";
    });
  } else if (verb == "late-status") {
    // The displayed simulation's status as it stands, queued from a thread of its own
    // as the launcher's are, then the command carried out at once, before the queue is
    // taken in: as when the launcher reports just before the user's click lands.
    QuivexMainFrame* mainFrame = app_.mainFrame();
    const std::vector<simulation_*> displayed = mainFrame->getDisplayedSimulations();
    if (displayed.empty()) {
      fail("no simulation is displayed");
      return true;
    }
    // Naming its simulation, as the launcher's do.
    SimulationStatus status = statusOfSimulation(*displayed.front());
    status.simulation = displayed.front()->data().serial();
    std::thread([mainFrame, status] { mainFrame->updateStatusBar(status); }).join();
    wxCommandEvent command(wxEVT_MENU, std::stoi(rest));
    frame->GetEventHandler()->ProcessEvent(command);
  } else if (verb == "window") {
    targetTitle_ = rest;
  } else if (verb == "press" || verb == "type" || verb == "dialog-shot" || verb == "menu" || verb == "activate" ||
             verb == "click" || verb == "leave" || verb == "spin" || verb == "key" || verb == "close-dialog" ||
             verb == "controls") {
    wxTopLevelWindow* dialog = nullptr;
    const auto shown = [&] {
      dialog = targetTitle_.empty() ? modalDialog() : shownWindowTitled(targetTitle_);
      return dialog != nullptr;
    };
    if (!redrawAsked_ && (!waitFor(shown, kDialogWait, [] { return std::string("no dialog is shown"); }) || !dialog))
      return false;
    if (verb == "dialog-shot") {
      if (!dialog) dialog = targetTitle_.empty() ? modalDialog() : shownWindowTitled(targetTitle_);
      if (!dialog) {
        redrawAsked_ = false;
        fail("the dialog closed before its shot");
        return true;
      }
      if (!redrawn(*dialog)) return false;
      if (!saveWindowShot(dialog, rest)) fail("cannot save " + rest);
      return true;
    }
    if (verb == "controls") {
      std::ofstream out(rest);
      out << "window " << rectText(dialog->GetScreenRect()) << '\n';
      const std::function<void(wxWindow&)> write = [&](wxWindow& parent) {
        for (wxWindow* child : parent.GetChildren()) {
          if (child->IsTopLevel() || !child->IsShown()) continue;
          if (child->GetId() >= 0)
            out << "control " << child->GetId() << ' ' << rectText(child->GetScreenRect()) << '\n';
          write(*child);
        }
      };
      write(*dialog);
      if (!out) fail("cannot write " + rest);
      return true;
    }
    if (verb == "menu") {
      wxCommandEvent command(wxEVT_MENU, std::stoi(rest));
      dialog->GetEventHandler()->AddPendingEvent(command);
      return true;
    }
    if (verb == "activate") {
      if (!activateListRow(*dialog, rest)) fail("no list row \"" + rest + "\"");
      return true;
    }
    if (verb == "key") {
      // "key escape": the key as the window first hears it, before any control.
      if (rest != "escape") {
        fail("unknown key \"" + rest + "\"");
        return true;
      }
      auto* key = new wxKeyEvent(wxEVT_CHAR_HOOK);
      key->m_keyCode = WXK_ESCAPE;
      key->SetEventObject(dialog);
      dialog->GetEventHandler()->QueueEvent(key);
      return true;
    }
    if (verb == "close-dialog") {
      // The close box's request, which the window may refuse.
      dialog->CallAfter([dialog] { dialog->Close(); });
      return true;
    }
    std::istringstream words(rest);
    std::string name, text;
    words >> name;
    std::getline(words >> std::ws, text);
    const int id = name == "ok"       ? wxID_OK
                   : name == "cancel" ? wxID_CANCEL
                   : name == "yes"    ? wxID_YES
                   : name == "no"     ? wxID_NO
                                      : std::stoi(name);
    wxWindow* button = dialog->FindWindow(id);
    if (!button) {
      fail("the dialog has no control " + name);
      return true;
    }
    if (verb == "click") {
      clickControl(button);
      return true;
    }
    if (verb == "leave") {
      wxFocusEvent left(wxEVT_KILL_FOCUS, id);
      left.SetEventObject(button);
      button->GetEventHandler()->ProcessEvent(left);
      return true;
    }
    if (verb == "spin") {
      auto* spin = dynamic_cast<wxSpinCtrl*>(button);
      if (!spin) fail("control " + name + " is not a spin field");
      else spin->SetValue(std::stoi(text));
      return true;
    }
    if (verb == "type") {
      auto* field = dynamic_cast<wxTextCtrl*>(button);
      if (!field) fail("control " + name + " is not a text field");
      else field->SetValue(wxString::FromUTF8(text.c_str()));
      return true;
    }
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->AddPendingEvent(click);
  } else if (verb == "shot") {
    if (!redrawn(*frame)) return false;
    if (!saveWindowShot(frame, rest)) fail("cannot save " + rest);
  } else if (verb == "screen-shot") {
    // The whole screen, the frame window and whatever lies over it, once it is redrawn.
    if (!redrawn(*frame)) return false;
    if (!saveScreenShot(wxRect(wxGetDisplaySize()), rest)) fail("cannot save " + rest);
  } else if (verb == "dump") {
    std::ofstream out(rest);
    out << "title " << frame->GetTitle().utf8_string() << '\n';
    for (int pane = 0; pane < frame->GetStatusBar()->GetFieldsCount(); ++pane)
      out << "pane" << pane << ' ' << frame->GetStatusBar()->GetStatusText(pane).utf8_string() << '\n';
    for (int index = 0; index < 4; ++index) out << "recent" << index << ' ' << app_.getRecentFile(index) << '\n';
    // The view's rectangle inside a shot of the frame window.
    const wxRect frameRect = frame->GetScreenRect();
    const wxRect viewRect = frame->viewScreenRect();
    out << "view " << viewRect.x - frameRect.x << ' ' << viewRect.y - frameRect.y << ' ' << viewRect.width << ' '
        << viewRect.height << '\n';
    // Where the windows lie on the screen: the frame, its bars, its display's work
    // area and the floating toolbox.
    const auto writeRect = [&out](const char* name, const wxRect& rect) {
      out << name << ' ' << rectText(rect) << '\n';
    };
    writeRect("frame", frameRect);
    out << "maximized " << (frame->IsMaximized() ? 1 : 0) << '\n';
    writeRect("area", toWxRect(workAreaOf(frame)));
    writeRect("menubar", frame->GetMenuBar()->GetScreenRect());
    writeRect("toolbar", frame->GetToolBar()->GetScreenRect());
    writeRect("statusbar", frame->GetStatusBar()->GetScreenRect());
    writeRect("screen-frame", serverFrameRect(*frame));
    // The panes whose text the bar had to shorten when it last drew them.
    for (int pane = 0; pane < frame->GetStatusBar()->GetFieldsCount(); ++pane)
      if (frame->GetStatusBar()->GetField(pane).IsEllipsized()) out << "cut " << pane << '\n';
    for (wxWindow* window : wxTopLevelWindows)
      if (dynamic_cast<wxDialog*>(window) && window->IsShown()) {
        out << "dialog " << window->GetLabel().utf8_string() << '\n';
        if (dynamic_cast<WxDisplayToolDlg*>(window)) writeRect("toolbox", window->GetScreenRect());
        if (dynamic_cast<WxSampleToolbox*>(window)) writeRect("sample-toolbox", window->GetScreenRect());
      }
    if (const wxWindow* focus = wxWindow::FindFocus()) out << "focus " << focus->GetId() << '\n';
    if (quivex_simulator* simulator = app_.simulator()) out << "deleting " << simulator->deletionsAside() << '\n';
    if (const std::optional<std::uint64_t> resident = Platform::residentBytes()) out << "memory " << *resident << '\n';
    const std::string note = shownDisplayNote(*frame->viewWindow());
    if (!note.empty()) out << "note " << note << '\n';
    WxResultsTreeControl& tree = *frame->treeControl();
    const wxTreeItemId selected = tree.GetSelection();
    forEachNode(tree, tree.GetRootItem(), 0, [&](const wxTreeItemId& node, int depth) {
      out << "node " << std::string(2 * depth, ' ') << tree.GetItemText(node).utf8_string()
          << (selected.IsOk() && node == selected ? " *" : "") << '\n';
      return true;
    });
    if (!out) fail("cannot write " + rest);
  } else if (verb == "enabled") {
    std::ofstream out(rest);
    for (const QuivexCommand& command : commandTable()) {
      if (const wxMenuItem* item = frame->GetMenuBar()->FindItem(command.id))
        out << "menu " << command.id << (item->IsEnabled() ? " on" : " off") << '\n';
      if (frame->GetToolBar()->FindById(command.id))
        out << "tool " << command.id << (frame->GetToolBar()->GetToolEnabled(command.id) ? " on" : " off") << '\n';
    }
    if (!out) fail("cannot write " + rest);
  } else {
    fail("unknown line \"" + line + "\"");
  }
  return true;
}

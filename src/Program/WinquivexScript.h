#pragma once
// A test-only way to drive the program: when QUIVEX_GUI_SCRIPT names a file, its
// lines are carried out through the same paths a user takes (commands go to the frame
// window as menu events, dialogs take queued answers). A line is taken when the
// program is idle (its events and queued engine messages handled) and the frame
// window has been drawn; a line that waits for something looks again every few
// milliseconds until it holds or its time-out passes:
//   file PATH            the next file dialog chooses PATH ("file" alone cancels)
//   save-type N          the next save dialog's answer is given under its type N
//                        (counted from 0) instead of the first
//   answer yes|no|cancel the next question's answer
//   boxes                later message boxes and questions are shown as dialogs, for
//                        dialog-shot, shot and press lines (instead of queued answers)
//   command ID           a menu command; the next line waits until it has run (or
//                        until the dialog it opened is running)
//   place X Y W H        moves and sizes the frame window, as a user would, and waits
//                        until it lies there, on the X server too
//   placed               waits until the frame window and the shown dialogs lie on the
//                        X server where the program has them (a window manager may
//                        still be placing them); none may lie over another's top-left
//                        corner
//   status S B Y E R P   the status the engine reports for a run: state, backscattering
//                        coefficient, secondary yield, elapsed and remaining seconds,
//                        percent done
//   point ID|none        the pointer comes over that tool-bar button (its help shows in
//                        the status bar), or leaves the tool bar
//   close                the window's close box; the next line waits as after command
//   select TEXT          selects the first tree node reading TEXT
//   wait-finished S      waits up to S seconds for every simulation to finish and the
//                        window to have taken in the end of the run
//   wait-deleted S       waits up to S seconds until the closed simulations are freed
//                        (quivex_simulator::deleteSimulationAside)
//   wait-pane N TEXT     waits up to 20 seconds for status-bar pane N to read TEXT
//   wait-reports N       waits up to 20 seconds until the launcher has sent N more
//                        progress reports (the next line sees them taken in)
//   late-status ID       queues the displayed simulation's status from another thread,
//                        as the launcher does, then carries out command ID at once: the
//                        status is taken in after the command
//   window [TITLE]       later press, type, menu and dialog-shot lines act on the shown
//                        window titled TITLE (a modeless or "modal by hand" one);
//                        without a title, on the modal dialog again
//   press ok|cancel|yes|no|ID  clicks that button of the modal dialog, once one is shown
//                        (dialog lines wait up to ten seconds for it)
//   type ID TEXT         puts TEXT into that field of the modal dialog, once one is shown
//   menu ID              a menu command sent to the modal dialog, once one is shown
//   activate TEXT        activates (as a double click does) the row reading TEXT of the
//                        list control or list box of the modal dialog (or the window
//                        line's one)
//   click ID             clicks that check box, radio button or toggle button of the
//                        dialog: it changes state and tells the dialog, as a user's click
//   leave ID             that field of the dialog loses the focus, as when the user moves
//                        on (fields that act on focus loss take their text)
//   spin ID N            puts N into that spin field of the dialog as typed, without a
//                        spin event (the dialog reads it on its next step)
//   shot PATH            saves a PNG of the frame window once it has been redrawn
//   screen-shot PATH     saves a PNG of the whole screen once the frame window has been
//                        redrawn
//   dialog-shot PATH     saves a PNG of the modal dialog, once one is shown and redrawn
//   controls PATH        writes the screen rectangle of the modal dialog (or the window
//                        line's one), "window X Y W H", and "control ID X Y W H" for
//                        each shown control with an id of its own
//   dump PATH            writes title, status panes, recent files, the view's place in
//                        the frame window, the screen rectangles of the frame, its
//                        display's work area, its bars, the display toolbox and a
//                        sample dialog's toolbox, the frame's rectangle on the X
//                        server ("screen-frame"), the panes the
//                        bar drew shortened ("cut N"), whether it is maximized, the
//                        shown dialogs' titles, the id of the window with the focus,
//                        the note the shown display writes under its picture ("note
//                        TEXT", when it draws less than asked), the simulations
//                        still being deleted aside ("deleting N"), the memory the
//                        process holds ("memory BYTES") and the tree
//   enabled PATH         writes "menu ID on|off" and "tool ID on|off" for each command of
//                        the menus and the tool bar
//   exit                 cancels any running dialog, then the Exit command
// A failing line is reported on the standard error and ends the run with status 3.
// QUIVEX_GUI_SCRIPT_SECONDS gives the script a time limit, counted from its start: a
// script whose wait-finished, wait-deleted and wait-pane lines may wait longer in all is
// refused before its first line (status 3), and any wait still going when the time is up
// fails.

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/timer.h>

class WinquivexApp;
class WinquivexFrame;
class wxRect;
class wxTopLevelWindow;

class WinquivexScript : public wxEvtHandler, private wxEventFilter {
 public:
  WinquivexScript(const std::string& path, WinquivexApp& app);
  ~WinquivexScript() override;
  void start();

 private:
  void onIdle(wxIdleEvent& event);
  void onTimer(wxTimerEvent& event);
  // Counts the paint events of each top-level window.
  int FilterEvent(wxEvent& event) override;
  // Carries out or retries the current line; true when it is done and the next may
  // follow at once.
  bool step();
  // True when the line is done; false to try it again a little later.
  bool run(const std::string& line);
  void fail(const std::string& why);
  // No more lines: the idle handler does nothing from then on.
  void stop();
  // The next line waits until the frame's event queue has come past what was posted.
  void waitForFrame(WinquivexFrame& frame);
  // For a line that waits: true once holds() does; false while it does not (the line
  // is tried again); past limit from the line's first try, a failure saying why().
  bool waitFor(const std::function<bool()>& holds, std::chrono::seconds limit,
               const std::function<std::string()>& why);
  // For a shot: asks window for a redraw on the first try, then true once it has
  // painted since and its drawing has reached the X server.
  bool redrawn(wxTopLevelWindow& window);
  // Said of a wait that gave up because the script's time limit was reached.
  std::string timeUpNote() const;

  WinquivexApp& app_;
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  // Wakes the idle loop while a line waits for something.
  wxTimer timer_;
  // Paint events counted per top-level window, and the frame's count when a shot
  // asked for its redraw.
  std::map<const wxWindow*, unsigned long> paints_;
  unsigned long paintsAsked_ = 0;
  bool redrawAsked_ = false;
  // Lines are being carried out; the idle handler and the paint count are set up.
  bool started_ = false;
  bool listening_ = false;
  // False from a step until the event loop has gone round once more.
  bool settled_ = true;
  bool waiting_ = false;
  // The launcher's report count a wait-reports line waits for.
  int64_t reportsAwaited_ = 0;
  // Set by exit or a failure: running dialogs are cancelled before the Exit command.
  bool exiting_ = false;
  // Menu commands posted to the frame and not yet run.
  std::shared_ptr<int> commandsQueued_ = std::make_shared<int>(0);
  // Empty: dialog lines act on the modal dialog.
  std::string targetTitle_;
  std::chrono::steady_clock::time_point waitUntil_;
  // The end of the script's time limit, when one is given, and its length.
  std::optional<std::chrono::steady_clock::time_point> scriptEnd_;
  long scriptSeconds_ = 0;
  // Why the script is refused before its first line; empty when it is not.
  std::string refusal_;
};

// Saves a picture of window as it shows on screen; false when it could not be taken.
bool saveWindowShot(wxWindow* window, const std::string& path);
// Saves a picture of the part of the screen inside area.
bool saveScreenShot(const wxRect& area, const std::string& path);

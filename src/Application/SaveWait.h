#pragma once
// A save on the GUI thread that waits for another program to let go of the file it writes
// keeps the window alive: between two of its tries (Platform::setLockWaitPoll) the
// event loop goes on, at first only for the events that draw the windows; once the save
// has said what it waits for (Platform::setLockWaitReporter), with the wait window
// shown, the other windows disabled as under a modal dialog, and every event handled,
// so that the user can give the save up. Given up, the save fails having written
// nothing, and what it would have saved stays unsaved.
//
// While the loop runs inside such a wait, the application carries out no command
// (executeCommand) and the window does not close: either could start a second save, or
// take away what the waiting one writes.

#include <chrono>
#include <string>
#include <thread>

class OpenDialogAction;

class SaveWait {
 public:
  // Made on the GUI thread: only that thread's saves hold the window.
  explicit SaveWait(OpenDialogAction& opener);
  SaveWait(const SaveWait&) = delete;
  SaveWait& operator=(const SaveWait&) = delete;

  // The poll, from the thread that saves: on the GUI thread the event loop for about
  // pause, false once the user gave the save up; on any other thread (or inside a wait
  // already) a plain pause.
  bool poll(std::chrono::milliseconds pause);
  // The report, from the thread that saves: a text of the GUI thread's save shows the
  // wait window saying it, and the empty text that ends the wait takes it away.
  void report(const std::string& text);
  // True while the event loop runs inside a save's wait (GUI thread).
  bool inWait() const { return depth_ > 0; }

 private:
  bool onGuiThread() const { return std::this_thread::get_id() == guiThread_; }

  OpenDialogAction& opener_;
  std::thread::id guiThread_;
  int depth_ = 0;
  bool shown_ = false;
};

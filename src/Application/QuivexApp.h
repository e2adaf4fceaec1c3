#pragma once
// The application as the neutral GUI code sees it: it owns the frame object and the
// one simulator, and gives the windowing layer its hooks (title, recent files, waking
// the GUI thread).

#include <filesystem>
#include <string>

class QuivexMainFrame;
class quivex_simulator;

class QuivexApp {
 public:
  QuivexApp() = default;
  // Deletes the simulator (if shutdown did not), then the frame object. Engine threads
  // call wakeUIThread until the simulator is gone, so a derived application runs
  // shutdown before its own part is destroyed (at the latest in its destructor).
  virtual ~QuivexApp();
  QuivexApp(const QuivexApp&) = delete;
  QuivexApp& operator=(const QuivexApp&) = delete;

  virtual QuivexMainFrame* createMainFrame() = 0;
  // Carries out every queued command, clears the main view's display, resumes a paused
  // displayed simulation, clears the tree and deletes the simulator. A second call
  // finds nothing to do.
  virtual void shutdown();
  // Exit and the window's close box: the unsaved-work questions, then shutdown; false
  // (nothing shut down) when the user cancelled.
  bool requestExit();
  // Callable from any thread: makes the GUI thread run its idle processing.
  virtual void wakeUIThread() {}
  virtual void setTitle(const std::string& title) = 0;
  virtual void addToRecentFileList(const std::filesystem::path& path) = 0;
  // "" for an entry not filled yet; throws std::out_of_range outside the list.
  virtual std::string getRecentFile(int index) = 0;

  // The neutral start: the frame object, then the simulator with the frame as its way
  // to the user (so a question it asks is answered on this thread, before any window
  // exists). False when no frame was made; no simulator is made then.
  bool createFrameAndSimulator();

  QuivexMainFrame* mainFrame() const { return mainFrame_; }
  quivex_simulator* simulator() const { return simulator_; }

 private:
  QuivexMainFrame* mainFrame_ = nullptr;
  quivex_simulator* simulator_ = nullptr;
};

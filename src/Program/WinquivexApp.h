#pragma once
// The wx application: start order (profile, recent files, file types, frame object
// and simulator, frame window, splash), the idle processing of the engine's queued
// messages, and the shutdown that runs before the windows go.

#include <memory>

#include <wx/app.h>
#include <wx/weakref.h>

#include "Application/QuivexApp.h"

class WinquivexFrame;
class WinquivexScript;
class WxOpenDialogAction;
class wxFileHistory;
class wxSplashScreen;

class WinquivexApp : public wxApp, public QuivexApp {
 public:
  WinquivexApp();
  ~WinquivexApp() override;

  bool OnInit() override;
  int OnRun() override;
  int OnExit() override;
  int FilterEvent(wxEvent& event) override;
  // An exception that left an event handler is shown and the loop goes on.
  bool OnExceptionInMainLoop() override;

  // QuivexApp
  QuivexMainFrame* createMainFrame() override;
  // Also closes the frame window, which ends the main loop.
  void shutdown() override;
  void wakeUIThread() override;
  void setTitle(const std::string& title) override;
  void addToRecentFileList(const std::filesystem::path& path) override;
  std::string getRecentFile(int index) override;

  WinquivexFrame* frameWindow() const { return frameWindow_; }
  // A scripted run's failure makes the exit status non-zero.
  void scriptFailed() { scriptFailed_ = true; }

 private:
  void onIdle(wxIdleEvent& event);
  void refreshFrameWindow();

  WxOpenDialogAction* opener_ = nullptr;  // owned by the frame object
  WinquivexFrame* frameWindow_ = nullptr;
  std::unique_ptr<wxFileHistory> history_;
  wxWeakRef<wxSplashScreen> splash_;
  std::unique_ptr<WinquivexScript> script_;
  bool scriptFailed_ = false;
  // An exception's message waits to be shown.
  bool exceptionPending_ = false;
  // The exit status of a start that only showed the usage; -1 for a normal start.
  int usageStatus_ = -1;

  friend class WinquivexFrameAction;
};

wxDECLARE_APP(WinquivexApp);

#include "Program/WinquivexApp.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <thread>

#include <wx/clipbrd.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filehistory.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/splash.h>
#include <wx/stdpaths.h>

#include "Application/DrawingRoom.h"
#include "Dialogs/DesktopFileTypes.h"
#include "Dialogs/FileDialogFolder.h"
#include "Wx/Dialogs/WxFileDialogs.h"
#include "Wx/Dialogs/WxModalByHand.h"
#include "Wx/Dialogs/WxOpenDialogAction.h"
#include "Program/WxTrajectoryDisplayBuilder.h"
#include "Application/MainFrameAction.h"
#include "Base/quivex_error.h"
#include "Platform/FileSizeLimit.h"
#include "Platform/Log.h"
#include "Platform/ReplaceFile.h"
#include "Platform/SettingsFolders.h"
#include "Program/DrawingReserve.h"
#include "Program/WinquivexArt.h"
#include "Program/WinquivexDisplays.h"
#include "Program/WinquivexFrame.h"
#include "Program/WinquivexScript.h"
#include "Application/QuivexCommands.h"
#include "Application/QuivexMainFrame.h"
#include "Simulation/simulation_.h"

namespace {

constexpr int kRecentFiles = 4;
// The folder of the file last chosen in a file dialog, kept between runs.
const char* const kLastFolderKey = "/FileDialogs/LastFolder";
constexpr int kSplashMilliseconds = 4000;

std::string executablePath() {
  std::error_code ignored;
  return std::filesystem::read_symlink("/proc/self/exe", ignored).string();
}

// The file types' icons beside their MIME definitions; like those, rewritten at every
// start, failures ignored.
void writeFileTypeIcons(const std::string& dataDirectory) {
  if (dataDirectory.empty()) return;
  const std::filesystem::path folder = std::filesystem::path(dataDirectory) / "icons/hicolor/32x32/mimetypes";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  for (int type = 0; type < 2; ++type) {
    const std::string path = (folder / (std::string(kDesktopFileTypes[type].iconName) + ".png")).string();
    wxLogNull quiet;
    wxMemoryOutputStream png;
    if (!fileTypeIcon(type).ConvertToImage().SaveFile(png, wxBITMAP_TYPE_PNG)) continue;
    // Saved as every file at a name the program picks itself.
    std::string failure;
    Platform::replacePickedFileContents(
        path, std::ios::out | std::ios::binary,
        [&png](std::ostream& out) {
          const wxStreamBuffer* bytes = png.GetOutputStreamBuffer();
          out.write(static_cast<const char*>(bytes->GetBufferStart()), static_cast<std::streamsize>(png.GetSize()));
        },
        failure);
  }
}

constexpr int kUsageStatus = 2;

const char* const kUsage =
    "usage: winquivex [FILE]\n"
    "Starts the simulator's window. A FILE named here (the desktop names the .sim or .qvx\n"
    "file opened with the program) is not opened: use File > Open.\n"
    "  -h, --help  shows this text\n";

// What the command line asks beyond a normal start: 0 to show the usage and stop,
// kUsageStatus for an option the program does not know (written to the error
// stream), -1 for a normal start. The toolkit has taken its own options out already.
int usageStatus(int argc, const wxCmdLineArgsArray& argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i].utf8_string();
    if (argument == "--") break;
    if (argument == "-h" || argument == "--help") {
      std::cout << kUsage << std::flush;
      return 0;
    }
    if (argument.size() > 1 && argument[0] == '-') {
      std::cerr << "winquivex: unknown option \"" << argument << "\"\n" << kUsage << std::flush;
      return kUsageStatus;
    }
  }
  return -1;
}

}  // namespace

// The neutral frame's way to the frame window, which may not exist (yet or any more).
class WinquivexFrameAction : public MainFrameAction {
 public:
  explicit WinquivexFrameAction(WinquivexApp* app) : app_(app) {}
  void refreshMainFrame() override { app_->refreshFrameWindow(); }

 private:
  WinquivexApp* app_;
};

WinquivexApp::WinquivexApp() {
  // A save or a swap file past the file-size limit fails with a message, not a kill.
  Platform::ignoreFileSizeSignal();
  Bind(wxEVT_IDLE, &WinquivexApp::onIdle, this);
}

WinquivexApp::~WinquivexApp() {
  Platform::setLockWaitPoll(nullptr);
  Platform::setLockWaitReporter(nullptr);
  Platform::setSaveNoticeReporter(nullptr);
  QuivexApp::shutdown();
}

QuivexMainFrame* WinquivexApp::createMainFrame() {
  opener_ = new WxOpenDialogAction;
  return new QuivexMainFrame(opener_, this, new WinquivexFrameAction(this));
}

bool WinquivexApp::OnInit() {
  // Nothing is created for a usage: OnRun returns its status at once.
  usageStatus_ = usageStatus(argc, argv);
  if (usageStatus_ >= 0) return true;
  // A file named on the command line is not opened, but it keeps the splash away.
  const bool anyArgument = argc > 1;
  SetAppName("quivex");
  // The toolkit's own settings (the recent-file list) go where desktop programs keep
  // theirs: $XDG_CONFIG_HOME/quivex/quivex.conf, the folder of the program's settings
  // when those cannot be kept in the program folder.
  wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
  const std::string userFolder = Platform::userSettingsFolder();
  if (!userFolder.empty()) {
    std::error_code ignored;  // a folder that cannot be made leaves the list unsaved
    std::filesystem::create_directories(userFolder, ignored);
    wxConfigBase::Set(new wxFileConfig("quivex", wxEmptyString,
                                       wxString::FromUTF8((userFolder + "/quivex.conf").c_str()), wxEmptyString,
                                       wxCONFIG_USE_LOCAL_FILE));
  }
  wxConfigBase* config = wxConfigBase::Get();
  history_ = std::make_unique<wxFileHistory>(kRecentFiles, CommandId::RecentFileFirst);
  history_->Load(*config);
  writeDesktopFileTypes(userDataDirectory(), executablePath());
  writeFileTypeIcons(userDataDirectory());

  const char* script = std::getenv("QUIVEX_GUI_SCRIPT");
  // A scripted run never waits for a person, not even for the simulator's question.
  if (script && *script) scriptedAnswers().active = true;
  // Before the simulator: its swap manager keeps points in memory only beside it.
  keepDrawingReserve();
  if (!createFrameAndSimulator()) return false;
  registerResultDisplays(*mainFrame());
  registerTrajectoryDisplay(simulator());
  // The file dialogs open beside the displayed simulation's file.
  fileDialogFolders().setCurrentFileSource([this]() -> std::string {
    QuivexMainFrame* frame = mainFrame();
    const std::vector<simulation_*> displayed = frame ? frame->getDisplayedSimulations() : std::vector<simulation_*>();
    return displayed.empty() ? std::string() : displayed.front()->getFileName();
  });
  fileDialogFolders().setLastFolder(config->Read(kLastFolderKey).utf8_string());
  frameWindow_ = new WinquivexFrame(mainFrame(), history_.get());
  opener_->attachFrameWindow(frameWindow_, frameWindow_->GetStatusBar());
  // A save that waits for another program's lock says so in the status bar, and a save
  // of this thread in the wait window too (SaveWait), which can give it up. Another
  // thread's save says it once the main loop runs. Shown as a command's help is, in a
  // pane as wide as the text, and the pane's own text comes back once the wait is over.
  Platform::setLockWaitReporter([this](const std::string& text) {
    if (!text.empty()) std::cerr << text << std::endl;
    const auto show = [this, text] {
      if (frameWindow_ && frameWindow_->GetStatusBar()) {
        frameWindow_->showPassingText(wxString::FromUTF8(text.c_str()), !text.empty());
        frameWindow_->GetStatusBar()->Update();
      }
    };
    if (!wxIsMainThread()) {
      CallAfter(show);
      return;
    }
    show();
    if (QuivexMainFrame* frame = mainFrame()) frame->saveWait().report(text);
  });
  // A folder whose file system has no locks is said once, where the user looks too.
  Platform::setSaveNoticeReporter([this](const std::string& text) {
    std::cerr << text << std::endl;
    const auto show = [this, text] {
      if (!frameWindow_ || !frameWindow_->GetStatusBar()) return;
      frameWindow_->showPassingText(wxString::FromUTF8(text.c_str()), true);
      frameWindow_->GetStatusBar()->Update();
    };
    if (wxIsMainThread())
      show();
    else
      CallAfter(show);
  });
  // Between its tries, a save of this thread lets the main loop go on.
  Platform::setLockWaitPoll([this](std::chrono::milliseconds pause) {
    QuivexMainFrame* frame = wxIsMainThread() ? mainFrame() : nullptr;
    if (frame) return frame->saveWait().poll(pause);
    std::this_thread::sleep_for(pause);
    return true;
  });
  frameWindow_->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    // Nor may the window close under a save that waits for a lock: the save still
    // works on the simulations, and says how to give it up.
    if (QuivexMainFrame* frame = mainFrame(); frame && frame->saveWait().inWait() && event.CanVeto()) {
      event.Veto();
      return;
    }
    // A running dialog's caller still works on the frame and the simulations: the
    // dialog has to be closed first.
    if (wxDialog* dialog = innermostRunningDialog(); dialog && event.CanVeto()) {
      event.Veto();
      dialog->Raise();
      return;
    }
    try {
      // Unsaved work is asked about first; Cancel keeps the program and its runs.
      if (!event.CanVeto())
        shutdown();
      else if (!requestExit())
        event.Veto();
    } catch (...) {
    }
  });
  refreshFrameWindow();
  frameWindow_->restorePlacement(*config);
  frameWindow_->Show();

  if (!anyArgument)
    splash_ = new wxSplashScreen(splashBitmap(), wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT, kSplashMilliseconds,
                                 nullptr, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxBORDER_SIMPLE | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR);

  // A limit that leaves too little for drawing is said at once: every file would be
  // refused.
  if (const std::string refused =
          drawingRoomRefusal("The program cannot open or make a simulation under its memory limit:", 0.0);
      !refused.empty())
    opener_->showMessage(getErrorMessage(quivex_error(ErrorMemoryAllocation, refused)), "Not enough memory");

  if (script && *script) {
    script_ = std::make_unique<WinquivexScript>(script, *this);
    script_->start();
  }
  return true;
}

int WinquivexApp::OnRun() {
  if (usageStatus_ >= 0) return usageStatus_;
  const int status = wxApp::OnRun();
  return scriptFailed_ ? 3 : status;
}

int WinquivexApp::FilterEvent(wxEvent& event) {
  const wxEventType type = event.GetEventType();
  // A window of the frame drawn: the frame is on the screen and may take its place.
  if (type == wxEVT_PAINT && frameWindow_ && frameWindow_->awaitsRestoredPlace())
    if (auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
        window && wxGetTopLevelParent(window) == frameWindow_)
      frameWindow_->takeRestoredPlace();
  // A key or button anywhere closes the splash and goes no further.
  if (splash_ && splash_->IsShown()) {
    if (type == wxEVT_KEY_DOWN || type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN) {
      splash_->Close(true);
      return Event_Processed;
    }
  }
  return Event_Skip;
}

bool WinquivexApp::OnExceptionInMainLoop() {
  // Left to wx, the exception would end the innermost modal loop and be thrown again
  // past the code that closes that dialog's window, which stays open over freed
  // objects. Memory refused to one command must cost that command only.
  std::string what = "An unknown error occurred.";
  try {
    throw;
  } catch (const std::exception& error) {
    what = error.what();
  } catch (const quivex_error& error) {
    what = getErrorMessage(error);
  } catch (...) {
  }
  QUIVEX_LOG(1, "Event handler failed: " + what);
  // Shown once the handler's caller is done; a handler failing again meanwhile adds no
  // second box.
  if (!exceptionPending_) {
    exceptionPending_ = true;
    CallAfter([this, what] {
      exceptionPending_ = false;
      showErrorBox(what, "Error");
    });
  }
  return true;
}

void WinquivexApp::onIdle(wxIdleEvent& event) {
  event.Skip();
  QuivexMainFrame* frame = mainFrame();
  if (!frame) return;
  try {
    if (frame->runOneQueuedCommand()) event.RequestMore();
  } catch (...) {
    // A queued message's failure is the engine's to report; the loop goes on.
  }
}

void WinquivexApp::wakeUIThread() { wxWakeUpIdle(); }

void WinquivexApp::shutdown() {
  QuivexApp::shutdown();
  script_.reset();
  // The splash must not keep the program alive once the frame window is gone.
  if (splash_) splash_->Destroy();
  if (frameWindow_) {
    if (opener_) opener_->attachFrameWindow(nullptr, nullptr);
    if (history_) history_->Save(*wxConfigBase::Get());
    frameWindow_->savePlacement(*wxConfigBase::Get());
    wxConfigBase::Get()->Write(kLastFolderKey, wxString::FromUTF8(fileDialogFolders().lastFolder().c_str()));
    fileDialogFolders().setCurrentFileSource(nullptr);
    WinquivexFrame* window = frameWindow_;
    frameWindow_ = nullptr;
    window->Destroy();
  }
}

int WinquivexApp::OnExit() {
  shutdown();
  // Copied pictures and texts stay available after the program has gone.
  if (wxTheClipboard->Open()) {
    wxTheClipboard->Flush();
    wxTheClipboard->Close();
  }
  delete wxConfigBase::Set(nullptr);
  return wxApp::OnExit();
}

void WinquivexApp::refreshFrameWindow() {
  if (!frameWindow_) return;
  frameWindow_->updateMenuItems();
  frameWindow_->updateToolBarButtons();
}

void WinquivexApp::setTitle(const std::string& title) {
  if (frameWindow_) frameWindow_->SetTitle(wxString::FromUTF8(title.c_str()));
}

void WinquivexApp::addToRecentFileList(const std::filesystem::path& path) {
  history_->AddFileToHistory(wxString::FromUTF8(path.string().c_str()));
  history_->Save(*wxConfigBase::Get());
}

std::string WinquivexApp::getRecentFile(int index) {
  if (index < 0 || index >= kRecentFiles) throw std::out_of_range("recent file index");
  if (static_cast<std::size_t>(index) >= history_->GetCount()) return "";
  return history_->GetHistoryFile(index).utf8_string();
}

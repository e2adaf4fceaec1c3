// The GUI program saving over a file that another program holds locked: the window is
// drawn and follows the screen while the save waits, the wait says for which process and
// Give Up in its window answers, leaving the old file and the work unsaved (and asked
// about at exit); the commands that would start another save or close the work are
// refused meanwhile, and the file let go lets the save finish. No lock file is left.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <wx/image.h>

#include "GUI/WinquivexProgram.h"
#include "GUI/WinquivexShots.h"
#include "support/BindfsMount.h"
#include "support/FileLockHolder.h"
#include "support/FolderEntries.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

const std::string kExampleSim = std::string(QUIVEX_TEST_BINARY_DIR) + "/examples/bulk_cu_20keV.sim";
constexpr char kOldContents[] = "old contents\n";

// Another program that holds the file locked, let go once the file `releaseWhen` names
// appears (the script's sign), when the test ends it, or after `limit`, so that a
// program that cannot go on without it ends.
class HeldFile {
 public:
  HeldFile(const std::string& file, const std::string& releaseWhen, std::chrono::seconds limit)
      : holder_(file), pid_(holder_.pid()) {
    watcher_ = std::thread([this, releaseWhen, limit] {
      const auto end = std::chrono::steady_clock::now() + limit;
      while (!stop_ && !(signSeen_ = fs::exists(releaseWhen)) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      holder_.letGo();
      letGo_ = true;
    });
  }
  ~HeldFile() {
    stop_ = true;
    watcher_.join();
  }
  bool held() const { return holder_.failure().empty() && pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Whether it let go on the script's sign, not at its limit or the test's end.
  bool letGoOnTheSign() const { return signSeen_; }
  bool holding() const { return !letGo_; }

 private:
  FileLockHolder holder_;
  const pid_t pid_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> signSeen_{false};
  std::atomic<bool> letGo_{false};
  std::thread watcher_;
};

// A program that waits for the lock for good holds it this long at most: the script's
// later lines then fail, where they wait for the wait window, instead of the test
// running out of time.
constexpr std::chrono::seconds kHeldAtMost{60};

class WinquivexSaveWait : public testing::Test {
 protected:
  void SetUp() override {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    fs::create_directories(held());
    dir.write("held/run.sim", kOldContents);
  }
  std::string held() const { return dir.file("held"); }
  std::string target() const { return dir.file("held/run.sim"); }
  std::string log() const { return readWholeFile(dir.file("stderr.txt")); }
  std::size_t logCount(const std::string& text) const {
    const std::string all = log();
    std::size_t count = 0;
    for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++count;
    return count;
  }
  std::string pane0(const std::string& dump) const {
    const std::vector<std::string> panes = dumpLines(dir.file(dump), "pane0 ");
    return panes.empty() ? std::string() : panes.front();
  }
  std::string title(const std::string& dump) const {
    const std::vector<std::string> titles = dumpLines(dir.file(dump), "title ");
    return titles.empty() ? std::string() : titles.front();
  }
  std::string waitText(const HeldFile& holder) const {
    return "Waiting for process " + std::to_string(holder.pid()) + " to let go of the file \"" +
           fs::canonical(target()).string() + "\"...";
  }

  // The example opened, its settings changed (a beam diameter typed in the microscope dialog), and
  // Save As over the held file, up to the wait window.
  std::vector<std::string> saveOverTheHeldFile() const {
    return {"file " + kExampleSim, "command 57601", "command 32773", "type 1060 7.5", "press ok", "press ok",
            "dump " + dir.file("changed.txt"), "answer yes", "file " + target(), "command 57604",
            "window Waiting to Save"};
  }

  TempDir dir;
};

TEST_F(WinquivexSaveWait, TheWindowIsDrawnAndAnswersWhileASaveWaitsAndGiveUpKeepsTheOldFile) {
  HeldFile other(target(), dir.file("never"), kHeldAtMost);
  ASSERT_TRUE(other.held());
  std::vector<std::string> script = saveOverTheHeldFile();
  script.insert(script.end(),
                {"dialog-shot " + dir.file("wait.png"),
                 // The frame is drawn again and takes a new place and size meanwhile.
                 "place 20 20 1000 720", "shot " + dir.file("frame.png"), "screen-shot " + dir.file("waiting.png"),
                 "dump " + dir.file("waiting.txt"),
                 // Neither another save nor a close starts meanwhile.
                 "command 57603", "command 32941", "dump " + dir.file("refused.txt"),
                 // Give Up.
                 "press cancel", "window", "dump " + dir.file("given-up.txt"),
                 "screen-shot " + dir.file("given-up.png"), "answer no", "exit"});
  ASSERT_EQ(runProgram(dir, script, "nosplash"), 0) << log();

  EXPECT_EQ(title("changed.txt").rfind("*", 0), 0u) << title("changed.txt");
  // The wait said what for, in the status bar and in its window.
  EXPECT_EQ(pane0("waiting.txt"), waitText(other));
  const std::vector<std::string> dialogs = dumpLines(dir.file("waiting.txt"), "dialog ");
  EXPECT_NE(std::find(dialogs.begin(), dialogs.end(), "Waiting to Save"), dialogs.end());
  EXPECT_EQ(dumpLines(dir.file("waiting.txt"), "frame "), std::vector<std::string>{"20 20 1000 720"});
  expectNotBlank(dir.file("wait.png"), 5);
  expectNotBlank(dir.file("frame.png"));
  EXPECT_GT(darkPixelsInView(dir.file("frame.png"), dir.file("waiting.txt")), 100u);
  keepShot(dir.file("waiting.png"));
  // Save and Close asked nothing and took nothing away.
  EXPECT_EQ(logCount("save dialog ["), 1u) << log();
  EXPECT_EQ(dumpLines(dir.file("refused.txt"), "node "), dumpLines(dir.file("changed.txt"), "node "));
  // Given up: the old file as it was, nothing left beside it, the user told, the work
  // still marked and asked about at exit.
  EXPECT_EQ(readWholeFile(target()), kOldContents);
  EXPECT_EQ(folderEntries(held()), std::vector<std::string>{"run.sim"});
  EXPECT_EQ(logCount("message [Error saving simulation!] Error when trying to write to a file.\nthe file could not "
                     "be written: \"" + target() + "\" (the save was given up while it waited for another "
                     "program's lock)\n"),
            1u)
      << log();
  EXPECT_EQ(title("given-up.txt"), title("changed.txt"));
  EXPECT_EQ(pane0("given-up.txt"), pane0("changed.txt"));
  EXPECT_EQ(dumpLines(dir.file("given-up.txt"), "dialog "), std::vector<std::string>{});
  EXPECT_EQ(logCount("question [Quivex v3.3] Save changes to bulk_cu_20keV.sim?"), 1u) << log();
  keepShot(dir.file("given-up.png"));
}

TEST_F(WinquivexSaveWait, ASaveThatWaitsFinishesOnceTheLockIsLetGo) {
  HeldFile other(target(), dir.file("release.txt"), kHeldAtMost);
  ASSERT_TRUE(other.held());
  std::vector<std::string> script = saveOverTheHeldFile();
  script.insert(script.end(), {"dump " + dir.file("release.txt"), "wait-pane 0 Ready", "dump " + dir.file("saved.txt"),
                               "exit"});
  ASSERT_EQ(runProgram(dir, script, "nosplash"), 0) << log();

  EXPECT_EQ(pane0("release.txt"), waitText(other));
  EXPECT_EQ(title("saved.txt"), target());
  EXPECT_EQ(dumpLines(dir.file("saved.txt"), "dialog "), std::vector<std::string>{});
  EXPECT_NE(readWholeFile(target()), kOldContents);
  EXPECT_EQ(folderEntries(held()), std::vector<std::string>{"run.sim"});
  EXPECT_EQ(logCount("[Error saving simulation!]"), 0u) << log();
}

// On a FUSE file system that passes locks on to the folder below, where a lock request
// ends on no signal, a save only tries the lock. The program started by an ordinary
// user: Give Up ends the wait at once, and after two of them Exit ends the program at once
// while the other program still holds the file (in the folder below), nothing of it left
// open on the file system, which unmounts. The program stayed, SIGKILL or not, until the
// holder let go: a Give Up left its lock request in the file system.
TEST_F(WinquivexSaveWait, GiveUpAndExitEndAtOnceWhereALockRequestDoesNotEndOnASignal) {
  if (const std::string why = bindfsUnavailable(); !why.empty()) GTEST_SKIP() << why;
  fs::create_directories(dir.file("source"));
  fs::rename(target(), dir.file("source/run.sim"));
  for (const std::string& file : {dir.file("source"), dir.file("source/run.sim")})
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  BindfsMount mount(dir.file("source"), held(), "--multithreaded --enable-lock-forwarding");
  if (!mount.mounted()) GTEST_SKIP() << mount.skipReason();
  // The folders the program writes in, everyone's.
  fs::create_directories(dir.file("program/Settings"));
  for (const char* folder : {"", "program", "program/Settings"}) fs::permissions(dir.file(folder), fs::perms::all);
  HeldFile other(dir.file("source/run.sim"), dir.file("never"), kHeldAtMost);
  ASSERT_TRUE(other.held());
  std::vector<std::string> script = saveOverTheHeldFile();
  script.insert(script.end(), {"screen-shot " + dir.file("waiting.png"), "dump " + dir.file("waiting.txt"),
                               "press cancel", "window", "dump " + dir.file("given-up.txt"),
                               "screen-shot " + dir.file("given-up.png"),
                               // Save As over it again, and Give Up again.
                               "answer yes", "file " + target(), "command 57604", "window Waiting to Save",
                               "press cancel", "window", "dump " + dir.file("given-up-again.txt"), "answer no",
                               "exit"});
  // A program that the file system keeps is freed by ending the file system's program,
  // well after the holder's limit: the test then fails instead of hanging.
  BindfsHangGuard guard(mount, kHeldAtMost + std::chrono::seconds(30));
  const int status = runProgram(dir, script, "nosplash", "1280x1024x24", false, kScriptTimeLimit,
                                "setpriv --reuid=65534 --regid=65534 --clear-groups");
  const auto ended = fs::file_time_type::clock::now();
  guard.over();
  ASSERT_EQ(status, 0) << log();
  EXPECT_TRUE(other.holding()) << "the program ended only once the file was let go";
  const auto ms = [](fs::file_time_type::duration took) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
  };
  const int givingUp = ms(fs::last_write_time(dir.file("given-up.txt")) - fs::last_write_time(dir.file("waiting.txt")));
  const int exiting = ms(ended - fs::last_write_time(dir.file("given-up-again.txt")));
  RecordProperty("give_up_ms", givingUp);
  RecordProperty("exit_ms", exiting);
  // Far below the minute that the holder holds: a wait that ended only with it fails.
  EXPECT_LT(givingUp, 15000);
  EXPECT_LT(exiting, 15000);
  std::string busy;
  EXPECT_TRUE(mount.unmountUnlessBusy(busy)) << busy;
  EXPECT_EQ(pane0("waiting.txt").rfind("Waiting for ", 0), 0u) << pane0("waiting.txt");
  EXPECT_EQ(readWholeFile(dir.file("source/run.sim")), kOldContents);
  EXPECT_EQ(folderEntries(dir.file("source")), std::vector<std::string>{"run.sim"});
  EXPECT_EQ(logCount("(the save was given up while it waited for another program's lock)"), 2u) << log();
  EXPECT_EQ(dumpLines(dir.file("given-up.txt"), "dialog "), std::vector<std::string>{});
  EXPECT_EQ(dumpLines(dir.file("given-up-again.txt"), "dialog "), std::vector<std::string>{});
  EXPECT_EQ(logCount("question [Quivex v3.3] Save changes to bulk_cu_20keV.sim?"), 1u) << log();
  keepShot(dir.file("waiting.png"));
  keepShot(dir.file("given-up.png"));
}

// On a file system without locks (a network one without its lock service) the save
// goes on without the lock, and the status bar says so, as standard error does, once.
TEST_F(WinquivexSaveWait, WhereAFolderCannotBeLockedTheSaveGoesOnAndTheStatusBarSaysSo) {
  std::vector<std::string> script = {"file " + kExampleSim, "command 57601", "command 32773", "type 1060 7.5", "press ok", "press ok",
                                     "answer yes",          "file " + target(), "command 57604",
                                     "dump " + dir.file("first.txt"), "file " + dir.file("held/again.sim"),
                                     "command 57604", "dump " + dir.file("second.txt"), "exit"};
  ASSERT_EQ(runProgram(dir, script, "nosplash", "1280x1024x24", false, kScriptTimeLimit,
                       "env LD_PRELOAD='" + std::string(QUIVEX_NO_LOCKS_SHIM) + "'"),
            0)
      << log();
  const std::string notice = "The folder \"" + fs::canonical(held()).string() +
                             "\" cannot be locked (No locks available): saves there go on without its lock";
  EXPECT_EQ(pane0("first.txt"), notice);
  EXPECT_NE(readWholeFile(target()), kOldContents);
  EXPECT_TRUE(fs::exists(dir.file("held/again.sim")));
  const std::string errors = readWholeFile(dir.file("stderr.txt"));
  std::size_t said = 0;
  for (std::size_t at = errors.find(notice); at != std::string::npos; at = errors.find(notice, at + 1)) ++said;
  EXPECT_EQ(said, 1u) << errors;
}

}  // namespace

// A save of the GUI thread that waits for another program's lock lets the window's
// loop go on: only for drawing until the save says what it waits for, then with the
// wait window and every event. The commands that loop would carry out are refused;
// Give Up ends the save (any of the GUI's) with nothing written and the work still
// unsaved, and the lock let go ends the wait with the file saved.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ApplicationTestSupport.h"
#include "Application/DoNotAskFile.h"
#include "Application/QuivexCommands.h"
#include "Platform/ReplaceFile.h"
#include "Platform/SettingsFolders.h"
#include "support/FileLockHolder.h"
#include "support/FolderEntries.h"
#include "support/TempDir.h"

using namespace apptest;

namespace {

// The application with the program's hooks: its saves report their waits and poll
// through the frame's SaveWait, as the GUI program has them.
class SavingApplication : public Application {
 protected:
  void SetUp() override {
    Application::SetUp();
    start();
    QuivexMainFrame* waiting = &frame();
    Platform::setLockWaitReporter([waiting](const std::string& text) { waiting->saveWait().report(text); });
    Platform::setLockWaitPoll([waiting](std::chrono::milliseconds pause) { return waiting->saveWait().poll(pause); });
  }
  void TearDown() override {
    Platform::setLockWaitPoll(nullptr);
    Platform::setLockWaitReporter(nullptr);
    Application::TearDown();
  }

  // A displayed simulation with changed settings, whose Save As the user points at
  // target.
  simulation_* changedSimulation(const std::string& target) {
    simulation_* simulation = addDisplayedSimulation(*app, "run.sim");
    frame().markUnsavedWork({simulation});
    opener().fileAnswers.push_back(FileDialogResult(target, false));
    return simulation;
  }

  // What the wait says while holder holds the file name of folder.
  static std::string waitText(const FileLockHolder& holder, const TempDir& folder, const std::string& name) {
    return "Waiting for process " + std::to_string(holder.pid()) + " to let go of the file \"" +
           std::filesystem::canonical(folder.path()).string() + "/" + name + "\"...";
  }
};

}  // namespace

TEST_F(SavingApplication, AWaitShowsRefusesCommandsAndCanBeGivenUp) {
  TempDir folder;
  const std::string target = folder.write("run.sim", "old");
  simulation_* simulation = changedSimulation(target);
  FileLockHolder other(target);
  ASSERT_TRUE(other.holds()) << other.failure();
  std::size_t callsBefore = 0, questionsBefore = 0;
  opener().eventLoopHook = [&](bool everyEvent) {
    if (!everyEvent) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return true;
    }
    // What the loop carries out while the wait window shows: none of it may start
    // another save, ask about the work or close it.
    EXPECT_TRUE(frame().saveWait().inWait());
    callsBefore = opener().calls.size();
    questionsBefore = opener().questions.size();
    for (int id : {CommandId::FileSave, CommandId::FileSaveAs, CommandId::SaveSampleAndOptions,
                   CommandId::CloseSimulation, CommandId::Exit})
      EXPECT_TRUE(executeCommand(frame(), id)) << id;
    EXPECT_EQ(opener().calls.size(), callsBefore);
    EXPECT_EQ(opener().questions.size(), questionsBefore);
    EXPECT_EQ(simulator().simulations.size(), 1u);
    return false;  // Give Up
  };

  EXPECT_FALSE(frame().fileMenuAction().saveSimulationsAs({simulation}));

  // The loop went on only for drawing until the wait was told, then with the window.
  ASSERT_FALSE(opener().eventLoops.empty());
  EXPECT_FALSE(opener().eventLoops.front());
  EXPECT_TRUE(opener().eventLoops.back());
  EXPECT_EQ(opener().saveWaits, std::vector<std::string>{waitText(other, folder, "run.sim")});
  EXPECT_EQ(opener().saveWaitHides, 1);
  EXPECT_FALSE(frame().saveWait().inWait());
  // Nothing written, the work still marked, and the user told which file is not saved.
  EXPECT_EQ(readWholeFile(target), "old");
  EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"run.sim"});
  EXPECT_TRUE(simulation->data().hasUnsavedWork());
  EXPECT_EQ(app->title(), "*run.sim");
  ASSERT_EQ(opener().messages.size(), 1u);
  EXPECT_EQ(opener().messages[0].caption, "Error saving simulation!");
  EXPECT_NE(opener().messages[0].text.find("\"" + target + "\" (" + Platform::kLockWaitGivenUp + ")"),
            std::string::npos)
      << opener().messages[0].text;
}

// Every save of the GUI waits so and can be given up, leaving its file as it was and
// saying so: the simulation's own Save, the File menu's sample and options files, and a
// settings file the program keeps.
TEST_F(SavingApplication, EverySaveCanBeGivenUp) {
  TempDir folder;
  simulation_* simulation = addDisplayedSimulation(*app, folder.file("run.sim"));
  frame().markUnsavedWork({simulation});
  const auto command = [this](int id, const std::string& chosen) {
    return [this, id, chosen] {
      if (!chosen.empty()) opener().fileAnswers.push_back(FileDialogResult(chosen, false));
      executeCommand(frame(), id);
    };
  };
  const struct {
    const char* what;
    std::string file;
    std::function<void()> save;
    const char* caption;
  } cases[] = {
      {"Save", folder.file("run.sim"), command(CommandId::FileSave, ""), "Error saving simulation!"},
      {"Save Sample and Options", folder.file("both.sim"),
       command(CommandId::SaveSampleAndOptions, folder.file("both.sim")), "Save Simulation Error!"},
      {"Save Sample", folder.file("sample.sam"), command(CommandId::SaveSample, folder.file("sample.sam")),
       "Save Sample Error!"},
      {"the changes notice's \"do not tell again\"", Platform::settingsFileToWrite(kDoNotAskFileName),
       [this] {
         Platform::resetSettingsWriteFailureReport();
         opener().noticeAnswer = {ChangesNoticeResult::Ok, true};
         frame().onOptionsChanged();
       },
       "Settings not saved"},
  };
  opener().eventLoopHook = [](bool everyEvent) {
    if (everyEvent) return false;  // Give Up once the wait shows
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return true;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    { std::ofstream(c.file) << "old"; }
    const std::size_t shown = opener().saveWaits.size(), messages = opener().messages.size();
    {
      FileLockHolder other(c.file);
      ASSERT_TRUE(other.holds()) << other.failure();
      c.save();
    }
    EXPECT_EQ(opener().saveWaits.size(), shown + 1);
    EXPECT_EQ(readWholeFile(c.file), "old");
    ASSERT_EQ(opener().messages.size(), messages + 1);
    EXPECT_EQ(opener().messages.back().caption, c.caption);
    EXPECT_NE(opener().messages.back().text.find(c.file), std::string::npos) << opener().messages.back().text;
  }
  EXPECT_TRUE(simulation->data().hasUnsavedWork());
}

TEST_F(SavingApplication, AWaitEndsWithTheFileSavedOnceTheLockIsLetGo) {
  TempDir folder;
  const std::string target = folder.write("run.sim", "old");
  simulation_* simulation = changedSimulation(target);
  FileLockHolder other(target);
  ASSERT_TRUE(other.holds()) << other.failure();
  const std::string said = waitText(other, folder, "run.sim");
  opener().eventLoopHook = [&](bool everyEvent) {
    if (everyEvent) other.letGo();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return true;
  };

  EXPECT_TRUE(frame().fileMenuAction().saveSimulationsAs({simulation}));

  EXPECT_EQ(opener().saveWaits, std::vector<std::string>{said});
  EXPECT_EQ(opener().saveWaitHides, 1);
  EXPECT_TRUE(opener().messages.empty());
  EXPECT_NE(readWholeFile(target), "old");
  EXPECT_FALSE(simulation->data().hasUnsavedWork());
  EXPECT_EQ(app->title(), target);
}

// Only a save of the GUI thread, and only the first, runs the loop and shows the wait:
// another thread's save (the engine's) pauses as without the window, and so does a
// save started from inside the loop.
TEST_F(SavingApplication, OnlyTheGuiThreadsOwnSaveRunsTheLoop) {
  SaveWait& wait = frame().saveWait();
  std::thread([&] {
    EXPECT_TRUE(wait.poll(std::chrono::milliseconds(1)));
    wait.report("Waiting for another program to let go of the file \"/a/r.sim\"...");
  }).join();
  EXPECT_TRUE(opener().eventLoops.empty());
  EXPECT_TRUE(opener().saveWaits.empty());

  opener().eventLoopHook = [&](bool) {
    EXPECT_TRUE(wait.inWait());
    EXPECT_TRUE(wait.poll(std::chrono::milliseconds(1)));
    wait.report("Waiting for another program to let go of the file \"/b/r.sim\"...");
    return true;
  };
  EXPECT_TRUE(wait.poll(std::chrono::milliseconds(1)));
  EXPECT_EQ(opener().eventLoops, std::vector<bool>{false});
  EXPECT_TRUE(opener().saveWaits.empty());
  EXPECT_FALSE(wait.inWait());
}

// A front end in the style of the GUI: calls from engine threads are queued on a
// RequestQueue for the user-interface thread, which runs them one at a time while idle;
// only report_error and askUserYesNo wait for that thread's answer.

#include "Threads/QuivexUIMessageInterface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "Threads/RequestQueue.h"
#include "Threads/ThreadTestSupport.h"

namespace {

// One record serves every kind of call; act fills in answer, and ask reads it back after the
// user-interface thread has acted on the command.
struct UICommand {
  enum Kind { Status, Ask, Report, Tell, Pass } kind;
  explicit UICommand(Kind k) : kind(k) {}
  SimulationStatus status{};
  std::string text, caption;
  quivex_error error{};
  int flags = 0;
  int answer = 0;
};

// The thread that constructs the object is taken as the user-interface thread, so each test builds
// it on the thread that later calls processPending.
class QueuedUI : public QuivexUIMessageInterface {
 public:
  QueuedUI() : uiThread_(std::this_thread::get_id()) {}

  void updateStatusBar(const SimulationStatus& status) override {
    // Allocated on the heap because post may return before the command is acted on; whichever path
    // acts on it deletes it afterwards.
    auto* command = new UICommand(UICommand::Status);
    command->status = status;  // a copy: the engine keeps no reference
    post(command);
  }
  bool askUserYesNo(const std::string& text, const std::string& caption) override {
    // A stack object is enough here: ask returns only after the command has been served, so the
    // command outlives every use by the other thread.
    UICommand command(UICommand::Ask);
    command.text = text;
    command.caption = caption;
    return ask(command) != 0;
  }
  int report_error(const quivex_error& error) override {
    UICommand command(UICommand::Report);
    command.error = error;
    return ask(command);
  }
  void tellUser(const std::string& text, const std::string& caption) override {
    auto* command = new UICommand(UICommand::Tell);
    command->text = text;
    command->caption = caption;
    post(command);
  }
  void passMsg(int flags) override {
    auto* command = new UICommand(UICommand::Pass);
    command->flags = flags;
    post(command);
  }

  // Idle processing on the user-interface thread.
  void processPending() {
    UICommand* command = nullptr;
    EventFlag* waiter = nullptr;
    // A non-null waiter marks a command from ask, which lives on the asking thread's stack: it is
    // set only after act has written the answer, and the command is never deleted here.
    while (queue_.pop(command, waiter)) {
      act(*command);
      if (waiter)
        waiter->set();
      else
        delete command;
    }
  }

  EventFlag idle;  // set whenever something is queued
  std::vector<std::string> shown;  // touched on the user-interface thread only

 private:
  bool onUIThread() const { return std::this_thread::get_id() == uiThread_; }
  void post(UICommand* command) {
    if (onUIThread()) {
      act(*command);
      delete command;
    } else {
      queue_.push(command, false);
    }
  }
  int ask(UICommand& command) {
    // Queueing from the user-interface thread would wait for a pop that only this same thread
    // makes, so the call acts at once instead.
    if (onUIThread())
      act(command);
    else
      queue_.pushAndWait(&command);
    return command.answer;
  }
  void act(UICommand& c) {
    switch (c.kind) {
      case UICommand::Status:
        shown.push_back("status " + std::to_string(c.status.progress));
        break;
      case UICommand::Ask:
        shown.push_back("ask " + c.text);
        c.answer = 1;
        break;
      case UICommand::Report:
        shown.push_back("error " + std::to_string(c.error.code));
        // For example ErrorTemporaryDirectoryInUse, shown as "error 17" in the tests, answers 33;
        // every other code answers 0.
        c.answer = c.error.code == ErrorTemporaryDirectoryInUse ? 33 : 0;
        break;
      case UICommand::Tell:
        shown.push_back(c.caption + ": " + c.text);
        break;
      case UICommand::Pass:
        shown.push_back("pass " + std::to_string(c.flags));
        break;
    }
  }

  std::thread::id uiThread_;
  std::recursive_mutex mutex_;
  // Declared after idle and mutex_, so both already exist when the queue is constructed with their
  // addresses.
  RequestQueue<UICommand> queue_{&idle, &mutex_};
};

}  // namespace

TEST(QuivexUIMessageInterface, EngineThreadCallsReturnWithoutTheUserInterfaceThread) {
  QueuedUI ui;
  QuivexUIMessageInterface& engineView = ui;
  // The user-interface thread does not process anything until the engine thread is done.
  std::thread engine([&] {
    SimulationStatus status;
    status.progress = 40;
    engineView.updateStatusBar(status);
    status.progress = 99;  // the front end holds its own copy
    engineView.passMsg(PassMsgStateChanged);
    engineView.tellUser("No scan point present", "Error");
  });
  // Joining before any processing shows that none of the three calls waited for the user-interface
  // thread.
  engine.join();
  ui.processPending();
  EXPECT_EQ(ui.shown, (std::vector<std::string>{"status 40.000000", "pass 1", "Error: No scan point present"}));
}

TEST(QuivexUIMessageInterface, ReportErrorWaitsForTheAnswerOfTheUserInterfaceThread) {
  QueuedUI ui;
  QuivexUIMessageInterface& engineView = ui;
  std::atomic<int> answerFor17{-1}, answerFor3{-1};
  std::atomic<bool> yes{false};
  std::atomic<bool> finished{false};
  std::thread engine([&] {
    answerFor17 = engineView.report_error(quivex_error(ErrorTemporaryDirectoryInUse));
    answerFor3 = engineView.report_error(quivex_error(ErrorFileOpen, "temp_0"));
    yes = engineView.askUserYesNo("Continue?", "Quivex");
    finished = true;
  });
  // The timeout matters: the engine's last step sets finished without queueing anything, so an
  // untimed wait could block and never see it.
  while (!finished) {
    ui.idle.waitFor(std::chrono::milliseconds(5));
    ui.processPending();
  }
  engine.join();
  EXPECT_EQ(answerFor17, 33);
  EXPECT_EQ(answerFor3, 0);
  EXPECT_TRUE(yes);
  EXPECT_EQ(ui.shown, (std::vector<std::string>{"error 17", "error 3", "ask Continue?"}));
}

// Here the calling thread built the object, so both calls act directly and shown is filled without
// processPending.
TEST(QuivexUIMessageInterface, CallsOnTheUserInterfaceThreadActAtOnce) {
  QueuedUI ui;
  EXPECT_EQ(ui.report_error(quivex_error(ErrorTemporaryDirectoryInUse)), 33);
  ui.passMsg(PassMsgRedraw);
  EXPECT_EQ(ui.shown, (std::vector<std::string>{"error 17", "pass 2"}));
}

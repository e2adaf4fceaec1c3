#pragma once
// An engine message made on another thread, queued for the GUI thread. The three
// messages nobody waits for delete themselves once carried out; the two questions
// stay alive so that the waiting caller can read the answer, and the caller deletes
// them.

#include <string>

#include "Threads/SimulationStatus.h"
#include "Base/quivex_error.h"

class QuivexUIMessageInternalInterface;

class QuivexAppCommand {
 public:
  virtual ~QuivexAppCommand() = default;
  virtual void execute(QuivexUIMessageInternalInterface* ui) = 0;
};

class QuivexAppCommandUpdateStatusBar : public QuivexAppCommand {
 public:
  explicit QuivexAppCommandUpdateStatusBar(const SimulationStatus& status) : status_(status) {}
  void execute(QuivexUIMessageInternalInterface* ui) override;
  const SimulationStatus& status() const { return status_; }

 private:
  SimulationStatus status_;  // a copy: the engine may reuse its record at once
};

class QuivexAppCommandAskUserYesNo : public QuivexAppCommand {
 public:
  QuivexAppCommandAskUserYesNo(std::string text, std::string caption)
      : text_(std::move(text)), caption_(std::move(caption)) {}
  void execute(QuivexUIMessageInternalInterface* ui) override;
  bool answer() const { return answer_; }

 private:
  std::string text_;
  std::string caption_;
  bool answer_ = false;
};

class QuivexAppCommandReportError : public QuivexAppCommand {
 public:
  explicit QuivexAppCommandReportError(const quivex_error& error) : code_(error.code), detail_(error.detail) {}
  void execute(QuivexUIMessageInternalInterface* ui) override;
  int answer() const { return answer_; }

 private:
  int code_;
  std::string detail_;
  int answer_ = 0;
};

class QuivexAppCommandTellUser : public QuivexAppCommand {
 public:
  QuivexAppCommandTellUser(std::string text, std::string caption)
      : text_(std::move(text)), caption_(std::move(caption)) {}
  void execute(QuivexUIMessageInternalInterface* ui) override;

 private:
  std::string text_;
  std::string caption_;
};

class QuivexAppCommandPassMsg : public QuivexAppCommand {
 public:
  explicit QuivexAppCommandPassMsg(int flags) : flags_(flags) {}
  void execute(QuivexUIMessageInternalInterface* ui) override;

 private:
  int flags_;
};

#pragma once
// A front end for engine tests: records every call, answers report_error with a
// chosen code (the record's own code by default, as the console does) and never
// blocks. Thread-safe, since engine threads call it.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Threads/QuivexUIMessageInterface.h"

class RecordingUI : public QuivexUIMessageInterface {
 public:
  struct Told {
    std::string text;
    std::string caption;
  };

  void updateStatusBar(const SimulationStatus& status) override {
    std::lock_guard<std::mutex> lock(mutex_);
    statuses_.push_back(status);
  }
  bool askUserYesNo(const std::string& text, const std::string& caption) override {
    std::lock_guard<std::mutex> lock(mutex_);
    questions_.push_back({text, caption});
    return yesAnswer_;
  }
  int report_error(const quivex_error& error) override {
    std::lock_guard<std::mutex> lock(mutex_);
    errors_.push_back(error);
    return errorAnswer_ < 0 ? error.code : errorAnswer_;
  }
  void tellUser(const std::string& text, const std::string& caption) override {
    std::lock_guard<std::mutex> lock(mutex_);
    told_.push_back({text, caption});
  }
  void passMsg(int flags) override {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(flags);
  }

  // Answer of report_error; negative: the record's own code.
  void answerErrorsWith(int code) {
    std::lock_guard<std::mutex> lock(mutex_);
    errorAnswer_ = code;
  }
  void answerQuestionsWith(bool yes) {
    std::lock_guard<std::mutex> lock(mutex_);
    yesAnswer_ = yes;
  }

  std::vector<SimulationStatus> statuses() const { return copy(statuses_); }
  std::vector<Told> questions() const { return copy(questions_); }
  std::vector<quivex_error> errors() const { return copy(errors_); }
  std::vector<Told> told() const { return copy(told_); }
  std::vector<int> messages() const { return copy(messages_); }
  // Number of passMsg calls with exactly these flags.
  int messageCount(int flags) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (int m : messages_) n += m == flags;
    return n;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    statuses_.clear();
    questions_.clear();
    errors_.clear();
    told_.clear();
    messages_.clear();
  }

 private:
  template <class T>
  std::vector<T> copy(const std::vector<T>& source) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return source;
  }

  mutable std::mutex mutex_;
  std::vector<SimulationStatus> statuses_;
  std::vector<Told> questions_;
  std::vector<quivex_error> errors_;
  std::vector<Told> told_;
  std::vector<int> messages_;
  int errorAnswer_ = -1;
  bool yesAnswer_ = false;
};

#include "Application/SaveWait.h"

#include "Application/OpenDialogAction.h"

SaveWait::SaveWait(OpenDialogAction& opener) : opener_(opener), guiThread_(std::this_thread::get_id()) {}

bool SaveWait::poll(std::chrono::milliseconds pause) {
  if (!onGuiThread() || depth_ > 0) {
    std::this_thread::sleep_for(pause);
    return true;
  }
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  } inside(depth_);
  return opener_.runEventLoopFor(pause, shown_);
}

void SaveWait::report(const std::string& text) {
  // A save started inside a wait is no save of the user's (commands are refused then);
  // the window shows the first one.
  if (!onGuiThread() || depth_ > 0) return;
  if (!text.empty()) {
    shown_ = true;
    opener_.showSaveWait(text);
  } else if (shown_) {
    shown_ = false;
    opener_.hideSaveWait();
  }
}

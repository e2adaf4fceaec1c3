#pragma once
// How the application's neutral code reaches the frame window: bringing the menus
// and the tool bar in line with whether a simulation is displayed.

class MainFrameAction {
 public:
  virtual ~MainFrameAction() = default;
  virtual void refreshMainFrame() = 0;
};

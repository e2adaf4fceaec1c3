#pragma once
// The widths of the main window's status-bar panes. Pane 0, where the simulation's
// state, command prompts and messages show, stretches over what the other panes
// leave; those are as wide as the widest texts they show. In a window too narrow for
// all of them pane 0 keeps room for its widest state, or for the command help it
// shows: the last pane (blank, kept for the layout, under the size grip) gives up its
// width first, then the others in proportion.

#include <vector>

// Pane 0 never gets less than its least width, nor more than this share of the bar at
// the other panes' expense.
constexpr double kPromptShare = 0.3;
// The share a command's help (the pointer on a tool-bar button or a menu item) may
// take while it shows: the longest reads whole in a window 1000 pixels wide, and the
// other panes have their widths back when it goes.
constexpr double kHelpShare = 0.6;

// The pane widths in pixels for a bar totalWidth wide: pane 0 first, then the other
// panes' widths (each at least 1), from pane 0's least width, the other panes' wanted
// widths in order, the least width the last pane keeps and the share of the bar pane 0
// may take from the others.
std::vector<int> statusPaneWidths(int totalWidth, int leastFirst, const std::vector<int>& wanted, int leastLast,
                                  double firstShare = kPromptShare);

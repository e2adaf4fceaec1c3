#pragma once
// The widths of the main window's status-bar panes. Pane 0, where the simulation's
// state, command prompts and messages show, stretches over what the other panes
// leave; those are as wide as the widest texts they show. In a window too narrow for
// all of them pane 0 keeps room for its widest state: the last pane (blank, kept for
// the layout, under the size grip) gives up its width first, then the others in
// proportion.

#include <vector>

// Pane 0 never gets less than its least width, nor more than this share of the bar at
// the other panes' expense.
constexpr double kPromptShare = 0.3;

// The pane widths in pixels for a bar totalWidth wide: pane 0 first, then the other
// panes' widths (each at least 1), from pane 0's least width, the other panes' wanted
// widths in order and the least width the last pane keeps.
std::vector<int> statusPaneWidths(int totalWidth, int leastFirst, const std::vector<int>& wanted, int leastLast);

#pragma once
// The widths of the main window's status-bar panes. Pane 0, where command prompts
// and messages show, stretches over what the other panes leave; those are as wide as
// their first texts. In a window too narrow for all of them pane 0 keeps enough room
// to be read: the last pane (blank, kept for the layout) gives up its width first,
// then the others in proportion.

#include <vector>

// Pane 0 never gets less than this share of the bar, nor more than kPromptRoom
// pixels of it at the other panes' expense.
constexpr double kPromptShare = 0.3;
constexpr int kPromptRoom = 160;
// What the last pane keeps of its width when the others need it.
constexpr int kLastPaneLeast = 16;

// The pane widths in pixels for a bar totalWidth wide: pane 0 first, then the other
// panes' widths (each at least 1), from their wanted widths in order.
std::vector<int> statusPaneWidths(int totalWidth, const std::vector<int>& wanted);

/*
 * Computes status-bar pane widths: pane 0 gets the room the wanted widths leave, at least
 * min(leastFirst, totalWidth * firstShare), and any overrun comes first from the last pane and
 * then proportionally from the others. For example, totalWidth 500, leastFirst 200, wanted {150,
 * 150, 100} and leastLast 20 give a pane 0 of 150, a deficit of 50 taken wholly from the last
 * pane, and the result {150, 150, 150, 50}.
 */
#include "Application/StatusBarLayout.h"

#include <algorithm>
#include <numeric>

std::vector<int> statusPaneWidths(int totalWidth, int leastFirst, const std::vector<int>& wanted, int leastLast,
                                  double firstShare) {
  std::vector<int> widths{0};
  widths.insert(widths.end(), wanted.begin(), wanted.end());
  const int fixed = std::accumulate(wanted.begin(), wanted.end(), 0);
  const int firstRoom = std::min(leastFirst, static_cast<int>(totalWidth * firstShare));
  widths[0] = std::max(totalWidth - fixed, firstRoom);
  int deficit = fixed - (totalWidth - widths[0]);
  if (deficit <= 0 || wanted.empty()) return widths;
  int& last = widths.back();
  const int fromLast = std::min(deficit, std::max(0, last - leastLast));
  last -= fromLast;
  deficit -= fromLast;
  const int others = fixed - wanted.back();
  for (std::size_t pane = 1; pane + 1 < widths.size() && deficit > 0 && others > 0; ++pane)
    widths[pane] = std::max(1, widths[pane] - static_cast<int>((1.0 * deficit * wanted[pane - 1] + others - 1) / others));
  return widths;
}

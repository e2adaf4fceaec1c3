#pragma once
// The main view's displays of results, registered once at the program's start.

#include <string>

class QuivexMainFrame;
class WxResultsViewWindow;

// Graphs (kinds 9 to 16, 21, 22 and the line-scan intensity curve of kind 30) and the
// energy-density map (kinds 17 and 20). frame gives the dialog opener and the message
// interface; it must outlive every display built.
void registerResultDisplays(QuivexMainFrame& frame);

// What the main view's display writes under its picture when it draws less than asked
// (the trajectories that fit, an energy mesh or diffusion refused); empty otherwise.
std::string shownDisplayNote(const WxResultsViewWindow& window);

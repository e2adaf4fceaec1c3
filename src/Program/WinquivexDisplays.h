#pragma once
// The main view's displays of results, registered once at the program's start.

class QuivexMainFrame;

// Graphs (kinds 9 to 16, 21, 22 and the line-scan intensity curve of kind 30) and the
// energy-density map (kinds 17 and 20). frame gives the dialog opener and the message
// interface; it must outlive every display built.
void registerResultDisplays(QuivexMainFrame& frame);

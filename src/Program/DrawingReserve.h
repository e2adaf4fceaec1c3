#pragma once
// The memory the program keeps for drawing its windows (Platform::memoryReserve), out of
// the room of its runs, their kept trajectories, the points in memory and the files it
// reads: the toolkit and the renderer take theirs without asking first and end the
// process when an allocation fails. The first view of a simulation takes the most (the
// renderer starts up, with its threads); afterwards only what further views and dialogs
// may add is kept.

#include <cstdint>

// What is kept until the first view is drawn, and what is kept afterwards.
std::uint64_t drawingReserveBeforeFirstView();
std::uint64_t drawingReserveAfterFirstView();

// Keeps the reserve of a program that has drawn no view yet.
void keepDrawingReserve();
// The main view has drawn: what the first view takes is no longer kept.
void firstViewDrawn();

#pragma once
// The main view's builder for the trajectory display, with its text export through
// the export-options dialog.

class quivex_simulator;

// Registers the builder; simulator outlives the view (its runtime options are read at
// each drawing and export).
void registerTrajectoryDisplay(quivex_simulator* simulator);

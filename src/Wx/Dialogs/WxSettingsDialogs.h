#pragma once
// The settings dialogs' windows. Each run function shows its dialog modally over
// parent and returns what the dialog opener's slot returns: 0 when the dialog
// ended with OK (or a wizard button, which takes its data), 1 otherwise.

#include <string>

class DisplaySettings;
class GraphData;
class OptionsADFSet;
class OptionsAdvBackSet;
class OptionsDisplay;
class OptionsGraph;
class OptionsIntensity;
class OptionsIntensityTheme;
class quivex_sample;
class simulation_;
class wxWindow;
struct TextExportOptions;

int runExportOptionsDialog(wxWindow* parent, TextExportOptions& options);
int runGraphOptionsDialog(wxWindow* parent, OptionsGraph& graph);
int runUserScalesDialog(wxWindow* parent, OptionsGraph& graph, const GraphData& data, const std::string& xTitle = "",
                        const std::string& yTitle = "");
int runDisplayOptionsDialog(wxWindow* parent, OptionsDisplay& display);
int runADFSettingsDialog(wxWindow* parent, OptionsADFSet& adf, simulation_* simulation);
int runBackscatteredSensorDialog(wxWindow* parent, int* wizardMode, OptionsAdvBackSet& sensor);
int runIntensityOptionsDialog(wxWindow* parent, quivex_sample* sample, OptionsIntensity& intensity);
int runIntensityThemeDialog(wxWindow* parent, OptionsIntensityTheme& theme);

// Test hook: called with each settings dialog right after it is laid out and
// before it runs, so a test can drive it with posted events. Null in the program.
extern void (*settingsDialogOpenedHook)(wxWindow* dialog);

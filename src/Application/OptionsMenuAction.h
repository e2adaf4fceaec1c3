#pragma once
// The settings commands: each opens its dialog on the displayed simulation's defined
// options or sample and, when accepted, applies what must take effect at once and
// announces the change (the frame's changes notice); OK with nothing changed marks and
// announces nothing. Without a displayed simulation
// they do nothing, except the runtime options, which belong to the simulator.

class OpenDialogAction;
class QuivexMainFrame;
class SettingsFingerprint;
class simulation_;

class OptionsMenuAction {
 public:
  OptionsMenuAction(QuivexMainFrame* frame, OpenDialogAction* opener) : frame_(frame), opener_(opener) {}

  void OnModifySample();
  void OnChangePhysicalModels();
  void OnSetUpMicroscope();
  void OnRuntimeOptions();
  void OnBackscatteredSensorSettings();
  void OnADFSensorSettings();
  void OnSelectDistributions();
  void OnIntensityDisplayOptions();
  // From the energy-by-position dialog: the defined group becomes the in-force one.
  void applyEnergyByPositionOptions();

 private:
  simulation_* displayedSimulation() const;
  // Whether the settings differ from before; a wizard page always counts as a change:
  // its simulation is new and in no file, and its last page's notice is how it runs.
  bool changedSince(simulation_& simulation, const SettingsFingerprint& before) const;

  QuivexMainFrame* frame_;
  OpenDialogAction* opener_;
};

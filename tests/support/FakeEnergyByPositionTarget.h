/*
 * Holds all the state one test needs for the energy-by-position panel and hands it out through
 * EnergyByPositionTarget. The target returned by target() refers back to this object, so edits
 * made through the target show up in these fields. This object must outlive every target it
 * returned.
 */
#pragma once
// One simulation's energy-by-position group, distributions and two sample copies,
// as the energy-by-position panel edits them.

#include <memory>
#include <mutex>
#include <string>

#include "Dialogs/DEpos_Dlg.h"
#include "Options/OptionsDistributions.h"
#include "Options/OptionsEnergyByPosition.h"
#include "SampleObjects/Region_Info.h"
#include "Sample/quivex_sample.h"

struct FakeEnergyByPositionSimulation {
  OptionsEnergyByPosition defined;
  OptionsEnergyByPosition inForce;
  OptionsDistributions distributions;
  quivex_sample definedSample;
  quivex_sample inForceSample;
  std::recursive_mutex mutex;

  // Stores a new region under id, with ownership passing to the sample, and replaces any region
  // already at that id; id 3 gets the name R3.
  static void addRegion(quivex_sample& sample, int id, bool checked = false) {
    auto* region = new Region_Info();
    region->regionId = id;
    region->name = "R" + std::to_string(id);
    region->checkedFlag = checked;
    sample.regions[id].reset(region);
  }

  struct Target : EnergyByPositionTarget {
    explicit Target(FakeEnergyByPositionSimulation& s) : s(s) {}
    OptionsEnergyByPosition& definedGroup() override { return s.defined; }
    OptionsEnergyByPosition& inForceGroup() override { return s.inForce; }
    const OptionsDistributions& definedDistributions() override { return s.distributions; }
    quivex_sample& definedSample() override { return s.definedSample; }
    quivex_sample& inForceSample() override { return s.inForceSample; }
    std::recursive_mutex& lock() override { return s.mutex; }
    FakeEnergyByPositionSimulation& s;
  };
  std::unique_ptr<EnergyByPositionTarget> target() { return std::make_unique<Target>(*this); }
};

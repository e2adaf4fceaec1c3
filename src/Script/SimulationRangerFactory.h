/*
 * Two class templates turn a ranger class R into its factory. Each stores the label it is given
 * and passes it to R's constructor, so every ranger it makes carries that label.
 * newRangerFromValues makes a blank ranger, and the sample variant sets its targets, before
 * converting the three bounds from R::value_type to double for setRange.
 */
#pragma once
// The factories the RANGE and RANGE_SAMPLE name tables hold: one per name, each
// making blank rangers of one class labelled with the command and name.

#include <any>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Script/SimulationRangerFactoryAny.h"

template <typename R>
class SimulationRangerFactory : public SimulationRangerFactoryAny {
 public:
  using T = typename R::value_type;

  explicit SimulationRangerFactory(std::string label) : label_(std::move(label)) {}

  std::unique_ptr<SimulationRangerAny> newRanger() const override { return std::make_unique<R>(label_); }

  std::unique_ptr<SimulationRangerAny> newRangerFromValues(const std::any& begin, const std::any& end,
                                                           const std::any& step) const override {
    // Each std::any must hold exactly T. An int held where T is double throws std::bad_any_cast
    // before setRange runs, and the unique_ptr then deletes the fresh ranger. An unsigned 3 held
    // for an unsigned T reaches setRange as 3.0.
    auto ranger = newRanger();
    ranger->setRange(static_cast<double>(std::any_cast<T>(begin)), static_cast<double>(std::any_cast<T>(end)),
                     static_cast<double>(std::any_cast<T>(step)));
    return ranger;
  }

 private:
  std::string label_;
};

template <typename R>
class SimulationSampleRangerFactory : public SimulationSampleRangerFactoryAny {
 public:
  using T = typename R::value_type;

  explicit SimulationSampleRangerFactory(std::string label) : label_(std::move(label)) {}

  std::unique_ptr<SimulationRangerAny> newRanger() const override { return std::make_unique<R>(label_); }

  std::unique_ptr<SimulationRangerAny> newRangerFromValues(const std::vector<unsigned>& targets,
                                                           const std::any& begin, const std::any& end,
                                                           const std::any& step) const override {
    auto ranger = newRanger();
    // The targets are in place before setRange is called.
    ranger->setTargets(targets);
    ranger->setRange(static_cast<double>(std::any_cast<T>(begin)), static_cast<double>(std::any_cast<T>(end)),
                     static_cast<double>(std::any_cast<T>(step)));
    return ranger;
  }

 private:
  std::string label_;
};

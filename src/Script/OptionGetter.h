#pragma once
// Names one field of one options group of a simulation's options, so the script
// commands that write options (SET and the option rangers) can share the binding.

#include "Options/simulation_options.h"

// Stateless: given a simulation's options, the referenced field of the group.
template <typename T, typename Group, T Group::*Field, Group simulation_options::*GroupMember>
struct OptionGetter {
  using value_type = T;

  T& operator()(simulation_options& options) const { return (options.*GroupMember).*Field; }
  const T& operator()(const simulation_options& options) const { return (options.*GroupMember).*Field; }
};

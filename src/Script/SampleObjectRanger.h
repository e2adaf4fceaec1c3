#pragma once
// Rangers over a dimension of sample objects: each value goes to every target
// object of the simulation's in-force sample. The objects are looked up only
// when a value is written, so a target that cannot take it fails only then.

#include <memory>
#include <string>

#include "SampleObjects/SampleObject.h"
#include "SampleObjects/SampleObjectSpheric.h"
#include "Script/RangedSampleObject.h"
#include "Script/SimulationRanger.h"

// Shared by both sample rangers. Field(simulation, index) gives a reference to
// the ranged field of the target object at index.
template <typename T, typename Field, typename Assign = HelperFunc::assign_c<T>>
class SampleRangerOf : public SimulationRanger<T> {
 public:
  using Base = SimulationRanger<T>;

  explicit SampleRangerOf(std::string label) : Base(std::move(label)) {}

  // Every target gets the same value, in target order; targets written before
  // one that fails keep their value. The current value advances once, always.
  bool applyNext(simulation_* simulation) override {
    struct AdvanceOnExit {
      SampleRangerOf& ranger;
      ~AdvanceOnExit() { ranger.advance(); }
    } advanceOnExit{*this};
    bool result = false;
    for (unsigned index : this->targets()) {
      result = this->currentInRange();
      if (result) Assign()(Field()(*simulation, index), this->current());
    }
    return result;
  }

  // The field of the first target.
  void getValue(simulation_* simulation, double& out) const override {
    if (this->targets().empty()) throw QuivexScriptError("ranged sample object cannot be ranged");
    out = static_cast<double>(Field()(*simulation, this->targets().front()));
  }

  void setValue(simulation_* simulation, const double& value) override {
    const T converted = this->convertValue(value);
    for (unsigned index : this->targets()) Assign()(Field()(*simulation, index), converted);
  }

  // Every target is looked up, once the range has a value, as a write would.
  void checkValues(simulation_* simulation, std::size_t count) const override {
    this->forEachValue(count, [&](T value) {
      for (unsigned index : this->targets()) {
        const std::string invalid = Field().findInvalidValue(*simulation, index, value);
        if (!invalid.empty()) throw QuivexScriptError(this->label() + ": " + invalid);
      }
    });
  }

  std::unique_ptr<SimulationRangerAny> clone() const override {
    auto copy = std::make_unique<SampleRangerOf>(this->label());
    this->copyRangeTo(*copy);
    return copy;
  }
};

// One component of a three-component vector of any sample object.
template <Vector3 SampleObject::*Member, double Vector3::*Component>
struct SampleObjectVectorField {
  double& operator()(simulation_& simulation, unsigned index) const {
    return (findRangedObject(simulation, index)->*Member).*Component;
  }
  // A scale within the object's limits; a position or a turn any finite value,
  // which every range bound already is.
  std::string findInvalidValue(simulation_& simulation, unsigned index, double value) const {
    const SampleObject* object = findRangedObject(simulation, index);
    return object->findInvalidValue(&((object->*Member).*Component), value);
  }
};

// A member of an object that has a radius (sphere, cone, cylinder, rounded box).
template <typename T, T SampleObjectSpheric::*Member>
struct SampleObjectSphericField {
  T& operator()(simulation_& simulation, unsigned index) const {
    return findRangedSphericObject(simulation, index)->*Member;
  }
  std::string findInvalidValue(simulation_& simulation, unsigned index, double value) const {
    const SampleObjectSpheric* object = findRangedSphericObject(simulation, index);
    return object->findInvalidValue(&(object->*Member), value);
  }
};

template <Vector3 SampleObject::*Member, double Vector3::*Component>
using SampleObjectRanger = SampleRangerOf<double, SampleObjectVectorField<Member, Component>>;

template <typename T, T SampleObjectSpheric::*Member>
using SampleObjectIntegralRanger = SampleRangerOf<T, SampleObjectSphericField<T, Member>>;

#pragma once
// The elastic, energy-loss and direction models as the engine names them. The
// options and stored files keep the numbers (CrossSectionModel, EnergyLossModel,
// DirectionCosineModel); they turn into these where the options reach the models.
// A number of no model is kept as it is and picks the model's default.

#include <cstdint>

#include "Options/OptionsPhysicModel.h"

enum class ElasticModel : int32_t {
  MottInterpolation = CrossSectionMottInterpolation,
  MottVarletGauvin = CrossSectionMottVarletGauvin,
  MottBrowning = CrossSectionMottBrowning,
  Rutherford = CrossSectionRutherford,
  Reimer = CrossSectionReimer,
  Elsepa = CrossSectionElsepa,
};

enum class LossModel : int32_t {
  JoyLuo = EnergyLossJoyLuo,
  JoyLuoLowney = EnergyLossJoyLuoLowney,
  Interpolation = EnergyLossInterpolation,
  Bethe = EnergyLossBethe,
};

enum class DirectionModel : int32_t {
  Soum = DirectionCosineSoum,
  Lowney = DirectionCosineLowney,
  Varlet = DirectionCosineVarlet,
};

constexpr ElasticModel elasticModelOf(int32_t number) { return static_cast<ElasticModel>(number); }
constexpr LossModel lossModelOf(int32_t number) { return static_cast<LossModel>(number); }
constexpr DirectionModel directionModelOf(int32_t number) { return static_cast<DirectionModel>(number); }

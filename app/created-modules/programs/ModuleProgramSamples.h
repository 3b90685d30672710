#pragma once
// The built-in interactive program recipes, built in code: the price
// calculator and the "Orbital Patrol" shooter (schema version 4), and the
// "Orbital Survey" wire-solid game (schema version 6). Each call builds a
// fresh value. Pure; any thread.
#include "app/interfaces/created-modules/CreatedModule.h"
#include "app/created-modules/programs/ModuleProgram.h"

namespace Orvanta {

enum class InteractiveSample { priceCalculator, orbitalPatrol };

ModuleRecipe interactiveSample(InteractiveSample sample);
ModuleRecipe orbitalSurveySample();

// The program of a recipe's first interactive component.
std::optional<ModuleProgram> firstInteractiveProgram(const ModuleRecipe& recipe);

}  // namespace Orvanta

#pragma once
// The built-in sample recipes the creator's local examples load without an
// AI request. Samples 5 to 7 are the interactive program samples, built by
// the programs area.
// Pure; any thread; each call builds a fresh value.
#include "app/interfaces/created-modules/CreatedModule.h"

namespace Orvanta {

// 1 to 7 select those samples; every other number gives sample 0,
// "Daily habits".
ModuleRecipe sampleRecipe(int number);

}  // namespace Orvanta

#pragma once
// The two built-in native engine recipes the creator's local examples load:
// "Canyon rivals" for "racing", "Orbital instrument" for any other kind
// (carrying that kind, so only "instrument" validates). Pure; any thread.
#include <QString>

#include "app/interfaces/created-modules/CreatedModule.h"
#include "app/native-engines/ModuleNativeEngine.h"

namespace Orvanta {

ModuleNativeEngine nativeEngineSample(const QString& kind);
ModuleRecipe nativeEngineSampleRecipe(const QString& kind);

}  // namespace Orvanta

#pragma once
// The recipe's checks of the sections this area owns, which it installs
// into the creator's section checks: interactive programs and native
// worlds. Each runs its strict field check on reading, then the typed
// decoding and the semantic check of a decoded recipe (programs with
// engine events off). A section that passed the field check but does not
// decode (a wrong type, a missing key) fails with the section's invalid
// message. Pure; any thread.
#include "app/interfaces/created-modules/ModuleRecipeSectionChecks.h"

namespace Orvanta {

ModuleRecipeSectionCheck moduleProgramSectionCheck();
ModuleRecipeSectionCheck moduleWorldSectionCheck();

// Fills in every section check this area owns.
void installModuleProgramChecks(ModuleRecipeSectionChecks& checks);

}  // namespace Orvanta

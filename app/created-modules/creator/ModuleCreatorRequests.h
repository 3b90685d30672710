#pragma once
// The creator's request bodies: the validated draft from the creator's
// prompt, the automatic create-check-install path with its one correction
// after a failed interactive check, and the local test command's check.
// They run on the model through its `generateDraft` and `checkRecipe`.
//
// Thread: main thread; each body holds a QPointer to its model and checks it
// and the stop token after every co_await.
#include "app/created-modules/creator/ModuleCreatorModel.h"

namespace Orvanta {

ModuleCreatorRequestBodies moduleCreatorRequestBodies();

// The description of the one correction request: the original description,
// a line break, the repair instruction and the first 200 characters of the
// check's message. None when the failure is not corrected (not an
// interactive check's, or the description would pass 4,000 UTF-8 bytes).
std::optional<QString> moduleRepairDescription(const QString& description, const QString& checkMessage);

}  // namespace Orvanta

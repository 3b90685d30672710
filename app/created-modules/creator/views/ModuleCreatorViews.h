#pragma once
// What the creator views give the application at start: the created-module
// card for the desktop's view factory, the draft panel's maker, the one
// workspace window as the model's `openCreatedModuleWindow`, the symbols the
// views draw, and the off-screen draw of a recipe for the local checks.
// Nothing is built here: every view is made when it is first shown.
// Thread: main thread only.
#include <QWidget>

#include "app/interfaces/created-modules/CreatedModule.h"
#include "app/created-modules/creator/ModuleLocalTest.h"

namespace Orvanta {

class AppModel;
class ModuleCreatorModel;

void installModuleCreatorViews(AppModel& model);

// The draft panel the chat shows in Module Creator mode.
QWidget* makeModuleCreatorDraftView(AppModel& model, ModuleCreatorModel& creator, QWidget* parent);

// The recipe preview laid out and drawn into an image of the render's size,
// not interactive; false when the image or its painter could not be made.
bool renderModuleRecipePreview(const ModuleRecipe& recipe, const ModuleLocalTestRender& render);

}  // namespace Orvanta

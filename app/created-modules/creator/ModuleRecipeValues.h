#pragma once
// What a user enters into a created module and how it survives: the
// interaction rule of the desktop cards (a counter step, a checklist tick)
// and the carry-over of entered values into a revised recipe.
// Pure functions on values; any thread.
#include <QList>
#include <QString>

#include <optional>

#include "app/interfaces/created-modules/CreatedModule.h"

namespace Orvanta {

// `revised` with the values of `old` carried over, component by component
// (same id and kind): a counter's value (capped at the new maximum), a
// program's variable values (clamped into the new range, only while the
// mode is unchanged) and a checklist's ticks by item id. Nothing else.
ModuleRecipe carryingValues(ModuleRecipe revised, const QList<ModuleRecipe::Component>& old);

// A counter step of exactly +1 or -1 (kept within 0...maximum) or, with an
// item id, the tick of that checklist item. Anything else changes nothing.
void applyInteraction(ModuleRecipe& recipe, const QString& componentID, const std::optional<QString>& itemID,
                      double step);

}  // namespace Orvanta

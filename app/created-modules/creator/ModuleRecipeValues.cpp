/*
 * Two ways the values in a recipe change. carryingValues walks the components of a revised recipe,
 * looks up the old one with the same id and kind, and copies over what the user had entered,
 * handing program variables to carryProgram. applyInteraction edits one component of a held recipe
 * in place. In both, whatever finds no match keeps the value it already has.
 */
#include "app/created-modules/creator/ModuleRecipeValues.h"

#include <algorithm>
#include <cmath>

namespace Orvanta {

namespace {

using Json = nlohmann::json;

// Callers pass the current value as the fallback, so an absent or non-numeric bound leaves that
// value as it is.
double number(const Json& object, const char* key, double fallback) {
  const auto found = object.find(key);
  return found != object.end() && found->is_number() ? found->get<double>() : fallback;
}

// Variables carry by id while both programs run in the same mode.
void carryProgram(Json& program, const Json& old) {
  // Json::value throws on anything but an object, so this test has to come before the mode
  // comparison.
  if (!program.is_object() || !old.is_object()) return;
  // An absent mode reads as null, so two programs that both lack one count as the same mode.
  if (program.value("mode", Json()) != old.value("mode", Json())) return;
  const auto variables = program.find("variables");
  const auto oldVariables = old.find("variables");
  if (variables == program.end() || oldVariables == old.end() || !variables->is_array() || !oldVariables->is_array())
    return;
  for (auto& variable : *variables) {
    // Without the contains test, variable["id"] below would insert a null id into the revised
    // program.
    if (!variable.is_object() || !variable.contains("id")) continue;
    const auto match = std::find_if(oldVariables->begin(), oldVariables->end(), [&](const Json& candidate) {
      return candidate.is_object() && candidate.value("id", Json()) == variable["id"];
    });
    if (match == oldVariables->end() || !match->contains("value") || !(*match)["value"].is_number()) continue;
    double value = (*match)["value"].get<double>();
    // Raised to the minimum first, then lowered to the maximum: a range
    // whose minimum exceeds its maximum ends at the maximum.
    value = std::max(value, number(variable, "minimum", value));
    value = std::min(value, number(variable, "maximum", value));
    // Written back as a double, even where the old value was an integer. An old 12 in a new range
    // of 0 to 10 is stored as 10.0.
    variable["value"] = value;
  }
}

}  // namespace

ModuleRecipe carryingValues(ModuleRecipe revised, const QList<ModuleRecipe::Component>& old) {
  if (revised.components.isEmpty() || old.isEmpty()) return revised;
  for (auto& component : revised.components) {
    const auto match = std::find_if(old.cbegin(), old.cend(), [&](const auto& candidate) {
      return candidate.id == component.id && candidate.kind == component.kind;
    });
    if (match == old.cend()) continue;
    // Only the upper end is capped here: an old 8 under a new maximum of 5 becomes 5.
    if (component.kind == ModuleComponentKind::counter) component.value = std::min(match->value, component.maximum);
    if (component.program && match->program) carryProgram(*component.program, *match->program);
    if (component.kind == ModuleComponentKind::checklist) {
      for (auto& item : component.items) {
        const auto oldItem = std::find_if(match->items.cbegin(), match->items.cend(),
                                          [&](const auto& candidate) { return candidate.id == item.id; });
        // An item that is new in the revision keeps the tick state it came with.
        if (oldItem != match->items.cend()) item.completed = oldItem->completed;
      }
    }
  }
  return revised;
}

void applyInteraction(ModuleRecipe& recipe, const QString& componentID, const std::optional<QString>& itemID,
                      double step) {
  const auto component = std::find_if(recipe.components.begin(), recipe.components.end(),
                                      [&](const auto& candidate) { return candidate.id == componentID; });
  if (component == recipe.components.end()) return;
  // The item id matters only for a checklist, which returns here even when no item matches. For a
  // counter the id is ignored and the step below applies.
  if (itemID && component->kind == ModuleComponentKind::checklist) {
    const auto item = std::find_if(component->items.begin(), component->items.end(),
                                   [&](const auto& candidate) { return candidate.id == *itemID; });
    if (item != component->items.end()) item->completed = !item->completed;
    return;
  }
  if (component->kind != ModuleComponentKind::counter || (step != 1.0 && step != -1.0)) return;
  const double value = std::min(component->value + step, component->maximum);
  // At a maximum of 10, a step up from 10 gives 11 and is cut back to 10; a step down from 0 gives
  // -1 and ends at 0. NaN needs its own test because NaN < 0 is false.
  component->value = std::isnan(value) || value < 0 ? 0 : value;
}

}  // namespace Orvanta

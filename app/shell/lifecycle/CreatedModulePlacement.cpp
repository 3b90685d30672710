/*
 * Moves one module within desktop stacks that mix built-in and created modules. It builds the
 * visible order of both sides, asks DesktopModuleDrop for the order after the move, passes a
 * built-in module's move to the model, and then saves the created modules' placement through the
 * library. The result is the destination side's new order, or an error.
 */
#include "app/shell/lifecycle/CreatedModulePlacement.h"

#include "app/interfaces/created-modules/ModuleCreatorDesktopControlling.h"
#include "app/kit/cards/DesktopModuleDrop.h"
#include "app/model/AppModel.h"

namespace Orvanta {

QCoro::Task<AIAppControlResult<QStringList>> moveInterleavedModule(QPointer<AppModel> model, QString moved,
                                                                   std::optional<QString> before, DesktopSide side) {
  const auto busy = AIAppControlError::unavailable(QStringLiteral("Created modules are busy, loading, or in safe mode."));
  auto* library = model ? model->moduleCreator() : nullptr;
  if (!library || !library->isAvailable()) co_return std::unexpected(busy);
  const auto layout = model->desktopLayout(DesktopDisplayContext::primary);
  const auto created = library->desktopModules();
  DesktopArrangement arrangement;
  for (auto stack : {DesktopSide::left, DesktopSide::right}) {
    DesktopModuleOrder builtIn;
    for (auto module : layout.moduleOrder) {
      // Only modules visible on this side enter the order, so a hidden module cannot be a target.
      if (module == DesktopModule::rorirEvizar || !layout.isVisible(module) || layout.side(module) != stack) continue;
      if (!builtIn.contains(module)) builtIn.append(module);
    }
    arrangement[stack] = DesktopModuleDrop::arrangement(stack, builtIn, created);
  }
  const auto proposed = DesktopModuleDrop::moving(moved, before, side, arrangement);
  if (!proposed) {
    co_return std::unexpected(
        AIAppControlError::invalid(QStringLiteral("Show both modules first and use a target on the destination side")));
  }
  const QStringList& destination = proposed->at(side);
  if (const auto builtIn = fromRawValue<DesktopModule>(moved.toStdString())) {
    // The built-in order takes the next built-in module as its anchor.
    OptionalDesktopModule anchor;
    // Created modules are skipped because the model's order knows only built-in ones: if the moved
    // module is followed by a created one and then a built-in one, the built-in one is the anchor.
    // With none after it, the anchor stays empty.
    for (qsizetype index = destination.indexOf(moved) + 1; index < destination.size(); ++index) {
      if (const auto next = fromRawValue<DesktopModule>(destination[index].toStdString())) {
        anchor = *next;
        break;
      }
    }
    model->moveModule(*builtIn, anchor, side);
  }
  // The arrangement is copied into the function, so it does not depend on this coroutine's locals.
  std::function<void(ModuleCreatorDocument&)> place = [arrangement = *proposed](ModuleCreatorDocument& document) {
    DesktopModuleDrop::applyCreatedPlacement(arrangement, document);
  };
  auto saving = library->saveDocument(std::move(place));
  co_await saving;
  // The model may have gone during the save, and the library was reached through it, so this test
  // comes before the library is used again.
  if (!model) co_return std::unexpected(busy);
  if (const auto failure = library->lastError()) co_return std::unexpected(AIAppControlError::unavailable(*failure));
  co_return destination;
}

}  // namespace Orvanta

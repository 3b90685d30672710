// The runtimes of installed modules: program lookup, tracker lookup and
// summary, and the reconciliation a commit ends with.
#include "app/created-modules/creator/ModuleCreatorModel.h"

namespace Orvanta {

namespace {

// Compares the whole JSON value, so a program with one changed number no longer counts as this
// module's.
bool hasProgram(const CreatedModule& module, const nlohmann::json& program) {
  return std::any_of(module.recipe.components.cbegin(), module.recipe.components.cend(),
                     [&](const auto& component) { return component.program && *component.program == program; });
}

// One of the module's components holds a program that `runtime` runs.
bool hasProgram(const CreatedModule& module, ModuleProgramRunning& runtime) {
  return std::any_of(module.recipe.components.cbegin(), module.recipe.components.cend(), [&](const auto& component) {
    return component.program && runtime.takesProgram(*component.program);
  });
}

// A data explorer without a connection shows sample records from the recipe, so it gets no tracker
// runtime.
bool isTrackerEligible(const ModuleRecipe::Component& component) {
  return component.kind == ModuleComponentKind::tracker ||
         (component.kind == ModuleComponentKind::dataExplorer && component.connection.has_value());
}

}  // namespace

// Keeps a runtime only while the document still backs it. A program runtime of a hidden module is
// stopped but stays in the map for later use; one whose module or program is gone is stopped and
// erased. A native runtime has no such middle state: hidden means erased.
void ModuleCreatorModel::reconcileRuntimes() {
  // The loop walks a copy, because erasing from programRuntimes_ would invalidate the iterator in
  // use.
  const auto programs = programRuntimes_;
  for (const auto& [id, runtime] : programs) {
    const auto module = std::find_if(document_.installed.cbegin(), document_.installed.cend(),
                                     [&](const auto& m) { return m.id == id; });
    const bool found = module != document_.installed.cend() && hasProgram(*module, *runtime);
    if (found && module->visible) continue;
    if (runtime->running()) runtime->setRunning(false);
    if (!found) programRuntimes_.erase(id);
  }
  const auto natives = nativeRuntimes_;
  for (const auto& [key, runtime] : natives) {
    bool kept = false;
    // In safe mode kept stays false, so every native runtime is stopped and erased.
    if (!isSafeMode_) {
      for (const auto& module : document_.installed) {
        if (!module.visible || onboardingHiddenIDs_.contains(module.id)) continue;
        // The key alone is not enough: a component can keep its id while its native definition
        // changes, and then the old runtime has to go.
        for (const auto& component : module.recipe.components)
          if (runtimeKey(module.id, component.id) == key && component.native && *component.native == runtime->definition())
            kept = true;
      }
    }
    if (kept) continue;
    runtime->stop();
    nativeRuntimes_.erase(key);
  }
}

// Returns the module's runtime for this program, making it when needed. The result is null in safe
// mode, for a program the module does not hold and for one that fails its check.
std::shared_ptr<ModuleProgramRunning> ModuleCreatorModel::programRuntime(QUuid moduleID, const nlohmann::json& program) {
  // Stale runtimes are swept ahead of the safe mode return, so they are stopped whatever this call
  // ends up returning.
  const auto runtimes = programRuntimes_;
  for (const auto& [id, runtime] : runtimes) {
    const auto module = std::find_if(document_.installed.cbegin(), document_.installed.cend(),
                                     [&](const auto& m) { return m.id == id; });
    if (module != document_.installed.cend() && hasProgram(*module, *runtime)) continue;
    runtime->setRunning(false);
    programRuntimes_.erase(id);
  }
  if (isSafeMode_) return nullptr;
  const auto module = std::find_if(document_.installed.cbegin(), document_.installed.cend(),
                                   [&](const auto& m) { return m.id == moduleID; });
  if (module == document_.installed.cend() || !hasProgram(*module, program)) return nullptr;
  // A result that tests true means a problem was found. The check comes before the lookup, so an
  // existing runtime is also withheld once its program fails.
  const auto& check = dependencies_.checks.program.validate;
  // A program nobody can check is not run.
  if (!check || check(program, module->recipe.schemaVersion, false)) return nullptr;
  // There is one entry per module id, so asking for another program of the same module stops the
  // current one before its replacement is made.
  if (const auto existing = programRuntimes_.find(moduleID); existing != programRuntimes_.end()) {
    if (existing->second->takesProgram(program)) return existing->second;
    existing->second->setRunning(false);
  }
  const auto& make = dependencies_.runtimeMakers.makeProgramRuntime;
  if (!make) return nullptr;
  auto runtime = make(program);
  if (runtime) programRuntimes_[moduleID] = runtime;
  return runtime;
}

std::shared_ptr<ModuleTrackerRuntime> ModuleCreatorModel::trackerRuntime(QUuid moduleID,
                                                                         const ModuleRecipe::Component& component) {
  if (isSafeMode_ || !isTrackerEligible(component)) return nullptr;
  // The whole component has to match, so a caller holding a copy from before an edit gets null
  // instead of a runtime with outdated settings.
  const bool owned = std::any_of(document_.installed.cbegin(), document_.installed.cend(), [&](const auto& module) {
    return module.id == moduleID && module.recipe.components.contains(component);
  });
  if (!owned) return nullptr;
  if (component.kind == ModuleComponentKind::tracker && !dependencies_.searchTracker) return nullptr;
  const QString key = runtimeKey(moduleID, component.id);
  // An equal component reuses its runtime and cached data; a changed one under the same id
  // invalidates the old runtime first.
  if (const auto existing = trackerRuntimes_.find(key); existing != trackerRuntimes_.end()) {
    if (existing->second->component() == component) return existing->second;
    existing->second->invalidate();
  }
  const auto& make = dependencies_.runtimeMakers.makeTrackerRuntime;
  if (!make) return nullptr;
  ModuleTrackerSearch search;
  if (auto tracker = dependencies_.searchTracker) {
    // The lambda captures copies of the function and the key and ignores the runtime's second
    // argument in favour of that key.
    search = [tracker, key](QString query, QString, std::stop_token stop) {
      return tracker(std::move(query), key, std::move(stop));
    };
  }
  auto runtime = make(moduleID, component, trackerCacheFolder_, std::move(search));
  if (runtime) {
    trackerRuntimes_[key] = runtime;
  } else {
    trackerRuntimes_.erase(key);
  }
  return runtime;
}

// Refreshes the eligible components one after another and writes a sentence for each, such as
// "News: data loaded; " followed by the schedule and a full stop. The module is taken by value
// because the coroutine can outlive the caller's own copy.
QCoro::Task<QString> ModuleCreatorModel::trackerSummary(CreatedModule module) {
  // Goes null if the model is destroyed during an await. The loop tests it before using the model
  // again and then returns the sentences gathered so far.
  QPointer<ModuleCreatorModel> self(this);
  QStringList sentences;
  for (const auto& component : module.recipe.components) {
    if (!self) break;
    if (!isTrackerEligible(component)) continue;
    auto runtime = trackerRuntime(module.id, component);
    if (!runtime) continue;
    auto refreshing = runtime->refresh();
    co_await refreshing;
    QString sentence = component.title + QStringLiteral(": ") +
                       (runtime->hasCachedValue() ? QStringLiteral("data loaded") : runtime->status()) +
                       QStringLiteral("; ") + runtime->scheduleDescription() + QLatin1Char('.');
    if (runtime->isPaused()) sentence += QStringLiteral(" Needs attention: ") + runtime->status();
    sentences.append(sentence);
  }
  co_return sentences.join(QLatin1Char(' '));
}

QCoro::Task<void> ModuleCreatorModel::setTrackersPaused(CreatedModule module, bool paused) {
  QPointer<ModuleCreatorModel> self(this);
  // Connected data explorers refresh with their module; only trackers pause.
  for (const auto& component : module.recipe.components) {
    if (!self) co_return;
    if (component.kind != ModuleComponentKind::tracker) continue;
    auto runtime = trackerRuntime(module.id, component);
    if (!runtime) continue;
    auto pausing = runtime->setPaused(paused);
    co_await pausing;
  }
}

}  // namespace Orvanta

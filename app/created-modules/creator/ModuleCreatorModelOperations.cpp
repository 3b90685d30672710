// The library operations of the creator views, the desktop and the module
// store, the saves of entered values, and the native engines' runtimes.
#include "app/created-modules/creator/ModuleCreatorModel.h"

#include "app/created-modules/creator/ModuleRecipeValidation.h"
#include "app/created-modules/creator/ModuleRecipeValues.h"

namespace Orvanta {

namespace {

using Storage = ModuleCreatorStorage;
using Change = std::function<std::expected<void, ModuleCreatorError>(ModuleCreatorDocument&)>;

// The text must be a null-terminated UTF-16 literal. The returned value converts to any
// std::expected whose error is ModuleCreatorError, whatever its value type.
std::unexpected<ModuleCreatorError> refuse(const char16_t* text) {
  return std::unexpected(ModuleCreatorError::invalid(QString::fromUtf16(text)));
}

// The pointer leads into document.installed and holds only until that list gains or loses an
// entry. It is null when no module has the id.
CreatedModule* findModule(ModuleCreatorDocument& document, const QUuid& id) {
  const auto found = std::find_if(document.installed.begin(), document.installed.end(),
                                  [&](const auto& module) { return module.id == id; });
  return found == document.installed.end() ? nullptr : &*found;
}

// Shared by the checks in saveModuleValues, so a vanished module, a changed program and a wrong
// number of values all read the same to the user.
const char16_t* const moduleChanged = u"The module changed. Reopen it before saving values.";
const char16_t* const definitionChanged = u"The native definition changed. Reopen before saving.";

}  // namespace

// Library operations.

QCoro::Task<void> ModuleCreatorModel::installDraft() {
  // With no draft the change succeeds without altering anything, and the commit still runs. An
  // invalid draft is refused before any module is touched.
  Change change = [checks = dependencies_.checks](ModuleCreatorDocument& document) -> std::expected<void, ModuleCreatorError> {
    if (!document.draft) return {};
    if (auto valid = validate(*document.draft, checks); !valid) return std::unexpected(valid.error());
    // A draft opened from an installed module revises it in place. If that module has been removed
    // since, the code falls through and installs the draft as a new one.
    if (document.editingID) {
      if (auto* module = findModule(document, *document.editingID)) {
        // One earlier recipe is kept per module, so a second revision overwrites the recipe saved
        // by the first.
        module->previous = module->recipe;
        // The origin is copied before it is marked as modified. Restoring the previous recipe
        // thereby brings back the mark that belonged to it.
        module->previousStoreOrigin = module->storeOrigin;
        if (module->storeOrigin) module->storeOrigin->modified = true;
        // Must follow the copy into previous. The old components are handed over so that values
        // entered in them can be carried into the new recipe.
        module->recipe = carryingValues(*document.draft, module->recipe.components);
        return {};
      }
    }
    // Reached only when a module would be added, so revising still works in a full library: with
    // four installed, an edit passes and a fifth module is refused.
    if (document.installed.size() >= installedLimit)
      return refuse(u"Prototype limit: four installed modules. Remove one first.");
    CreatedModule added;
    added.id = QUuid::createUuid();
    added.recipe = *document.draft;
    added.visible = true;
    document.installed.append(added);
    // The same draft installed again revises this module.
    document.editingID = added.id;
    return {};
  };
  auto editing = editDocument(std::move(change));
  co_await editing;
}

// Unlike loadExample this keeps editingID, so a draft changed here still revises the module it was
// opened from.
QCoro::Task<void> ModuleCreatorModel::setDraft(ModuleRecipe recipe) {
  std::function<void(ModuleCreatorDocument&)> change = [recipe = std::move(recipe)](ModuleCreatorDocument& document) {
    document.draft = recipe;
  };
  auto saving = saveDocument(std::move(change));
  co_await saving;
}

// Does nothing when no recipe maker was supplied. The recipe goes through loadRecipeIntoDraft,
// which also detaches the draft from an installed module.
QCoro::Task<void> ModuleCreatorModel::startNativeExample(QString kind) {
  const auto& example = dependencies_.nativeExampleRecipe;
  if (!example) co_return;
  auto loading = loadRecipeIntoDraft(example(kind));
  co_await loading;
}

// Swaps the current and the previous recipe, so a second call goes back again: with B installed
// and A kept, the first call gives A with B kept, the second B with A kept.
QCoro::Task<void> ModuleCreatorModel::restorePrevious(QUuid id) {
  std::function<void(ModuleCreatorDocument&)> change = [id](ModuleCreatorDocument& document) {
    auto* module = findModule(document, id);
    if (!module || !module->previous) return;
    // The store origins are exchanged along with the recipes, because each origin carries the
    // revision and the modified mark of its own recipe.
    std::swap(module->storeOrigin, module->previousStoreOrigin);
    // Copied before it is overwritten: its components supply the values to carry over, and
    // afterwards it becomes the previous recipe.
    ModuleRecipe current = module->recipe;
    module->recipe = carryingValues(*module->previous, current.components);
    module->previous = std::move(current);
  };
  auto saving = saveDocument(std::move(change));
  co_await saving;
}

QCoro::Task<void> ModuleCreatorModel::editModule(QUuid id) {
  std::function<void(ModuleCreatorDocument&)> change = [id](ModuleCreatorDocument& document) {
    auto* module = findModule(document, id);
    if (!module) return;
    // The draft is a copy, so the installed module keeps running unchanged until installDraft
    // writes the draft back through editingID.
    document.draft = module->recipe;
    document.editingID = module->id;
  };
  auto saving = saveDocument(std::move(change));
  co_await saving;
}

QCoro::Task<void> ModuleCreatorModel::removeModule(QUuid id) {
  QPointer<ModuleCreatorModel> self(this);
  std::function<void(ModuleCreatorDocument&)> change = [id](ModuleCreatorDocument& document) {
    document.installed.removeIf([&](const auto& module) { return module.id == id; });
    // Clears the link to a removed module. The draft itself stays and would be installed as a new
    // module.
    if (document.editingID == id) document.editingID.reset();
  };
  auto saving = saveDocument(std::move(change));
  co_await saving;
  if (!self) co_return;
  // Unavailable or not stored: the module and its tokens stay.
  if (findModule(document_, id)) co_return;
  // Tokens are removed only after the library was stored without the module, so a failed save does
  // not leave an installed module without its tokens. The function is copied, which keeps it alive
  // if the model is destroyed during the wait.
  if (const auto remove = dependencies_.removeConnectionTokens) {
    auto removing = remove(id);
    co_await removing;
  }
}

QCoro::Task<void> ModuleCreatorModel::clearProject() {
  if (!isAvailable()) co_return;
  QPointer<ModuleCreatorModel> self(this);
  setBusy(true);
  setError(std::nullopt);
  ModuleCreatorDocument copy = document_;
  copy.draft.reset();
  copy.editingID.reset();
  // The commit comes first. If it fails, the conversation and the diagnostic are kept, so the
  // project is not half cleared.
  auto committing = commit(std::move(copy));
  auto committed = co_await committing;
  if (!self) co_return;
  if (!committed) {
    setError(committed.error().message);
    setBusy(false);
    co_return;
  }
  clearConversation();
  setLocalTest(std::nullopt);
  // By now the draft is gone from the library and the report from memory. An error here concerns
  // only the stored diagnostic and brings neither of them back.
  auto removing = Storage::perform<ModuleStorageResult<void>>(storage_, [](const Storage& s) { return s.removeLocalTest(); });
  auto removed = co_await removing;
  if (!self) co_return;
  if (!removed) setError(removed.error().message);
  setBusy(false);
}

// The cheap checks and the parsing run before the model is marked busy, so their refusals need no
// cleanup. Later exits must end the busy state themselves.
QCoro::Task<std::expected<void, ModuleCreatorError>> ModuleCreatorModel::installStoreDownload(ModuleStoreDownload download) {
  if (!isAvailable()) co_return refuse(u"The module library is busy or unavailable.");
  if (download.revision < 1) co_return refuse(u"Invalid module revision.");
  // The downloaded text passes through the same parser and checks as a generated recipe before it
  // can reach the library.
  auto recipe = parseModuleRecipe(download.recipe.toUtf8(), dependencies_.checks);
  if (!recipe) co_return std::unexpected(ModuleCreatorError::invalid(message(recipe.error())));
  QPointer<ModuleCreatorModel> self(this);
  setBusy(true);
  ModuleCreatorDocument copy = document_;
  const ModuleStoreOrigin origin{download.listingID, download.revision, false};
  // An earlier installation is recognised by its listing and not by its title or recipe. A match
  // turns the download into an update.
  const auto installed = std::find_if(copy.installed.begin(), copy.installed.end(), [&](const auto& module) {
    return module.storeOrigin && module.storeOrigin->listingID == download.listingID;
  });
  if (installed == copy.installed.end()) {
    // The limit applies only to a listing that is not installed yet, so an update goes through
    // even with a full library.
    if (copy.installed.size() >= installedLimit) {
      setBusy(false);
      co_return refuse(u"Remove a local module before installing another. The current limit is four.");
    }
    CreatedModule added;
    added.id = QUuid::createUuid();
    added.recipe = std::move(*recipe);
    added.storeOrigin = origin;
    copy.installed.append(std::move(added));
  } else {
    // Only a higher revision is accepted. With revision 3 installed, 2 and 3 are refused and 4 is
    // taken, even if the installed copy was modified locally.
    if (installed->storeOrigin->revision >= download.revision) {
      setBusy(false);
      co_return refuse(u"This revision is already installed.");
    }
    // Recipe and origin are kept before both are replaced, which lets restorePrevious undo the
    // update.
    installed->previous = installed->recipe;
    installed->previousStoreOrigin = installed->storeOrigin;
    installed->recipe = carryingValues(std::move(*recipe), installed->recipe.components);
    installed->storeOrigin = origin;
  }
  auto committing = commit(std::move(copy));
  auto committed = co_await committing;
  if (!self) co_return refuse(u"The module library is busy or unavailable.");
  // Ended before the result is examined, so that success and failure both leave the model ready
  // for the next operation.
  setBusy(false);
  if (!committed) co_return std::unexpected(ModuleCreatorError::invalid(committed.error().message));
  co_return {};
}

// Saved values.

QCoro::Task<void> ModuleCreatorModel::saveValues(DocumentChange change) {
  // Dropped while the library is busy or unavailable: a save that waited
  // could land on a revision its view was not built from.
  auto editing = editDocument(std::move(change));
  co_await editing;
}

QCoro::Task<void> ModuleCreatorModel::recordInteraction(QString componentID, std::optional<QString> itemID,
                                                        std::optional<QUuid> moduleID, double step) {
  // With a moduleID the interaction goes to the installed module, without one to the draft. If the
  // target does not exist, nothing changes and no error is reported.
  Change change = [=](ModuleCreatorDocument& document) -> std::expected<void, ModuleCreatorError> {
    if (moduleID) {
      if (auto* module = findModule(document, *moduleID)) applyInteraction(module->recipe, componentID, itemID, step);
    } else if (document.draft) {
      applyInteraction(*document.draft, componentID, itemID, step);
    }
    return {};
  };
  auto saving = saveValues(std::move(change));
  co_await saving;
}

// The caller passes the program its view was built from. Values are stored only if the module
// still holds exactly that program, which keeps them from landing on a revised one.
QCoro::Task<void> ModuleCreatorModel::saveModuleValues(QUuid moduleID, QString componentID, nlohmann::json program,
                                                       std::vector<double> values) {
  Change change = [=, check = dependencies_.checks.program.validate](
                      ModuleCreatorDocument& document) -> std::expected<void, ModuleCreatorError> {
    auto* module = findModule(document, moduleID);
    if (!module) return refuse(moduleChanged);
    // The comparison covers the whole program, including the values of its variables, so after a
    // save the caller has to continue with the updated program.
    auto component = std::find_if(module->recipe.components.begin(), module->recipe.components.end(), [&](const auto& c) {
      return c.id == componentID && c.program && *c.program == program;
    });
    if (component == module->recipe.components.end()) return refuse(moduleChanged);
    // Values are matched to variables by position, so both counts must agree. For two variables
    // and the values 3 and 5, the first variable gets 3 and the second 5.
    const auto variables = program.find("variables");
    if (variables == program.end() || !variables->is_array() || variables->size() != values.size())
      return refuse(moduleChanged);
    // The values are written into a copy that replaces the component's program only after the
    // check has accepted it.
    nlohmann::json changed = program;
    for (std::size_t index = 0; index < values.size(); ++index) {
      auto& variable = changed["variables"][index];
      if (!variable.is_object()) return refuse(moduleChanged);
      variable["value"] = values[index];
    }
    // Without a validator the save is refused and not let through unchecked.
    if (!check) return refuse(u"Invalid interactive program or exceeded runtime budget.");
    // The validator returns an error when something is wrong and nothing when the program is
    // valid, so a filled result means refusal.
    if (auto invalid = check(changed, module->recipe.schemaVersion, false)) return std::unexpected(*invalid);
    component->program = std::move(changed);
    return {};
  };
  auto saving = saveValues(std::move(change));
  co_await saving;
}

QCoro::Task<void> ModuleCreatorModel::saveNativeState(QUuid moduleID, ModuleRecipe::Component component,
                                                      std::shared_ptr<ModuleNativeRuntime> runtime) {
  Change change = [=](ModuleCreatorDocument& document) -> std::expected<void, ModuleCreatorError> {
    auto* module = findModule(document, moduleID);
    // The whole component must still be in the module, not just its id. A state from an older
    // definition is refused here.
    if (!module || !module->recipe.components.contains(component)) return refuse(definitionChanged);
    // The runtime must have been made from the same definition as well, since its state is about
    // to be stored under this component.
    if (!component.native || !runtime || *component.native != runtime->definition()) return refuse(definitionChanged);
    auto state = runtime->savedState();
    if (!state) return std::unexpected(ModuleCreatorError::invalid(state.error()));
    // The table of states is optional and is created with the first state saved for the module.
    if (!module->engineStates) module->engineStates.emplace();
    (*module->engineStates)[component.id] = std::move(*state);
    return {};
  };
  auto saving = saveValues(std::move(change));
  co_await saving;
}

// A module or world component that is no longer there is passed over silently, unlike in
// saveModuleValues. The commit runs all the same.
QCoro::Task<void> ModuleCreatorModel::saveWorld(QUuid moduleID, QString componentID, nlohmann::ordered_json world) {
  Change change = [=](ModuleCreatorDocument& document) -> std::expected<void, ModuleCreatorError> {
    auto* module = findModule(document, moduleID);
    if (!module) return {};
    for (auto& component : module->recipe.components) {
      if (component.id != componentID || component.kind != ModuleComponentKind::nativeWorld) continue;
      component.world = world;
      break;
    }
    return {};
  };
  auto saving = saveValues(std::move(change));
  co_await saving;
}

// Native engines.

std::shared_ptr<ModuleNativeRuntime> ModuleCreatorModel::nativeRuntime(QUuid moduleID,
                                                                       const ModuleRecipe::Component& component) {
  // Returns null whenever the engine may not be shown: in safe mode, during onboarding hiding, or
  // when no visible module contains exactly this component. Callers have to expect null.
  if (isSafeMode_ || onboardingHiddenIDs_.contains(moduleID) || !component.native) return nullptr;
  const auto module = std::find_if(document_.installed.cbegin(), document_.installed.cend(), [&](const auto& m) {
    return m.id == moduleID && m.visible && m.recipe.components.contains(component);
  });
  if (module == document_.installed.cend()) return nullptr;
  const auto& check = dependencies_.checks.native.validate;
  // The validator returns an error for a bad definition, so a filled result means no runtime is
  // made. The same holds when there is no validator.
  if (!check || check(*component.native, module->recipe.schemaVersion, false)) return nullptr;
  const QString key = runtimeKey(moduleID, component.id);
  if (const auto existing = nativeRuntimes_.find(key); existing != nativeRuntimes_.end()) {
    // Repeated calls with an unchanged definition share one runtime. A changed definition stops
    // the old one, which is then replaced under the same key.
    if (existing->second->definition() == *component.native) return existing->second;
    existing->second->stop();
  }
  const auto& make = dependencies_.runtimeMakers.makeNativeRuntime;
  if (!make) return nullptr;
  // Hands the state stored by saveNativeState to the new runtime. It stays empty if nothing was
  // saved for this component.
  std::optional<nlohmann::json> saved;
  if (module->engineStates) {
    if (const auto state = module->engineStates->find(component.id); state != module->engineStates->end())
      saved = state->second;
  }
  auto runtime = make(*component.native, saved);
  if (!runtime) {
    // Drops an older runtime that was stopped above, so that the map does not hold on to it when
    // its replacement could not be made.
    nativeRuntimes_.erase(key);
    return nullptr;
  }
  QPointer<ModuleCreatorModel> self(this);
  // The runtime owns this callback. A shared pointer to itself inside it would keep the runtime
  // alive forever, so the callback holds a weak one.
  std::weak_ptr<ModuleNativeRuntime> weak = runtime;
  // Activation fails once the model or the runtime is gone.
  runtime->setActivation([self, weak, moduleID] {
    const auto held = weak.lock();
    return self && held && self->activateNativeRuntime(moduleID, held.get());
  });
  nativeRuntimes_[key] = runtime;
  return runtime;
}

// Repeats the safe mode, onboarding and visibility tests, because they may have changed since the
// runtime was made. The runtime pointer serves only to tell it apart from the others.
bool ModuleCreatorModel::activateNativeRuntime(const QUuid& moduleID, const ModuleNativeRuntime* runtime) {
  if (isSafeMode_ || onboardingHiddenIDs_.contains(moduleID)) return false;
  const bool visible = std::any_of(document_.installed.cbegin(), document_.installed.cend(),
                                   [&](const auto& module) { return module.id == moduleID && module.visible; });
  if (!visible) return false;
  // One native engine plays at a time, and no program runs beside it.
  for (auto& [key, other] : nativeRuntimes_)
    if (other.get() != runtime) other->stop();
  for (auto& [id, program] : programRuntimes_)
    if (program->running()) program->setRunning(false);
  return true;
}

}  // namespace Orvanta

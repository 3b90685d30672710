// Loading, the one commit path, library edits and examples, the health
// checkpoint and the three ways out of safe mode.
#include "app/created-modules/creator/ModuleCreatorModel.h"

#include "app/created-modules/creator/ModuleLibraryCoding.h"
#include "app/created-modules/creator/ModuleRecipeSamples.h"
#include "app/created-modules/programs/ModuleWorld.h"

namespace Orvanta {

namespace {

using Storage = ModuleCreatorStorage;

// An empty title is shown as (unnamed), and only a list of exactly one title gets the singular
// wording. The titles "Clock" and "" give: Damaged modules were set aside: “Clock”, (unnamed).
// Your other modules are kept.
QString damagedModulesNotice(const QStringList& titles) {
  QStringList named;
  for (const auto& title : titles)
    named.append(title.isEmpty() ? QStringLiteral("(unnamed)") : QStringLiteral("“") + title + QStringLiteral("”"));
  return (titles.size() == 1 ? QStringLiteral("A damaged module was set aside: ")
                             : QStringLiteral("Damaged modules were set aside: ")) +
         named.join(QStringLiteral(", ")) + QStringLiteral(". Your other modules are kept.");
}

// Result has to be spelled out at each call, because a lambda cannot be matched against
// std::function to deduce it.
template <typename Result>
Storage::Work<Result> onStorage(const std::shared_ptr<Storage>& storage, std::function<Result(const Storage&)> work) {
  return Storage::perform<Result>(storage, std::move(work));
}

}  // namespace

// Loading.

QCoro::Task<void> ModuleCreatorModel::loadLibraryIfNeeded(bool tracksSession) {
  // A call while a load is under way does not wait for it: callers that
  // need the library read `loaded`.
  if (loaded_ || loading_) co_return;
  // loadLibrary sets loading_ before its first co_await, so a second call that arrives during the
  // load stops at the guard above.
  auto loading = loadLibrary(tracksSession);
  co_await loading;
}

// Runs up to three storage steps in order: session, library, diagnostic. The first failure skips
// the steps after it, yet the closing lines still run and mark the model as loaded.
QCoro::Task<void> ModuleCreatorModel::loadLibrary(bool tracksSession) {
  // The model can be destroyed while a storage step is awaited. The QPointer then turns null, so
  // it is tested after each co_await before a member is touched.
  QPointer<ModuleCreatorModel> self(this);
  loading_ = true;
  tracksSession_ = tracksSession;
  auto storage = storage_;
  std::optional<ModuleStorageError> failure;
  QStringList setAside;

  if (tracksSession) {
    auto beginning = onStorage<ModuleStorageResult<bool>>(storage, [](const Storage& s) { return s.beginSession(); });
    auto begun = co_await beginning;
    if (!self) co_return;
    if (begun) {
      // The value inside a successful result decides safe mode: true pauses the optional modules,
      // false lets the load go on normally.
      setSafeMode(*begun);
    } else {
      // A session that could not be begun also keeps the library from being read, because the next
      // step requires that no failure is set.
      failure = begun.error();
    }
  }
  if (!failure) {
    auto reading = onStorage<ModuleStorageResult<ModuleLibraryLoad>>(
        storage, [](const Storage& s) { return s.loadLibrarySettingDamagedModulesAside(); });
    auto loaded = co_await reading;
    if (!self) co_return;
    if (loaded) {
      setAside = loaded->setAside;
      setDocument(std::move(loaded->document));
    } else {
      failure = loaded.error();
    }
  }
  if (!failure) {
    // A broken diagnostic counts as none; it is kept aside so that the next
    // check does not write over it. One the system could not read at all
    // (permissions, a full disk) stays where it is.
    auto readingTest = onStorage<ModuleStorageResult<std::optional<ModuleLocalTestReport>>>(storage, [](const Storage& s) {
      auto read = s.loadLocalTest();
      if (!read && read.error().kind != ModuleStorageError::Kind::fileSystem) (void)s.setLocalTestAside();
      return read;
    });
    auto report = co_await readingTest;
    if (!self) co_return;
    // A diagnostic that could not be read becomes an empty one and does not set failure, so the
    // library still counts as loaded.
    setLocalTest(report ? *report : std::nullopt);
    // checkDraftLocally stores the running status before it starts its check. Finding it here
    // means that check did not record an end, so the report becomes interrupted and modules are
    // paused, even when the session is not tracked.
    if (localTest_ && localTest_->status == ModuleLocalTestReport::Status::running) {
      localTest_->status = ModuleLocalTestReport::Status::interrupted;
      // The status was changed in place and not through setLocalTest, so the signal has to be
      // emitted by hand.
      Q_EMIT localTestChanged();
      setSafeMode(true);
      // Storing the interrupted status keeps the next load from finding running again and entering
      // safe mode for the same check. The lambda holds its own copy of the report, so the work
      // does not read the model.
      auto saving = onStorage<ModuleStorageResult<void>>(
          storage, [report = *localTest_](const Storage& s) { return s.saveLocalTest(report); });
      auto saved = co_await saving;
      if (!self) co_return;
      if (!saved) failure = saved.error();
    }
  }
  // After a failed session or library step document_ still holds what it had before the load. A
  // failure to store the interrupted diagnostic comes later, when the loaded document is already
  // in place.
  if (failure) {
    setLoadFailed(true);
    setSafeMode(true);
    setError(QStringLiteral("Saved modules could not be loaded. The library has been preserved: ") + failure->message);
  } else {
    QStringList notices;
    if (!setAside.isEmpty()) notices.append(damagedModulesNotice(setAside));
    // Both sources of safe mode end here, the session and an interrupted diagnostic. The health
    // check is started only for a tracked session outside safe mode.
    if (isSafeMode_) {
      notices.append(QStringLiteral("Optional modules are paused because the previous session did not close cleanly."));
    } else if (tracksSession_) {
      scheduleHealthCheck();
    }
    if (!notices.isEmpty()) setNotice(notices.join(QLatin1Char(' ')));
  }
  callLayoutChange();
  loading_ = false;
  // Set after a failed load too: restoreLibrary and continueWithModulesOff refuse to run until
  // loaded_ is true, and they are needed most in that case.
  setLoaded(true);
}

// Commit.

QCoro::Task<std::expected<void, ModuleStorageError>> ModuleCreatorModel::commit(ModuleCreatorDocument document) {
  // Storage comes first and memory second. If the save fails, document_, the runtimes and the
  // pending checkpoint stay as they were and the caller receives the error.
  QPointer<ModuleCreatorModel> self(this);
  // Pruning has to come before the lambda copies the document, so that the stored library and
  // document_ end up with the same engine states.
  pruneNativeStates(document, dependencies_.checks);
  auto saving = onStorage<ModuleStorageResult<void>>(
      storage_, [document](const Storage& s) { return s.saveLibrary(document); });
  auto saved = co_await saving;
  // With the model gone there is no memory state left to update, so the result of the save is
  // passed on as it is.
  if (!self) co_return saved;
  if (!saved) co_return saved;
  setDocument(std::move(document));

  // Collects the cache keys still in use: those of trackers, and those of data explorers that have
  // a connection. prune receives this set further down.
  QSet<QString> keptCaches;
  for (const auto& module : document_.installed)
    for (const auto& component : module.recipe.components)
      if (component.kind == ModuleComponentKind::tracker ||
          (component.kind == ModuleComponentKind::dataExplorer && component.connection))
        keptCaches.insert(runtimeKey(module.id, component.id));
  // The loop walks a copy because it erases from trackerRuntimes_, which would invalidate an
  // iterator on the entry being removed.
  const auto trackers = trackerRuntimes_;
  for (const auto& [key, runtime] : trackers) {
    // A tracker survives only if its module is still installed and still contains an equal
    // component. Editing the component therefore drops the runtime, and in safe mode none
    // survives.
    bool stays = false;
    if (!isSafeMode_) {
      for (const auto& module : document_.installed)
        if (module.id == runtime->moduleID() && module.recipe.components.contains(runtime->component())) stays = true;
    }
    if (stays) continue;
    runtime->invalidate();
    trackerRuntimes_.erase(key);
  }
  // Runs after the outdated trackers were invalidated. If the model disappears during the wait the
  // result is still success, because the library was stored before.
  if (const auto& prune = dependencies_.runtimeMakers.pruneTrackerCache) {
    auto pruning = prune(trackerCacheFolder_, keptCaches);
    co_await pruning;
    if (!self) co_return {};
  }
  reconcileRuntimes();
  // Each successful commit restarts the wait, so several edits in quick succession lead to one
  // checkpoint of the last document and not to one per edit.
  scheduleHealthCheck();
  callLayoutChange();
  co_return {};
}

// Edits.

QCoro::Task<void> ModuleCreatorModel::editDocument(
    std::function<std::expected<void, ModuleCreatorError>(ModuleCreatorDocument&)> edit) {
  // An edit that arrives while the model is unavailable is dropped without a message.
  if (!isAvailable()) co_return;
  QPointer<ModuleCreatorModel> self(this);
  setBusy(true);
  if (error_) setError(std::nullopt);
  // The edit works on a copy. If it refuses after changing half of it, document_ is untouched and
  // nothing is stored.
  ModuleCreatorDocument copy = document_;
  if (auto changed = edit(copy); !changed) {
    setError(changed.error().message);
    setBusy(false);
    co_return;
  }
  auto committing = commit(std::move(copy));
  auto committed = co_await committing;
  if (!self) co_return;
  if (!committed) setError(committed.error().message);
  setBusy(false);
}

// Adapts an edit that cannot refuse to editDocument. An edit that returns early, for example
// because its module was not found, still leads to a commit of the unchanged copy.
QCoro::Task<void> ModuleCreatorModel::saveDocument(std::function<void(ModuleCreatorDocument&)> edit) {
  std::function<std::expected<void, ModuleCreatorError>(ModuleCreatorDocument&)> change =
      [edit = std::move(edit)](ModuleCreatorDocument& document) -> std::expected<void, ModuleCreatorError> {
    edit(document);
    return {};
  };
  auto saving = editDocument(std::move(change));
  co_await saving;
}

QCoro::Task<void> ModuleCreatorModel::setModuleVisible(bool visible, QUuid id) {
  // Tested before the onboarding mark is lifted, so that the mark is not lost for a call that is
  // not going to be carried out.
  if (!isAvailable()) co_return;
  // nativeRuntime and activateNativeRuntime turn away modules in this set, so showing a module
  // must also take it out. Hiding a module leaves the set alone.
  if (visible && onboardingHiddenIDs_.contains(id)) {
    auto ids = onboardingHiddenIDs_;
    ids.remove(id);
    setOnboardingHiddenIDs(std::move(ids));
  }
  auto saving = ModuleCreatorDesktopControlling::setModuleVisible(visible, id);
  co_await saving;
}

// Clearing editingID detaches the draft from any installed module, so installing the example adds
// a module instead of revising the one edited before.
QCoro::Task<void> ModuleCreatorModel::loadExample(ModuleRecipe recipe) {
  std::function<void(ModuleCreatorDocument&)> change = [recipe = std::move(recipe)](ModuleCreatorDocument& document) {
    document.draft = recipe;
    document.editingID.reset();
  };
  auto saving = saveDocument(std::move(change));
  co_await saving;
}

// These loaders depend on the order inside sampleRecipe: reordering the samples would make a
// loader bring up another example.
QCoro::Task<void> ModuleCreatorModel::loadDailyHabitsExample() { return loadExample(sampleRecipe(0)); }
QCoro::Task<void> ModuleCreatorModel::loadTripCountdownExample() { return loadExample(sampleRecipe(1)); }
QCoro::Task<void> ModuleCreatorModel::loadServiceStatusExample() { return loadExample(sampleRecipe(2)); }
QCoro::Task<void> ModuleCreatorModel::loadTerrainExplorationExample() { return loadExample(sampleRecipe(3)); }
QCoro::Task<void> ModuleCreatorModel::loadMP3PlayerExample() { return loadExample(sampleRecipe(4)); }
QCoro::Task<void> ModuleCreatorModel::loadOrbitalPatrolExample() { return loadExample(sampleRecipe(5)); }
QCoro::Task<void> ModuleCreatorModel::loadPriceCalculatorExample() { return loadExample(sampleRecipe(6)); }
QCoro::Task<void> ModuleCreatorModel::loadOrbitalSurveyExample() { return loadExample(sampleRecipe(7)); }
QCoro::Task<void> ModuleCreatorModel::loadTerrainRivalsExample() { return loadExample(worldSampleRecipe()); }

QCoro::Task<void> ModuleCreatorModel::loadSnowReportsExample() {
  if (!dependencies_.snowExampleRecipe) co_return;
  auto loading = loadExample(dependencies_.snowExampleRecipe());
  co_await loading;
}

QCoro::Task<void> ModuleCreatorModel::loadRecipeIntoDraft(ModuleRecipe recipe) {
  if (!isAvailable()) co_return;
  QPointer<ModuleCreatorModel> self(this);
  setBusy(true);
  // Cleared first so that an error found after the call belongs to this commit. prepareRepair
  // depends on that, since the task itself returns nothing.
  setError(std::nullopt);
  ModuleCreatorDocument copy = document_;
  copy.draft = std::move(recipe);
  copy.editingID.reset();
  auto committing = commit(std::move(copy));
  auto committed = co_await committing;
  if (!self) co_return;
  if (!committed) setError(committed.error().message);
  setBusy(false);
}

// The healthy checkpoint.

void ModuleCreatorModel::scheduleHealthCheck() {
  // Ends the previous round in both of its phases: the timer covers a wait still running, the stop
  // request a checkpoint already being written. This comes before the early return, so entering
  // safe mode and scheduling again also ends it.
  healthTimer_.reset();
  if (healthStop_) {
    healthStop_->request_stop();
    healthStop_.reset();
  }
  if (!tracksSession_ || isSafeMode_ || loadFailed_) return;
  // Copies of a stop_source share one state, so a later request_stop on healthStop_ is seen by the
  // copy in the timer's lambda.
  std::stop_source stop;
  healthStop_ = stop;
  QPointer<ModuleCreatorModel> self(this);
  healthTimer_ = dependencies_.clock->startTimer(healthCheckDelaySeconds, [self, stop] {
    if (!self || stop.stop_requested()) return;
    // Not retried: the next scheduling starts a new wait.
    if (self->isBusy_ || self->isSafeMode_) {
      self->healthStop_.reset();
      return;
    }
    // Nobody waits for this task. It runs on by itself and reports a failure through the model's
    // error.
    [[maybe_unused]] auto writing = self->writeCheckpoint(stop.get_token());
  });
}

QCoro::Task<void> ModuleCreatorModel::writeCheckpoint(std::stop_token stop) {
  QPointer<ModuleCreatorModel> self(this);
  // The document is copied when the write starts, so edits made during the write do not mix into
  // the checkpoint.
  auto saving = onStorage<ModuleStorageResult<void>>(
      storage_, [document = document_, stop](const Storage& s) { return s.saveCheckpoint(document, stop); });
  auto saved = co_await saving;
  if (!self) co_return;
  // A cancelled write was replaced by a newer scheduling and is not worth a message.
  if (!saved && saved.error().kind != ModuleStorageError::Kind::cancelled)
    setError(QStringLiteral("The recovery checkpoint could not be saved. Your active library is unchanged."));
}

// Ways out of safe mode.

void ModuleCreatorModel::stopNativeRuntimes() {
  // The runtimes are stopped but stay in the map, where nativeRuntime can find them again.
  for (auto& [key, runtime] : nativeRuntimes_) runtime->stop();
}

QCoro::Task<void> ModuleCreatorModel::restoreLibrary(bool startEmpty) {
  // Tests loaded_ and isBusy_ directly and not isAvailable, because this has to work in safe mode
  // and after a failed load.
  if (!loaded_ || isBusy_) co_return;
  QPointer<ModuleCreatorModel> self(this);
  setBusy(true);
  setError(std::nullopt);
  auto restoring = onStorage<ModuleStorageResult<ModuleCreatorDocument>>(
      storage_, [startEmpty](const Storage& s) { return s.restoreLibrary(startEmpty); });
  auto restored = co_await restoring;
  if (!self) co_return;
  if (!restored) {
    setError(restored.error().message);
    setBusy(false);
    co_return;
  }
  setDocument(std::move(*restored));
  // Both flags must be cleared before scheduleHealthCheck, which returns early while either one is
  // set.
  setLoadFailed(false);
  setSafeMode(false);
  setNotice(QStringLiteral("Recovered. The previous library is preserved separately."));
  scheduleHealthCheck();
  callLayoutChange();
  setBusy(false);
}

QCoro::Task<void> ModuleCreatorModel::continueWithModulesOff() {
  // Stopping comes before the guard, so running engines are halted even when the library is busy
  // and the rest is skipped.
  stopNativeRuntimes();
  if (!loaded_ || isBusy_) co_return;
  QPointer<ModuleCreatorModel> self(this);
  setBusy(true);
  setError(std::nullopt);
  auto turningOff = onStorage<ModuleStorageResult<ModuleCreatorDocument>>(
      storage_, [](const Storage& s) { return s.turnOffModules(); });
  auto turnedOff = co_await turningOff;
  if (!self) co_return;
  if (!turnedOff) {
    setError(QStringLiteral("Your modules could not be opened. Please try again or open Creator tools for help."));
    setBusy(false);
    co_return;
  }
  setDocument(std::move(*turnedOff));
  setLoadFailed(false);
  setSafeMode(false);
  setNotice(QStringLiteral("Your modules are saved and turned off. You can add new modules now."));
  scheduleHealthCheck();
  callLayoutChange();
  setBusy(false);
}

QCoro::Task<void> ModuleCreatorModel::preserveRecipeForReview(ModuleRecipe recipe) {
  if (!isSafeMode_ || isBusy_) co_return;
  QPointer<ModuleCreatorModel> self(this);
  setBusy(true);
  setError(std::nullopt);
  // Filed as interrupted and not as running, so the next load does not take it for a check that
  // was cut off.
  ModuleLocalTestReport report{std::move(recipe), ModuleLocalTestReport::Status::interrupted,
                               QString::fromLatin1(ModuleLocalTestStage::runtimeSession),
                               ModuleLocalTestReport::currentHostBuild()};
  auto saving = onStorage<ModuleStorageResult<void>>(storage_, [report](const Storage& s) { return s.saveLocalTest(report); });
  auto saved = co_await saving;
  if (!self) co_return;
  // localTest_ changes only once the report is stored; after a failed save the previous report
  // stays in use.
  if (saved) {
    setLocalTest(std::move(report));
    setNotice(QStringLiteral("Recipe preserved for review. Restore working modules or start without modules, then "
                             "prepare the repair in AI Chat."));
  } else {
    setError(QStringLiteral("Could not preserve this recipe for review."));
  }
  setBusy(false);
}

QCoro::Task<void> ModuleCreatorModel::prepareRepair() {
  if (!isAvailable() || !localTest_) co_return;
  QPointer<ModuleCreatorModel> self(this);
  // A copy, because localTest_ may be replaced while the commit below is awaited.
  const auto report = *localTest_;
  auto loading = loadRecipeIntoDraft(report.recipe);
  co_await loading;
  // loadRecipeIntoDraft returns no result, so error_ tells whether the draft was stored. The
  // prompt is left alone if it was not.
  if (!self || (error_ && !error_->isEmpty())) co_return;
  // This only fills in the prompt. A request starts when submitPrompt is called.
  setPrompt(QStringLiteral("Review this module recipe and suggest a fix. Diagnostic: ") + report.summary() +
            QStringLiteral(" If this indicates a Orvanta renderer problem, explain that an app fix is needed rather "
                           "than making speculative recipe changes."));
  requestCreatorMode();
  setNotice(QStringLiteral("Repair prepared locally. Review the description before sending it to the hosted AI "
                           "service; no request has been sent."));
}

}  // namespace Orvanta

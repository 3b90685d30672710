/*
 * Turns a creator prompt into a committed document through coroutines that suspend on the model,
 * the check and the storage. The draft body replaces only the draft, while the creation body loops
 * over check and repair before it installs. Progress of a check lives in a ModuleLocalTestReport
 * that is shown on the model and written through the storage, and a failed write is handed back as
 * an error like a failed check. Since the model can be destroyed during a suspension, the bodies
 * look at their QPointer before they touch it again.
 */
#include "app/created-modules/creator/ModuleCreatorRequests.h"

#include "app/created-modules/creator/ModuleRecipeValues.h"
#include "app/platform/text/GraphemeText.h"

namespace Orvanta {

namespace {

using Storage = ModuleCreatorStorage;
using Creation = std::expected<CreatedModule, ModuleCreatorError>;

const QString noInstall = QStringLiteral("Unexpected creator response. No module was installed.");
const QString correcting = QStringLiteral("Correcting the module after local checks…");

// The report is taken and captured by value, so the file gets the state at the time of the call
// even if the caller changes its report while the write waits. A storage failure keeps only its
// message and becomes an invalid creator error.
QCoro::Task<std::expected<void, ModuleCreatorError>> storeReport(std::shared_ptr<Storage> storage,
                                                                 ModuleLocalTestReport report) {
  auto saving = Storage::perform<ModuleStorageResult<void>>(storage, [report](const Storage& s) { return s.saveLocalTest(report); });
  auto saved = co_await saving;
  if (!saved) co_return std::unexpected(ModuleCreatorError::invalid(saved.error().message));
  co_return {};
}

// The status running matters beyond display: the failure handling of a creation request rewrites a
// report only while it has this status.
ModuleLocalTestReport runningReport(const ModuleRecipe& recipe) {
  return {recipe, ModuleLocalTestReport::Status::running, QString::fromLatin1(ModuleLocalTestStage::validation),
          ModuleLocalTestReport::currentHostBuild()};
}

// The validated draft from the creator's prompt.
QCoro::Task<void> runDraftRequest(ModuleCreatorModel& model, QString prompt, std::optional<ModuleRecipe> base,
                                  std::stop_token stop) {
  QPointer<ModuleCreatorModel> self(&model);
  // Uses the model by reference, so call it only after self has been checked. Cancellation sets a
  // notice but no error; other failures set both.
  const auto failed = [&](const ModuleCreatorError& error) {
    // A stop, whether this request's own or one that reached the request
    // from elsewhere (the application going away, a cancelled transfer).
    if (stop.stop_requested() || error.isCancellation()) {
      model.setNotice(QStringLiteral(
          "Stopped waiting. Provider work may still finish and incur charges. Installed modules are unchanged."));
      return;
    }
    model.setError(error.message);
    model.setNotice(QStringLiteral("Draft was not changed."));
  };
  auto requesting = model.requestValidatedRecipe(std::move(prompt), std::move(base),
                                                 QStringLiteral("Unexpected creator model. Draft was not changed."), stop);
  auto reply = co_await requesting;
  if (!self) co_return;
  if (!reply) co_return failed(reply.error());
  // The library as it is now: changes made while the request ran stay.
  ModuleCreatorDocument copy = model.document();
  // Only the draft changes in the copy, so the installed modules go back just as the document held
  // them.
  copy.draft = reply->recipe;
  auto committing = model.commit(std::move(copy));
  auto committed = co_await committing;
  if (!self) co_return;
  if (!committed) co_return failed(ModuleCreatorError::invalid(committed.error().message));
  model.setNotice(reply->personalProvider
                      ? QStringLiteral("Draft validated. Review it before installing; your AI provider bills this request.")
                      : QStringLiteral("Draft validated. Review it before installing."));
}

// Without a target the module is new and gets a fresh id. With one, the copy keeps the target's
// id, which is how the install step finds the entry to replace. Only one step of history is kept:
// the target's recipe overwrites whatever previous held.
CreatedModule builtModule(const ModuleRecipe& recipe, const std::optional<CreatedModule>& target) {
  if (!target) {
    CreatedModule added;
    added.id = QUuid::createUuid();
    added.recipe = recipe;
    return added;
  }
  CreatedModule revised = *target;
  revised.recipe = carryingValues(recipe, target->recipe.components);
  revised.previous = target->recipe;
  // Copied from the target before the revised origin is marked modified, so the former origin
  // keeps its own flag for the recipe now in previous.
  revised.previousStoreOrigin = target->storeOrigin;
  if (revised.storeOrigin) revised.storeOrigin->modified = true;
  return revised;
}

// Ask, check locally (correcting once), install.
QCoro::Task<Creation> runCreationRequest(ModuleCreatorModel& model, QString prompt, std::optional<CreatedModule> target,
                                         std::function<void(QString)> progress, std::stop_token stop) {
  QPointer<ModuleCreatorModel> self(&model);
  const auto storage = model.storage();
  // Failure handling: a report still running ends failed.
  const auto failing = [storage](ModuleCreatorModel& model, ModuleCreatorError error) -> QCoro::Task<Creation> {
    QPointer<ModuleCreatorModel> self(&model);
    // A report already marked failed or passed is left alone, so a failure after the check has
    // ended only passes its error on.
    if (auto report = model.localTest(); report && report->status == ModuleLocalTestReport::Status::running) {
      report->status = ModuleLocalTestReport::Status::failed;
      model.setLocalTest(report);
      auto storing = storeReport(storage, *report);
      // The result is ignored on purpose: the caller should get the error that ended the request,
      // not a second one from writing the report.
      [[maybe_unused]] auto stored = co_await storing;
    }
    co_return std::unexpected(std::move(error));
  };
  const auto fail = [&](ModuleCreatorError error) { return failing(model, std::move(error)); };

  std::optional<ModuleRecipe> base;
  if (target) base = target->recipe;
  // The prompt is copied, not moved, because a later repair request is built from it.
  auto requesting = model.requestValidatedRecipe(prompt, base, noInstall, stop);
  auto first = co_await requesting;
  if (!self) co_return std::unexpected(ModuleCreatorError::cancelled());
  if (!first) {
    auto failed = fail(first.error());
    co_return co_await failed;
  }
  ModuleRecipe draft = std::move(first->recipe);
  bool mayCorrect = true;
  std::shared_ptr<ModuleLocalTestReport> report;

  for (;;) {
    // Each attempt gets a report of its own on the heap. The stage reporter shares ownership, so
    // it can still write to that report if it outlives this round of the loop.
    report = std::make_shared<ModuleLocalTestReport>(runningReport(draft));
    auto storingReport = storeReport(storage, *report);
    auto stored = co_await storingReport;
    if (!self) co_return std::unexpected(ModuleCreatorError::cancelled());
    if (!stored) {
      auto failed = fail(stored.error());
      co_return co_await failed;
    }
    model.setLocalTest(*report);

    // This lambda is a coroutine and reads its captures from the closure, so the closure must stay
    // alive until the task it returned has finished. The model is reached through self, as it may
    // be gone when a stage is reported.
    ModuleCreatorModel::StageReporter reportStage =
        [self, report, storage, progress, stop](QString stage) -> QCoro::Task<std::expected<void, ModuleCreatorError>> {
      if (!self || stop.stop_requested()) co_return std::unexpected(ModuleCreatorError::cancelled());
      report->stage = stage;
      self->setLocalTest(*report);
      self->setNotice(QStringLiteral("Checking your module…"));
      progress(QStringLiteral("Checking your module · ") + stage);
      auto storing = storeReport(storage, *report);
      co_return co_await storing;
    };
    // The result when the model has no check. Its message does not begin with "Interactive
    // check:", so it ends the request without a repair.
    std::expected<void, ModuleCreatorError> checked = std::unexpected(
        ModuleCreatorError::invalid(QStringLiteral("Module creation is not available yet.")));
    if (const auto check = model.checkRecipe()) {
      auto checking = check(draft, reportStage, stop);
      checked = co_await checking;
      if (!self) co_return std::unexpected(ModuleCreatorError::cancelled());
    }
    // A check may succeed although a stop came in meanwhile; without this line the report would be
    // stored as passed for a cancelled request.
    if (checked && stop.stop_requested()) checked = std::unexpected(ModuleCreatorError::cancelled());
    if (checked) {
      report->status = ModuleLocalTestReport::Status::passed;
      report->stage = QString::fromLatin1(ModuleLocalTestStage::complete);
      auto storingPassed = storeReport(storage, *report);
      // Storing the passed report is part of passing: if the write fails, checked turns into an
      // error and the code below changes the status to failed.
      checked = co_await storingPassed;
      if (!self) co_return std::unexpected(ModuleCreatorError::cancelled());
    }
    if (checked) break;

    // The failed check, then at most one correction.
    const ModuleCreatorError checkError = checked.error();
    // Set before any call to fail below, which then finds no running report and does not store it
    // again.
    report->status = ModuleLocalTestReport::Status::failed;
    model.setLocalTest(*report);
    auto storingFailed = storeReport(storage, *report);
    [[maybe_unused]] auto storedFailed = co_await storingFailed;
    if (!self) co_return std::unexpected(ModuleCreatorError::cancelled());
    if (stop.stop_requested()) {
      auto failed = fail(ModuleCreatorError::cancelled());
      co_return co_await failed;
    }
    // After one correction mayCorrect is false, so a second failed check ends here with its own
    // error. With the first draft failing and the corrected one failing too, the loop makes two
    // checks and one repair request.
    const auto repair = mayCorrect ? moduleRepairDescription(prompt, checkError.message) : std::nullopt;
    if (!repair) {
      auto failed = fail(checkError);
      co_return co_await failed;
    }
    model.setNotice(correcting);
    progress(correcting);
    // The failed draft serves as the base, so the correction starts from it and not from the
    // target's recipe.
    auto correctingRequest = model.requestValidatedRecipe(*repair, draft, noInstall, stop);
    auto corrected = co_await correctingRequest;
    if (!self) co_return std::unexpected(ModuleCreatorError::cancelled());
    if (!corrected) {
      auto failed = fail(corrected.error());
      co_return co_await failed;
    }
    mayCorrect = false;
    draft = std::move(corrected->recipe);
  }

  // Install the checked draft.
  model.setLocalTest(*report);
  // Built once, so a new module has the same id in the confirmation, in the document and in the
  // result.
  CreatedModule module = builtModule(draft, target);
  ModuleCreatorDocument copy = model.document();
  const auto place = std::find_if(copy.installed.begin(), copy.installed.end(),
                                  [&](const auto& installed) { return installed.id == module.id; });
  // A revision takes its old position in the list. A new module, or a target no longer in the
  // document, goes to the end.
  if (place != copy.installed.end()) {
    *place = module;
  } else {
    copy.installed.append(module);
  }
  // A module the assistant asked for is installed only once the user agrees.
  if (const auto confirm = model.automaticInstallConfirmation()) {
    auto asking = confirm(module, stop);
    const bool approved = co_await asking;
    if (!self) co_return std::unexpected(ModuleCreatorError::cancelled());
    // A refusal that comes with a stop is left to the next check, which reports it as cancelled
    // and not as a missing approval.
    if (!approved && !stop.stop_requested()) {
      auto failed = fail(ModuleCreatorError::invalid(QStringLiteral("The module was not approved for installation.")));
      co_return co_await failed;
    }
  }
  // The last point at which a stop is looked at; once the commit below begins, this function no
  // longer reacts to one.
  if (stop.stop_requested()) {
    auto failed = fail(ModuleCreatorError::cancelled());
    co_return co_await failed;
  }
  progress(QStringLiteral("Installing your checked module…"));
  auto committing = model.commit(std::move(copy));
  auto committed = co_await committing;
  if (!self) co_return module;
  if (!committed) {
    auto failed = fail(ModuleCreatorError::invalid(committed.error().message));
    co_return co_await failed;
  }
  model.setNotice(QStringLiteral("Created and installed ") + draft.name + QLatin1Char('.'));
  co_return module;
}

// The local test command's check: the model's check with a reporter that
// stores every stage.
QCoro::Task<std::expected<void, ModuleCreatorError>> runLocalCheck(ModuleCreatorModel& model, ModuleRecipe recipe,
                                                                  ModuleLocalTestReport& report, std::stop_token stop) {
  const auto check = model.checkRecipe();
  if (!check) co_return std::unexpected(ModuleCreatorError::invalid(QStringLiteral("Module creation is not available yet.")));
  QPointer<ModuleCreatorModel> self(&model);
  // A plain pointer to the caller's report, so the caller must keep the report alive until this
  // task has finished.
  ModuleLocalTestReport* shown = &report;
  ModuleCreatorModel::StageReporter reportStage =
      [self, shown, stop](QString stage) -> QCoro::Task<std::expected<void, ModuleCreatorError>> {
    if (!self || stop.stop_requested()) co_return std::unexpected(ModuleCreatorError::cancelled());
    auto recording = self->recordLocalCheckStage(std::move(stage), *shown);
    co_return co_await recording;
  };
  auto checking = check(std::move(recipe), reportStage, stop);
  co_return co_await checking;
}

}  // namespace

std::optional<QString> moduleRepairDescription(const QString& description, const QString& checkMessage) {
  if (!checkMessage.startsWith(QStringLiteral("Interactive check:"))) return std::nullopt;
  // An example with plain ASCII: the line break is 1 byte, the instruction 72 and the message at
  // most 200, so 273 are added. Under a limit of 4,000 a description of 3,700 bytes gives 3,973
  // and is sent, while one of 3,800 gives 4,073 and is not corrected.
  QString repair = description + QLatin1Char('\n') +
                   QStringLiteral("Repair this draft without changing the requested behavior. Local check: ") +
                   graphemePrefix(checkMessage, 200);
  // Measured in UTF-8 bytes, not QString units, so text outside ASCII reaches the limit with fewer
  // characters.
  if (repair.toUtf8().size() > ModuleCreatorModel::promptByteLimit) return std::nullopt;
  return repair;
}

// The bodies have internal linkage, so this table is how code outside this source file gets to
// call them.
ModuleCreatorRequestBodies moduleCreatorRequestBodies() {
  ModuleCreatorRequestBodies bodies;
  bodies.runDraftRequest = runDraftRequest;
  bodies.runCreationRequest = runCreationRequest;
  bodies.runLocalCheck = runLocalCheck;
  return bodies;
}

}  // namespace Orvanta

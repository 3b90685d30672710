// The creator's two request entries and the local checks of the draft:
// their preconditions, texts and finishing steps. The requests' bodies come
// from ModuleCreatorRequestBodies.
#include "app/created-modules/creator/ModuleCreatorModel.h"

#include "app/created-modules/creator/ModuleRecipeValidation.h"

namespace Orvanta {

namespace {

using Storage = ModuleCreatorStorage;

// Shared by the entries below for the case that the function that would do the work was not
// supplied.
QString unavailableBody() { return QStringLiteral("Module creation is not available yet."); }

std::unexpected<ModuleCreatorError> refuseRequest(const char16_t* text) {
  return std::unexpected(ModuleCreatorError::invalid(QString::fromUtf16(text)));
}

}  // namespace

// Sends one request and returns a recipe only if it parses and passes the checks. It does not
// touch the draft or the library, so storing the recipe is left to the caller.
QCoro::Task<std::expected<ModuleCreatorModel::CheckedReply, ModuleCreatorError>> ModuleCreatorModel::requestValidatedRecipe(
    QString prompt, std::optional<ModuleRecipe> base, QString unexpectedModelMessage, std::stop_token stop) {
  QPointer<ModuleCreatorModel> self(this);
  // Copied into the coroutine, so the function outlives the model if that is destroyed during the
  // request.
  const auto generate = dependencies_.generateDraft;
  if (!generate) co_return std::unexpected(ModuleCreatorError::invalid(unavailableBody()));
  auto asking = generate(std::move(prompt), std::move(base), stop);
  auto reply = co_await asking;
  // A reply that arrives after the stop request is not used, whatever it is.
  if (!self || stop.stop_requested()) co_return std::unexpected(ModuleCreatorError::cancelled());
  if (!reply) co_return std::unexpected(reply.error());
  // A hosted reply must name the expected model, otherwise it is dropped before its recipe is
  // parsed. Replies from a personal provider may name any model.
  if (!reply->personalProvider && reply->model != QLatin1StringView(hostedCreatorModel))
    co_return std::unexpected(ModuleCreatorError::invalid(std::move(unexpectedModelMessage)));
  auto recipe = parseModuleRecipe(reply->recipe.toUtf8(), dependencies_.checks);
  if (!recipe) co_return std::unexpected(ModuleCreatorError::invalid(message(recipe.error())));
  co_return CheckedReply{reply->model, std::move(*recipe), reply->personalProvider};
}

void ModuleCreatorModel::submitPrompt() {
  if (!isAvailable()) return;
  if (prompt_.trimmed().isEmpty()) return;
  // The limit counts UTF-8 bytes, not characters: an é takes two. The prompt is measured with its
  // surrounding spaces, whereas createModule trims first.
  if (prompt_.toUtf8().size() > promptByteLimit) {
    setError(QStringLiteral("Describe the module in at most 4,000 UTF-8 bytes."));
    return;
  }
  setBusy(true);
  setGenerating(true);
  setError(std::nullopt);
  setNotice(QStringLiteral("Creating a validated draft…"));
  appendMessage(AIChatMessage::Role::user, prompt_);
  // Prompt and draft are copied because the prompt field is cleared next and the draft may change
  // while the request runs.
  const QString description = prompt_;
  const auto base = document_.draft;
  setPrompt(QString());
  generation_ = RunningRequest{};
  // Token and completion are taken out before the task starts, because the task resets generation_
  // when it ends, which can happen before the call returns.
  auto stop = generation_->stop.get_token();
  auto completion = generation_->completion;
  [[maybe_unused]] auto running = runDraftTask(description, base, stop, completion);
}

// The request body reports through the model's error and notice. Both are joined afterwards into
// the assistant's answer, so an error "A." and a notice "B." give "A. B.".
QCoro::Task<void> ModuleCreatorModel::runDraftTask(QString prompt, std::optional<ModuleRecipe> base,
                                                   std::stop_token stop, ModuleCreatorCompletion completion) {
  QPointer<ModuleCreatorModel> self(this);
  if (const auto& body = dependencies_.requests.runDraftRequest) {
    auto requesting = body(*this, std::move(prompt), std::move(base), stop);
    co_await requesting;
    // The completion is finished even when the model is gone, otherwise whoever waits on it would
    // not resume.
    if (!self) co_return completion.finish();
  } else {
    setError(unavailableBody());
  }
  setBusy(false);
  setGenerating(false);
  // The busy flags and generation_ are cleared before the completion is finished, so a waiter that
  // resumes finds the model idle.
  generation_.reset();
  QStringList parts;
  if (error_ && !error_->isEmpty()) parts.append(*error_);
  if (!notice_.isEmpty()) parts.append(notice_);
  appendMessage(AIChatMessage::Role::assistant, parts.join(QLatin1Char(' ')));
  completion.finish();
}

QCoro::Task<std::expected<CreatedModule, ModuleCreatorError>> ModuleCreatorModel::createModule(
    QString prompt, std::optional<QUuid> revising, std::function<void(QString)> progress, std::stop_token stop) {
  // Forwards to the full version with a default-constructed confirmation.
  auto creating = createModule(std::move(prompt), revising, std::move(progress), stop, ModuleInstallConfirmation());
  co_return co_await creating;
}

QCoro::Task<std::expected<CreatedModule, ModuleCreatorError>> ModuleCreatorModel::createModule(
    QString prompt, std::optional<QUuid> revising, std::function<void(QString)> progress, std::stop_token stop,
    ModuleInstallConfirmation confirm) {
  QPointer<ModuleCreatorModel> self(this);
  // The library may not have been loaded when this is called. A load already under way is not
  // waited for, so availability is tested afterwards.
  auto loading = loadLibraryIfNeeded(true);
  co_await loading;
  if (!self) co_return refuseRequest(u"Module creation is busy, loading, or paused for recovery.");
  if (!isAvailable()) co_return refuseRequest(u"Module creation is busy, loading, or paused for recovery.");
  const QString description = prompt.trimmed();
  const auto bytes = description.toUtf8().size();
  // Measured after trimming, so a prompt of spaces has 0 bytes and is refused.
  if (bytes == 0 || bytes > promptByteLimit) co_return refuseRequest(u"Describe the module in 1–4,000 UTF-8 bytes.");
  std::optional<CreatedModule> target;
  if (revising) {
    for (const auto& module : document_.installed) {
      if (module.id != *revising) continue;
      // The target is a copy, so the request works from the module as it was when the request
      // began.
      target = module;
      break;
    }
    if (!target) co_return refuseRequest(u"The module to revise was not found.");
  }
  // The limit concerns new modules only; revising one is possible with four installed.
  if (!target && document_.installed.size() >= 4)
    co_return refuseRequest(u"Four modules are already installed. Choose one to remove before creating another.");
  setBusy(true);
  setGenerating(true);
  setError(std::nullopt);
  setNotice(QStringLiteral("Creating your module…"));
  // Calling an empty std::function throws, so a missing callback is replaced by one that does
  // nothing.
  if (!progress) progress = [](QString) {};
  progress(QStringLiteral("Creating your module…"));

  RunningRequest request;
  request.confirm = std::move(confirm);
  // The result lives behind a shared pointer, so the task can deliver it and this function can
  // read it even after the model is destroyed.
  request.result = std::make_shared<std::optional<std::expected<CreatedModule, ModuleCreatorError>>>();
  automatic_ = request;
  auto result = request.result;
  auto completion = request.completion;
  // The caller's cancellation reaches the request.
  std::stop_callback forward(stop, [source = request.stop]() mutable { source.request_stop(); });
  // The stop callback is registered before this start. If the caller's token was already stopped,
  // the callback runs at once and the task begins with a stopped token.
  [[maybe_unused]] auto running = runCreationTask(description, target, progress, request);
  // Waits for the completion and not for the task. runCreationTask writes the result before it
  // finishes the completion, on both of its exits.
  co_await completion;
  if (!result->has_value()) co_return refuseRequest(u"Module creation is busy, loading, or paused for recovery.");
  co_return std::move(**result);
}

QCoro::Task<void> ModuleCreatorModel::runCreationTask(QString prompt, std::optional<CreatedModule> target,
                                                      std::function<void(QString)> progress, RunningRequest request) {
  QPointer<ModuleCreatorModel> self(this);
  // Starts as the unavailable error, which is what the caller gets when no request body was
  // supplied.
  std::expected<CreatedModule, ModuleCreatorError> outcome =
      std::unexpected(ModuleCreatorError::invalid(unavailableBody()));
  if (const auto& body = dependencies_.requests.runCreationRequest) {
    auto requesting = body(*this, std::move(prompt), std::move(target), progress, request.stop.get_token());
    outcome = co_await requesting;
    // With the model gone the outcome is still delivered, but none of the model's state may be
    // touched.
    if (!self) {
      *request.result = std::move(outcome);
      co_return request.completion.finish();
    }
  }
  if (!outcome) {
    setError(outcome.error().message);
    setNotice(QStringLiteral("No module was installed. Your saved modules and draft are unchanged."));
  }
  setBusy(false);
  setGenerating(false);
  // The model is back to idle before the waiting createModule is resumed, so its caller can start
  // another operation right away.
  automatic_.reset();
  *request.result = std::move(outcome);
  request.completion.finish();
}

// Local checks.

void ModuleCreatorModel::endLocalCheck() {
  // Clears the two flags that checkDraftLocally sets at its start.
  setBusy(false);
  setTesting(false);
}

QCoro::Task<void> ModuleCreatorModel::checkDraftLocally() {
  if (!isAvailable() || !document_.draft) co_return;
  QPointer<ModuleCreatorModel> self(this);
  setBusy(true);
  setTesting(true);
  setError(std::nullopt);
  localCheck_ = RunningRequest{};
  auto completion = localCheck_->completion;
  const auto stop = localCheck_->stop.get_token();
  ModuleLocalTestReport report{*document_.draft, ModuleLocalTestReport::Status::running,
                               QString::fromLatin1(ModuleLocalTestStage::validation),
                               ModuleLocalTestReport::currentHostBuild()};
  // The running report is stored before the check begins. If the application dies during the
  // check, the next load finds this status, marks it interrupted and enters safe mode.
  setLocalTest(report);
  // Holds report by reference, so each call stores its state at that moment, while the storage
  // work gets a copy. It reads storage_ through this, so it may be called only after self was
  // tested.
  auto save = [this, &report] {
    return ModuleCreatorStorage::perform<ModuleStorageResult<void>>(
        storage_, [report](const Storage& s) { return s.saveLocalTest(report); });
  };

  // Becomes true only if the check succeeded and the passed report was also stored. A failed save
  // at either point ends in the failure branch.
  bool passed = false;
  auto storing = save();
  auto stored = co_await storing;
  if (!self) co_return completion.finish();
  if (stored) {
    std::expected<void, ModuleCreatorError> checked = std::unexpected(ModuleCreatorError::invalid(unavailableBody()));
    if (const auto& run = dependencies_.requests.runLocalCheck) {
      auto checking = run(*this, report.recipe, report, stop);
      checked = co_await checking;
      if (!self) co_return completion.finish();
    }
    if (checked) {
      report.status = ModuleLocalTestReport::Status::passed;
      report.stage = QString::fromLatin1(ModuleLocalTestStage::complete);
      auto storingPassed = save();
      auto storedPassed = co_await storingPassed;
      if (!self) co_return completion.finish();
      passed = storedPassed.has_value();
    }
  }
  if (passed) {
    setLocalTest(report);
    setNotice(QStringLiteral("Local checks passed. Try the module’s real controls before publishing."));
  } else {
    // Overwrites a passed status that could not be stored. The stage is kept, so the report shows
    // how far the check came.
    report.status = ModuleLocalTestReport::Status::failed;
    setLocalTest(report);
    auto storingFailed = save();
    // The outcome of this save is ignored because the user is told about the failed check either
    // way.
    [[maybe_unused]] auto storedFailed = co_await storingFailed;
    if (!self) co_return completion.finish();
    setError(QStringLiteral("Local checks did not complete. Your draft and installed modules are unchanged."));
    setNotice(QStringLiteral("Review the diagnostic in AI Chat, or try the local check again."));
  }
  localCheck_.reset();
  endLocalCheck();
  completion.finish();
}

// Changes the caller's own report, so the final save in checkDraftLocally can carry the last stage
// reached.
QCoro::Task<std::expected<void, ModuleCreatorError>> ModuleCreatorModel::recordLocalCheckStage(
    QString stage, ModuleLocalTestReport& report) {
  QPointer<ModuleCreatorModel> self(this);
  report.stage = stage;
  setLocalTest(report);
  setNotice(QStringLiteral("Checking locally: ") + stage + QStringLiteral("…"));
  auto saving = ModuleCreatorStorage::perform<ModuleStorageResult<void>>(
      storage_, [copy = report](const Storage& s) { return s.saveLocalTest(copy); });
  [[maybe_unused]] auto saved = co_await saving;
  // The cancelled error tells the running check to end, since there is no model left to report to.
  if (!self) co_return std::unexpected(ModuleCreatorError::cancelled());
  // A stage the diagnostic could not keep does not stop the check: the file
  // still holds the last state it could store.
  co_return {};
}

bool ModuleCreatorModel::draftPassedLocalChecks() const {
  // The report is asked about the draft as it is now, not as it was when the check started.
  // Without a draft or a report the answer is false.
  return document_.draft && localTest_ && localTest_->hasPassed(*document_.draft);
}

}  // namespace Orvanta

// Construction, the observed state, the creator mode, the desktop's list,
// the conversation and the end of the session.
#include "app/created-modules/creator/ModuleCreatorModel.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>

#include "app/platform/text/GraphemeText.h"
#include "app/platform/text/TextEquivalence.h"

namespace Orvanta {

namespace {

// Every type passed to assign() has to be comparable with ==, because this comparison decides
// whether a change is announced.
template <typename T>
bool observedEqual(const T& a, const T& b) {
  return a == b;
}

}  // namespace

// Copies of a completion share one State, so finishing any copy releases the waiters of all. A
// second call does nothing. `finished` is set before a waiter resumes, so a later co_await on any
// copy passes straight through await_ready().
void ModuleCreatorCompletion::finish() {
  if (state_->finished) return;
  state_->finished = true;
  // The list is taken out first: the loop then runs on a local vector and touches no member, even
  // if a waiter resumed directly below destroys this completion.
  auto waiting = std::exchange(state_->waiting, {});
  for (auto handle : waiting) {
    // Waiters resume from the event loop, never inside the finishing step.
    if (auto* app = QCoreApplication::instance()) {
      QMetaObject::invokeMethod(app, [handle] { handle.resume(); }, Qt::QueuedConnection);
    } else {
      handle.resume();
    }
  }
}

// The initialisers rely on the declaration order of the members: dependencies_ is filled before
// storage_ reads its checks, since the parameter has already been moved from.
ModuleCreatorModel::ModuleCreatorModel(const std::filesystem::path& directory, Dependencies dependencies,
                                       QObject* parent)
    : QObject(parent),
      dependencies_(std::move(dependencies)),
      storage_(std::make_shared<ModuleCreatorStorage>(directory, dependencies_.checks)),
      trackerCacheFolder_((directory / "Tracker Cache").lexically_normal()) {
  if (!dependencies_.clock) dependencies_.clock = std::make_shared<SystemClock>();
}

// Only asks running work to stop and does not wait for it. Coroutines still suspended find their
// QPointer null when they resume.
ModuleCreatorModel::~ModuleCreatorModel() {
  healthTimer_.reset();
  if (healthStop_) healthStop_->request_stop();
  cancelRequests();
}

// Stores first and emits second, so a slot that reads the getter sees the new value. An equal
// value is stored too, but silently: setBusy(true) called twice emits isBusyChanged once.
template <typename T>
void ModuleCreatorModel::assign(T& storage, T value, void (ModuleCreatorModel::*changed)()) {
  if (observedEqual(storage, value)) {
    storage = std::move(value);
    return;
  }
  storage = std::move(value);
  Q_EMIT(this->*changed)();
}

void ModuleCreatorModel::setPrompt(QString prompt) { assign(prompt_, std::move(prompt), &ModuleCreatorModel::promptChanged); }
// Changes what desktopModules() returns, yet onLayoutChange is not called from here; only the
// signal tells of it.
void ModuleCreatorModel::setOnboardingHiddenIDs(QSet<QUuid> ids) {
  assign(onboardingHiddenIDs_, std::move(ids), &ModuleCreatorModel::onboardingHiddenIDsChanged);
}
void ModuleCreatorModel::setBusy(bool busy) { assign(isBusy_, busy, &ModuleCreatorModel::isBusyChanged); }
void ModuleCreatorModel::setGenerating(bool generating) {
  assign(isGenerating_, generating, &ModuleCreatorModel::isGeneratingChanged);
}
void ModuleCreatorModel::setNotice(QString notice) { assign(notice_, std::move(notice), &ModuleCreatorModel::noticeChanged); }
void ModuleCreatorModel::setError(std::optional<QString> error) {
  assign(error_, std::move(error), &ModuleCreatorModel::errorChanged);
}
void ModuleCreatorModel::setDocument(ModuleCreatorDocument document) {
  assign(document_, std::move(document), &ModuleCreatorModel::documentChanged);
}
void ModuleCreatorModel::setLocalTest(std::optional<ModuleLocalTestReport> report) {
  assign(localTest_, std::move(report), &ModuleCreatorModel::localTestChanged);
}
void ModuleCreatorModel::setLoaded(bool value) { assign(loaded_, value, &ModuleCreatorModel::loadedChanged); }
void ModuleCreatorModel::setLoadFailed(bool value) { assign(loadFailed_, value, &ModuleCreatorModel::loadFailedChanged); }
void ModuleCreatorModel::setSafeMode(bool value) { assign(isSafeMode_, value, &ModuleCreatorModel::isSafeModeChanged); }
void ModuleCreatorModel::setTesting(bool value) { assign(isTesting_, value, &ModuleCreatorModel::isTestingChanged); }

void ModuleCreatorModel::callLayoutChange() {
  // Calling an empty std::function would throw, and the callback is optional.
  if (onLayoutChange) onLayoutChange();
}

bool ModuleCreatorModel::isAvailable() const { return loaded_ && !loadFailed_ && !isBusy_ && !isSafeMode_; }

QList<CreatedModule> ModuleCreatorModel::desktopModules() const {
  QList<CreatedModule> shown;
  if (isSafeMode_) return shown;
  for (const auto& module : document_.installed)
    if (module.visible && !onboardingHiddenIDs_.contains(module.id)) shown.append(module);
  return shown;
}

// Empty outside safe mode. A failed load is reported first, whatever the document holds; otherwise
// the notice appears only when at least one installed module is marked visible, and modules hidden
// by onboarding count as well.
QString ModuleCreatorModel::pausedNotice() const {
  if (!isSafeMode_) return {};
  if (loadFailed_)
    return QStringLiteral("Saved modules could not be loaded. Open Settings → Modules to recover.");
  const bool placed = std::any_of(document_.installed.cbegin(), document_.installed.cend(),
                                  [](const auto& module) { return module.visible; });
  if (!placed) return {};
  return QStringLiteral("Optional modules are paused because the previous session did not close cleanly. "
                        "Open Settings → Modules to recover.");
}

// Module 1b9d6bcd-bbfd-4b2d-9b5d-ab8dfbbd4bed with component "map" gives
// "1B9D6BCD-BBFD-4B2D-9B5D-AB8DFBBD4BED_map". Lookups must use the same upper case, since the
// runtime maps compare keys exactly.
QString ModuleCreatorModel::runtimeKey(const QUuid& moduleID, const QString& componentID) {
  return moduleID.toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('_') + componentID;
}

// Creator mode.

void ModuleCreatorModel::requestCreatorMode() {
  if (isBusy_ || isCreatorMode_) return;
  // Until the notice has been accepted, a request only raises the two flags; acceptBetaWarning()
  // then turns the mode on.
  if (!acceptedBetaThisSession_) {
    assign(creatorModeRequested_, true, &ModuleCreatorModel::creatorModeRequestedChanged);
    assign(showsBetaWarning_, true, &ModuleCreatorModel::showsBetaWarningChanged);
    return;
  }
  assign(isCreatorMode_, true, &ModuleCreatorModel::isCreatorModeChanged);
}

void ModuleCreatorModel::acceptBetaWarning() {
  // Acceptance counts only while a request is pending. When busy, it returns with both flags still
  // set, so the warning stays and can be accepted later.
  if (!creatorModeRequested_ || isBusy_) return;
  assign(creatorModeRequested_, false, &ModuleCreatorModel::creatorModeRequestedChanged);
  assign(showsBetaWarning_, false, &ModuleCreatorModel::showsBetaWarningChanged);
  // Set before the mode turns on, and dismissing or leaving does not clear it, so the next
  // requestCreatorMode() enters directly.
  assign(acceptedBetaThisSession_, true, &ModuleCreatorModel::acceptedBetaThisSessionChanged);
  assign(isCreatorMode_, true, &ModuleCreatorModel::isCreatorModeChanged);
}

void ModuleCreatorModel::dismissCreatorModeRequest() {
  assign(creatorModeRequested_, false, &ModuleCreatorModel::creatorModeRequestedChanged);
  assign(showsBetaWarning_, false, &ModuleCreatorModel::showsBetaWarningChanged);
}

// Requests a stop without waiting or clearing the optionals, so hasRunningRequest() stays true
// until the finishing steps have run. A local check is not stopped here.
void ModuleCreatorModel::cancelRequests() {
  if (generation_) generation_->stop.request_stop();
  if (automatic_) automatic_->stop.request_stop();
}

void ModuleCreatorModel::leaveCreatorMode() {
  dismissCreatorModeRequest();
  cancelRequests();
  assign(isCreatorMode_, false, &ModuleCreatorModel::isCreatorModeChanged);
}

// The conversation.

void ModuleCreatorModel::appendMessage(AIChatMessage::Role role, const QString& text) {
  AIChatMessage message;
  message.id = QUuid::createUuid();
  message.role = role;
  // Characters as the user sees them: a cut never splits an emoji or a
  // letter from its marks.
  message.text = graphemePrefix(text, 4000);
  messages_.append(std::move(message));
  // Drops the oldest from the front: with 17 messages and a limit of 16, one goes.
  if (messages_.size() > transcriptLimit) messages_.remove(0, messages_.size() - transcriptLimit);
  Q_EMIT messagesChanged();
}

void ModuleCreatorModel::clearConversation() {
  if (!messages_.isEmpty()) {
    messages_.clear();
    Q_EMIT messagesChanged();
  }
  setPrompt(QString());
  setNotice(QString());
}

QCoro::Task<void> ModuleCreatorModel::resetConversation() {
  QPointer<ModuleCreatorModel> self(this);
  cancelRequests();
  // Copies: the request's own finishing step clears the fields.
  std::optional<ModuleCreatorCompletion> draft;
  std::optional<ModuleCreatorCompletion> automatic;
  if (generation_) draft = generation_->completion;
  if (automatic_) automatic = automatic_->completion;
  // Waiting in turn works whichever request ends first, because a finished completion does not
  // suspend.
  if (draft) co_await *draft;
  if (!self) co_return;
  if (automatic) co_await *automatic;
  if (!self) co_return;
  // Clearing comes after the waits, so messages, notices or errors written by the ending requests
  // are wiped as well.
  clearConversation();
  setError(std::nullopt);
  // This cancels once more, which also stops a request begun during the waits, though that one is
  // not awaited.
  leaveCreatorMode();
}

QCoro::Task<void> ModuleCreatorModel::prepareForTermination() {
  QPointer<ModuleCreatorModel> self(this);
  for (auto& [key, runtime] : nativeRuntimes_) runtime->stop();
  for (auto& [key, runtime] : programRuntimes_) runtime->setRunning(false);
  for (auto& [key, runtime] : trackerRuntimes_) runtime->invalidate();
  healthTimer_.reset();
  if (healthStop_) healthStop_->request_stop();
  // A clean quit while a request or a local check runs: they are cancelled
  // and awaited first, so the marker can go and the next launch is not
  // taken for a crash.
  std::vector<ModuleCreatorCompletion> running;
  // All stops are requested before the first wait, so the tasks wind down side by side. Unlike
  // cancelRequests(), this includes the local check.
  for (auto* request : {&generation_, &automatic_, &localCheck_}) {
    if (!*request) continue;
    (*request)->stop.request_stop();
    running.push_back((*request)->completion);
  }
  for (auto& completion : running) {
    co_await completion;
    if (!self) co_return;
  }
  // Tested after the waits, since the awaited tasks may have changed these flags. If the model is
  // still busy, the session is not ended.
  if (!tracksSession_ || isBusy_ || loadFailed_ || isSafeMode_) co_return;
  auto ending = ModuleCreatorStorage::perform<ModuleStorageResult<void>>(
      storage_, [](const ModuleCreatorStorage& storage) { return storage.endSession(); });
  // The result is ignored, and no member is used after this wait, so `self` needs no further
  // check.
  [[maybe_unused]] auto ended = co_await ending;
}

QCoro::Task<void> ModuleCreatorModel::endSessionAtQuit() {
  // A request or check still running is abandoned with the process and
  // leaves the marker: the next launch starts in safe mode, since what it
  // wrote is unknown.
  if (!tracksSession_ || loadFailed_ || isSafeMode_ || isBusy_ || hasRunningRequest()) co_return;
  // Cleared before the wait, so a second call made meanwhile returns at the test above. A failed
  // ending is therefore not tried again.
  tracksSession_ = false;
  auto ending = ModuleCreatorStorage::perform<ModuleStorageResult<void>>(
      storage_, [](const ModuleCreatorStorage& storage) { return storage.endSession(); });
  [[maybe_unused]] auto ended = co_await ending;
}

}  // namespace Orvanta

// The update restart workspace: before the relaunch that installs an update
// every module's open work is saved and captured into one snapshot; after
// the next launch it is put back, module by module, and removed. Media that
// cannot be reloaded is reported once, and the snapshot's bytes are kept
// under the recovery key.
#include <QCoreApplication>
#include <QPointer>
#include <QTimeZone>

#include "app/platform/settings/SettingsJSON.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// Carries open work across an update restart. prepareForUpdateRestart waits for pending work,
// saves the chat, the video project and the synthesizer session, and only then stores the snapshot
// gathered by makeUpdateRestartState; if a save fails, its error is returned and no snapshot is
// written. restoreUpdateWorkspace applies the plain values first, then the media that must be
// loaded, and last the keep-awake session. Its media failures are collected so that one does not
// stop the rest. The coroutines check after their waits that the model still exists.
QString translated(const char* text) { return QCoreApplication::translate("AppModel", text); }

QDateTime qtDate(KestrelwoodCore::Date date) {
  // Rounds to the nearest millisecond instead of cutting off: 1.0006 seconds becomes 1000.6 and
  // then 1001 ms.
  return QDateTime::fromMSecsSinceEpoch(std::llround(KestrelwoodCore::unixSeconds(date) * 1000.0), QTimeZone::utc());
}

// Calls the setter only for a value that differs, so restoring what is already set has none of the
// setter's side effects. current refers to the member that the setter replaces, so it must not be
// read after the call.
template <typename Value, typename Setter>
void assignIfChanged(AppModel& model, const Value& current, Value value, Setter setter) {
  if (!settingsEqual(current, value)) (model.*setter)(std::move(value));
}

}  // namespace

// Only reads the modules; one that is absent leaves its fields at their defaults. The
// synthesizer's content is not in the snapshot, just the location of its session file, so that
// file has to be saved before.
AppUpdateRestartState AppModel::makeUpdateRestartState(const std::filesystem::path& synthSessionURL) const {
  const auto& work = services_.workServices;
  AppUpdateRestartState state;
  state.calculator = calculator_;
  if (const auto* chat = services_.aiChatSession.get()) {
    state.chatDraft = chat->draft();
    state.conversationID = chat->activeConversationID();
  }
  if (const auto* editor = madeVideoEditor()) state.videoEditor = editor->restartState();
  if (work.djDeck) state.firstDeck = work.djDeck->restartState();
  if (work.djScratchDeck) state.secondDeck = work.djScratchDeck->restartState();
  state.decksAreSwapped = djDeckRoleAssignment_ == DJDeckRoleAssignment::swapped;
  state.crossfader = djCrossfaderPosition_;
  if (work.podcasts) state.podcasts = work.podcasts->restartState();
  if (work.astronomy) state.astronomy = work.astronomy->restartState();
  state.expandedModule = expandedDesktopModule_;
  state.fullDesktopModule = fullDesktopModule_;
  state.expandedSynth = synthesizerIsExpanded_;
  state.expandedDJ = djDeckIsExpanded_;
  state.expandedVideoEditor = videoEditorIsExpanded_;
  state.session = session_;
  state.timeZoneConverterActive = isTimeZoneConverterActive_;
  if (timeZoneConverterAnchorDate_) state.timeZoneConverterAnchor = coreDate(*timeZoneConverterAnchorDate_);
  state.timeZoneConverterOffset = timeZoneConverterOffsetMinutes_;
  state.synthSessionURL = QUrl::fromLocalFile(QString::fromStdString(synthSessionURL.string()));
  return state;
}

QCoro::Task<std::expected<void, QString>> AppModel::prepareForUpdateRestart(std::filesystem::path synthSessionURL,
                                                                            std::stop_token cancellation) {
  QPointer<AppModel> self(this);
  auto waiting = waitForPendingWork(cancellation);
  co_await waiting;
  // The stop token is consulted during this first wait and here. Once saving has begun, a stop
  // request no longer interrupts it.
  if (!self || cancellation.stop_requested()) co_return std::unexpected(translated("The restart was cancelled."));

  if (auto* chat = services_.aiChatSession.get()) {
    if (auto saved = chat->saveActiveConversation(); !saved) co_return std::unexpected(saved.error());
  }
  // An editor never made holds nothing the archive lacks.
  if (auto* editor = madeVideoEditor()) {
    auto loading = editor->untilProjectsLoad();
    co_await loading;
    if (!self) co_return std::unexpected(translated("The restart was cancelled."));
    auto saving = editor->saveProjectOffThread();
    const auto saved = co_await saving;
    if (!self) co_return std::unexpected(translated("The restart was cancelled."));
    if (!saved) co_return std::unexpected(saved.error());
  }
  if (services_.synthesizer) {
    auto saving = services_.synthesizer->saveSession(synthSessionURL);
    const auto saved = co_await saving;
    if (!self) co_return std::unexpected(translated("The restart was cancelled."));
    if (!saved) co_return std::unexpected(saved.error());
  }
  // The state is gathered last, after all the waits, so changes made while the saves ran are
  // included and the snapshot refers to work already saved.
  if (auto stored = saveAppUpdateRestartState(makeUpdateRestartState(synthSessionURL), defaults_); !stored) {
    co_return std::unexpected(stored.error().message);
  }
  co_return std::expected<void, QString>{};
}

QCoro::Task<void> AppModel::restoreUpdateWorkspace() {
  QPointer<AppModel> self(this);
  auto loaded = loadAppUpdateRestartState(defaults_);
  if (!loaded) {
    // The key stays as it is: the message comes at every launch until the
    // snapshot is removed some other way.
    setErrorMessage(translated("Could not restore your update workspace: %1").arg(loaded.error().message));
    co_return;
  }
  // No snapshot means an ordinary launch, and nothing is changed.
  if (!*loaded) co_return;
  const AppUpdateRestartState snapshot = std::move(**loaded);
  auto& work = services_.workServices;
  QStringList failures;

  setCalculator(snapshot.calculator);
  if (auto* chat = services_.aiChatSession.get()) {
    auto loading = chat->waitForHistoryLoad();
    co_await loading;
    if (!self) co_return;
    // Fetched again because the pointer taken before the wait may no longer be the current chat.
    // The draft is compared after the conversation is opened, so the saved text is checked against
    // what is then shown.
    if (auto* current = services_.aiChatSession.get()) {
      current->openConversation(snapshot.conversationID);
      if (current->draft() != snapshot.chatDraft) current->setDraft(snapshot.chatDraft);
    }
  }
  if (work.astronomy) work.astronomy->restore(snapshot.astronomy);
  if (work.podcasts) work.podcasts->restore(snapshot.podcasts);

  assignIfChanged(*this, djDeckRoleAssignment_,
                  snapshot.decksAreSwapped ? DJDeckRoleAssignment::swapped : DJDeckRoleAssignment::standard,
                  &AppModel::setDJDeckRoleAssignment);
  assignIfChanged(*this, djCrossfaderPosition_, snapshot.crossfader, &AppModel::setDJCrossfaderPosition);
  assignIfChanged(*this, synthesizerIsExpanded_, snapshot.expandedSynth, &AppModel::setSynthesizerIsExpanded);
  assignIfChanged(*this, djDeckIsExpanded_, snapshot.expandedDJ, &AppModel::setDJDeckIsExpanded);
  assignIfChanged(*this, videoEditorIsExpanded_, snapshot.expandedVideoEditor, &AppModel::setVideoEditorIsExpanded);
  assignIfChanged(*this, expandedDesktopModule_, snapshot.expandedModule, &AppModel::setExpandedDesktopModule);
  assignIfChanged(*this, fullDesktopModule_, snapshot.fullDesktopModule, &AppModel::setFullDesktopModule);
  assignIfChanged(*this, isTimeZoneConverterActive_, snapshot.timeZoneConverterActive,
                  &AppModel::setIsTimeZoneConverterActive);
  // Stays empty when the snapshot has no anchor, so an anchor set at present is cleared.
  OptionalDateTime anchor;
  if (snapshot.timeZoneConverterAnchor) anchor = qtDate(*snapshot.timeZoneConverterAnchor);
  assignIfChanged(*this, timeZoneConverterAnchorDate_, anchor, &AppModel::setTimeZoneConverterAnchorDate);
  assignIfChanged(*this, timeZoneConverterOffsetMinutes_, snapshot.timeZoneConverterOffset,
                  &AppModel::setTimeZoneConverterOffsetMinutes);

  // The location is stored even when there was no synthesizer to save, hence both checks.
  if (snapshot.synthSessionURL && services_.synthesizer) {
    auto loading = services_.synthesizer->loadSession(snapshot.synthSessionURL->toLocalFile().toStdString());
    const auto opened = co_await loading;
    if (!self) co_return;
    if (!opened) failures.append(opened.error());
  }

  // Pairs each deck with its saved state so that one loop serves both. Either side may be missing,
  // and that deck is then skipped.
  const std::pair<DJDeckControlling*, const std::optional<DJDeckRestartState>*> decks[] = {
      {work.djDeck.get(), &snapshot.firstDeck}, {work.djScratchDeck.get(), &snapshot.secondDeck}};
  for (const auto& [deck, saved] : decks) {
    if (deck == nullptr || !*saved) continue;
    const DJDeckRestartState state = **saved;
    // A whole track decodes here: up to gigabytes of PCM, on a worker.
    auto loading = deck->loadInBackground(state.sourceURL);
    const auto opened = co_await loading;
    if (!self) co_return;
    if (!opened) {
      failures.append(opened.error());
      continue;
    }
    // The settings are applied once the track has loaded, and play() comes last, so that playback
    // begins at the saved position with the saved rate, gain and filters. A deck whose track
    // failed to load never gets here.
    deck->setPlaybackRate(state.playbackRate);
    deck->setOutputGain(state.outputGain);
    deck->setHighPassFilterAmount(state.highPassAmount);
    if (deck->isLowPassEnabled() != state.lowPassEnabled) deck->setLowPassEnabled(state.lowPassEnabled);
    deck->seek(state.currentTime);
    if (state.wasPlaying) deck->play();
  }

  if (auto* editor = videoEditor()) {
    // The reopened project is the archive's, read on the thread pool.
    auto loading = editor->untilProjectsLoad();
    co_await loading;
    if (!self) co_return;
    VideoEditorRestartState editorState = snapshot.videoEditor;
    if (snapshot.retiredAudioWorkspace) {
      // The recovered project is presented if it was on show before or if the editor is empty. A
      // snapshot without the flag counts as not shown.
      const bool presents = snapshot.retiredAudioWasPresented.value_or(false) || editor->isEmpty();
      auto importing = editor->importRecoveredAudioProject(*snapshot.retiredAudioWorkspace, presents);
      const auto imported = co_await importing;
      if (!self) co_return;
      // There are three outcomes: an error is added to the failures, an empty result keeps the
      // saved editor state, and a returned state takes its place for the restore below.
      if (!imported) {
        failures.append(imported.error());
      } else if (*imported) {
        editorState = **imported;
      }
    }
    auto restoring = editor->restore(editorState);
    co_await restoring;
    if (!self) co_return;
  }

  if (snapshot.session) {
    auto restarting = restartSavedKeepAwakeSession(*snapshot.session);
    co_await restarting;
    if (!self) co_return;
  }

  if (!failures.isEmpty()) {
    // Has to run before the removal below, since the bytes are read from the key that is removed
    // there.
    if (const auto data = defaults_.data(appUpdateRestartStateKey)) defaults_.set(appUpdateRestartStateRecoveryKey, *data);
    setErrorMessage(translated("Some update workspace media could not be restored: %1").arg(failures.join(u'\n')));
  }
  // Removed only at the very end. If the model is destroyed during one of the waits, the key is
  // still there and the next launch can try again.
  defaults_.removeObject(appUpdateRestartStateKey);
  [[maybe_unused]] auto synced = defaults_.synchronize();
}

QCoro::Task<void> AppModel::restartSavedKeepAwakeSession(KestrelwoodCore::Session saved) {
  // A session whose time ran out while the application was closed is not started again.
  if (saved.isExpired(clock_->wallNow())) co_return;
  const auto sample = readSample(false);
  if (sessionThermalSafety_.requiresShutdown(sample.thermalState, sample.batteryCelsius,
                                             KestrelwoodCore::TimeInterval(thermalUptime())) ||
      chipTemperaturesRequireSessionShutdown()) {
    // One thermal check asking for a shutdown is enough to leave the session unstarted. The
    // defaults have not been touched yet, so there is nothing to put back.
    co_return;
  }
  QPointer<AppModel> self(this);
  // The start takes its choices from these two defaults, so they carry the saved session's choices
  // for a while and the present values are kept for afterwards.
  const bool closedLid = closedLidByDefault_;
  const bool displaySleep = allowsDisplaySleepByDefault_;
  setClosedLidByDefault(saved.closedLidEnabled);
  setAllowsDisplaySleepByDefault(saved.allowsDisplaySleep);
  // The start may first wait for a pending restoration of the power
  // settings, and reads the choices only then.
  auto starting = startKeepAwakeSession(std::nullopt);
  co_await starting;
  if (!self) co_return;
  // The saved start and end count again.
  if (session_) setSession(saved);
  // Put back whether or not the start succeeded, so that the saved session's choices do not stay
  // behind as defaults.
  setClosedLidByDefault(closedLid);
  setAllowsDisplaySleepByDefault(displaySleep);
}

}  // namespace Orvanta

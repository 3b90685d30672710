/*
 * Carries out the assistant's commands for the audio recorder, from status and source choice to
 * capture, playback, deletion and recording a synth score. handleModuleCommand picks a branch by
 * the command text, and nearly every branch ends in recorderStatusReply, which turns a failed
 * recorder into an error. Capture starts and stops through the model, not the recorder, because
 * the model also looks after the shared system-audio capture. The model may go away during an
 * await, so each await on it is followed by a check of a guarded pointer, and the recorder is then
 * fetched again.
 */
#include "app/commands/audio-game-control/AIAudioRecorderControl.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>

#include <algorithm>

#include "app/commands/audio-game-control/AILatestRecording.h"
#include "app/commands/audio-game-control/AISynthScoreCommand.h"
#include "app/commands/media-access/AIMediaImport.h"
#include "app/interfaces/audio/AudioRecorderControlling.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/platform/clocks/ClockSleep.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

using Phase = AudioRecorderState::Phase;

// Preparing and stopping count as busy too, so sources and stored recordings are left alone while
// a start or a save is still under way.
bool recorderIsBusy(const AudioRecorderControlling& recorder) {
  const auto phase = recorder.state().phase;
  return phase == Phase::preparing || phase == Phase::recording || phase == Phase::stopping;
}

// A level test is reported in the status and not by the three phases above, so it has to be asked
// for separately.
bool recorderIsOccupied(const AudioRecorderControlling& recorder) {
  return recorderIsBusy(recorder) || recorder.status().isTestingLevels;
}

// The status step: a failed or refused recorder is an error, else its line.
AIControlReply recorderStatusReply(const AudioRecorderControlling& recorder) {
  // Commands end here after acting, so a start that led to a failure or a missing permission comes
  // back as an error even though the command itself ran through.
  const auto state = recorder.state();
  if (state.phase == Phase::failed) {
    return std::unexpected(AIAppControlError::unavailable(QStringLiteral("Audio Recorder failed: ") + state.message));
  }
  if (state.phase == Phase::permissionDenied) {
    return std::unexpected(AIAppControlError::unavailable(
        QStringLiteral("Audio Recorder needs recording permission from the sound server before it can start.")));
  }
  return audioRecorderStatusText(recorder);
}

// Works in two passes, reading all four arguments and then setting them, so a malformed last
// argument leaves the recorder as it was. An argument left out keeps its present setting.
AIAppControlResult<void> configureRecorder(AudioRecorderControlling& recorder, const AIControlArguments& arguments) {
  if (recorderIsOccupied(recorder)) {
    return std::unexpected(AIAppControlError::invalid(QStringLiteral("Stop audio capture before changing sources")));
  }
  // The configure check has read the inputs against a fresh list; nothing
  // is set before every value is read.
  const auto system = optionalBoolArgument("system_audio", arguments);
  // The outer check is for a malformed value; whether the argument was given at all is the inner
  // optional, tested before setting. With "system_audio" false both tests pass and `**system`
  // switches the capture off.
  if (!system) return std::unexpected(system.error());
  const auto input = optionalBoolArgument("audio_input", arguments);
  if (!input) return std::unexpected(input.error());
  const auto inputID = optionalStringArgument("input_id", arguments);
  if (!inputID) return std::unexpected(inputID.error());
  const auto secondID = optionalStringArgument("second_input_id", arguments);
  if (!secondID) return std::unexpected(secondID.error());
  if (*system) recorder.setCapturesSystemAudio(**system);
  if (*input) recorder.setCapturesAudioInput(**input);
  if (*inputID) recorder.setSelectedAudioInputUID((*inputID)->trimmed());
  if (*secondID) recorder.setSelectedSecondAudioInputUID((*secondID)->trimmed());
  return {};
}

AIAppControlError recorderModelGone() {
  return AIAppControlError::unavailable(QStringLiteral("Orvanta is no longer available."));
}

AIAppControlError mediaEditorMissing() {
  return AIAppControlError::unavailable(QStringLiteral("The Video Editor is not available."));
}

// The import step used when the caller supplies none. The URL is taken by value so that it lives
// in the coroutine's frame; a reference could outlive its source during the await.
QCoro::Task<AIAppControlResult<void>> importIntoMediaEditor(AppModel& model, QUrl track, AIControlProgress progress) {
  // The import needs the concrete model and not just the interface, so an absent editor and one of
  // another type get the same answer.
  auto* editor = dynamic_cast<VideoEditorModel*>(model.videoEditor());
  if (editor == nullptr) co_return std::unexpected(mediaEditorMissing());
  auto importing = importMediaIntoVideoEditor(*editor, track, std::move(progress));
  const auto imported = co_await importing;
  if (!imported) co_return std::unexpected(imported.error());
  co_return AIAppControlResult<void>{};
}

// The stored recording whose session folder is `folder`.
std::optional<AudioRecordingSummary> recordingIn(const AudioRecorderControlling& recorder, const QUrl& folder) {
  // Both sides are cleaned before comparing, so "/takes/a/" and "/takes/a" count as the same
  // folder.
  const QString wanted = QDir::cleanPath(folder.toLocalFile());
  for (const auto& recording : recorder.status().recordings) {
    if (QDir::cleanPath(recording.folderURL.toLocalFile()) == wanted) return recording;
  }
  return std::nullopt;
}

// The recorder around one score performance: system audio only, a short
// lead-in and tail on the model's clock, the score's own play, then the
// saved recording, optionally imported into the media editor. A failed or
// cancelled play still stops and keeps the recording (a cancel's answer says
// so); the import takes the session this
// call recorded into, not whichever is newest by then.
QCoro::Task<AIControlReply> recordSynthSequence(AppModel& model, AIControlArguments arguments,
                                                AIControlProgress progress, AISynthSequenceSteps steps,
                                                std::stop_token stop) {
  const auto report = [&progress](const QString& text) {
    if (progress) progress(text);
  };
  // An absent mode is accepted; one other than "play" is refused before any source is changed or
  // any sound is made.
  const auto mode = optionalStringArgument("mode", arguments);
  if (!mode) co_return std::unexpected(mode.error());
  if (*mode && **mode != QLatin1String("play")) {
    co_return std::unexpected(AIAppControlError::invalid(QStringLiteral("Recording requires mode play")));
  }
  // Read before the music starts: a malformed flag must not cost a take.
  const auto import = optionalBoolArgument("import_to_video_editor", arguments);
  if (!import) co_return std::unexpected(import.error());
  const bool imports = import->value_or(false);
  if (!steps.import) {
    // The editor is looked for now so that a missing one is reported before the take and not after
    // it. This applies only when the default import step will be used; a supplied step has to
    // answer for itself.
    if (imports && dynamic_cast<VideoEditorModel*>(model.videoEditor()) == nullptr) {
      co_return std::unexpected(mediaEditorMissing());
    }
    steps.import = importIntoMediaEditor;
  }
  if (!steps.play) steps.play = controlSynthScore;
  // Becomes null when the model is destroyed, which the plain reference can't show. It has to be
  // tested after each await before `model` is touched again.
  const QPointer<AppModel> guard(&model);
  // Holding a share keeps the clock alive through the sleeps, even if the model goes away
  // meanwhile.
  const std::shared_ptr<Clock> clock = model.clock();
  // Used only up to the first await; later steps ask the model again. It is not tested here
  // because handleModuleCommand has already refused a missing recorder.
  auto* recorder = model.audioRecorder();
  // Only system audio is captured, so the take holds the synth and no microphone. The later import
  // relies on this when it asks for the system-audio track. The choice stays on the recorder after
  // the take.
  recorder->setCapturesSystemAudio(true);
  recorder->setCapturesAudioInput(false);
  recorder->setSelectedSecondAudioInputUID(QString());
  report(QStringLiteral("Starting system-audio capture for the synth sequence…"));
  auto starting = model.setAudioRecording(true);
  co_await starting;
  if (!guard) co_return std::unexpected(recorderModelGone());
  // The start hands back no result that is used here, so the phase decides whether music may
  // begin.
  if (model.audioRecorder()->state().phase != Phase::recording) {
    co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("System-audio recording could not start.")));
  }
  // Read while the take is running, because it is the folder of the active recording. After the
  // stop it serves to find this take among the stored ones.
  const std::optional<QUrl> session = model.audioRecorder()->activeRecordingFolderURL();
  ClockSleepSlot wait;
  co_await ClockSleep{*clock, 0.1, wait, &stop};
  if (!guard) co_return std::unexpected(recorderModelGone());
  // A cancelled call plays nothing more, and still stops and keeps its take.
  AIControlReply played = std::unexpected(controlCancelled());
  // A cancel during the lead-in skips the play but not the stop further down; `played` then keeps
  // its cancelled error.
  if (!stop.stop_requested()) {
    auto playing = steps.play(model, arguments, progress, stop);
    played = co_await playing;
    if (!guard) co_return std::unexpected(recorderModelGone());
  }
  // The tail lets the end of the sound reach the recording. It is dropped after a failed or
  // cancelled play, which goes straight to the stop.
  if (played && !stop.stop_requested()) {
    co_await ClockSleep{*clock, 0.1, wait, &stop};
    if (!guard) co_return std::unexpected(recorderModelGone());
    report(QStringLiteral("Finalizing WAV headers and saving the synth recording…"));
  }
  // The model's stop also refreshes the shared system-audio capture.
  auto stopping = model.setAudioRecording(false);
  co_await stopping;
  if (!guard) co_return std::unexpected(recorderModelGone());
  // Tested before the play's own error, so a cancelled call answers with the state of its saved
  // take and not with the error the interrupted play returned.
  if (stop.stop_requested()) {
    // The take made before the cancel is kept: the answer says so rather than "cancelled".
    const auto status = recorderStatusReply(*model.audioRecorder());
    if (!status) co_return status;
    co_return QStringLiteral("Stopped early by the cancel; the recording made so far is saved locally and nothing "
                             "was imported. ") +
        *status;
  }
  // Placed after the stop so that the take is finished first; the import is skipped, and the
  // caller gets the error of the play.
  if (!played) co_return std::unexpected(played.error());
  if (imports) {
    // Without a session folder nothing is looked up, and the answer is the same as for a folder
    // that matches no stored recording.
    const auto made = session ? recordingIn(*model.audioRecorder(), *session) : std::nullopt;
    if (!made) {
      co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("No saved audio recording is available.")));
    }
    const auto track = recordingTrackURL(AudioRecorderSource::systemAudio, *made);
    if (!track) co_return std::unexpected(track.error());
    auto importing = steps.import(model, *track, progress);
    const auto imported = co_await importing;
    // The model is checked before the import's result, since the import may have taken long enough
    // for the application to close.
    if (!guard) co_return std::unexpected(recorderModelGone());
    if (!imported) co_return std::unexpected(imported.error());
  }
  report(QStringLiteral("Synth recording saved locally."));
  const auto status = recorderStatusReply(*model.audioRecorder());
  if (!status) co_return status;
  co_return completedPlaybackNotice + *status;
}

}  // namespace

QString audioRecorderStatusText(const AudioRecorderControlling& recorder) {
  const auto state = recorder.state();
  QString label;
  switch (state.phase) {
    case Phase::preparing: label = QStringLiteral("preparing"); break;
    case Phase::recording: label = QStringLiteral("recording"); break;
    case Phase::stopping: label = QStringLiteral("stopping"); break;
    // Failed and denied phases land here as "idle". recorderStatusReply answers those with an
    // error before calling this, but a direct caller gets the "idle" text.
    default: label = QStringLiteral("idle"); break;
  }
  const auto status = recorder.status();
  QString inputName = QCoreApplication::translate("AudioRecorder", "No audio input");
  // An id that isn't in the list leaves the name at "No audio input", even while the input is
  // switched on. The list must therefore be read first, which the status and configure commands
  // see to.
  const auto found = std::ranges::find(status.availableAudioInputs, status.selectedAudioInputUID, &AudioInputDevice::id);
  if (found != status.availableAudioInputs.end()) inputName = found->name;
  const auto onOff = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
  // All four values go into one arg call, which replaces the places in a single pass; a "%1"
  // inside a device name is therefore left as it is. A result reads "Audio Recorder is recording;
  // system audio on, input off (No audio input)."
  return QStringLiteral("Audio Recorder is %1; system audio %2, input %3 (%4).")
      .arg(label, onOff(recorder.capturesSystemAudio()), onOff(status.capturesAudioInput), inputName);
}

// Command, arguments, progress and stop token are taken by value, so they live in the coroutine's
// frame across the awaits. The model is a reference and needs the guard instead.
QCoro::Task<AIControlReply> AIAudioRecorderControl::handleModuleCommand(AppModel& model, QString command,
                                                                        AIControlArguments arguments,
                                                                        AIControlProgress progress,
                                                                        std::stop_token stop) {
  const auto report = [&progress](const QString& text) {
    if (progress) progress(text);
  };
  const QPointer<AppModel> guard(&model);
  auto* recorder = model.audioRecorder();
  if (recorder == nullptr) {
    co_return std::unexpected(
        AIAppControlError::unavailable(QStringLiteral("Audio Recorder cannot be controlled by the assistant yet.")));
  }
  if (command == QLatin1String("status") || command == QLatin1String("configure")) {
    // Both read the inputs, which are listed at their first need.
    auto listing = recorder->inputsListed();
    co_await listing;
    if (!guard) co_return std::unexpected(recorderModelGone());
    // The pointer from before the await may be stale, so the recorder is fetched again and tested
    // again.
    recorder = model.audioRecorder();
    if (recorder == nullptr) co_return std::unexpected(recorderModelGone());
  }
  if (command == QLatin1String("status")) co_return recorderStatusReply(*recorder);
  if (command == QLatin1String("configure")) {
    if (const auto configured = configureRecorder(*recorder, arguments); !configured) {
      co_return std::unexpected(configured.error());
    }
    co_return recorderStatusReply(*recorder);
  }
  if (command == QLatin1String("playback") || command == QLatin1String("delete_recording")) {
    const auto id = requiredUUIDArgument("id", arguments);
    if (!id) co_return std::unexpected(id.error());
    // Kept as a local copy because `found` points into it; the iterator stays valid whatever the
    // recorder does to its own list afterwards.
    const auto recordings = recorder->status().recordings;
    const auto found = std::ranges::find(recordings, *id, &AudioRecordingSummary::id);
    // An occupied recorder and an unknown id share one answer, which names both remedies.
    if (recorderIsOccupied(*recorder) || found == recordings.end()) {
      co_return std::unexpected(AIAppControlError::invalid(
          QStringLiteral("Read audio_recorder for stored recording IDs; stop capture first")));
    }
    if (command == QLatin1String("playback")) {
      const auto chosen = recorderSourceArgument(arguments);
      if (!chosen) co_return std::unexpected(chosen.error());
      // A recording holds only the sources that were captured, so a valid source name can still be
      // missing from this one.
      if (std::ranges::find(found->sources, *chosen) == found->sources.end()) {
        co_return std::unexpected(AIAppControlError::invalid(QStringLiteral("This recording does not contain that source")));
      }
      recorder->togglePlayback(*id, *chosen);
      // The toggle's outcome is read from the status afterwards; an error there is returned
      // instead of the usual status line.
      if (const auto error = recorder->status().playbackError) {
        co_return std::unexpected(AIAppControlError::unavailable(*error));
      }
      co_return recorderStatusReply(*recorder);
    }
    if (const auto deleted = recorder->deleteRecording(*id); !deleted) {
      co_return std::unexpected(AIAppControlError::unavailable(deleted.error()));
    }
    co_return recorderStatusReply(*recorder);
  }
  if (command == QLatin1String("stop_playback")) {
    recorder->stopPlayback();
    co_return recorderStatusReply(*recorder);
  }
  if (command == QLatin1String("start")) {
    report(QStringLiteral("Starting the selected audio capture sources…"));
    auto starting = model.setAudioRecording(true);
    co_await starting;
    if (!guard) co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("Orvanta is no longer available.")));
    recorder = model.audioRecorder();
    // Progress is reported only once the recorder really records. For any other phase the status
    // reply below gives the outcome, including a failure.
    if (recorder->state().phase == Phase::recording) {
      // Named by the sources that record: without system audio its sentence
      // would say what is not so.
      const auto sources = recorder->recordingSources();
      if (std::ranges::find(sources, AudioRecorderSource::systemAudio) != sources.end()) {
        report(QStringLiteral("System audio recording is active."));
      } else {
        QStringList recording;
        for (const auto source : sources) recording.append(displayName(source));
        report(QStringLiteral("Recording is active: %1.").arg(recording.join(QStringLiteral(", "))));
      }
    }
    co_return recorderStatusReply(*recorder);
  }
  if (command == QLatin1String("stop")) {
    report(QStringLiteral("Finalizing WAV headers and saving the recording…"));
    // The model's stop also lets the shared system-audio capture end when
    // nothing else needs it.
    auto stopping = model.setAudioRecording(false);
    co_await stopping;
    if (!guard) co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("Orvanta is no longer available.")));
    recorder = model.audioRecorder();
    // Made once and used twice: "saved" is reported only when the reply is not an error, and the
    // same reply is returned either way.
    const auto reply = recorderStatusReply(*recorder);
    if (reply) report(QStringLiteral("Recording saved locally."));
    co_return reply;
  }
  if (command == QLatin1String("test_levels")) {
    // The answer says whether the test runs: it waits for the start.
    auto starting = recorder->startLevelTest();
    co_await starting;
    if (!guard) co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("Orvanta is no longer available.")));
    recorder = model.audioRecorder();
    co_return recorderStatusReply(*recorder);
  }
  if (command == QLatin1String("stop_level_test")) {
    recorder->stopLevelTest(true);
    co_return recorderStatusReply(*recorder);
  }
  if (command == QLatin1String("record_synth_sequence")) {
    // The synthesizer is checked before the sequence touches the recorder's sources, so a refusal
    // here changes nothing.
    if (model.synthesizer() == nullptr) {
      co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("Synthesizer is not available")));
    }
    // The sequence takes the steps by value, so the defaults it fills in stay in its own copy and
    // steps_ is unchanged for the next call.
    auto recording = recordSynthSequence(model, std::move(arguments), progress, steps_, std::move(stop));
    co_return co_await recording;
  }
  // Reached only by a command that matched no branch above, as each branch returns; a new command
  // therefore needs its own return.
  co_return std::unexpected(
      AIAppControlError::invalid(QStringLiteral("unsupported recorder command '%1'").arg(command)));
}

// Has to run before the assistant's recorder commands can reach this handler. The handler is held
// by a shared pointer, so one object serves all calls.
void installAudioRecorderControl() {
  installModuleCommandHandler(DesktopModule::audioRecorder, std::make_shared<AIAudioRecorderControl>());
}

}  // namespace Orvanta

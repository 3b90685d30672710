/*
 * Runs one realtime voice session at a time: it asks for the microphone, connects, starts the
 * capture, plays the replies and turns connection events into phases, transcripts and level bars.
 * Each start gets an attempt ID, and events, timers and resumed coroutines compare theirs with the
 * current one, so leftovers of an ended session change nothing. The capture's thread touches only
 * the send queue, the gate, the monitor and a mailbox that a timer polls here. The phase reaches
 * listening once the session is configured and frames have come, in either order. Failure, stop
 * and destruction all go through tearDownSession().
 */
#include "app/assistant/voice/XAIRealtimeVoice.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <limits>

#include "app/assistant/voice/RealtimeVoiceMessages.h"
#include "app/assistant/voice/VoiceSignalProcessing.h"
#include "app/assistant/voice/XAIRealtimeVoiceError.h"

namespace Orvanta {

Q_LOGGING_CATEGORY(realtimeVoiceAudio, "com.kestrelwood.Tessarine.RealtimeVoiceAudio")

namespace {

using EventKind = XAIRealtimeVoiceEvent::Kind;
// As a last update time this lies infinitely far back, so the next limit check on the bars passes.
constexpr double minusInfinity = -std::numeric_limits<double>::infinity();

QList<double> silentLevels() { return QList<double>(voiceLevelBands, 0.0); }

// Seconds since 2001-01-01, the light's time base.
double referenceDateSeconds() {
  return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - 978'307'200.0;
}

}  // namespace

XAIRealtimeVoice::XAIRealtimeVoice(Dependencies dependencies, QObject* parent)
    : XAIRealtimeVoiceModel(parent),
      dependencies_(std::move(dependencies)),
      inputAudioLevels_(silentLevels()),
      outputAudioLevels_(silentLevels()),
      outputLevelLastUpdate_(minusInfinity),
      idleTimer_(dependencies_.clock ? dependencies_.clock : std::make_shared<SystemClock>()) {
  // Missing dependencies get the real implementations, so code below can use the clock, the audio
  // factory and the access requester without checking them.
  if (!dependencies_.clock) dependencies_.clock = std::make_shared<SystemClock>();
  if (!dependencies_.makeAudioIO) dependencies_.makeAudioIO = [] { return XAIRealtimeVoiceAudioIO::make(); };
  if (!dependencies_.microphoneAccessRequester) {
    dependencies_.microphoneAccessRequester = XAIRealtimeVoiceAudioIO::requestMicrophoneAccess;
  }
  idleTimer_.timeout = idleTimeoutSeconds;
  capturePoll_.setInterval(capturePollInterval);
  connect(&capturePoll_, &QTimer::timeout, this, &XAIRealtimeVoice::pollCapture);
  QPointer<XAIRealtimeVoice> self(this);
  idleTimer_.onTimeout = [self] {
    if (self) self->fail(QStringLiteral("Voice mode ended after 3 minutes without input."));
  };
}

XAIRealtimeVoice::~XAIRealtimeVoice() {
  // The callbacks go first, so the teardown reports nothing to an owner that may itself be going
  // away. The connection is closed directly here, not through a posted call.
  activityDidChange_ = {};
  onFinalTranscript_ = {};
  tearDownSession();
  if (auto connection = std::exchange(connection_, nullptr)) connection->close();
}

// ---- observed state

void XAIRealtimeVoice::setPhase(Phase phase) {
  if (phase_ == phase) return;
  phase_ = phase;
  Q_EMIT phaseChanged();
  // The status text is derived from the phase, so it changes along with it.
  Q_EMIT statusTextChanged();
}

void XAIRealtimeVoice::setErrorMessage(std::optional<QString> message) {
  // Setting the same message again neither signals nor records a second usage error. Clearing the
  // message signals but is not recorded.
  if (errorMessage_ == message) return;
  const bool counts = message.has_value();
  errorMessage_ = std::move(message);
  Q_EMIT errorMessageChanged();
  if (counts && dependencies_.usageRecorder) {
    dependencies_.usageRecorder->record(UsageEvent::error(QLatin1StringView("voice")), QDateTime::currentDateTimeUtc());
  }
  // In the failed phase the status text is the message itself. fail() sets the message before the
  // phase, so there setPhase() announces the text instead.
  if (phase_ == Phase::failed) Q_EMIT statusTextChanged();
}

// Takes the field and its change signal together, so that one comparison serves all four
// transcripts.
void XAIRealtimeVoice::setText(QString& field, const QString& value, void (XAIRealtimeVoiceModel::*signal)()) {
  if (field == value) return;
  field = value;
  Q_EMIT(this->*signal)();
}

void XAIRealtimeVoice::setEchoCancellationIsActive(bool active) {
  if (echoCancellationIsActive_ == active) return;
  echoCancellationIsActive_ = active;
  Q_EMIT echoCancellationIsActiveChanged();
}

void XAIRealtimeVoice::setMicrophoneAccessNeedsSettings(bool needs) {
  if (microphoneAccessNeedsSettings_ == needs) return;
  microphoneAccessNeedsSettings_ = needs;
  Q_EMIT microphoneAccessNeedsSettingsChanged();
}

void XAIRealtimeVoice::setOutputAudioLevels(const QList<double>& levels) {
  if (outputAudioLevels_ != levels) outputAudioLevels_ = levels;
  // Updated even when the bars are equal, because the envelope also depends on the time passed in.
  speechLightEnvelope_.update(levels, referenceDateSeconds());
}

void XAIRealtimeVoice::resetLevels() {
  outputPlayback_.chunks.clear();
  inputAudioLevels_ = silentLevels();
  setOutputAudioLevels(silentLevels());
}

void XAIRealtimeVoice::clearTranscripts() {
  for (auto [field, signal] :
       {std::pair{&liveUserTranscript_, &XAIRealtimeVoiceModel::liveUserTranscriptChanged},
        std::pair{&liveAssistantTranscript_, &XAIRealtimeVoiceModel::liveAssistantTranscriptChanged},
        std::pair{&lastUserTranscript_, &XAIRealtimeVoiceModel::lastUserTranscriptChanged},
        std::pair{&lastAssistantTranscript_, &XAIRealtimeVoiceModel::lastAssistantTranscriptChanged}}) {
    setText(*field, QString(), signal);
  }
}

// The levels, the turn's transcript and flags, the echo state: what no
// session carries into the next.
void XAIRealtimeVoice::clearSessionState() {
  resetLevels();
  transcriptBuffer_ = {};
  assistantResponseIsActive_ = userSpeechIsActive_ = suppressAssistantAudioUntilResponseDone_ = false;
  sessionIsConfigured_ = microphoneIsProducingFrames_ = false;
  setEchoCancellationIsActive(false);
}

QString XAIRealtimeVoice::statusText() const {
  switch (phase_) {
    case Phase::idle: return QStringLiteral("Start %1 realtime voice").arg(voiceProductName());
    case Phase::connecting: return QStringLiteral("Connecting to %1 voice\u2026").arg(voiceProductName());
    case Phase::startingMicrophone: return QStringLiteral("Starting microphone\u2026");
    case Phase::listening: return QStringLiteral("Listening\u2026");
    case Phase::userSpeaking: return QStringLiteral("Listening to you\u2026");
    case Phase::assistantSpeaking: return QStringLiteral("Speaking\u2026");
    case Phase::failed: return errorMessage_.value_or(voiceDisconnectedText());
  }
  return {};
}

// ---- starting

void XAIRealtimeVoice::start(RealtimeVoiceStartRequest request) {
  // The second check covers a start whose coroutine has not finished yet, so two attempts never
  // overlap.
  if (isActive() || startTaskRunning_) return;
  selection_ = request.selection;
  setPhase(Phase::connecting);
  if (activityDidChange_) activityDidChange_();
  setErrorMessage(std::nullopt);
  setMicrophoneAccessNeedsSettings(false);
  clearTranscripts();
  clearSessionState();
  onFinalTranscript_ = request.onFinalTranscript;
  const QUuid attemptID = QUuid::createUuid();
  // The ID and the running flag must be set before runStart() is called: the coroutine runs at
  // once up to its first suspension and compares against this ID.
  connectionAttemptID_ = attemptID;
  startTaskRunning_ = true;
  [[maybe_unused]] auto starting = runStart(QPointer<XAIRealtimeVoice>(this), attemptID, std::move(request));
}

// The request is taken by value, since the coroutine outlives the call that made it. The voice can
// be stopped, restarted or destroyed during any co_await, so isCurrent() is asked after each one
// before `self` is used.
QCoro::Task<void> XAIRealtimeVoice::runStart(QPointer<XAIRealtimeVoice> self, QUuid attemptID,
                                             RealtimeVoiceStartRequest request) {
  const auto isCurrent = [&] { return self && self->connectionAttemptID_ == attemptID; };
  const auto finish = [&] {
    // Only the current attempt clears the flag. If this one was stopped, tearDownSession() has
    // cleared it already, and a newer attempt may have set it again for itself.
    if (isCurrent()) self->startTaskRunning_ = false;
  };
  if (request.prepareAudio) {
    auto preparing = request.prepareAudio();
    auto prepared = co_await std::move(preparing);
    if (!prepared) {
      if (isCurrent()) self->fail(prepared.error());
      co_return finish();
    }
  }
  if (!isCurrent()) co_return finish();
  auto requester = self->dependencies_.microphoneAccessRequester;
  auto asking = requester();
  const auto access = co_await std::move(asking);
  if (!isCurrent()) co_return finish();
  using Access = XAIRealtimeVoiceAudioIO::MicrophoneAccess;
  if (access == Access::denied) {
    // Only a denial asks for the settings; a restriction just fails. The flag survives fail(),
    // which does not reset it, and is cleared by the next start().
    self->setMicrophoneAccessNeedsSettings(true);
    self->fail(microphoneAccessDeniedText());
    co_return finish();
  }
  if (access == Access::restricted) {
    self->fail(microphoneAccessRestrictedText());
    co_return finish();
  }

  XAIRealtimeVoiceConnection::Dependencies dependencies;
  QPointer<XAIRealtimeVoice> weak = self;
  // The weak pointer and the attempt ID let a connection that is still closing deliver events
  // harmlessly: handle() drops them.
  dependencies.eventHandler = [weak, attemptID](const XAIRealtimeVoiceEvent& event) {
    if (weak) weak->handle(event, attemptID);
  };
  dependencies.appDataProvider = request.currentSnapshot;
  dependencies.appDataReader = self->dependencies_.appDataReader;
  dependencies.answersFromSnapshot = self->dependencies_.answersFromSnapshot;
  dependencies.appToolHandler = self->endingWithSession(request.performAction);
  dependencies.routesAppDataThroughTools = isOrientationInstructions(request.instructions);
  dependencies.selection = request.selection;
  dependencies.liveDelegation = request.respond;
  dependencies.clock = self->dependencies_.clock;
  auto connection = XAIRealtimeVoiceConnection::make(std::move(dependencies));
  // Stored before connecting, so that a stop() or failure during the wait finds the connection and
  // closes it.
  self->connection_ = connection;

  std::expected<void, QString> connected;
  if (const auto* key = std::get_if<XAIRealtimeVoiceConnectionCredential::APIKey>(&request.credential.value)) {
    auto connecting = connection->connectWithAPIKey(key->key, request.instructions);
    connected = co_await std::move(connecting);
  } else {
    // This reference points into the coroutine's own copy of the request, so it stays valid while
    // the connection is awaited.
    const auto& secret = std::get<XAIRealtimeVoiceConnectionCredential::ClientSecret>(request.credential.value);
    connection->setManagedRenewal(request.renewSession);
    auto connecting = connection->connectWithClientSecret(secret.secret, secret.webSocketURL, request.instructions);
    connected = co_await std::move(connecting);
  }
  // The attempt ended while connecting. connection_ is cleared only if it still holds this
  // connection, as a newer attempt may have stored its own there.
  if (!isCurrent() || self->connection_ != connection) {
    if (self && self->connection_ == connection) self->connection_.reset();
    if (self) self->stopConnection(connection);
    co_return finish();
  }
  if (!connected) {
    // Cleared before fail(), which would otherwise find the connection and stop it a second time.
    self->connection_.reset();
    self->stopConnection(connection);
    self->fail(connected.error());
    co_return finish();
  }

  // Held weakly so that queued audio does not keep an ended connection alive; a chunk that finds
  // it gone is dropped.
  std::weak_ptr<XAIRealtimeVoiceConnection> sending = connection;
  // The sender must exist before startMicrophone(), which takes the queue for the capture from it.
  // Without a sender the microphone would run but send nothing.
  self->audioSender_ = std::make_unique<XAIRealtimeAudioSender>([sending](QByteArray chunk) -> QCoro::Task<void> {
    if (auto target = sending.lock()) target->sendAudio(chunk);
    co_return;
  });
  if (auto started = self->startMicrophone(attemptID, false); !started) {
    self->connection_.reset();
    self->stopConnection(connection);
    self->fail(started.error());
  }
  co_return finish();
}

// Posted to the application rather than to this object, so the closing happens even if the voice
// is destroyed first. The captured pointer keeps the connection alive until then; null is ignored.
void XAIRealtimeVoice::stopConnection(std::shared_ptr<XAIRealtimeVoiceConnection> connection) {
  if (!connection) return;
  // Never inside the connection's own event handling.
  QTimer::singleShot(0, QCoreApplication::instance(), [connection] {
    connection->cancelRenewal();
    connection->close();
  });
}

// Starts a capture under a new ID and arms the startup timer. On failure it returns the error with
// neither the poll nor the timer started, and the caller decides to fail. A retry keeps the
// attempt, the connection and the sender but gets a new gate, monitor and mailbox, so no pre-roll
// or report crosses over from the first try.
std::expected<void, QString> XAIRealtimeVoice::startMicrophone(const QUuid& attemptID, bool isRetry) {
  const QUuid captureID = QUuid::createUuid();
  microphoneCaptureID_ = captureID;
  microphoneIsProducingFrames_ = false;
  setPhase(Phase::startingMicrophone);
  auto monitor = std::make_shared<XAIRealtimeAudioSignalMonitor>();
  std::shared_ptr<XAIRealtimeVoiceSilenceGate> gate;
  // xAI's turn detection hears silence as a pause; the others take every chunk.
  if (selection_ == AIRealtimeVoiceSelection::xAI) gate = std::make_shared<XAIRealtimeVoiceSilenceGate>();
  if (!audioIO_) audioIO_ = dependencies_.makeAudioIO();
  std::shared_ptr<XAIRealtimeAudioSender::Queue> queue = audioSender_ ? audioSender_->queue() : nullptr;
  std::shared_ptr<Clock> clock = dependencies_.clock;
  // The capture's thread only copies into what is made here; the main
  // thread polls the mailbox.
  auto mailbox = std::make_shared<VoiceCaptureMailbox>();
  auto startSignal = std::make_shared<XAIRealtimeCaptureStartSignal>();
  // Runs on the capture's thread. It holds shared pointers and never `this`, so a late chunk
  // cannot reach a destroyed voice.
  auto onAudio = [queue, gate, monitor, mailbox, startSignal, clock](std::span<const std::byte> chunk) {
    if (queue) {
      if (gate) {
        gate->process(chunk, clock->uptime(), [&queue](std::span<const std::byte> sent) { queue->push(sent); });
      } else {
        queue->push(chunk);
      }
    }
    if (auto report = monitor->observe(chunk)) mailbox->postReport(*report);
    // Outside the gate on purpose of the startup check: a quiet room still delivers chunks, and
    // these prove that the microphone works although the gate sends none of them.
    if (startSignal->take()) mailbox->postFramesCame();
  };
  auto onLevels = [mailbox](std::span<const double> levels) { mailbox->postLevels(levels); };
  if (auto started = audioIO_->startCapture(std::move(onLevels), std::move(onAudio)); !started) return started;
  // Both IDs travel with the mailbox, so news from it can be matched with the capture that
  // produced it.
  capture_ = {mailbox, attemptID, captureID};
  capturePoll_.start();
  QPointer<XAIRealtimeVoice> self(this);
  setEchoCancellationIsActive(audioIO_->echoCancellationIsActive());
  microphoneStartupTimer_ = dependencies_.clock->startTimer(microphoneStartupSeconds, [self, attemptID, captureID,
                                                                                        isRetry] {
    // Nothing to do if the attempt ended, another capture took over or frames have come since the
    // timer was set.
    if (!self || self->connectionAttemptID_ != attemptID || self->microphoneCaptureID_ != captureID ||
        self->microphoneIsProducingFrames_) {
      return;
    }
    if (isRetry) {
      self->fail(message(XAIRealtimeVoiceError::of(XAIRealtimeVoiceError::Kind::microphoneTimedOut)));
      return;
    }
    // Only this once: a microphone that stays silent is started again.
    QTimer::singleShot(0, self, [self, attemptID] {
      // Checked again, because the session may have ended between the timeout and this posted
      // call.
      if (!self || self->connectionAttemptID_ != attemptID) return;
      if (auto restarted = self->startMicrophone(attemptID, true); !restarted) self->fail(restarted.error());
    });
  });
  return {};
}

void XAIRealtimeVoice::pollCapture() {
  // A copy: what the mailbox starts may stop the capture.
  const CaptureMailbox capture = capture_;
  // stopListening() empties the capture, and with it the mailbox pointer.
  if (!capture.mailbox) return;
  if (auto report = capture.mailbox->takeReport()) {
    qCInfo(realtimeVoiceAudio, "Microphone callbacks=%ld peak=%ld bytes=%ld", report->callbacks, report->peak,
           report->bytes);
  }
  // Frames are handled before levels: the first ones may move the phase to listening, and
  // applyInputLevels() discards levels in earlier phases.
  if (capture.mailbox->takeFramesCame()) microphoneDidProduceFrames(capture.attemptID, capture.captureID);
  if (auto levels = capture.mailbox->takeLevels()) applyInputLevels(*levels);
}

void XAIRealtimeVoice::microphoneDidProduceFrames(const QUuid& attemptID, const QUuid& captureID) {
  if (connectionAttemptID_ != attemptID || microphoneCaptureID_ != captureID) return;
  microphoneIsProducingFrames_ = true;
  microphoneStartupTimer_.reset();
  // One half of a meeting point. If the session is not configured yet, the configured event sees
  // the frames flag and makes the change to listening instead.
  if (sessionIsConfigured_ && phase_ == Phase::startingMicrophone) setPhase(Phase::listening);
  updateIdleMonitoring();
}

void XAIRealtimeVoice::applyInputLevels(const QList<double>& levels) {
  // In other phases the bars keep their last values; the new ones are dropped rather than smoothed
  // in.
  if (phase_ != Phase::listening && phase_ != Phase::userSpeaking) return;
  inputAudioLevels_ = smoothedLevels(inputAudioLevels_, levels);
}

// Idle time counts only while the session is active and configured and the microphone delivers
// frames. The timer restarts only when that answer changes, so calling this repeatedly does not
// put off the timeout.
void XAIRealtimeVoice::updateIdleMonitoring() {
  if (isActive() && sessionIsConfigured_) {
    if (idleTimer_.isMonitoring != microphoneIsProducingFrames_) {
      idleTimer_.isMonitoring = microphoneIsProducingFrames_;
      idleTimer_.restart();
    }
    return;
  }
  if (idleTimer_.isMonitoring) {
    idleTimer_.isMonitoring = false;
    idleTimer_.restart();
  }
}

void XAIRealtimeVoice::restartIdleTimerIfMonitoring() {
  if (idleTimer_.isMonitoring) idleTimer_.restart();
}

void XAIRealtimeVoice::applyIdleTimeout(std::optional<std::chrono::seconds> timeout) {
  // Without a value the timer gets no timeout at all. Either way the restart makes the new setting
  // count from now.
  idleTimer_.timeout = timeout ? std::optional<double>(static_cast<double>(timeout->count())) : std::nullopt;
  idleTimer_.restart();
}

// ---- events

void XAIRealtimeVoice::handle(const XAIRealtimeVoiceEvent& event, const QUuid& attemptID) {
  // Also true when no attempt is current, so events arriving after a stop or failure end here.
  if (connectionAttemptID_ != attemptID) return;
  switch (event.kind) {
    case EventKind::providerSelected:
      selection_ = event.selection;
      break;
    case EventKind::userTranscriptDelta:
      restartIdleTimerIfMonitoring();
      // Deltas add up, while a userTranscript event replaces the whole text: "Hel" and "lo" give
      // "Hello", and a following "Hello there" stands in its place.
      transcriptBuffer_.liveUser += event.text;
      transcriptBuffer_.latestUser = transcriptBuffer_.liveUser;
      setText(liveUserTranscript_, transcriptBuffer_.liveUser, &XAIRealtimeVoiceModel::liveUserTranscriptChanged);
      break;
    case EventKind::userTranscript:
      restartIdleTimerIfMonitoring();
      transcriptBuffer_.liveUser = transcriptBuffer_.latestUser = event.text;
      setText(liveUserTranscript_, event.text, &XAIRealtimeVoiceModel::liveUserTranscriptChanged);
      if (event.isFinal) {
        if (auto text = transcriptBuffer_.takeFinalUserText()) {
          setText(lastUserTranscript_, *text, &XAIRealtimeVoiceModel::lastUserTranscriptChanged);
          deliverFinalTranscript(AIChatMessage::Role::user, *text);
          setText(liveUserTranscript_, QString(), &XAIRealtimeVoiceModel::liveUserTranscriptChanged);
        }
      }
      break;
    case EventKind::assistantTranscript:
      if (event.isFinal) {
        // A final event without text takes what the deltas have built up. The result waits in the
        // buffer until the response is done or the session renews.
        transcriptBuffer_.finalAssistant = event.text.isEmpty() ? transcriptBuffer_.liveAssistant : event.text;
      } else {
        transcriptBuffer_.liveAssistant += event.text;
      }
      setText(liveAssistantTranscript_, transcriptBuffer_.liveAssistant,
              &XAIRealtimeVoiceModel::liveAssistantTranscriptChanged);
      break;
    case EventKind::assistantAudio:
      playAssistantAudio(event.audio, attemptID);
      break;
    case EventKind::failure:
      // At once: audio still queued is not played out first.
      fail(event.text);
      break;
    case EventKind::configured:
      sessionIsConfigured_ = true;
      // The other half of the meeting point with microphoneDidProduceFrames(): whichever comes
      // second moves the phase to listening.
      setPhase(microphoneIsProducingFrames_ ? Phase::listening : Phase::startingMicrophone);
      updateIdleMonitoring();
      break;
    case EventKind::renewing:
      // Text gathered so far is handed over before the renewal. The attempt ID and the capture
      // stay as they are, and a later configured event brings the phase back from connecting.
      if (selection_ == AIRealtimeVoiceSelection::openAILive) {
        if (auto text = transcriptBuffer_.takeFinalUserText()) {
          deliverFinalTranscript(AIChatMessage::Role::user, *text);
          setText(liveUserTranscript_, QString(), &XAIRealtimeVoiceModel::liveUserTranscriptChanged);
        }
      }
      if (auto text = transcriptBuffer_.takeFinalAssistantText()) {
        deliverFinalTranscript(AIChatMessage::Role::assistant, *text);
      }
      setText(liveAssistantTranscript_, QString(), &XAIRealtimeVoiceModel::liveAssistantTranscriptChanged);
      assistantResponseIsActive_ = false;
      setPhase(Phase::connecting);
      break;
    case EventKind::responseStarted:
      assistantResponseIsActive_ = true;
      // A new response lifts the suppression left by one the user interrupted.
      suppressAssistantAudioUntilResponseDone_ = false;
      transcriptBuffer_.liveAssistant.clear();
      transcriptBuffer_.finalAssistant.clear();
      setText(liveAssistantTranscript_, QString(), &XAIRealtimeVoiceModel::liveAssistantTranscriptChanged);
      break;
    case EventKind::speechStarted:
      restartIdleTimerIfMonitoring();
      userSpeechIsActive_ = true;
      // Audio of the interrupted response may still arrive after the player has stopped. It is
      // dropped until that response is done or another starts.
      if (assistantResponseIsActive_) suppressAssistantAudioUntilResponseDone_ = true;
      if (audioIO_) audioIO_->stopPlayer();
      // Played callbacks that come later for these chunks find no entry in removeChunk() and
      // change nothing.
      outputPlayback_.chunks.clear();
      outputLevelLastUpdate_ = minusInfinity;
      setOutputAudioLevels(silentLevels());
      setPhase(Phase::userSpeaking);
      transcriptBuffer_.liveUser.clear();
      transcriptBuffer_.latestUser.clear();
      setText(liveUserTranscript_, QString(), &XAIRealtimeVoiceModel::liveUserTranscriptChanged);
      break;
    case EventKind::speechStopped:
      userSpeechIsActive_ = false;
      // With a response still active the phase is left alone; its audio or its end sets the next
      // one.
      if (!assistantResponseIsActive_) setPhase(Phase::listening);
      break;
    case EventKind::audioDone:
      // The end of delivery is not the end of playback, which assistantChunkDidPlay() follows
      // chunk by chunk.
      break;
    case EventKind::responseDone:
      if (auto text = transcriptBuffer_.takeFinalAssistantText()) {
        setText(lastAssistantTranscript_, *text, &XAIRealtimeVoiceModel::lastAssistantTranscriptChanged);
        deliverFinalTranscript(AIChatMessage::Role::assistant, *text);
      }
      setText(liveAssistantTranscript_, QString(), &XAIRealtimeVoiceModel::liveAssistantTranscriptChanged);
      assistantResponseIsActive_ = false;
      suppressAssistantAudioUntilResponseDone_ = false;
      // With audio still queued the phase stays at speaking, and assistantChunkDidPlay() finishes
      // the turn when the last chunk has played.
      if (outputPlayback_.isEmpty()) {
        setOutputAudioLevels(silentLevels());
        setPhase(userSpeechIsActive_ ? Phase::userSpeaking : Phase::listening);
      }
      completeOrientationPlaybackIfIdle();
      break;
    case EventKind::disconnected:
      if (isActive()) fail(voiceDisconnectedText());
      break;
  }
}

void XAIRealtimeVoice::playAssistantAudio(const QByteArray& audio, const QUuid& attemptID) {
  if (suppressAssistantAudioUntilResponseDone_) return;
  // Set here as well, so that audio counts as a response even without a responseStarted event
  // before it.
  assistantResponseIsActive_ = true;
  setPhase(Phase::assistantSpeaking);
  const QUuid chunkID = QUuid::createUuid();
  const bool wasPending = !outputPlayback_.isEmpty();
  // Queued before play() is called, so that the callback finds its entry however early it comes.
  // Two bytes make a frame: 4800 bytes are 2400 frames, or 0.1 s.
  outputPlayback_.chunks.append({chunkID, pcm16Levels(audio), audio.size() / 2});
  // Bars change at once only if nothing was queued. Otherwise the older chunk is still being
  // heard, and this one's bars wait until it is the oldest.
  if (!wasPending) {
    setOutputAudioLevels(outputPlayback_.currentLevels());
    outputLevelLastUpdate_ = minusInfinity;
  }
  if (!audioIO_) audioIO_ = dependencies_.makeAudioIO();
  QPointer<XAIRealtimeVoice> self(this);
  auto played = audioIO_->play(audio, [self, attemptID, chunkID] {
    if (self) self->assistantChunkDidPlay(attemptID, chunkID);
  });
  if (!played) fail(played.error());
}

// Called once per played chunk. While others remain it only moves the bars on; the last one
// returns the bars to silence and, if the response is over, the phase to the user.
void XAIRealtimeVoice::assistantChunkDidPlay(const QUuid& attemptID, const QUuid& chunkID) {
  if (connectionAttemptID_ != attemptID) return;
  if (!outputPlayback_.removeChunk(chunkID)) return;
  if (!outputPlayback_.isEmpty()) {
    const double now = dependencies_.clock->uptime();
    // At most 30 updates a second. A chunk that ends 20 ms after the last update leaves the bars
    // as they are, since 0.020 is below 0.033.
    if (now - outputLevelLastUpdate_ >= 1.0 / 30.0) {
      outputLevelLastUpdate_ = now;
      setOutputAudioLevels(outputPlayback_.currentLevels());
    }
    return;
  }
  setOutputAudioLevels(silentLevels());
  // For this selection an empty queue itself ends the response. The others stay at speaking until
  // responseDone, so a gap between two chunks does not flip the phase.
  if (selection_ == AIRealtimeVoiceSelection::openAILive) assistantResponseIsActive_ = false;
  if (!assistantResponseIsActive_) {
    setPhase(userSpeechIsActive_ ? Phase::userSpeaking : Phase::listening);
    completeOrientationPlaybackIfIdle();
  }
}

// Needs the response over, the queue empty and a completion set. It is called from both places
// where a turn can end, because either the last chunk or responseDone may come last.
void XAIRealtimeVoice::completeOrientationPlaybackIfIdle() {
  if (assistantResponseIsActive_ || !outputPlayback_.isEmpty() || !orientationPlaybackCompletion_) return;
  // Taken out before it is posted, so that it runs once even if this is reached again. Posting
  // with this object as context drops it if the voice is destroyed first.
  auto completion = std::exchange(orientationPlaybackCompletion_, nullptr);
  QTimer::singleShot(0, this, [completion] { completion(); });
}

void XAIRealtimeVoice::deliverFinalTranscript(AIChatMessage::Role role, const QString& text) {
  // Text of nothing but whitespace is not delivered.
  const QString trimmed = text.trimmed();
  if (!trimmed.isEmpty() && onFinalTranscript_) onFinalTranscript_(role, trimmed);
}

void XAIRealtimeVoice::describeOnboardingScreen(const QString& description) {
  // Outside listening the description is dropped, not kept for later, so it never cuts into a
  // turn.
  if (phase_ != Phase::listening || !connection_) return;
  (void)connection_->sendSystemMessage(
      QStringLiteral("The user navigated to this onboarding screen. Briefly explain it, then invite a question: ") +
      description);
}

// ---- ending

void XAIRealtimeVoice::stopListening() {
  microphoneStartupTimer_.reset();
  capturePoll_.stop();
  // Empties the mailbox pointer, so a poll already under way elsewhere finds nothing more to read.
  capture_ = {};
  idleTimer_.stop();
  microphoneCaptureID_.reset();
  // The queue is closed before the capture stops. The capture shares the queue and may still push;
  // push() then ignores the chunk.
  if (audioSender_) audioSender_->finish();
  audioSender_.reset();
  if (audioIO_) audioIO_->stop();
}

namespace {

// The action stops with the session or with its caller, whichever first.
QCoro::Task<AIAppActionResult> performUntilEitherStops(AIAppActionPerformer perform, AIWorkspaceToolCall call,
                                                       AIToolProgress progress, std::stop_token session,
                                                       std::stop_token caller) {
  // The coroutine awaits the action instead of returning its task, which keeps this source and
  // both callbacks alive until the action ends. A token already stopped runs its callback during
  // construction, so an early stop is passed on too.
  std::stop_source both;
  const std::stop_callback sessionEnded(session, [&both] { both.request_stop(); });
  const std::stop_callback callerStopped(caller, [&both] { both.request_stop(); });
  auto performing = perform(std::move(call), std::move(progress), both.get_token());
  co_return co_await std::move(performing);
}

}  // namespace

// Ties an action to the session that is current when this is called, since the token is taken here
// and not when the action runs. An empty performer stays empty, so the receiver can still tell
// that there is none.
AIAppActionPerformer XAIRealtimeVoice::endingWithSession(AIAppActionPerformer perform) const {
  if (!perform) return perform;
  return [perform = std::move(perform), session = sessionToolCalls_.get_token()](
             AIWorkspaceToolCall call, AIToolProgress progress, std::stop_token caller) {
    // A caller that can never stop needs no merging; the session's token alone will do.
    if (!caller.stop_possible()) return perform(std::move(call), std::move(progress), session);
    return performUntilEitherStops(perform, std::move(call), std::move(progress), session, std::move(caller));
  };
}

void XAIRealtimeVoice::tearDownSession() {
  // A tool call still running (a game pulse, an assisted landing) ends with the session.
  sessionToolCalls_.request_stop();
  // A stop request cannot be withdrawn, so the next session needs a fresh source or its actions
  // would start out stopped.
  sessionToolCalls_ = std::stop_source{};
  // Cleared before the audio stops, so that callbacks set off by the stopping already count as
  // outdated. connection_ is left to the caller, which closes it in its own way.
  connectionAttemptID_.reset();
  startTaskRunning_ = false;
  stopListening();
  if (audioIO_) audioIO_->stopPlayer();
  audioIO_.reset();
}

// Ends the session but keeps the transcripts, unlike stop(). The message is set before the phase,
// so whoever reads the status text on the phase signal gets the new reason. Whether the session
// was active is read first, because the phase change below would alter the answer.
void XAIRealtimeVoice::fail(const QString& message) {
  const bool wasActive = isActive();
  tearDownSession();
  clearSessionState();
  setErrorMessage(message);
  setPhase(Phase::failed);
  stopConnection(std::exchange(connection_, nullptr));
  if (wasActive && activityDidChange_) activityDidChange_();
}

void XAIRealtimeVoice::stop() {
  // A stop drops the waiting completion without calling it.
  orientationPlaybackCompletion_ = nullptr;
  // For this selection, text not yet delivered is handed over now, while the buffer and the
  // transcript callback still exist; both are cleared below.
  if (selection_ == AIRealtimeVoiceSelection::openAILive) {
    if (auto text = transcriptBuffer_.takeFinalUserText()) deliverFinalTranscript(AIChatMessage::Role::user, *text);
    if (auto text = transcriptBuffer_.takeFinalAssistantText()) {
      deliverFinalTranscript(AIChatMessage::Role::assistant, *text);
    }
  }
  const bool wasActive = isActive();
  tearDownSession();
  stopConnection(std::exchange(connection_, nullptr));
  setPhase(Phase::idle);
  setErrorMessage(std::nullopt);
  clearTranscripts();
  clearSessionState();
  // Released last, so that nothing said after the stop reaches the old receiver.
  onFinalTranscript_ = {};
  if (wasActive && activityDidChange_) activityDidChange_();
}

// Uses the given reply, or the hosted one if there is none. The action is bound to the current
// session, so it ends with that session even if the backend lives on.
std::shared_ptr<OpenAILiveVoiceBackend> XAIRealtimeVoice::makeLiveVoiceBackend(std::optional<OpenAILiveVoiceReply> reply,
                                                                               AIAppActionPerformer performAction) {
  OpenAILiveVoiceReply chosen =
      reply ? std::move(*reply) : LiveVoiceBackend::hostedReply(dependencies_.liveVoiceGuides.hostedClient);
  return std::make_shared<LiveVoiceBackend>(std::move(chosen), endingWithSession(std::move(performAction)),
                                            dependencies_.liveVoiceGuides);
}

}  // namespace Orvanta

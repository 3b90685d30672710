/*
 * Runs one deck from the main thread: it loads a track, turns the transport controls into commands
 * for the renderer and reports changes through changed(). Commands pass through a backlog into the
 * renderer's queue, and the deck publishes the expected position or mode itself, so that a read
 * straight after a control already sees it. A timer then follows what the renderer publishes. A
 * load that succeeds ends in install, which empties the deck first and takes the new track over
 * only once its stream, if it uses one, has connected.
 */
#include "app/audio/dj-deck/DJDeckPlayer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <cmath>

#include "app/audio/dj-deck/DJDeckAnalysis.h"
#include "app/audio/dj-deck/DJDeckTrackDecoding.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "app/platform/audio/AudioOutputStream.h"

namespace Orvanta {

namespace {

using Command = DJDeckRenderer::Command;
using Kind = DJDeckRenderer::Command::Kind;
using Mode = DJDeckRenderer::Mode;

// The interval views and the AI mix see the deck move at.
constexpr int progressIntervalMilliseconds = 33;

// Tells the caller whether the value moved, so that changed() is not emitted for a setting that
// stays the same.
template <typename T>
bool storeIfChanged(T& stored, const T& value) {
  if (stored == value) return false;
  stored = value;
  return true;
}

}  // namespace

DJDeckPlayer::DJDeckPlayer(bool connectsToServer, QObject* parent)
    : QObject(parent), connectsToServer_(connectsToServer) {
  progress_.setInterval(progressIntervalMilliseconds);
  connect(&progress_, &QTimer::timeout, this, &DJDeckPlayer::progressTick);
}

DJDeckPlayer::~DJDeckPlayer() { stopForTermination(); }

QString DJDeckPlayer::loadFailureText(const QString& reason) {
  return QCoreApplication::translate("DJDeck", "Orvanta could not load that audio file: %1").arg(reason);
}

QString DJDeckPlayer::supersededLoadText() {
  return loadFailureText(QCoreApplication::translate("DJDeck", "a newer load on this deck replaced it."));
}

// Needs a loaded renderer; livePlaybackTime() checks that first and falls back to the stored time.
// The floor of 1 avoids dividing by a sample rate of 0.
double DJDeckPlayer::livePosition() const {
  return renderer_->publishedFrame() / std::max(renderer_->pcm().sampleRate, 1);
}

double DJDeckPlayer::livePlaybackTime() const { return renderer_ ? livePosition() : currentTime_; }

// Goes through the backlog even when the queue has room, so a new command cannot overtake one that
// is still waiting.
void DJDeckPlayer::send(Command command) {
  backlog_.push_back(command);
  flushBacklog();
}

void DJDeckPlayer::flushBacklog() {
  if (!renderer_) {
    backlog_.clear();
    return;
  }
  // A full queue keeps the command here until the renderer has taken more.
  while (!backlog_.empty() && renderer_->send(backlog_.front())) {
    backlog_.pop_front();
    ++sentCommands_;
  }
  // Without a stream no other thread takes commands from the queue, so the deck applies them
  // itself, before send() returns.
  if (!stream_) renderer_->applyCommands();
}

void DJDeckPlayer::publishTime(double seconds) {
  if (storeIfChanged(currentTime_, seconds)) emit changed();
}

void DJDeckPlayer::publishPlaying(bool playing) {
  if (storeIfChanged(isPlaying_, playing)) emit changed();
}

void DJDeckPlayer::startProgressUpdates() {
  if (!progress_.isActive()) progress_.start();
}

void DJDeckPlayer::stopProgressUpdates() { progress_.stop(); }

void DJDeckPlayer::progressTick() {
  if (!renderer_) {
    stopProgressUpdates();
    return;
  }
  // Retries commands that a full queue refused, even when no further control is used.
  flushBacklog();
  if (pauseTicksLeft_ > 0) {
    // A block rendered while the pause was on its way moved the playhead on:
    // the time shown is where the renderer stopped, once it has the pause.
    const bool applied = backlog_.empty() && renderer_->appliedCommands() >= sentCommands_;
    // Counts down from 30 ticks of 33 ms, about a second. Until it settles, the time shown stays
    // as pause() left it.
    if (!applied && --pauseTicksLeft_ > 0) return;
    pauseTicksLeft_ = 0;
    publishTime(livePosition());
    stopProgressUpdates();
    return;
  }
  const Mode mode = renderer_->publishedMode();
  publishTime(livePosition());
  // Scratching counts as playing here, in line with beginScratch().
  publishPlaying(mode != Mode::paused);
  // Paused by the renderer at the track's end, or by the deck.
  if (mode == Mode::paused && backlog_.empty()) stopProgressUpdates();
}

// Does nothing on a playing deck, where togglePlayback() would pause it.
void DJDeckPlayer::play() {
  if (renderer_ && !isPlaying_) togglePlayback();
}

void DJDeckPlayer::togglePlayback() {
  if (!renderer_) return;
  if (isPlaying_) {
    pause();
    return;
  }
  const double lastFrame = std::max(static_cast<double>(renderer_->pcm().frameCount()) - 1, 0.0);
  // Play at the end starts over: with 1000 frames, a playhead at 999 or later goes back to 0.
  const double frame = renderer_->publishedFrame() >= lastFrame ? 0 : renderer_->publishedFrame();
  // Drops the wait of an earlier pause, which would otherwise stop the progress timer while the
  // deck plays. beginScratch() does the same.
  pauseTicksLeft_ = 0;
  renderer_->publish(frame, Mode::playing);
  send({Kind::play, 0, 0, false});
  publishPlaying(true);
  startProgressUpdates();
}

void DJDeckPlayer::pause() {
  if (renderer_) {
    send({Kind::pause, 0, 0, false});
    renderer_->publish(renderer_->publishedFrame(), Mode::paused);
    publishTime(livePosition());
  }
  publishPlaying(false);
  if (stream_ && renderer_) {
    // Settles the time once the stream's thread has applied the pause; a
    // stream that renders nothing any more is given up on after a second.
    pauseTicksLeft_ = std::max(1, 1000 / progressIntervalMilliseconds);
    startProgressUpdates();
  } else {
    // Without a stream send() has already applied the pause, so there is nothing to wait for.
    stopProgressUpdates();
  }
}

void DJDeckPlayer::seek(double seconds) {
  if (!renderer_) return;
  // NaN becomes 0, because clamp would let it through; infinite values end at the nearer limit.
  const double time = std::clamp(std::isnan(seconds) ? 0.0 : seconds, 0.0, duration_);
  const DJDeckPCM& pcm = renderer_->pcm();
  // The track's end is one past its last frame: in a track of 48000 frames at 48000 Hz, seeking to
  // 1 s gives frame 47999, while the time shown is 1 s.
  const double frame =
      std::min(std::max(static_cast<double>(pcm.frameCount()) - 1, 0.0), std::max(time * pcm.sampleRate, 0.0));
  send({Kind::seek, frame, 0, false});
  // Passes the current mode on, so seeking neither starts nor pauses the deck.
  renderer_->publish(frame, renderer_->publishedMode());
  publishTime(time);
}

// Works on an empty deck too, but the value does not last: install() goes through unload(), which
// sets the rate back to 1. The same holds for the gain and both filters.
void DJDeckPlayer::setPlaybackRate(double rate) {
  if (std::isnan(rate)) return;
  const double clamped = std::clamp(rate, djMinimumPlaybackRate, djMaximumPlaybackRate);
  if (renderer_) renderer_->setPlaybackRate(clamped);
  if (storeIfChanged(playbackRate_, clamped)) emit changed();
}

void DJDeckPlayer::setOutputGain(double gain) {
  if (std::isnan(gain)) return;
  const double clamped = std::clamp(gain, 0.0, 1.0);
  if (renderer_) renderer_->setOutputGain(clamped);
  if (storeIfChanged(outputGain_, clamped)) emit changed();
}

void DJDeckPlayer::setHighPassFilterAmount(double amount) {
  if (std::isnan(amount)) return;
  const double clamped = std::clamp(amount, 0.0, 1.0);
  if (renderer_) renderer_->setHighPassAmount(clamped);
  if (storeIfChanged(highPassAmount_, clamped)) emit changed();
}

void DJDeckPlayer::setLowPassEnabled(bool enabled) {
  if (renderer_) renderer_->setLowPassEnabled(enabled);
  if (storeIfChanged(lowPassEnabled_, enabled)) emit changed();
}

void DJDeckPlayer::beginScratch(double timestamp) {
  // A second begin during a scratch is ignored, so the first one's start position and playing
  // state are kept for endScratch().
  if (!renderer_ || isScratching_) return;
  scratchStartTime_ = livePosition();
  scratchWasPlaying_ = renderer_->publishedMode() == Mode::playing;
  previousScratchTranslation_ = 0;
  previousScratchTime_ = timestamp;
  pauseTicksLeft_ = 0;
  send({Kind::beginScratch, 0, 0, false});
  renderer_->publish(renderer_->publishedFrame(), Mode::scratching);
  isScratching_ = true;
  // A scratch shows as playing even when it began on a paused deck; scratchWasPlaying_ remembers
  // what to return to.
  isPlaying_ = true;
  emit changed();
  startProgressUpdates();
}

// `translation` is the whole movement since beginScratch(), not the step since the last call. From
// 10 s, a translation of 50 at sensitivity 1 leads to 11 s, however many updates came between.
void DJDeckPlayer::updateScratch(double timestamp, double translation, double sensitivity) {
  if (!renderer_ || !isScratching_ || !std::isfinite(translation) || std::isnan(sensitivity)) return;
  const double scaled = translation * std::clamp(sensitivity, 0.35, 1.4);
  // One unit at sensitivity 1 moves the track by 20 ms.
  const double target = std::clamp(scratchStartTime_ + scaled * 0.02, 0.0, std::max(duration_, 0.0));
  const double dt = timestamp - previousScratchTime_;
  // Track seconds per second, negative when moving backwards: 10 units in 0.1 s are 0.2 s of
  // track, so velocity 2. The minimum step of 1/240 s keeps equal or reversed time stamps from
  // dividing by zero or flipping the sign.
  const double velocity = (scaled - previousScratchTranslation_) * 0.02 / std::max(dt, 1.0 / 240);
  const DJDeckPCM& pcm = renderer_->pcm();
  const double frame =
      std::clamp(target * pcm.sampleRate, 0.0, std::max(static_cast<double>(pcm.frameCount()) - 1, 0.0));
  send({Kind::scratchStep, frame, velocity, false});
  publishTime(target);
  previousScratchTranslation_ = scaled;
  previousScratchTime_ = timestamp;
}

void DJDeckPlayer::endScratch() {
  if (!renderer_ || !isScratching_) return;
  // The flag tells the renderer whether to play on or to pause after the scratch.
  send({Kind::endScratch, 0, 0, scratchWasPlaying_});
  renderer_->publish(renderer_->publishedFrame(), scratchWasPlaying_ ? Mode::playing : Mode::paused);
  isScratching_ = false;
  isPlaying_ = scratchWasPlaying_;
  // Stores the values directly, so that one changed() covers the end of the scratch, the playing
  // state and the time together.
  currentTime_ = livePosition();
  emit changed();
  if (scratchWasPlaying_) {
    startProgressUpdates();
  } else {
    stopProgressUpdates();
  }
}

// Only records the text and announces it; emptying the deck is left to the caller.
void DJDeckPlayer::failLoad(const QString& reason) {
  errorMessage_ = loadFailureText(reason);
  emit changed();
}

// Decodes and analyses on the calling thread, so it blocks until the track is ready. The deck is
// emptied first and stays empty on failure.
std::expected<void, QString> DJDeckPlayer::load(const QUrl& url) {
  unload();
  if (!url.isLocalFile()) {
    failLoad(QCoreApplication::translate("DJDeck", "Only files on this computer can be loaded."));
    return std::unexpected(*errorMessage_);
  }
  auto pcm = decodeDJTrack(url.toLocalFile());
  if (!pcm) {
    failLoad(pcm.error());
    return std::unexpected(*errorMessage_);
  }
  return install(url, std::move(*pcm));
}

QCoro::Task<std::expected<void, QString>> DJDeckPlayer::loadOnThreadPool(QUrl url) {
  if (!url.isLocalFile()) co_return load(url);
  // Takes a number without unloading, so the present track plays on while the new one is decoded.
  // With two loads begun in a row, the first finds a newer number when it resumes and gives up.
  const std::uint64_t ticket = ++trackGeneration_;
  QPointer<DJDeckPlayer> self(this);
  ThreadPoolWork<std::expected<DJPreparedTrack, QString>> preparing{
      [path = url.toLocalFile()] { return prepareDJTrack(path); }};
  auto track = co_await preparing;
  // The deck may have been destroyed during the wait, so `self` is tested before any member is
  // read.
  if (!self || ticket != trackGeneration_) co_return std::unexpected(supersededLoadText());
  if (!track) {
    unload();
    failLoad(track.error());
    co_return std::unexpected(*errorMessage_);
  }
  co_return install(url, std::move(*track));
}

DJPreparedTrack prepareDJTrack(std::shared_ptr<const DJDeckPCM> pcm) {
  DJPreparedTrack track;
  // Tempo and analysis read the samples before the pointer is moved into the result.
  track.bpm = detectDJBPM(*pcm);
  track.analysis = analyzeDJTrack(*pcm);
  track.pcm = std::move(pcm);
  return track;
}

std::expected<DJPreparedTrack, QString> prepareDJTrack(const QString& path) {
  auto pcm = decodeDJTrack(path);
  if (!pcm) return std::unexpected(pcm.error());
  return prepareDJTrack(std::move(*pcm));
}

std::expected<void, QString> DJDeckPlayer::install(const QUrl& url, std::shared_ptr<const DJDeckPCM> pcm) {
  return install(url, prepareDJTrack(std::move(pcm)));
}

std::expected<void, QString> DJDeckPlayer::install(const QUrl& url, DJPreparedTrack track) {
  // Also raises the generation, so a background load still decoding cannot replace this track
  // later.
  unload();
  const auto& pcm = track.pcm;
  const auto bpm = track.bpm;
  DJDeckTrackAnalysis analysis = std::move(track.analysis);
  auto renderer = std::make_unique<DJDeckRenderer>(pcm);
  std::unique_ptr<AudioOutputStream> stream;
  if (connectsToServer_) {
    AudioOutputStream::Options options;
    options.format = {pcm->sampleRate, 2};
    options.name = "DJ Deck";
    stream = std::make_unique<AudioOutputStream>(*renderer, options);
    // A deck that cannot be heard has not loaded: it stays empty and says why.
    if (auto connected = stream->connect(); !connected) {
      stream.reset();
      failLoad(connected.error());
      return std::unexpected(*errorMessage_);
    }
    stream->setRunning(true);
  }
  // The members are set only after the stream has started. Moving the pointer leaves the renderer
  // at its address, so the stream's reference to it stays valid.
  renderer_ = std::move(renderer);
  stream_ = std::move(stream);
  sourceURL_ = url;
  // Drops only the last suffix: "mix.final.wav" becomes "mix.final".
  trackTitle_ = QFileInfo(url.toLocalFile()).completeBaseName();
  duration_ = pcm->duration();
  currentTime_ = 0;
  detectedBPM_ = bpm;
  analysis_ = std::move(analysis);
  errorMessage_.reset();
  emit changed();
  return {};
}

// Returns rate, gain and filters to their defaults, so the next track does not inherit them.
// Clearing the backlog keeps commands meant for the old track away from the next one.
void DJDeckPlayer::unload() {
  ++trackGeneration_;
  stopProgressUpdates();
  backlog_.clear();
  // The stream goes first: its callback is the renderer's only other user.
  stream_.reset();
  renderer_.reset();
  trackTitle_.reset();
  currentTime_ = 0;
  duration_ = 0;
  detectedBPM_.reset();
  analysis_ = {};
  playbackRate_ = 1;
  highPassAmount_ = 0;
  lowPassEnabled_ = false;
  isPlaying_ = false;
  isScratching_ = false;
  outputGain_ = 1;
  emit changed();
}

std::optional<DJDeckRestartState> DJDeckPlayer::restartState() const {
  if (!renderer_ || !sourceURL_) return std::nullopt;
  // A deck caught in a scratch is recorded as not playing, even if it played before the scratch
  // began.
  return DJDeckRestartState{*sourceURL_,      livePosition(),  playbackRate_, outputGain_,
                            highPassAmount_,  lowPassEnabled_, isPlaying_ && !isScratching_};
}

void DJDeckPlayer::stopForTermination() {
  // An empty deck returns early, so stopping twice emits no further changed().
  if (!renderer_ && !stream_) return;
  unload();
}

}  // namespace Orvanta

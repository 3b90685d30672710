// The DJ mixer's operations on both decks at once and the AI mix: tempo
// match, optional scratch cue, a Track 2 entry on a Track 1 snare, then an
// equal-power blend with a bass sweep. The generation counter is the only
// guard between an old mix task and newer state: every stop or start bumps
// it before anything else, and a task whose generation is stale writes
// nothing more.
#include <QPointer>

#include <algorithm>
#include <array>
#include <cmath>
#include <coroutine>
#include <numbers>

#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

constexpr double scratchMoveSeconds = 0.085;
constexpr std::array<double, 5> scratchMoves{-6.0, 3.0, -4.0, 1.5, 0.0};
// Snares closer than this much real time are too near to cue on.
constexpr double snareLeadSeconds = 0.06;
constexpr double snarePollSeconds = 0.002;
// Used when Track 1 has no positive current tempo: 16 beats then last 16 * 60 / 120 = 8 s.
constexpr double fallbackTempo = 120.0;

QString noUpcomingSnareText() {
  return QStringLiteral("No upcoming snare is available before one of the tracks ends.");
}

// Suspends the mix for a pause on the model's clock; the timer lives in the
// coroutine's frame and resumes it on the main thread. A cancelled mix
// notices at the next wake, at most one step later.
class MixPause {
 public:
  // The timer is held by reference, so the caller must declare it outside the pause and keep it
  // for the whole wait. The shared clock stays alive even if the model goes away meanwhile.
  MixPause(std::shared_ptr<Clock> clock, double seconds, std::unique_ptr<ClockTimer>& timer)
      : clock_(std::move(clock)), seconds_(seconds), timer_(timer) {}
  // Even a pause of zero seconds goes through the clock's timer; runDJAIMixTask relies on this to
  // put off its first step.
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) {
    timer_ = clock_->startTimer(seconds_, [handle] { handle.resume(); });
  }
  void await_resume() const noexcept {}

 private:
  std::shared_ptr<Clock> clock_;
  double seconds_;
  std::unique_ptr<ClockTimer>& timer_;
};

// "%.0f" for a whole number, "%.1f" otherwise; never the user's locale.
QString mixNumber(double value) {
  // 8.0 gives "8" and 7.68 gives "7.7", while 7.98 gives "8.0" because the whole-number test looks
  // at the value before rounding.
  return std::trunc(value) == value ? QString::asprintf("%.0f", value) : QString::asprintf("%.1f", value);
}

}  // namespace

// Roles are mapped to decks at each call, so a swap moves no track between decks. The result can
// be null, and a pointer kept across a role change still names the old deck.
DJDeckControlling* AppModel::djTrack1() const {
  return djDeckRoleAssignment_ == DJDeckRoleAssignment::standard ? djDeck() : djScratchDeck();
}

DJDeckControlling* AppModel::djTrack2() const {
  return djDeckRoleAssignment_ == DJDeckRoleAssignment::standard ? djScratchDeck() : djDeck();
}

void AppModel::setDJDeckRoleAssignment(DJDeckRoleAssignment value) {
  assignObserved(*this, djDeckRoleAssignment_, value, &AppModel::djDeckRoleAssignmentChanged);
}

void AppModel::setDJAIMixState(DJAIMixState value) {
  assignObserved(*this, djAIMixState_, std::move(value), &AppModel::djAIMixStateChanged);
}

void AppModel::setDJLastSnareAlignment(OptionalDJDeckSnareAlignment value) {
  assignObserved(*this, djLastSnareAlignment_, value, &AppModel::djLastSnareAlignmentChanged);
}

// Mixer.

void AppModel::setDJCrossfader(double position) {
  // std::clamp would let NaN through, and it would then reach the stored position and both gains.
  if (std::isnan(position)) return;
  const double clamped = std::clamp(position, 0.0, 1.0);
  setDJCrossfaderPosition(clamped);
  // A quarter circle keeps the sum of the squared gains at 1 before channel volumes. Position 0
  // gives Track 1 full gain, 0.5 gives both about 0.707, and 0.12 gives about 0.98 and 0.19.
  const double angle = clamped >= 1.0 ? std::numbers::pi / 2 : clamped * std::numbers::pi / 2;
  const double firstVolume = djChannelVolumes_.size() > 0 ? djChannelVolumes_[0] : 1.0;
  const double secondVolume = djChannelVolumes_.size() > 1 ? djChannelVolumes_[1] : 1.0;
  if (auto* track1 = djTrack1()) track1->setOutputGain(std::cos(angle) * firstVolume);
  if (auto* track2 = djTrack2()) track2->setOutputGain(std::sin(angle) * secondVolume);
}

void AppModel::setDJChannelVolume(int index, double volume) {
  if (index < 0 || index >= static_cast<int>(djChannelVolumes_.size()) || !std::isfinite(volume)) return;
  DJChannelVolumes volumes = djChannelVolumes_;
  volumes[static_cast<std::size_t>(index)] = std::clamp(volume, 0.0, 1.0);
  setDJChannelVolumes(std::move(volumes));
  // Setting the crossfader to its present position recomputes both output gains, which is how the
  // new channel volume reaches the deck.
  setDJCrossfader(djCrossfaderPosition_);
}

// Only Track 2 changes speed; Track 1 sets the tempo. If either tempo is unknown, Track 2 returns
// to normal rate instead of keeping an earlier match.
void AppModel::matchDJTempo() {
  auto* track1 = djTrack1();
  auto* track2 = djTrack2();
  if (track2 == nullptr) return;
  const auto target = track1 != nullptr ? currentBPM(*track1) : std::nullopt;
  const auto source = track2->detectedBPM();
  track2->setPlaybackRate(target && source ? djTempoMatchRate(*target, *source) : 1.0);
}

// With a track on Track 1 the nudge goes to Track 2, otherwise to Track 1. It returns false and
// leaves the rate alone when there is no target deck, no detected tempo or no permitted rate.
bool AppModel::nudgeDJTempo(double bpmDelta) {
  auto* track1 = djTrack1();
  auto* target = track1 != nullptr && track1->hasTrack() ? djTrack2() : track1;
  if (target == nullptr) return false;
  const auto bpm = target->detectedBPM();
  if (!bpm) return false;
  const auto rate = nudgedPlaybackRate(*bpm, target->playbackRate(), bpmDelta);
  if (!rate) return false;
  // Track 1 is the target only while it has no track, and Track 2 is not
  // matched to an empty deck.
  target->setPlaybackRate(*rate);
  return true;
}

// Moves only Track 2, so that it stands as far past its snare in real time as Track 1 stands past
// its own. With t1 = 10.5, s1 = 10, r1 = 1, s2 = 20 and r2 = 1.25, Track 2 seeks to 20 + 1.25 *
// 0.5 = 20.625.
std::optional<DJDeckSnareAlignment> AppModel::alignDJSnares() {
  auto* track1 = djTrack1();
  auto* track2 = djTrack2();
  if (track1 == nullptr || track2 == nullptr) return std::nullopt;
  const double t1 = track1->livePlaybackTime();
  const double r1 = track1->playbackRate();
  const auto snares1 = track1->snareTimes();
  const double t2 = track2->livePlaybackTime();
  const double r2 = track2->playbackRate();
  const double d2 = track2->duration();
  const auto snares2 = track2->snareTimes();
  // The negated comparisons also reject a NaN rate. r1 is a divisor below, and front() needs both
  // lists to be non-empty.
  if (!(r1 > 0) || !(r2 > 0) || snares1.empty() || snares2.empty()) return std::nullopt;

  // The loop keeps the last listed snare at or before the playhead, which is the nearest one only
  // if the times ascend. Before the first snare, s1 stays at that snare and the elapsed time turns
  // negative.
  double s1 = snares1.front();
  for (const double snare : snares1) {
    if (snare <= t1) s1 = snare;
  }
  const auto next = std::find_if(snares2.begin(), snares2.end(), [t2](double snare) { return snare >= t2; });
  // Past its last snare, Track 2 falls back to its first one and so jumps back in the track.
  const double s2 = next != snares2.end() ? *next : snares2.front();
  // The real time since Track 1's snare, in Track 2's media time.
  const double aligned = std::clamp(r2 * ((t1 - s1) / r1) + s2, 0.0, std::max(d2, 0.0));
  track2->seek(aligned);
  const DJDeckSnareAlignment alignment{s1, s2, aligned};
  setDJLastSnareAlignment(alignment);
  return alignment;
}

// Start, cancel, promote.

std::expected<QString, AIAppControlError> AppModel::startDJAIMix(double transitionBeats, bool withScratchCue) {
  // All checks come before cancelDJAIMix, so a rejected request leaves a mix that is already
  // running untouched.
  auto* track1 = djTrack1();
  auto* track2 = djTrack2();
  if (track1 == nullptr || track2 == nullptr || !track1->hasTrack() || !track2->hasTrack()) {
    return std::unexpected(AIAppControlError::unavailable(QStringLiteral("Load both DJ tracks before starting an AI mix.")));
  }
  if (!track1->detectedBPM() || !track2->detectedBPM()) {
    return std::unexpected(
        AIAppControlError::unavailable(QStringLiteral("A stable BPM could not be detected on both DJ tracks.")));
  }
  if (track1->snareTimes().empty() || track2->snareTimes().empty()) {
    return std::unexpected(AIAppControlError::unavailable(
        QStringLiteral("A reliable snare transient could not be identified on both DJ tracks.")));
  }
  if (!std::isfinite(transitionBeats) || transitionBeats < 1 || transitionBeats > 128) {
    return std::unexpected(AIAppControlError::invalid(QStringLiteral("transition_beats must be from 1 through 128")));
  }

  // No reset to idle is needed, since matchingTempo is set right after. The generation must be
  // read after this call, because the call increments it.
  cancelDJAIMix(false);
  const std::uint64_t generation = djAIMixGeneration_;
  setDJAIMixState(DJAIMixState::matchingTempo());
  const auto tempo = currentBPM(*track1);
  const double seconds = transitionBeats * 60.0 / (tempo && *tempo > 0 ? *tempo : fallbackTempo);
  std::stop_source task;
  // Copies of a stop_source share one stop state, so a request made through the member reaches the
  // token given to the task.
  djAIMixTask_ = task;
  // Not awaited: the task's frame lives until the mix ends.
  [[maybe_unused]] auto running = runDJAIMixTask(generation, withScratchCue, seconds, task.get_token());

  // This confirms only the start. Later failures, such as a missing upcoming snare, are reported
  // through djAIMixState_.
  QString confirmation = QStringLiteral("AI mix started: snare-aligned, ") + mixNumber(transitionBeats) +
                         QStringLiteral(" beats (") + mixNumber(seconds) + QStringLiteral(" seconds)");
  if (withScratchCue) confirmation += QStringLiteral(", with scratch cue");
  return confirmation + QStringLiteral(".");
}

// A suspended task isn't destroyed here; it finds the stop request or the stale generation when
// its pause ends. Without resetsState the caller has to set the next state itself.
void AppModel::cancelDJAIMix(bool resetsState) {
  ++djAIMixGeneration_;
  if (djAIMixTask_) {
    djAIMixTask_->request_stop();
    djAIMixTask_.reset();
  }
  // The scratch must be undone here, because finishDJScratchCue does nothing once the generation
  // has moved on.
  if (djAIMixState_.phase == DJAIMixState::Phase::scratching) {
    if (auto* track2 = djTrack2(); track2 != nullptr && track2->isScratching()) track2->endScratch();
    setDJCrossfader(0.0);
  }
  if (resetsState) setDJAIMixState(DJAIMixState::idle());
}

// A running mix is cancelled even when Track 2 turns out to be empty and the result is false. The
// cancel also has to precede the swap, since it ends a scratch on the deck that is still Track 2.
bool AppModel::promoteDJTrack2() {
  cancelDJAIMix(true);
  auto* track1 = djTrack1();
  auto* track2 = djTrack2();
  if (track2 == nullptr || !track2->hasTrack()) return false;
  if (track1 != nullptr) track1->unload();
  setDJDeckRoleAssignment(djDeckRoleAssignment_ == DJDeckRoleAssignment::standard ? DJDeckRoleAssignment::swapped
                                                                                   : DJDeckRoleAssignment::standard);
  // This has to follow the swap: position 0 then gives the gain to the promoted deck, not to the
  // one just unloaded.
  setDJCrossfader(0.0);
  return true;
}

// The mix task.

QCoro::Task<void> AppModel::runDJAIMixTask(std::uint64_t generation, bool withScratchCue, double transitionSeconds,
                                           std::stop_token stop) {
  // Becomes null when the model is destroyed, so it is tested after each wait before a member is
  // used.
  QPointer<AppModel> self(this);
  {
    // The task starts on the next turn of the loop, after its start returned.
    std::unique_ptr<ClockTimer> timer;
    MixPause start(clock_, 0, timer);
    co_await start;
  }
  if (!self) co_return;
  // A cancel or a newer start that came before this first turn ends the task here, with no deck
  // touched.
  if (generation != djAIMixGeneration_ || stop.stop_requested()) co_return;
  auto performing = performDJAIMix(withScratchCue, transitionSeconds, stop);
  const DJAIMixStep outcome = co_await performing;
  // With a stale generation, djAIMixTask_ and the state may already belong to a newer mix, so
  // neither is written. After success the completed state set by blendDJTracks stays.
  if (!self || generation != djAIMixGeneration_) co_return;
  djAIMixTask_.reset();
  if (!outcome) {
    setDJAIMixState(outcome.error().cancelled ? DJAIMixState::idle() : DJAIMixState::failed(outcome.error().message));
  }
}

QCoro::Task<AppModel::DJAIMixStep> AppModel::performDJAIMix(bool withScratchCue, double transitionSeconds,
                                                           std::stop_token stop) {
  QPointer<AppModel> self(this);
  const auto unloaded = std::unexpected(DJAIMixInterruption{false, QStringLiteral("Load both DJ tracks before starting an AI mix.")});
  if (djTrack1() == nullptr || djTrack2() == nullptr) co_return unloaded;
  // Track 2 is faded out and paused before its filter and rate change, so the preparation isn't
  // heard. Its rate is settled before the snare entry, which therefore starts at the matched
  // tempo.
  setDJCrossfader(0.0);
  djTrack2()->pause();
  djTrack2()->setHighPassFilterAmount(1.0);
  matchDJTempo();
  // togglePlayback would stop a deck that is already playing, hence the test.
  if (!djTrack1()->isPlaying()) djTrack1()->togglePlayback();

  if (withScratchCue) {
    setDJAIMixState(DJAIMixState::scratching());
    auto cue = playDJScratchCue(stop);
    const DJAIMixStep cued = co_await cue;
    if (!self) co_return std::unexpected(DJAIMixInterruption{true, {}});
    if (!cued) co_return cued;
  }
  // Covers the path without a cue as well, and keeps a cancelled mix from overwriting the state
  // with aligningSnares.
  if (stop.stop_requested()) co_return std::unexpected(DJAIMixInterruption{true, {}});
  setDJAIMixState(DJAIMixState::aligningSnares());
  auto aligning = alignDJSnareEntry(stop);
  const DJAIMixStep aligned = co_await aligning;
  if (!self) co_return std::unexpected(DJAIMixInterruption{true, {}});
  if (!aligned) co_return aligned;
  auto blending = blendDJTracks(transitionSeconds, stop);
  const DJAIMixStep blended = co_await blending;
  co_return blended;
}

QCoro::Task<AppModel::DJAIMixStep> AppModel::playDJScratchCue(std::stop_token stop) {
  // Without a snare there is nothing to scratch on; the cue counts as done and the mix goes on.
  if (djTrack2() == nullptr || djTrack2()->snareTimes().empty()) co_return DJAIMixStep{};
  QPointer<AppModel> self(this);
  const std::uint64_t generation = djAIMixGeneration_;
  const auto clock = clock_;
  const auto cancelled = std::unexpected(DJAIMixInterruption{true, {}});

  DJAIMixStep outcome;
  {
    auto* track2 = djTrack2();
    // Starts 0.1 s after the first snare, held to the track's length for a snare near the end.
    track2->seek(std::min(track2->snareTimes().front() + 0.1, track2->duration()));
    // Lets Track 2 through at about 0.19 of its channel volume, while Track 1 stays near full
    // gain.
    setDJCrossfader(0.12);
    track2->beginScratch(clock->uptime());
    std::unique_ptr<ClockTimer> timer;
    for (std::size_t move = 0; move < scratchMoves.size(); ++move) {
      if (stop.stop_requested()) {
        outcome = cancelled;
        break;
      }
      djTrack2()->updateScratch(clock->uptime() + static_cast<double>(move) * scratchMoveSeconds, scratchMoves[move],
                                djScratchSensitivity_);
      MixPause pause(clock, scratchMoveSeconds, timer);
      co_await pause;
      // The model is gone: nothing of it may be touched, the cleanup included.
      if (!self) co_return cancelled;
    }
    // The loop tests for a stop only before each move, so one requested during the last pause is
    // caught here.
    if (outcome) {
      if (stop.stop_requested()) {
        outcome = cancelled;
      } else {
        djTrack2()->endScratch();
      }
    }
  }
  finishDJScratchCue(generation);
  co_return outcome;
}

void AppModel::finishDJScratchCue(std::uint64_t generation) {
  // After a cancel, cancelDJAIMix has already ended the scratch and moved the crossfader; doing so
  // again could disturb a newer mix.
  if (generation != djAIMixGeneration_) return;
  if (auto* track2 = djTrack2(); track2 != nullptr && track2->isScratching()) track2->endScratch();
  setDJCrossfader(0.0);
}

QCoro::Task<AppModel::DJAIMixStep> AppModel::alignDJSnareEntry(std::stop_token stop) {
  QPointer<AppModel> self(this);
  const auto clock = clock_;
  const auto cancelled = std::unexpected(DJAIMixInterruption{true, {}});
  const auto noSnare = std::unexpected(DJAIMixInterruption{false, noUpcomingSnareText()});

  const double t1 = djTrack1()->livePlaybackTime();
  const double r1 = djTrack1()->playbackRate();
  const auto snares1 = djTrack1()->snareTimes();
  // The lead is real time, so it is scaled by the rate into media time. At t1 = 30 and r1 = 1.25
  // it is 0.075 s: a snare at 30.05 is passed over, one at 30.2 is taken.
  const auto upcoming = std::find_if(snares1.begin(), snares1.end(),
                                     [&](double snare) { return t1 + r1 * snareLeadSeconds <= snare; });
  if (upcoming == snares1.end()) co_return noSnare;
  const double s1 = *upcoming;

  const auto snares2 = djTrack2()->snareTimes();
  if (snares2.empty()) co_return noSnare;
  double s2 = snares2.front();
  for (const double snare : snares2) {
    if (snare >= djTrack2()->livePlaybackTime()) {
      s2 = snare;
      break;
    }
  }
  // Track 2 was paused earlier, so it waits at its snare and needs only a start when Track 1
  // reaches s1.
  djTrack2()->seek(s2);

  // Media distance divided by rate gives real time: 2 s of media at rate 1.25 takes 1.6 s, which
  // puts the deadline 2.1 s from now.
  const double untilSnare = r1 > 0 ? (s1 - t1) / r1 : 0.0;
  const double deadline = clock->uptime() + std::max(untilSnare + 0.5, 0.25);
  std::unique_ptr<ClockTimer> timer;
  for (;;) {
    // Tested before the deadline, so a late wake still succeeds if Track 1 has reached the snare.
    if (djTrack1()->livePlaybackTime() >= s1) {
      if (stop.stop_requested()) co_return cancelled;
      if (!djTrack2()->isPlaying()) djTrack2()->togglePlayback();
      setDJLastSnareAlignment(DJDeckSnareAlignment{s1, s2, s2});
      co_return DJAIMixStep{};
    }
    if (stop.stop_requested()) co_return cancelled;
    // Ends the polling if Track 1 is paused or its playhead stalls; otherwise the loop could wait
    // for ever.
    if (!djTrack1()->isPlaying() || clock->uptime() >= deadline) {
      co_return std::unexpected(
          DJAIMixInterruption{false, QStringLiteral("Track 1 stopped before the aligned snare entry.")});
    }
    MixPause pause(clock, snarePollSeconds, timer);
    co_await pause;
    if (!self) co_return cancelled;
  }
}

QCoro::Task<AppModel::DJAIMixStep> AppModel::blendDJTracks(double transitionSeconds, std::stop_token stop) {
  QPointer<AppModel> self(this);
  const auto clock = clock_;
  const auto cancelled = std::unexpected(DJAIMixInterruption{true, {}});
  // About 30 updates a second, held between 30 and 900 in total. An 8 s blend gets 240 steps; a 64
  // s blend is capped at 900 steps of about 0.071 s, so its length holds while its updates get
  // coarser.
  const double frames = std::isfinite(transitionSeconds) ? std::round(transitionSeconds * 30.0) : 30.0;
  const int steps = static_cast<int>(std::clamp(frames, 30.0, 900.0));
  const double stepSeconds = std::isfinite(transitionSeconds) ? transitionSeconds / steps : 1.0 / 30.0;
  if (stop.stop_requested()) co_return cancelled;

  std::unique_ptr<ClockTimer> timer;
  for (int step = 0; step <= steps; ++step) {
    const double progress = static_cast<double>(step) / steps;
    // Smoothstep starts and ends gently: progress 0.25 gives 0.156, 0.5 gives 0.5 and 0.75 gives
    // 0.844.
    setDJCrossfader(progress * progress * (3.0 - 2.0 * progress));
    // The bass returns fully at 82 % of the blend.
    djTrack2()->setHighPassFilterAmount(std::max(0.0, 1.0 - progress / 0.82));
    setDJAIMixState(DJAIMixState::blending(progress));
    // The bound is inclusive so that progress reaches exactly 1, and leaving here avoids a
    // needless pause after the last update.
    if (step == steps) break;
    MixPause pause(clock, stepSeconds, timer);
    co_await pause;
    if (!self || stop.stop_requested()) co_return cancelled;
  }
  djTrack2()->setHighPassFilterAmount(0.0);
  setDJCrossfader(1.0);
  // Track 1 stops only once the crossfader has taken its gain to practically zero. The roles stay
  // as they are; promoteDJTrack2 swaps them.
  djTrack1()->pause();
  setDJAIMixState(DJAIMixState::completed());
  co_return DJAIMixStep{};
}

}  // namespace Orvanta

#pragma once
// The DJ deck's value types that the application model holds: the deck
// roles, the AI mix phase, the last snare alignment, a deck's restart state,
// and the two tempo rules the mixer applies. Pure; any thread.
#include <QString>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "app/platform/settings/RawValueEnum.h"

namespace Orvanta {

// Under `standard` Track 1 is the main deck and Track 2 the second deck;
// `swapped` exchanges them.
enum class DJDeckRoleAssignment { standard, swapped };

template <>
struct RawValues<DJDeckRoleAssignment> {
  static constexpr std::array<std::string_view, 2> values{"standard", "swapped"};
};

// The AI mix's phase; `progress` belongs to `blending` (0...1) and `message`
// to `failed`.
struct DJAIMixState {
  enum class Phase { blending, failed, idle, matchingTempo, scratching, aligningSnares, completed };

  Phase phase = Phase::idle;
  double progress = 0;
  QString message;

  static DJAIMixState idle() { return {}; }
  static DJAIMixState matchingTempo() { return {Phase::matchingTempo, 0, {}}; }
  static DJAIMixState scratching() { return {Phase::scratching, 0, {}}; }
  static DJAIMixState aligningSnares() { return {Phase::aligningSnares, 0, {}}; }
  static DJAIMixState blending(double progress) { return {Phase::blending, progress, {}}; }
  static DJAIMixState completed() { return {Phase::completed, 0, {}}; }
  static DJAIMixState failed(QString message) { return {Phase::failed, 0, std::move(message)}; }

  friend bool operator==(const DJAIMixState& a, const DJAIMixState& b) {
    if (a.phase != b.phase) return false;
    if (a.phase == Phase::blending) return a.progress == b.progress;
    if (a.phase == Phase::failed) return a.message == b.message;
    return true;
  }
};

// The phase as the card, the assistant's snapshot and its status answer word
// it; the blending percentage is rounded and capped to 0...100.
inline QString mixPhaseText(const DJAIMixState& state) {
  using Phase = DJAIMixState::Phase;
  switch (state.phase) {
    case Phase::blending: {
      const double progress = std::isnan(state.progress) ? 0.0 : std::clamp(state.progress, 0.0, 1.0);
      return QStringLiteral("blending ") + QString::number(std::lround(progress * 100)) + u'%';
    }
    case Phase::failed: return QStringLiteral("failed: ") + state.message;
    case Phase::idle: return QStringLiteral("idle");
    case Phase::matchingTempo: return QStringLiteral("matching tempo");
    case Phase::scratching: return QStringLiteral("scratch cue");
    case Phase::aligningSnares: return QStringLiteral("aligning snares");
    case Phase::completed: return QStringLiteral("completed");
  }
  return {};
}

// Seconds of track time: the Track 1 snare Track 2 enters on, the Track 2
// snare that was cued, and Track 2's position at the entry.
struct DJDeckSnareAlignment {
  double track1Snare = 0;
  double track2Snare = 0;
  double alignedTrack2Time = 0;

  friend bool operator==(const DJDeckSnareAlignment&, const DJDeckSnareAlignment&) = default;
};

// A loaded track's analysis: peaks normalised to 0...1 across the whole
// track, the snare hits in ascending seconds and how sure the detector is.
struct DJDeckTrackAnalysis {
  std::vector<float> waveformPeaks;
  std::vector<double> snareTimes;
  double snareConfidence = 0;

  friend bool operator==(const DJDeckTrackAnalysis&, const DJDeckTrackAnalysis&) = default;
};

// What a deck needs to come back after an update relaunch.
struct DJDeckRestartState {
  QUrl sourceURL;
  double currentTime = 0;
  double playbackRate = 1;
  double outputGain = 1;
  double highPassAmount = 0;
  bool lowPassEnabled = false;
  // Playing and not being scratched.
  bool wasPlaying = false;

  friend bool operator==(const DJDeckRestartState&, const DJDeckRestartState&) = default;
};

inline constexpr double djMinimumPlaybackRate = 0.5;
inline constexpr double djMaximumPlaybackRate = 2.0;

// The octave multiple target / (source x 2^k), k = -3...3, inside 0.5...2.0
// that is closest to 1 (the first on a tie); target / source clamped when
// none is inside; 1 when either tempo is not positive.
inline double djTempoMatchRate(double target, double source) {
  if (!(target > 0) || !(source > 0)) return 1.0;
  std::optional<double> best;
  for (int k = -3; k <= 3; ++k) {
    const double candidate = target / (source * std::ldexp(1.0, k));
    if (candidate < djMinimumPlaybackRate || candidate > djMaximumPlaybackRate) continue;
    if (!best || std::abs(candidate - 1.0) < std::abs(*best - 1.0)) best = candidate;
  }
  if (best) return *best;
  return std::clamp(target / source, djMinimumPlaybackRate, djMaximumPlaybackRate);
}

// (bpm x rate + delta) / bpm clamped to 0.5...2.0; none when bpm is not
// positive or rate or delta is not finite.
inline std::optional<double> nudgedPlaybackRate(double bpm, double rate, double bpmDelta) {
  if (!(bpm > 0) || !std::isfinite(bpm) || !std::isfinite(rate) || !std::isfinite(bpmDelta)) return std::nullopt;
  return std::clamp((bpm * rate + bpmDelta) / bpm, djMinimumPlaybackRate, djMaximumPlaybackRate);
}

}  // namespace Orvanta

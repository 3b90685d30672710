/*
 * Converts a score from beats into events timed in seconds, and refuses it when it cannot be
 * played as written. One tempo map with its segment starts serves every conversion, so notes,
 * pedals and the total length share one clock. The events must be sorted before voices are
 * counted, because the count replays them in order and depends on the pedal state each release
 * meets.
 */
#include "app/commands/scores/AISynthScorePerformance.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "app/commands/scores/AISynthScoreModel.h"

namespace Orvanta {

namespace {

// Held and pedal-sustained voices over the sorted events; a note repeated
// under the pedal counts once for each note.
std::int64_t peakVoices(const std::vector<SynthPerformance::Event>& events) {
  // Voice to channel, kept because an Off event carries only the voice while the pedal lookup
  // needs the channel.
  std::unordered_map<std::uint64_t, std::uint8_t> held;
  // A validated score has channels 0...15 only.
  std::array<std::int64_t, 16> pedaled{};
  std::array<bool, 16> pedalDown{};
  std::int64_t sustained = 0;
  std::int64_t peak = 0;
  for (const auto& event : events) {
    if (const auto* on = std::get_if<SynthPerformance::On>(&event.action)) {
      held[on->voiceID] = on->channel;
    } else if (const auto* off = std::get_if<SynthPerformance::Off>(&event.action)) {
      if (const auto found = held.find(off->voiceID); found != held.end()) {
        // A release under a pressed pedal moves the voice from held to sustained, so the total
        // stays level: 1 + 0 becomes 0 + 1. With the pedal up, the voice leaves the count.
        if (pedalDown[found->second & 15]) {
          ++pedaled[found->second & 15];
          ++sustained;
        }
        held.erase(found);
      }
    } else if (const auto* pedal = std::get_if<SynthPerformance::Pedal>(&event.action)) {
      const std::size_t channel = pedal->channel & 15;
      pedalDown[channel] = pedal->value >= 64;
      if (!pedalDown[channel]) {
        sustained -= pedaled[channel];
        pedaled[channel] = 0;
      }
    }
    peak = std::max(peak, static_cast<std::int64_t>(held.size()) + sustained);
  }
  return peak;
}

}  // namespace

AIAppControlResult<SynthPerformance> performance(const AISynthScore& score) {
  if (const auto valid = validate(score); !valid) return std::unexpected(valid.error());
  if (score.notes.empty()) {
    return std::unexpected(
        AIAppControlError::invalid(QStringLiteral("Score has no notes; append notes or import a MIDI score first")));
  }
  const auto map = tempoMap(score);
  const auto starts = segmentStarts(map);
  SynthPerformance result;
  result.events.reserve(score.pedals.size() + 2 * score.notes.size() + 16);
  for (std::size_t index = 0; index < score.notes.size(); ++index) {
    const auto& note = score.notes[index];
    // Unique for each note, so overlapping notes of the same pitch and channel keep separate
    // releases.
    const std::uint64_t voice = index + 1;
    const double start = secondsAtBeat(note.beat, map, starts);
    const double end = secondsAtBeat(note.beat + note.duration, map, starts);
    // A tiny duration can vanish when added to a large beat: 1000 + 1e-14 is 1000 in a double,
    // giving equal times. The negated test also refuses NaN.
    if (!(end > start)) {
      return std::unexpected(
          AIAppControlError::invalid(QStringLiteral("Note duration is below representable score timing precision")));
    }
    result.events.push_back({start, SynthPerformance::On{voice, note.pitch, note.velocity, note.channel}});
    result.events.push_back({end, SynthPerformance::Off{voice}});
    if (note.instrument) result.instruments[voice] = *note.instrument;
  }
  for (const auto& pedal : score.pedals) {
    result.events.push_back({secondsAtBeat(pedal.beat, map, starts), SynthPerformance::Pedal{pedal.channel, pedal.value}});
  }
  // The end beat covers note ends and pedal beats, so the closing pedal releases below come no
  // earlier than any other event.
  result.duration = secondsAtBeat(endBeat(score), map, starts);
  // No pedal stays down after the performance.
  for (std::uint8_t channel = 0; channel < 16; ++channel) {
    result.events.push_back({result.duration, SynthPerformance::Pedal{channel, 0}});
  }
  sortIntoPlayingOrder(result.events);
  result.noteCount = static_cast<std::int64_t>(score.notes.size());
  result.peakVoices = peakVoices(result.events);
  if (result.peakVoices > aiScoreVoiceLimit) {
    return std::unexpected(AIAppControlError::invalid(
        QStringLiteral("Score needs %1 held/pedaled voices; limit is 128. Shorten pedal spans or reduce overlap; notes "
                       "were not silently dropped.")
            .arg(result.peakVoices)));
  }
  return result;
}

}  // namespace Orvanta

/*
 * Adds up the voices that four tracks sound at the same moment and refuses the song once a limit
 * is passed. `checkVoiceBudget` turns each non-empty track into a score, has it rendered to timed
 * events, and lets `appendChanges` reduce those to signed steps in the voice count. The steps of
 * the four tracks go into one list, which must be in time order before the running sums are taken.
 * Nothing is kept between calls.
 */
#include "app/commands/scores/AISynthVoiceBudget.h"

#include <algorithm>
#include <unordered_set>
#include <unordered_map>

#include "app/commands/scores/AISynthScoreModel.h"
#include "app/commands/scores/AISynthScorePerformance.h"

namespace Orvanta {

namespace {

// One step of the count, not a level: `held` is the signed difference in voices, `designed` the
// same difference weighted by class, and `drums` repeats it for drum tracks and is 0 for others.
struct VoiceChange {
  double time = 0;
  std::int64_t held = 0;
  std::int64_t designed = 0;
  std::int64_t drums = 0;
};

enum class VoiceClass { drums, engine, simpleDesigned, layeredDesigned };

// The drum kit is tested first, so a drum track that also has a designed sound counts as drums and
// costs no designed units.
VoiceClass voiceClass(const AISynthBudgetTrack& track) {
  if (track.instrumentID == QLatin1String("drumKit")) return VoiceClass::drums;
  if (!track.sound || !track.sound->design) return VoiceClass::engine;
  const auto& source = track.sound->design->source;
  return source && source->articulation ? VoiceClass::layeredDesigned : VoiceClass::simpleDesigned;
}

std::int64_t designedUnits(VoiceClass kind) {
  switch (kind) {
    case VoiceClass::simpleDesigned: return 3;
    case VoiceClass::layeredDesigned: return 4;
    default: return 0;
  }
}

AISynthScore budgetScore(const AISynthBudgetTrack& track, int bpm) {
  AISynthScore score;
  score.bpm = bpm;
  double latestEnd = 0;
  for (const auto& note : track.notes) latestEnd = std::max(latestEnd, note.beat + note.duration);
  score.lengthBeats = track.lengthBeats.value_or(latestEnd);
  score.notes.reserve(track.notes.size());
  for (auto note : track.notes) {
    note.instrument.reset();
    score.notes.push_back(note);
  }
  score.pedals = track.pedals;
  return score;
}

// The track's changes of held and pedal-sustained voices, event by event.
void appendChanges(const SynthPerformance& performance, VoiceClass kind, std::vector<VoiceChange>& changes) {
  std::unordered_map<std::uint64_t, std::uint8_t> down;
  std::unordered_map<std::uint64_t, std::uint8_t> sustained;
  std::unordered_set<std::uint8_t> pedalDown;
  const bool drums = kind == VoiceClass::drums;
  for (const auto& event : performance.events) {
    const auto before = static_cast<std::int64_t>(down.size() + sustained.size());
    if (const auto* on = std::get_if<SynthPerformance::On>(&event.action)) {
      down.try_emplace(on->voiceID, on->channel);
    } else if (const auto* off = std::get_if<SynthPerformance::Off>(&event.action)) {
      if (const auto found = down.find(off->voiceID); found != down.end()) {
        const std::uint8_t channel = found->second;
        down.erase(found);
        // A note-off under a held pedal moves the voice from one map to the other, so the count
        // stays the same and no step is recorded. Drum voices end at their note-off whatever the
        // pedal does.
        if (!drums && pedalDown.contains(channel)) sustained.emplace(off->voiceID, channel);
      }
    } else if (const auto* pedal = std::get_if<SynthPerformance::Pedal>(&event.action)) {
      if (pedal->value >= 64) {
        pedalDown.insert(pedal->channel);
      } else {
        pedalDown.erase(pedal->channel);
        std::erase_if(sustained, [&](const auto& entry) { return entry.second == pedal->channel; });
      }
    }
    const std::int64_t change = static_cast<std::int64_t>(down.size() + sustained.size()) - before;
    if (change != 0) changes.push_back({event.seconds, change, change * designedUnits(kind), drums ? change : 0});
  }
}

}  // namespace

AIAppControlResult<void> checkVoiceBudget(const std::array<AISynthBudgetTrack, 4>& tracks, int bpm) {
  std::vector<VoiceChange> changes;
  std::size_t noteTotal = 0;
  for (const auto& track : tracks) {
    if (track.notes.empty()) continue;
    noteTotal += track.notes.size();
    if (noteTotal > aiScoreNoteLimit) {
      return std::unexpected(AIAppControlError::invalid(QStringLiteral("Song exceeds 50,000 notes")));
    }
    const auto rendered = performance(budgetScore(track, bpm));
    if (!rendered) return std::unexpected(rendered.error());
    appendChanges(*rendered, voiceClass(track), changes);
  }
  // At equal times falls come before rises, so a note that starts exactly when another ends is no
  // overlap: at 128 voices, -1 then +1 gives 127 and 128, where the other order would reach 129
  // and be refused.
  std::ranges::stable_sort(changes, [](const VoiceChange& a, const VoiceChange& b) {
    if (a.time != b.time) return a.time < b.time;
    return a.held < b.held;
  });
  std::int64_t total = 0;
  std::int64_t designed = 0;
  std::int64_t drums = 0;
  for (const auto& change : changes) {
    total += change.held;
    designed += change.designed;
    drums += change.drums;
    if (total > 128 || designed > 96 || drums > 32) {
      return std::unexpected(AIAppControlError::invalid(aiSynthVoiceBudgetText));
    }
  }
  return {};
}

}  // namespace Orvanta

/*
 * Puts a performance's events in order of time, with the kind of action deciding between events at
 * the same second.
 */
#include "app/synth/engine/SynthPerformance.h"

#include <algorithm>

namespace Orvanta {

namespace {

// Pedal changes act before releases, releases before new notes.
int actionRank(const SynthPerformance::Action& action) {
  if (std::holds_alternative<SynthPerformance::Pedal>(action)) return 0;
  if (std::holds_alternative<SynthPerformance::Off>(action)) return 1;
  return 2;
}

}  // namespace

void sortIntoPlayingOrder(std::vector<SynthPerformance::Event>& events) {
  // The sort is stable, so events equal in both time and rank keep the order they came in.
  std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
    if (a.seconds != b.seconds) return a.seconds < b.seconds;
    return actionRank(a.action) < actionRank(b.action);
  });
}

}  // namespace Orvanta

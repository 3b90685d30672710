#pragma once
// A score rendered into timed instructions for the synthesizer: note starts
// and ends by voice id and pedal changes, in playing order (time, then
// pedal before off before on, then creation order).
//
// A plain value, made on the main thread; the renderer reads it on its
// render thread once it is installed and never changes it.
#include <algorithm>
#include <cstdint>
#include <map>
#include <variant>
#include <vector>

#include "app/interfaces/synth/SynthesizerStatus.h"

namespace Orvanta {

struct SynthPerformance {
  struct On {
    std::uint64_t voiceID = 0;
    std::int64_t pitch = 0;
    std::uint8_t velocity = 0;
    std::uint8_t channel = 0;
    friend bool operator==(const On&, const On&) = default;
  };
  struct Off {
    std::uint64_t voiceID = 0;
    friend bool operator==(const Off&, const Off&) = default;
  };
  struct Pedal {
    std::uint8_t channel = 0;
    std::uint8_t value = 0;
    friend bool operator==(const Pedal&, const Pedal&) = default;
  };
  using Action = std::variant<On, Off, Pedal>;
  struct Event {
    double seconds = 0;
    Action action;
    friend bool operator==(const Event&, const Event&) = default;
  };

  std::vector<Event> events;
  double duration = 0;
  std::int64_t noteCount = 0;
  std::int64_t peakVoices = 0;
  std::map<std::uint64_t, SynthInstrument> instruments;
};

// Sorts events given in creation order into playing order (stable, so
// equal time and kind keep their creation order): pedal changes act before
// releases, releases before new notes.
inline void sortIntoPlayingOrder(std::vector<SynthPerformance::Event>& events) {
  const auto rank = [](const SynthPerformance::Action& action) {
    if (std::holds_alternative<SynthPerformance::Pedal>(action)) return 0;
    if (std::holds_alternative<SynthPerformance::Off>(action)) return 1;
    return 2;
  };
  std::stable_sort(events.begin(), events.end(), [&](const auto& a, const auto& b) {
    if (a.seconds != b.seconds) return a.seconds < b.seconds;
    return rank(a.action) < rank(b.action);
  });
}

}  // namespace Orvanta

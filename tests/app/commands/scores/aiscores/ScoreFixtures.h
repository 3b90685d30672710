#pragma once
// Small scores and the outcome text of a score operation.
#include <QString>

#include "app/assistant/providers/AIAppControl.h"
#include "app/interfaces/synth/SynthesizerControlling.h"

namespace OrvantaTest {

inline Orvanta::AISynthScore::Note scoreNote(double beat, double duration, std::int64_t pitch = 60,
                                             std::uint8_t channel = 0, std::uint8_t velocity = 90) {
  return {beat, duration, pitch, velocity, channel, std::nullopt};
}

// "ok" or the error's own text.
template <typename T>
QString outcome(const Orvanta::AIAppControlResult<T>& result) {
  return result ? QStringLiteral("ok") : result.error().text;
}

}  // namespace OrvantaTest

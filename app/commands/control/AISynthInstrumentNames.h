#pragma once
// The synthesizer instrument a loosely written name means ("piano",
// "Concert-Grand", "e_piano"); nothing when none. Pure; any thread.
#include <QString>

#include <optional>

#include "app/interfaces/synth/SynthesizerControlling.h"

namespace Orvanta {

std::optional<SynthInstrument> synthInstrument(const QString& name);

}  // namespace Orvanta

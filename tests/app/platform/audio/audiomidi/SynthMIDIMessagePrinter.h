/*
 * Turns a MIDI message into call-like text such as noteOn(0, 60, 100), so that a failed GoogleTest
 * comparison shows the fields of both messages.
 */
#pragma once
// Readable GoogleTest failure messages for MIDI messages.
#include <ostream>
#include <type_traits>
#include <variant>

#include "app/platform/audio/SynthMIDIMessage.h"

namespace Orvanta {

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of SynthMIDIMessage.
inline void PrintTo(const SynthMIDIMessage& message, std::ostream* out) {
  std::visit(
      [out](const auto& value) {
        using Case = std::decay_t<decltype(value)>;
        // The unary plus promotes narrow integers to int; a char-sized field would otherwise print
        // as a character. The final else takes whatever alternative is left.
        if constexpr (std::is_same_v<Case, SynthMIDIMessage::NoteOn>) {
          *out << "noteOn(" << +value.channel << ", " << +value.note << ", " << +value.velocity << ")";
        } else if constexpr (std::is_same_v<Case, SynthMIDIMessage::NoteOff>) {
          *out << "noteOff(" << +value.channel << ", " << +value.note << ", " << +value.velocity << ")";
        } else if constexpr (std::is_same_v<Case, SynthMIDIMessage::ControlChange>) {
          *out << "controlChange(" << +value.channel << ", " << +value.controller << ", " << +value.value << ")";
        } else if constexpr (std::is_same_v<Case, SynthMIDIMessage::PitchBend>) {
          *out << "pitchBend(" << +value.channel << ", " << value.value << ")";
        } else {
          *out << "channelPressure(" << +value.channel << ", " << +value.value << ")";
        }
      },
      message.value);
}

}  // namespace Orvanta

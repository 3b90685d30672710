#pragma once
// One decoded MIDI channel message: what a MIDI input hands its owner and
// what the synthesizer's renderer plays. A plain value; copying shares
// nothing, so it crosses threads freely.
//
// Ranges: channels 0...15; notes, velocities, controllers and values
// 0...127; the pitch bend -8192...8191 with 0 at the centre. Producers other
// than the MIDI input follow the same ranges and the renderer checks them.
#include <cstdint>
#include <variant>

namespace Orvanta {

struct SynthMIDIMessage {
  struct NoteOn {
    std::uint8_t channel = 0;
    std::uint8_t note = 0;
    std::uint8_t velocity = 0;
    friend bool operator==(const NoteOn&, const NoteOn&) = default;
  };
  struct NoteOff {
    std::uint8_t channel = 0;
    std::uint8_t note = 0;
    std::uint8_t velocity = 0;
    friend bool operator==(const NoteOff&, const NoteOff&) = default;
  };
  struct ControlChange {
    std::uint8_t channel = 0;
    std::uint8_t controller = 0;
    std::uint8_t value = 0;
    friend bool operator==(const ControlChange&, const ControlChange&) = default;
  };
  struct PitchBend {
    std::uint8_t channel = 0;
    int value = 0;
    friend bool operator==(const PitchBend&, const PitchBend&) = default;
  };
  struct ChannelPressure {
    std::uint8_t channel = 0;
    std::uint8_t value = 0;
    friend bool operator==(const ChannelPressure&, const ChannelPressure&) = default;
  };

  static SynthMIDIMessage noteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) {
    return {NoteOn{channel, note, velocity}};
  }
  static SynthMIDIMessage noteOff(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) {
    return {NoteOff{channel, note, velocity}};
  }
  static SynthMIDIMessage controlChange(std::uint8_t channel, std::uint8_t controller, std::uint8_t value) {
    return {ControlChange{channel, controller, value}};
  }
  static SynthMIDIMessage pitchBend(std::uint8_t channel, int value) { return {PitchBend{channel, value}}; }
  static SynthMIDIMessage channelPressure(std::uint8_t channel, std::uint8_t value) {
    return {ChannelPressure{channel, value}};
  }

  using Value = std::variant<NoteOn, NoteOff, ControlChange, PitchBend, ChannelPressure>;

  // Default-constructible, for the fixed slots of the queues that carry it
  // to an audio thread.
  SynthMIDIMessage() : value(NoteOn{}) {}
  SynthMIDIMessage(Value kind) : value(kind) {}

  Value value;
  friend bool operator==(const SynthMIDIMessage&, const SynthMIDIMessage&) = default;
};

}  // namespace Orvanta

/*
 * Turns sequencer events into channel-message bytes and picks out the system client's notices
 * about clients and ports. The event type selects the status nibble, the channel fills the lower
 * one, and data values are masked or clamped to seven bits. Other event types give no bytes.
 */
#include "app/platform/audio/AlsaSequencerEvents.h"

#include <algorithm>

namespace Orvanta::audio {

std::optional<MIDIChannelBytes> alsaChannelBytes(const snd_seq_event_t& event) {
  const auto byte = [](unsigned value) { return static_cast<std::uint8_t>(value & 0x7F); };
  // Controller values are ints in ALSA, seven bits on the wire.
  const auto level = [](int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 127)); };
  const auto note = [&](std::uint8_t kind) {
    const snd_seq_ev_note_t& data = event.data.note;
    return MIDIChannelBytes{static_cast<std::uint8_t>(kind | (data.channel & 0x0F)), byte(data.note),
                            byte(data.velocity)};
  };
  const auto control = [&](std::uint8_t kind, std::uint8_t first, std::uint8_t second) {
    return MIDIChannelBytes{static_cast<std::uint8_t>(kind | (event.data.control.channel & 0x0F)), first, second};
  };
  // Only a reference: the note cases read the union's note member instead.
  const snd_seq_ev_ctrl_t& data = event.data.control;
  switch (event.type) {
    case SND_SEQ_EVENT_NOTEOFF:
      return note(0x80);
    case SND_SEQ_EVENT_NOTEON:
      return note(0x90);
    case SND_SEQ_EVENT_KEYPRESS:
      return note(0xA0);
    case SND_SEQ_EVENT_CONTROLLER:
      return control(0xB0, byte(data.param), level(data.value));
    case SND_SEQ_EVENT_PGMCHANGE:
      // The program number is in value, not param; the message has one data byte, so the last is
      // 0.
      return control(0xC0, level(data.value), 0);
    case SND_SEQ_EVENT_CHANPRESS:
      return control(0xD0, level(data.value), 0);
    case SND_SEQ_EVENT_PITCHBEND: {
      // Another program may send any int; the wire form holds 14 bits.
      const unsigned raw = static_cast<unsigned>(std::clamp(data.value, -8192, 8191) + 8192);
      // Low seven bits first: a bend of 100 gives raw 8292, sent as 0x64, 0x40; the centre gives
      // 0x00, 0x40.
      return control(0xE0, byte(raw), byte(raw >> 7));
    }
    default:
      return std::nullopt;
  }
}

bool isAlsaSourceNotice(const snd_seq_event_t& event) {
  // Ordinary clients can send these types too; only the system's count.
  if (event.source.client != SND_SEQ_CLIENT_SYSTEM) return false;
  switch (event.type) {
    case SND_SEQ_EVENT_CLIENT_START:
    case SND_SEQ_EVENT_CLIENT_EXIT:
    case SND_SEQ_EVENT_CLIENT_CHANGE:
    case SND_SEQ_EVENT_PORT_START:
    case SND_SEQ_EVENT_PORT_EXIT:
    case SND_SEQ_EVENT_PORT_CHANGE:
      return true;
    default:
      return false;
  }
}

}  // namespace Orvanta::audio

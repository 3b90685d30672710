#include "app/platform/audio/AlsaSequencerEvents.h"

#include <algorithm>

namespace Orvanta::audio {

std::optional<MIDIChannelBytes> alsaChannelBytes(const snd_seq_event_t& event) {
  const auto status = [](std::uint8_t kind, unsigned channel) {
    return static_cast<std::uint8_t>(kind | (channel & 0x0F));
  };
  const auto byte = [](unsigned value) { return static_cast<std::uint8_t>(value & 0x7F); };
  // Controller values are ints in ALSA, seven bits on the wire.
  const auto level = [](int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 127)); };
  switch (event.type) {
    case SND_SEQ_EVENT_NOTEOFF:
      return MIDIChannelBytes{status(0x80, event.data.note.channel), byte(event.data.note.note),
                              byte(event.data.note.velocity)};
    case SND_SEQ_EVENT_NOTEON:
      return MIDIChannelBytes{status(0x90, event.data.note.channel), byte(event.data.note.note),
                              byte(event.data.note.velocity)};
    case SND_SEQ_EVENT_KEYPRESS:
      return MIDIChannelBytes{status(0xA0, event.data.note.channel), byte(event.data.note.note),
                              byte(event.data.note.velocity)};
    case SND_SEQ_EVENT_CONTROLLER:
      return MIDIChannelBytes{status(0xB0, event.data.control.channel), byte(event.data.control.param),
                              level(event.data.control.value)};
    case SND_SEQ_EVENT_PGMCHANGE:
      return MIDIChannelBytes{status(0xC0, event.data.control.channel),
                              level(event.data.control.value), 0};
    case SND_SEQ_EVENT_CHANPRESS:
      return MIDIChannelBytes{status(0xD0, event.data.control.channel),
                              level(event.data.control.value), 0};
    case SND_SEQ_EVENT_PITCHBEND: {
      // Another program may send any int; the wire form holds 14 bits.
      const unsigned raw = static_cast<unsigned>(std::clamp(event.data.control.value, -8192, 8191) + 8192);
      return MIDIChannelBytes{status(0xE0, event.data.control.channel), byte(raw), byte(raw >> 7)};
    }
    default:
      return std::nullopt;
  }
}

bool isAlsaSourceNotice(const snd_seq_event_t& event) {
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

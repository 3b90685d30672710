#pragma once
// How the ALSA backend reads sequencer events: channel messages back into
// MIDI 1.0 bytes (ALSA has already combined the pitch-bend bytes), and the
// System Announce notices that change the set of sources. Internal to the
// sound layer. Pure; any thread.
#include <alsa/asoundlib.h>

#include <optional>

#include "app/platform/audio/MIDISequencerBackend.h"

namespace Orvanta::audio {

// None for anything but a channel message.
std::optional<MIDIChannelBytes> alsaChannelBytes(const snd_seq_event_t& event);
// A client or port of the system that came, went or changed; subscription
// notices are not among them.
bool isAlsaSourceNotice(const snd_seq_event_t& event);

}  // namespace Orvanta::audio

#pragma once
// The ALSA sequencer's client library (libasound), opened on the first MIDI
// input instead of linked: a start that listens to no MIDI loads none of it.
// Internal to the sound layer; no ALSA type appears in a public header.
//
// Thread: loads once under a static's guard; the functions are libasound's.
// Failures: loadAlsaSequencer() is null with the reason when the library is
// missing.
#include <alsa/asoundlib.h>

#include <QString>

#include "app/platform/runtime/RuntimeLibrary.h"

#define ORVANTA_ALSA_SEQUENCER_FUNCTIONS(X) \
  X(snd_seq_client_id)                      \
  X(snd_seq_client_info_free)               \
  X(snd_seq_client_info_get_client)         \
  X(snd_seq_client_info_get_name)           \
  X(snd_seq_client_info_malloc)             \
  X(snd_seq_client_info_set_client)         \
  X(snd_config_load)                        \
  X(snd_config_top)                         \
  X(snd_input_buffer_open)                  \
  X(snd_input_close)                        \
  X(snd_seq_close)                          \
  X(snd_seq_connect_from)                   \
  X(snd_seq_create_simple_port)             \
  X(snd_seq_delete_simple_port)             \
  X(snd_seq_disconnect_from)                \
  X(snd_seq_event_input)                    \
  X(snd_seq_open)                           \
  X(snd_seq_open_lconf)                     \
  X(snd_seq_poll_descriptors)               \
  X(snd_seq_poll_descriptors_count)         \
  X(snd_seq_port_info_free)                 \
  X(snd_seq_port_info_get_capability)       \
  X(snd_seq_port_info_get_name)             \
  X(snd_seq_port_info_get_port)             \
  X(snd_seq_port_info_malloc)               \
  X(snd_seq_port_info_set_client)           \
  X(snd_seq_port_info_set_port)             \
  X(snd_seq_query_next_client)              \
  X(snd_seq_query_next_port)                \
  X(snd_seq_set_client_name)                \
  X(snd_strerror)

namespace Orvanta::audio {

struct AlsaSequencerFunctions {
  ORVANTA_ALSA_SEQUENCER_FUNCTIONS(ORVANTA_RUNTIME_POINTER)
};

const AlsaSequencerFunctions* loadAlsaSequencer(QString* failure = nullptr);

// Opens a non-blocking duplex client of the kernel's sequencer, ALSA's
// return value. Through a configuration of its own: the system's, read on a
// first open, runs hooks that load the sound server's client library with its
// codecs (some 2 MiB resident) and ask the server whether it runs, none of
// which a sequencer client uses.
int openAlsaSequencer(const AlsaSequencerFunctions& alsa, snd_seq_t** sequencer);

}  // namespace Orvanta::audio

/*
 * Resolves libasound's functions at run time and opens sequencer clients with a small
 * configuration held in memory. That configuration is built once, on the first open; if building
 * it fails, this and later opens use the system's configuration.
 */
#include "app/platform/audio/AlsaSequencerLibrary.h"

namespace Orvanta::audio {

const AlsaSequencerFunctions* loadAlsaSequencer(QString* failure) {
  return loadRuntimeFunctions<AlsaSequencerFunctions>(
      {"libasound.so.2"},
      [](RuntimeLibrary& library, AlsaSequencerFunctions& functions) {
        ORVANTA_ALSA_SEQUENCER_FUNCTIONS(ORVANTA_RUNTIME_RESOLVE)
      },
      failure);
}

int openAlsaSequencer(const AlsaSequencerFunctions& alsa, snd_seq_t** sequencer) {
  // Kept for the process: ALSA reads a client's configuration only at its open.
  static snd_config_t* const configuration = [&alsa]() -> snd_config_t* {
    static constexpr char text[] = "seq.default { type hw }";
    snd_config_t* top = nullptr;
    snd_input_t* input = nullptr;
    if (alsa.snd_config_top(&top) < 0) return nullptr;
    // The size leaves out the terminating zero, which is not configuration text.
    if (alsa.snd_input_buffer_open(&input, text, sizeof text - 1) < 0) return nullptr;
    const int loaded = alsa.snd_config_load(top, input);
    alsa.snd_input_close(input);
    return loaded < 0 ? nullptr : top;
  }();
  if (!configuration) return alsa.snd_seq_open(sequencer, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
  // "default" finds the seq.default entry of the text above.
  return alsa.snd_seq_open_lconf(sequencer, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK, configuration);
}

}  // namespace Orvanta::audio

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

}  // namespace Orvanta::audio

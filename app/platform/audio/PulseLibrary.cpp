#include "app/platform/audio/PulseLibrary.h"

namespace Orvanta::audio {

const PulseFunctions* loadPulse(QString* failure) {
  return loadRuntimeFunctions<PulseFunctions>(
      {"libpulse-simple.so.0"},
      [](RuntimeLibrary& library, PulseFunctions& functions) { ORVANTA_PULSE_FUNCTIONS(ORVANTA_RUNTIME_RESOLVE) },
      failure);
}

const PulseFunctions& pulse() { return *loadPulse(); }

QString pulseErrorText(int error) { return QString::fromUtf8(pulse().pa_strerror(error)); }

}  // namespace Orvanta::audio

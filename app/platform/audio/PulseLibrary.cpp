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

pa_context* newApplicationContext(pa_threaded_mainloop* loop) {
  PulseProplist properties(pulse().pa_proplist_new());
  pulse().pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_NAME, pulseApplicationName);
  pulse().pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_ID, pulseApplicationID);
  return pulse().pa_context_new_with_proplist(pulse().pa_threaded_mainloop_get_api(loop), pulseApplicationName,
                                              properties.get());
}

void endPulseConnection(pa_threaded_mainloop* loop, bool loopRunning, pa_context* context,
                        const std::function<void()>& beforeContext) {
  if (loop != nullptr && loopRunning) pulse().pa_threaded_mainloop_lock(loop);
  if (beforeContext) beforeContext();
  if (context != nullptr) {
    pulse().pa_context_set_subscribe_callback(context, nullptr, nullptr);
    pulse().pa_context_set_state_callback(context, nullptr, nullptr);
    pulse().pa_context_disconnect(context);
    pulse().pa_context_unref(context);
  }
  if (loop != nullptr && loopRunning) {
    pulse().pa_threaded_mainloop_unlock(loop);
    pulse().pa_threaded_mainloop_stop(loop);
  }
  if (loop != nullptr) pulse().pa_threaded_mainloop_free(loop);
}

}  // namespace Orvanta::audio

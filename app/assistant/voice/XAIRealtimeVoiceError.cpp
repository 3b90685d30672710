#include "app/assistant/voice/XAIRealtimeVoiceError.h"

namespace Orvanta {

QString message(const XAIRealtimeVoiceError& error) {
  using Kind = XAIRealtimeVoiceError::Kind;
  switch (error.kind) {
    case Kind::providerError:
      // Numbers in fixed texts never follow the locale.
      if (error.text && !error.text->isEmpty()) {
        return QStringLiteral("Voice service error %1: %2").arg(QString::number(error.statusCode), *error.text);
      }
      return QStringLiteral("The voice service returned error %1.").arg(QString::number(error.statusCode));
    case Kind::providerMessage: return error.text.value_or(QString());
    case Kind::invalidResponse: return QStringLiteral("The voice service returned an invalid response.");
    case Kind::microphoneUnavailable: return QStringLiteral("Orvanta could not start the microphone.");
    case Kind::microphoneTimedOut:
      return QStringLiteral(
          "Orvanta started the microphone, but the sound server sent no audio. Reconnect or unmute the input device "
          "and try again.");
    case Kind::echoCancellationUnavailable:
      return QStringLiteral(
          "Orvanta could not enable echo cancellation. Reconnect your audio device and try again.");
    case Kind::configurationTimedOut:
      return QStringLiteral(
          "The voice service did not finish configuring the session. Check your connection and try again.");
    case Kind::disconnected: return QStringLiteral("Voice disconnected");
  }
  return {};
}

QString voiceDisconnectedText() { return QStringLiteral("%1 voice disconnected").arg(voiceProductName()); }

}  // namespace Orvanta

/*
 * Turns an error value into the sentence the voice views show: `message` picks the text by the
 * error's kind and mixes in a status code or the provider's own words only for the two provider
 * kinds, while the other functions return fixed texts.
 */
#include "app/assistant/voice/XAIRealtimeVoiceError.h"

#include <QLocale>

namespace Orvanta {

QString message(const XAIRealtimeVoiceError& error) {
  using Kind = XAIRealtimeVoiceError::Kind;
  switch (error.kind) {
    case Kind::providerError: {
      // The user reads the status in their own locale's digits.
      const QString status = QLocale().toString(error.statusCode);
      if (error.text && !error.text->isEmpty()) {
        // Both placeholders are filled in one pass, so a "%1" inside the provider's text stays as
        // written. Status 429 with "Slow down" gives "Voice service error 429: Slow down".
        return QStringLiteral("Voice service error %1: %2").arg(status, *error.text);
      }
      return QStringLiteral("The voice service returned error %1.").arg(status);
    }
    case Kind::providerMessage: return error.text.value_or(QString());
    case Kind::invalidResponse: return QStringLiteral("The voice service returned an invalid response.");
    case Kind::microphoneUnavailable: return QStringLiteral("Orvanta could not start the microphone.");
    case Kind::microphoneTimedOut:
      return QStringLiteral(
          "Orvanta started the microphone, but Linux sent no audio. Reconnect or unmute the input device and try "
          "again.");
    case Kind::echoCancellationUnavailable:
      return QStringLiteral(
          "Orvanta could not enable system echo cancellation. Reconnect your audio device and try again.");
    case Kind::configurationTimedOut:
      return QStringLiteral(
          "The voice service did not finish configuring the session. Check your connection and try again.");
    case Kind::disconnected: return QStringLiteral("Voice disconnected");
  }
  // Reached only with a value outside the enum, since each kind returns inside the switch. With no
  // default there, compilers can warn about a new kind left unhandled.
  return {};
}

QString microphoneAccessDeniedText() {
  return QStringLiteral("Microphone access is required. Enable it in your desktop's sound settings.");
}

QString microphoneAccessRestrictedText() {
  return QStringLiteral(
      "Microphone access is restricted on this computer. Check your desktop's sound settings or device-management "
      "settings.");
}

QString voiceDisconnectedText() { return QStringLiteral("%1 voice disconnected").arg(voiceProductName()); }

}  // namespace Orvanta

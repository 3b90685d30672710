#pragma once
// The realtime voice's errors and the fixed texts the voice views show for
// them. Pure; any thread.
#include <QString>

#include <optional>

namespace Orvanta {

struct XAIRealtimeVoiceError {
  enum class Kind {
    providerError,
    providerMessage,
    invalidResponse,
    microphoneUnavailable,
    microphoneTimedOut,
    echoCancellationUnavailable,
    configurationTimedOut,
    disconnected,
  };
  Kind kind = Kind::invalidResponse;
  int statusCode = 0;             // providerError
  std::optional<QString> text;    // providerError's message, providerMessage's text

  static XAIRealtimeVoiceError providerError(int statusCode, std::optional<QString> message) {
    return {Kind::providerError, statusCode, std::move(message)};
  }
  static XAIRealtimeVoiceError providerMessage(QString text) { return {Kind::providerMessage, 0, std::move(text)}; }
  static XAIRealtimeVoiceError of(Kind kind) { return {kind, 0, std::nullopt}; }
  friend bool operator==(const XAIRealtimeVoiceError&, const XAIRealtimeVoiceError&) = default;
};

QString message(const XAIRealtimeVoiceError& error);

// The application's name in the voice's texts.
inline QString voiceProductName() { return QStringLiteral("Orvanta"); }
// Why a voice session could not start: microphone access was refused, or a
// policy of this computer forbids it. The chat's own start check shows them too.
QString microphoneAccessDeniedText();
QString microphoneAccessRestrictedText();
// "Orvanta voice disconnected".
QString voiceDisconnectedText();

}  // namespace Orvanta

#pragma once
// The one error type of the provider layer: every case has a fixed English
// text, looked up in the main string table, that callers show as it stands.
// Pure; any thread.
#include <QString>

#include <optional>

#include "app/assistant/providers/AIProvider.h"

namespace Orvanta {

struct AIChatError {
  enum class Kind {
    imageGenerationUnavailable,
    providerError,
    missingAPIKey,
    missingModel,
    emptyConversation,
    invalidResponse,
    emptyResponse,
    emptyImagePrompt,
    imagePromptTooLarge,
    invalidImageResponse,
    generatedImageTooLarge,
    responseTooLarge,
    visualAttachmentUnavailable,
    workspaceToolLimit,
  };

  AIChatError() = default;
  explicit AIChatError(Kind kind) : kind(kind) {}

  Kind kind = Kind::invalidResponse;
  AIProvider provider = AIProvider::openAI;  // imageGenerationUnavailable only
  int statusCode = 0;                        // providerError only
  std::optional<QString> providerMessage;    // providerError only

  // The cases with a payload.
  static AIChatError imageGenerationUnavailable(AIProvider provider);
  static AIChatError providerError(int statusCode, std::optional<QString> message);

  // The cases without one.
  static const AIChatError missingAPIKey;
  static const AIChatError missingModel;
  static const AIChatError emptyConversation;
  static const AIChatError invalidResponse;
  static const AIChatError emptyResponse;
  static const AIChatError emptyImagePrompt;
  static const AIChatError imagePromptTooLarge;
  static const AIChatError invalidImageResponse;
  static const AIChatError generatedImageTooLarge;
  static const AIChatError responseTooLarge;
  static const AIChatError visualAttachmentUnavailable;
  static const AIChatError workspaceToolLimit;

  friend bool operator==(const AIChatError&, const AIChatError&) = default;
};

inline const AIChatError AIChatError::missingAPIKey{Kind::missingAPIKey};
inline const AIChatError AIChatError::missingModel{Kind::missingModel};
inline const AIChatError AIChatError::emptyConversation{Kind::emptyConversation};
inline const AIChatError AIChatError::invalidResponse{Kind::invalidResponse};
inline const AIChatError AIChatError::emptyResponse{Kind::emptyResponse};
inline const AIChatError AIChatError::emptyImagePrompt{Kind::emptyImagePrompt};
inline const AIChatError AIChatError::imagePromptTooLarge{Kind::imagePromptTooLarge};
inline const AIChatError AIChatError::invalidImageResponse{Kind::invalidImageResponse};
inline const AIChatError AIChatError::generatedImageTooLarge{Kind::generatedImageTooLarge};
inline const AIChatError AIChatError::responseTooLarge{Kind::responseTooLarge};
inline const AIChatError AIChatError::visualAttachmentUnavailable{Kind::visualAttachmentUnavailable};
inline const AIChatError AIChatError::workspaceToolLimit{Kind::workspaceToolLimit};

// The English text shown to the user; numbers are written in the user's
// locale, as the other shown texts are.
QString message(const AIChatError& error);

}  // namespace Orvanta

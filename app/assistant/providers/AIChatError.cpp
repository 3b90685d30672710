#include "app/assistant/providers/AIChatError.h"

#include <QLocale>
#include <utility>

namespace Orvanta {

AIChatError AIChatError::imageGenerationUnavailable(AIProvider provider) {
  AIChatError error{Kind::imageGenerationUnavailable};
  error.provider = provider;
  return error;
}

AIChatError AIChatError::providerError(int statusCode, std::optional<QString> message) {
  AIChatError error{Kind::providerError};
  error.statusCode = statusCode;
  error.providerMessage = std::move(message);
  return error;
}

QString message(const AIChatError& error) {
  using Kind = AIChatError::Kind;
  switch (error.kind) {
    case Kind::imageGenerationUnavailable:
      // The text names the connection, never the provider carried by the case.
      return QStringLiteral("Image generation is not available with %1. Use a connection that supports image generation.")
          .arg(QStringLiteral("Orvanta AI"));
    case Kind::providerError: {
      const QString status = QLocale().toString(error.statusCode);
      if (error.providerMessage && !error.providerMessage->isEmpty()) {
        return QStringLiteral("Provider error %1: %2").arg(status, *error.providerMessage);
      }
      return QStringLiteral("The AI provider returned error %1.").arg(status);
    }
    case Kind::missingAPIKey: return QStringLiteral("Add an API key in Orvanta Settings first.");
    case Kind::missingModel: return QStringLiteral("Choose a model in Orvanta Settings first.");
    case Kind::emptyConversation: return QStringLiteral("Write a message before sending.");
    case Kind::invalidResponse: return QStringLiteral("The AI provider returned an invalid response.");
    case Kind::emptyResponse: return QStringLiteral("The AI provider returned an empty response.");
    case Kind::emptyImagePrompt: return QStringLiteral("Describe the image to generate.");
    case Kind::imagePromptTooLarge: return QStringLiteral("The image prompt is too large.");
    case Kind::invalidImageResponse: return QStringLiteral("The AI provider returned an invalid image response.");
    case Kind::generatedImageTooLarge: return QStringLiteral("The generated image is larger than Orvanta's 25 MB limit.");
    case Kind::responseTooLarge: return QStringLiteral("The AI provider's response is larger than Orvanta's 8 MB limit.");
    case Kind::visualAttachmentUnavailable:
      return QStringLiteral("The visual inspection attachment is unavailable or too large.");
    case Kind::workspaceToolLimit: return QStringLiteral("Orvanta stopped after too many consecutive local actions.");
  }
  return {};
}

}  // namespace Orvanta

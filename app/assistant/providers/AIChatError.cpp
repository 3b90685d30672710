/*
 * Makes the error cases that carry data and turns an error into the text shown to the user.
 * message uses the English sentence as the translation key and fills in the placeholders only
 * afterwards, so a translation can put them where its grammar needs them.
 */
#include "app/assistant/providers/AIChatError.h"

#include <QCoreApplication>
#include <QLocale>
#include <utility>

namespace Orvanta {

// Fields that do not belong to the case keep their defaults, which matters because equality
// compares them all.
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

namespace {

// The main string table's text for an English key; an untranslated key reads as itself.
QString localized(const char* english) { return QCoreApplication::translate("", english); }

// These sentences are also lookup keys: rewording one needs the same change in the string table,
// or its translation is no longer found.
const char* englishText(AIChatError::Kind kind) {
  using Kind = AIChatError::Kind;
  switch (kind) {
    case Kind::imageGenerationUnavailable:
      return "Image generation is not available with %1. Use a connection that supports image generation.";
    case Kind::providerError: return "The AI provider returned error %1.";
    case Kind::missingAPIKey: return "Add an API key in Orvanta Settings first.";
    case Kind::missingModel: return "Choose a model in Orvanta Settings first.";
    case Kind::emptyConversation: return "Write a message before sending.";
    case Kind::invalidResponse: return "The AI provider returned an invalid response.";
    case Kind::emptyResponse: return "The AI provider returned an empty response.";
    case Kind::emptyImagePrompt: return "Describe the image to generate.";
    case Kind::imagePromptTooLarge: return "The image prompt is too large.";
    case Kind::invalidImageResponse: return "The AI provider returned an invalid image response.";
    case Kind::generatedImageTooLarge: return "The generated image is larger than Orvanta's 25 MB limit.";
    // Matches maximumChatReplyBytes, 8 * 1024 * 1024 = 8,388,608; change both together.
    case Kind::responseTooLarge: return "The AI provider's response is larger than Orvanta's 8 MB limit.";
    case Kind::visualAttachmentUnavailable: return "The visual inspection attachment is unavailable or too large.";
    case Kind::workspaceToolLimit: return "Orvanta stopped after too many consecutive local actions.";
  }
  return "";
}

}  // namespace

QString message(const AIChatError& error) {
  using Kind = AIChatError::Kind;
  switch (error.kind) {
    case Kind::imageGenerationUnavailable:
      // The text names the connection, never the provider carried by the case.
      return localized(englishText(error.kind)).arg(QStringLiteral("Orvanta AI"));
    case Kind::providerError: {
      const QString status = QLocale().toString(error.statusCode);
      if (error.providerMessage && !error.providerMessage->isEmpty()) {
        // One arg call fills both places, so a "%1" inside the provider's message stays as it is.
        // Status 429 with "Slow down" gives "Provider error 429: Slow down".
        return localized("Provider error %1: %2").arg(status, *error.providerMessage);
      }
      return localized(englishText(error.kind)).arg(status);
    }
    default: return localized(englishText(error.kind));
  }
}

}  // namespace Orvanta

/*
 * Gives each error of the provider layer one text, and widens an image-loading error to the
 * client's variant. The variant overload of message dispatches by alternative: transport errors go
 * on to the overload before it, the others use their own message or stored text.
 */
#include "app/assistant/providers/AIClientError.h"

namespace Orvanta {

QString message(const AITransportError& error) {
  switch (error.reason) {
    case AITransportError::Reason::timedOut: return QStringLiteral("The request timed out.");
    case AITransportError::Reason::cancelled: return QStringLiteral("The request was cancelled.");
    case AITransportError::Reason::failed: break;
  }
  // Only `failed` gets here, and a blank description still yields a sentence.
  return error.description.isEmpty() ? QStringLiteral("The network connection failed.") : error.description;
}

QString message(const AIClientError& error) {
  struct Visitor {
    QString operator()(const AIChatError& e) const { return message(e); }
    QString operator()(const KestrelwoodCore::DecodingError& e) const { return qtext(e.message()); }
    QString operator()(const AIFileError& e) const { return e.description; }
    QString operator()(const AITransportError& e) const { return message(e); }
    QString operator()(const KestrelwoodCore::JSONWriteError&) const {
      return QStringLiteral("The data couldn\u2019t be written because a number is not finite.");
    }
    QString operator()(const AIAppControlError& e) const { return message(e); }
    QString operator()(const AIMemoryStoreError& e) const { return message(e); }
  };
  return std::visit(Visitor{}, error);
}

AIClientError clientError(const AIImageLoadError& error) {
  // With AIChatError ruled out only AIFileError is left, so std::get below fits; a third
  // alternative in AIImageLoadError would make it throw.
  if (const auto* chat = std::get_if<AIChatError>(&error)) return *chat;
  return std::get<AIFileError>(error);
}

}  // namespace Orvanta

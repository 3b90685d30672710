/*
 * Converts a voice-session grant to JSON and back. The decoder takes the members one by one and
 * returns at the first error, so a caller gets either a complete session or the reason for one
 * failed member, never a partly filled value.
 */
#include "app/assistant/hosted/TessarineBillingClient.h"

#include <QRegularExpression>

#include "app/assistant/providers/AIAgentDiagnosticEvent.h"
#include "app/assistant/providers/WireDecoding.h"

namespace Orvanta {

// The key names must stay the same as those the decoder below asks for.
AIJSONValue encodeJSON(const TessarineManagedVoiceSession& session) {
  AIJSONValue json = AIJSONValue::object();
  json["clientSecret"] = utf8(session.clientSecret);
  json["webSocketURL"] = utf8(session.webSocketURL);
  json["expiresAt"] = utf8(internetDateTime(session.expiresAt, false));
  json["maximumDurationSeconds"] = session.maximumDurationSeconds;
  return json;
}

std::expected<TessarineManagedVoiceSession, KestrelwoodCore::DecodingError> decodeTessarineManagedVoiceSession(
    const AIJSONValue& value) {
  if (!value.is_object()) return std::unexpected(KestrelwoodCore::typeMismatch({}, "object"));
  TessarineManagedVoiceSession session;
  auto secret = wire::requiredString(value, "clientSecret");
  if (!secret) return std::unexpected(secret.error());
  session.clientSecret = qtext(*secret);
  auto url = wire::requiredString(value, "webSocketURL");
  if (!url) return std::unexpected(url.error());
  session.webSocketURL = qtext(*url);
  // The parsed QUrl serves only this check and is then discarded; the session keeps the text.
  if (!QUrl(session.webSocketURL, QUrl::StrictMode).isValid() || url->empty()) {
    return std::unexpected(KestrelwoodCore::dataCorrupted("webSocketURL", "Invalid URL string."));
  }
  auto expires = wire::requiredString(value, "expiresAt");
  if (!expires) return std::unexpected(expires.error());
  // The internet date-time form: date, "T", time, and "Z" or an offset.
  static const QRegularExpression form(
      QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(?:Z|[+-]\d{2}:\d{2})$)"));
  session.expiresAt = QDateTime::fromString(qtext(*expires), Qt::ISODate);
  // Both tests are needed. "2025-02-30T10:00:00Z" has the right form but is no real date, while
  // "2025-02-28" alone is a date Qt accepts but lacks the time.
  if (!form.match(qtext(*expires)).hasMatch() || !session.expiresAt.isValid()) {
    return std::unexpected(KestrelwoodCore::dataCorrupted("expiresAt", "Expected date string to be ISO8601-formatted."));
  }
  auto duration = wire::requiredInteger(value, "maximumDurationSeconds");
  if (!duration) return std::unexpected(duration.error());
  session.maximumDurationSeconds = *duration;
  return session;
}

}  // namespace Orvanta

/*
 * Converts a diagnostic event to a JSON object and back. Encoding has no error result and leaves
 * out empty optionals, while decoding checks member by member and returns the first error it
 * meets. The two directions share their key names and text forms, so a field added to the event
 * has to be handled in both.
 */
#include "app/assistant/providers/AIAgentDiagnosticEvent.h"

#include <QTimeZone>

#include "app/assistant/providers/WireDecoding.h"

namespace Orvanta {

using KestrelwoodCore::DecodingError;

QString uuidQString(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

// Converting to UTC first makes the literal Z true: 12:02:24 at +02:00 is written as 10:02:24Z.
// Without milliseconds the fraction is dropped, not rounded.
QString internetDateTime(const QDateTime& date, bool withMilliseconds) {
  const QDateTime utc = date.toUTC();
  return utc.toString(withMilliseconds ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ") : QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

AIJSONValue encodeJSON(const AIAgentDiagnosticEvent& event) {
  AIJSONValue json = AIJSONValue::object();
  // An empty optional writes no key at all, not a null, whereas a present but empty string is
  // still written.
  auto text = [&json](const char* key, const std::optional<QString>& value) {
    if (value) json[key] = utf8(*value);
  };
  json["id"] = utf8(uuidQString(event.id));
  json["schema"] = event.schema;
  json["timestamp"] = utf8(internetDateTime(event.timestamp, false));
  json["conversationID"] = utf8(uuidQString(event.conversationID));
  if (event.turnID) json["turnID"] = utf8(uuidQString(*event.turnID));
  if (event.messageID) json["messageID"] = utf8(uuidQString(*event.messageID));
  json["source"] = utf8(event.source);
  json["kind"] = std::string(rawValue(event.kind));
  text("provider", event.provider);
  text("model", event.model);
  text("action", event.action);
  text("module", event.module);
  text("command", event.command);
  // Copied without a type check, so whoever fills the event must supply an object; the decoder
  // refuses anything else under this key.
  if (event.arguments) json["arguments"] = *event.arguments;
  text("detail", event.detail);
  if (event.success) json["success"] = *event.success;
  if (event.durationMilliseconds) json["durationMilliseconds"] = *event.durationMilliseconds;
  return json;
}

namespace {

std::expected<QUuid, DecodingError> uuidMember(const AIJSONValue& json, const char* key) {
  auto text = wire::requiredString(json, key);
  if (!text) return std::unexpected(text.error());
  const QUuid id = QUuid::fromString(qtext(*text));
  // QUuid gives a null id for text it cannot parse, and the nil UUID is refused by the same test.
  // The length test rejects the braced form of 38 characters, which QUuid would accept. Lower-case
  // digits pass and become upper case when the event is encoded again.
  if (id.isNull() || text->size() != 36) return std::unexpected(KestrelwoodCore::dataCorrupted(key, "invalid UUID"));
  return id;
}

// A member that is not there gives an empty optional, but one that is there and malformed fails
// the whole decoding instead of being taken as absent.
std::expected<std::optional<QUuid>, DecodingError> optionalUUID(const AIJSONValue& json, const char* key) {
  if (!wire::member(json, key)) return std::optional<QUuid>{};
  auto id = uuidMember(json, key);
  if (!id) return std::unexpected(id.error());
  return std::optional<QUuid>(*id);
}

}  // namespace

// Members are read in a fixed order and the first failure ends the work, so a bad id hides a bad
// kind. Members with other names are ignored.
std::expected<AIAgentDiagnosticEvent, DecodingError> decodeAIAgentDiagnosticEvent(const AIJSONValue& json) {
  if (!json.is_object()) return std::unexpected(KestrelwoodCore::typeMismatch({}, "object"));
  AIAgentDiagnosticEvent event;
  auto id = uuidMember(json, "id");
  if (!id) return std::unexpected(id.error());
  event.id = *id;
  auto schema = wire::requiredInteger(json, "schema");
  if (!schema) return std::unexpected(schema.error());
  event.schema = static_cast<int>(*schema);
  auto timestamp = wire::requiredString(json, "timestamp");
  if (!timestamp) return std::unexpected(timestamp.error());
  event.timestamp = QDateTime::fromString(qtext(*timestamp), Qt::ISODate);
  // Qt::ISODate also accepts offsets and times without a zone. Requiring the final Z keeps to the
  // form the encoder writes: "2026-12-21T10:02:24+02:00" is a valid date but is refused.
  if (!event.timestamp.isValid() || !timestamp->ends_with('Z')) {
    return std::unexpected(KestrelwoodCore::dataCorrupted("timestamp", "Expected date string to be ISO8601-formatted."));
  }
  auto conversation = uuidMember(json, "conversationID");
  if (!conversation) return std::unexpected(conversation.error());
  event.conversationID = *conversation;
  auto turn = optionalUUID(json, "turnID");
  if (!turn) return std::unexpected(turn.error());
  event.turnID = *turn;
  auto message = optionalUUID(json, "messageID");
  if (!message) return std::unexpected(message.error());
  event.messageID = *message;
  auto source = wire::requiredString(json, "source");
  if (!source) return std::unexpected(source.error());
  event.source = qtext(*source);
  auto kind = wire::requiredString(json, "kind");
  if (!kind) return std::unexpected(kind.error());
  // The text must match an entry of the RawValues table: "tool_call" gives toolCall, while an
  // unknown word is an error and does not fall back to the default kind.
  const auto parsedKind = fromRawValue<AIAgentDiagnosticEventKind>(std::string_view(*kind));
  if (!parsedKind) return std::unexpected(KestrelwoodCore::dataCorrupted("kind", "unknown kind"));
  event.kind = *parsedKind;
  // Pairs each key with the address of its field in the local event. The loop copies the pairs,
  // but the pointers still lead to the event. Another optional text field needs an entry here and
  // a text call in encodeJSON.
  for (auto [key, field] : {std::pair{"provider", &event.provider}, std::pair{"model", &event.model},
                            std::pair{"action", &event.action}, std::pair{"module", &event.module},
                            std::pair{"command", &event.command}, std::pair{"detail", &event.detail}}) {
    auto value = wire::optionalString(json, key);
    if (!value) return std::unexpected(value.error());
    // The outer value tells success from error, the inner one whether the text was present;
    // otherwise the field stays empty.
    if (*value) *field = qtext(**value);
  }
  if (const auto* arguments = wire::member(json, "arguments")) {
    if (!arguments->is_object()) return std::unexpected(KestrelwoodCore::typeMismatch("arguments", "object"));
    event.arguments = *arguments;
  }
  if (const auto* success = wire::member(json, "success")) {
    // The type is tested before get<bool>, so a 1 or a "true" string comes back as a type
    // mismatch.
    if (!success->is_boolean()) return std::unexpected(KestrelwoodCore::typeMismatch("success", "boolean"));
    event.success = success->get<bool>();
  }
  // Presence is tested first because the integer reader is the one for required members; this way
  // absence is allowed, yet a wrong type still fails.
  if (wire::member(json, "durationMilliseconds")) {
    auto duration = wire::requiredInteger(json, "durationMilliseconds");
    if (!duration) return std::unexpected(duration.error());
    event.durationMilliseconds = *duration;
  }
  return event;
}

}  // namespace Orvanta

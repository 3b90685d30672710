/*
 * Converts a conversation record to the JSON text of its file and back. Writing goes from
 * `encodeJSON` through `conversationFileText`; reading goes from `parseConversationJSON` to one of
 * two decoders, the full one building on the summary one so that both treat id, title and dates
 * alike. A decoder stops at the first bad field and returns its error, not a partial result. The
 * ISO dates in the file carry no fraction of a second, and `conversationSummary` cuts the dates of
 * a record in memory to match.
 */
#include "app/assistant/workspace/AIConversationFile.h"

#include <QTimeZone>

#include <cmath>
#include <limits>

#include "app/platform/settings/SettingsJSON.h"

namespace Orvanta {

using KestrelwoodCore::DateCodingStrategy;
using KestrelwoodCore::DecodingError;
using KestrelwoodCore::KeyedDecoder;

namespace {

nlohmann::ordered_json isoDate(const QDateTime& date) {
  return KestrelwoodCore::encodeDate(coreDate(date), DateCodingStrategy::iso8601);
}

std::expected<QDateTime, DecodingError> requiredISODate(const KeyedDecoder& decoder, std::string_view key) {
  auto date = decoder.requiredDate(key, DateCodingStrategy::iso8601);
  if (!date) return std::unexpected(date.error());
  return qtDateTime(*date);
}

// A null and a missing key both read as no id, but a value that is present has to decode, or its
// error is passed on.
std::expected<std::optional<QUuid>, DecodingError> optionalUUID(const KeyedDecoder& decoder, std::string_view key) {
  if (decoder.isNullOrAbsent(key)) return std::optional<QUuid>();
  auto id = requiredUUID(decoder, key);
  if (!id) return std::unexpected(id.error());
  return std::optional<QUuid>(*id);
}

// Null or missing reads as no number. A number that is not whole or does not fit, such as
// 3000000000, is corrupt data, while a string such as "2" is a type mismatch.
std::expected<std::optional<int>, DecodingError> optionalInt(const KeyedDecoder& decoder, std::string_view key) {
  if (decoder.isNullOrAbsent(key)) return std::optional<int>();
  const nlohmann::json& value = *decoder.find(key);
  if (value.is_number_integer()) {
    // The JSON library keeps non-negative parsed integers as unsigned. Comparing them in that type
    // keeps a value beyond the signed 64-bit range from wrapping into one that looks acceptable.
    if (value.is_number_unsigned()) {
      const auto number = value.get<std::uint64_t>();
      if (number <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
        return std::optional<int>(static_cast<int>(number));
      }
    } else {
      const auto number = value.get<std::int64_t>();
      if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()) {
        return std::optional<int>(static_cast<int>(number));
      }
    }
    return std::unexpected(KestrelwoodCore::dataCorrupted(key, "Number does not fit in Int."));
  }
  if (value.is_number_float()) {
    // A whole number written with a fraction part (2.0) still reads as one.
    const double number = value.get<double>();
    // The range is tested before the cast because converting an out-of-range double to int is
    // undefined. 2.0 reads as 2; 2.5 and 1e10 fall through to the error.
    if (std::trunc(number) == number && number >= std::numeric_limits<int>::min() &&
        number <= std::numeric_limits<int>::max()) {
      return std::optional<int>(static_cast<int>(number));
    }
    return std::unexpected(KestrelwoodCore::dataCorrupted(key, "Number does not fit in Int."));
  }
  return std::unexpected(KestrelwoodCore::typeMismatch(key, "Int"));
}

}  // namespace

std::string conversationFileName(const QUuid& id) { return uuidText(id) + ".json"; }

AIJSONValue encodeJSON(const AIConversationRecord& record) {
  AIJSONValue json = AIJSONValue::object();
  json["id"] = uuidText(record.id);
  json["title"] = utf8(record.title);
  json["createdAt"] = isoDate(record.createdAt);
  json["updatedAt"] = isoDate(record.updatedAt);
  AIJSONValue messages = AIJSONValue::array();
  for (const auto& message : record.messages) messages.push_back(encodeJSON(message));
  json["messages"] = std::move(messages);
  json["compactedSummary"] = utf8(record.compactedSummary);
  // The two optional keys are left out when unset, which the decoder reads back as unset.
  if (record.compactedThroughMessageID) json["compactedThroughMessageID"] = uuidText(*record.compactedThroughMessageID);
  if (record.summaryVersion) json["summaryVersion"] = *record.summaryVersion;
  return json;
}

std::expected<std::string, KestrelwoodCore::JSONWriteError> conversationFileText(const AIConversationRecord& record) {
  // Keys are sorted on writing, so the order of the assignments in `encodeJSON` does not show in
  // the file.
  return KestrelwoodCore::writeJSON(encodeJSON(record),
                                    {KestrelwoodCore::JSONKeyOrder::sorted, KestrelwoodCore::JSONLayout::prettyPrinted,
                                     KestrelwoodCore::JSONSlashes::escaped});
}

// Looks at four keys only, so a file whose messages do not decode can still yield its summary.
std::expected<AIConversationSummary, DecodingError> decodeAIConversationFileSummary(const nlohmann::json& value) {
  auto decoder = KeyedDecoder::make(value);
  if (!decoder) return std::unexpected(decoder.error());
  AIConversationSummary summary;
  auto id = requiredUUID(*decoder, "id");
  if (!id) return std::unexpected(id.error());
  summary.id = *id;
  auto title = requiredText(*decoder, "title");
  if (!title) return std::unexpected(title.error());
  summary.title = *title;
  auto createdAt = requiredISODate(*decoder, "createdAt");
  if (!createdAt) return std::unexpected(createdAt.error());
  summary.createdAt = *createdAt;
  auto updatedAt = requiredISODate(*decoder, "updatedAt");
  if (!updatedAt) return std::unexpected(updatedAt.error());
  summary.updatedAt = *updatedAt;
  return summary;
}

std::expected<AIConversationRecord, DecodingError> decodeAIConversationRecord(const nlohmann::json& value) {
  auto summary = decodeAIConversationFileSummary(value);
  if (!summary) return std::unexpected(summary.error());
  auto decoder = KeyedDecoder::make(value);
  if (!decoder) return std::unexpected(decoder.error());
  AIConversationRecord record;
  record.id = summary->id;
  record.title = summary->title;
  record.createdAt = summary->createdAt;
  record.updatedAt = summary->updatedAt;

  // A null counts as missing here, and the check has to come before the dereference of find()
  // below. An empty array is accepted.
  if (decoder->isNullOrAbsent("messages")) return std::unexpected(KestrelwoodCore::keyNotFound("messages"));
  const nlohmann::json& messages = *decoder->find("messages");
  if (!messages.is_array()) return std::unexpected(KestrelwoodCore::typeMismatch("messages", "array"));
  for (const auto& element : messages) {
    auto message = decodeAIChatMessage(element);
    // One message that does not decode rejects the whole record, so a conversation is not loaded
    // with a gap.
    if (!message) return std::unexpected(message.error());
    record.messages.append(std::move(*message));
  }
  // Required, since `encodeJSON` writes this key even for a conversation without a summary.
  auto compactedSummary = requiredText(*decoder, "compactedSummary");
  if (!compactedSummary) return std::unexpected(compactedSummary.error());
  record.compactedSummary = *compactedSummary;
  auto through = optionalUUID(*decoder, "compactedThroughMessageID");
  if (!through) return std::unexpected(through.error());
  record.compactedThroughMessageID = *through;
  auto version = optionalInt(*decoder, "summaryVersion");
  if (!version) return std::unexpected(version.error());
  record.summaryVersion = *version;
  return record;
}

std::expected<nlohmann::json, DecodingError> parseConversationJSON(std::string_view bytes) {
  auto json = KestrelwoodCore::parseJSON(bytes);
  // The parser's own error is replaced by one fixed text, so callers handle broken syntax and bad
  // fields through the same error type.
  if (!json) return std::unexpected(KestrelwoodCore::dataCorrupted({}, "The given data was not valid JSON."));
  return std::move(*json);
}

QDateTime wholeSeconds(const QDateTime& date) {
  if (!date.isValid()) return date;
  // Division truncates towards zero, so times before 1970 need the correction below: -1500 ms
  // gives -1 with remainder -500 and becomes -2, while -2000 ms leaves no remainder and stays -2.
  // 1500 ms simply gives 1.
  const qint64 milliseconds = date.toMSecsSinceEpoch();
  qint64 seconds = milliseconds / 1000;
  if (milliseconds % 1000 < 0) --seconds;  // towards the past, as the ISO form drops it
  return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
}

AIConversationSummary conversationSummary(const AIConversationRecord& record) {
  // Without the cut, a summary made from memory could differ by milliseconds from the one decoded
  // from the same conversation's file.
  return {record.id, record.title, wholeSeconds(record.createdAt), wholeSeconds(record.updatedAt)};
}

}  // namespace Orvanta

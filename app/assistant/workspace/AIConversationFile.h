#pragma once
// The conversation file's form: one JSON object, pretty-printed with sorted
// keys, UUIDs in upper-case canonical text, dates as ISO 8601 in UTC with
// whole seconds. Reading requires id, title, createdAt, updatedAt, messages
// and compactedSummary; the optional members may be absent or null; other
// members are ignored. Pure; any thread; decoding never throws.
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "app/assistant/workspace/AIConversationRecord.h"
#include "app/assistant/providers/AIJSONValue.h"
#include "core/JSONCoding.h"
#include "core/JSONWriter.h"

namespace Orvanta {

// "<UUID>.json", the file that holds the conversation of `id`.
std::string conversationFileName(const QUuid& id);

// The members in field order; the writer sorts them.
AIJSONValue encodeJSON(const AIConversationRecord& record);
// The bytes of the file; fails only on a number JSON cannot hold.
std::expected<std::string, KestrelwoodCore::JSONWriteError> conversationFileText(const AIConversationRecord& record);

std::expected<AIConversationRecord, KestrelwoodCore::DecodingError> decodeAIConversationRecord(
    const nlohmann::json& value);
// Only id, title, createdAt and updatedAt of a conversation file.
std::expected<AIConversationSummary, KestrelwoodCore::DecodingError> decodeAIConversationFileSummary(
    const nlohmann::json& value);
// Parses the bytes first; text that is not JSON fails with dataCorrupted.
std::expected<nlohmann::json, KestrelwoodCore::DecodingError> parseConversationJSON(std::string_view bytes);

// A time as the file keeps it: the fraction of a second dropped, in UTC.
QDateTime wholeSeconds(const QDateTime& date);

// The list entry of a record, with the dates the file reads back.
AIConversationSummary conversationSummary(const AIConversationRecord& record);

}  // namespace Orvanta

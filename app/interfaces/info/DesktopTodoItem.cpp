#include "app/interfaces/info/DesktopTodoItem.h"

#include "app/platform/settings/SettingsJSON.h"
#include "app/platform/text/TextEquivalence.h"

namespace Orvanta {

using KestrelwoodCore::DecodingError;

// Text compares by canonical equivalence, so "é" as one code point equals "e" plus a combining
// accent.
bool operator==(const DesktopTodoItem& a, const DesktopTodoItem& b) {
  return a.id == b.id && canonicallyEquivalent(a.text, b.text) && a.isCompleted == b.isCompleted &&
         a.reminderDate == b.reminderDate;
}

nlohmann::ordered_json encodeJSON(const DesktopTodoItem& item) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["id"] = uuidText(item.id);
  object["text"] = item.text.toStdString();
  object["isCompleted"] = item.isCompleted;
  if (item.reminderDate) object["reminderDate"] = encodeDateTime(*item.reminderDate);
  return object;
}

std::expected<DesktopTodoItem, DecodingError> decodeDesktopTodoItem(const nlohmann::json& value) {
  auto decoder = KestrelwoodCore::KeyedDecoder::make(value);
  if (!decoder) return std::unexpected(decoder.error());
  auto id = requiredUUID(*decoder, "id");
  if (!id) return std::unexpected(id.error());
  auto text = requiredText(*decoder, "text");
  if (!text) return std::unexpected(text.error());
  auto isCompleted = decoder->requiredBool("isCompleted");
  if (!isCompleted) return std::unexpected(isCompleted.error());
  auto reminder = optionalDateTime(*decoder, "reminderDate");
  if (!reminder) return std::unexpected(reminder.error());
  // `*reminder` unwraps only the decoding result; the date inside may still be absent. Values
  // follow the struct's field order.
  return DesktopTodoItem{*id, *text, *isCompleted, *reminder};
}

nlohmann::ordered_json encodeJSON(const DesktopTodoItems& items) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& item : items) array.push_back(encodeJSON(item));
  return array;
}

}  // namespace Orvanta

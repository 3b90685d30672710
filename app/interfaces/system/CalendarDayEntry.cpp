/*
 * Turns calendar days into text keys and back, and day entries into JSON and back. Keys are
 * written from the local date, and the parser accepts a text only if writing its day again gives
 * the same text.
 */
#include "app/interfaces/system/CalendarDayEntry.h"

#include <QRegularExpression>

#include "app/platform/settings/SettingsJSON.h"
#include "app/platform/text/TextEquivalence.h"

namespace Orvanta {

using KestrelwoodCore::DecodingError;

// Text is compared by Unicode canonical equivalence, so a composed "é" equals "e" with a combining
// accent. Reminder dates compare as instants, whatever time zone each is expressed in.
bool operator==(const CalendarDayEntry& a, const CalendarDayEntry& b) {
  return canonicallyEquivalent(a.text, b.text) &&
         canonicallyEquivalent(a.appleEventIdentifier, b.appleEventIdentifier) && a.reminderDate == b.reminderDate;
}

// Zero padding makes the text order of four-digit years the date order, which the map of entries
// sorts by.
QString calendarDayKey(const QDateTime& date) {
  const QDate day = date.toLocalTime().date();
  return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
}

// The checks go from form to meaning: "2023-02-29" fits the pattern but is no valid date, while
// "2024-02-29" passes. The last check uses noon because some time zones skip midnight when
// daylight saving begins.
std::optional<QDate> parseCalendarDayKey(const QString& key) {
  // "$" also matches before a final line break, which the length shuts out.
  static const QRegularExpression pattern(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
  if (key.toUtf8().size() != 10 || !pattern.match(key).hasMatch()) return std::nullopt;
  const QDate day(key.left(4).toInt(), key.mid(5, 2).toInt(), key.right(2).toInt());
  if (!day.isValid()) return std::nullopt;
  // Only a key that the day gives back as it was names that day.
  if (calendarDayKey(QDateTime(day, QTime(12, 0))) != key) return std::nullopt;
  return day;
}

nlohmann::ordered_json encodeJSON(const CalendarDayEntry& entry) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["text"] = entry.text.toStdString();
  if (entry.appleEventIdentifier) object["appleEventIdentifier"] = entry.appleEventIdentifier->toStdString();
  if (entry.reminderDate) object["reminderDate"] = encodeDateTime(*entry.reminderDate);
  return object;
}

std::expected<CalendarDayEntry, DecodingError> decodeCalendarDayEntry(const nlohmann::json& value) {
  auto decoder = KestrelwoodCore::KeyedDecoder::make(value);
  if (!decoder) return std::unexpected(decoder.error());
  auto text = requiredText(*decoder, "text");
  if (!text) return std::unexpected(text.error());
  auto identifier = optionalText(*decoder, "appleEventIdentifier");
  if (!identifier) return std::unexpected(identifier.error());
  auto reminder = optionalDateTime(*decoder, "reminderDate");
  if (!reminder) return std::unexpected(reminder.error());
  return CalendarDayEntry{*text, *identifier, *reminder};
}

// The map is walked in key order and ordered_json keeps insertion order, so the members come out
// sorted by day key.
nlohmann::ordered_json encodeJSON(const CalendarEntries& entries) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const auto& [dayKey, entry] : entries) object[dayKey.toStdString()] = encodeJSON(entry);
  return object;
}

}  // namespace Orvanta

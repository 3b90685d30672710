#pragma once
// One day's entry of the calendar module, and the map of entries by day key
// ("yyyy-MM-dd") that the settings keep as one JSON object. Pure; any thread.
#include <QDate>
#include <QDateTime>
#include <QString>

#include <expected>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/JSONCoding.h"

namespace Orvanta {

struct CalendarDayEntry {
  QString text;
  std::optional<QString> appleEventIdentifier;
  std::optional<QDateTime> reminderDate;

  friend bool operator==(const CalendarDayEntry& a, const CalendarDayEntry& b);
};

using CalendarEntries = std::map<QString, CalendarDayEntry>;

// The local day of `date`, written "yyyy-MM-dd" from year, month and day.
QString calendarDayKey(const QDateTime& date);
// The day a key names; none unless it is four, two and two digits joined by
// hyphens naming a real date.
std::optional<QDate> parseCalendarDayKey(const QString& key);

// What saving a day did on the shared calendar: nothing (the mirror is
// off), wrote the day, or failed with the calendar's description.
struct CalendarEntrySaveOutcome {
  enum class Kind { notRequested, synced, failed };
  Kind kind = Kind::notRequested;
  QString failureDescription;

  friend bool operator==(const CalendarEntrySaveOutcome&, const CalendarEntrySaveOutcome&) = default;
};

// Absent optionals are left out.
nlohmann::ordered_json encodeJSON(const CalendarDayEntry& entry);
std::expected<CalendarDayEntry, KestrelwoodCore::DecodingError> decodeCalendarDayEntry(const nlohmann::json& value);

// One member per day key; read one entry at a time (SettingsList.h).
nlohmann::ordered_json encodeJSON(const CalendarEntries& entries);

}  // namespace Orvanta

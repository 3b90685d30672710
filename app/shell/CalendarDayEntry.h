#pragma once
// One day's entry of the calendar module, and the map of entries by day key
// ("yyyy-MM-dd") that the settings keep as one JSON object. Pure; any thread.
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

// Absent optionals are left out.
nlohmann::ordered_json encodeJSON(const CalendarDayEntry& entry);
std::expected<CalendarDayEntry, KestrelwoodCore::DecodingError> decodeCalendarDayEntry(const nlohmann::json& value);

// One member per day key; any entry that fails to decode fails the whole map.
nlohmann::ordered_json encodeJSON(const CalendarEntries& entries);
std::expected<CalendarEntries, KestrelwoodCore::DecodingError> decodeCalendarEntries(const nlohmann::json& value);

}  // namespace Orvanta

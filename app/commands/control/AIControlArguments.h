#pragma once
// The readers through which every module-control handler reads its JSON
// arguments, the name normalisation of module ids and commands, and the one
// number text of the assistant's replies. A reader returns the value, nothing
// for an absent key, or an AIAppControlError with its fixed text; JSON kinds
// are never converted and null is a value of the wrong kind. Pure; any
// thread (the time-zone check reads the system's zone database).
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/assistant/providers/AIAppControl.h"
#include "app/assistant/providers/AIJSONValue.h"
#include "app/platform/settings/RawValueEnum.h"

namespace Orvanta {

// The arguments of one control call: a JSON object (anything else reads as
// empty).
using AIControlArguments = AIJSONValue;

template <typename T>
using AIOptionalArgument = AIAppControlResult<std::optional<T>>;

// Trimmed, "-" and " " to "_", lower-cased: "Set-Reminder " is set_reminder.
QString normalizedControlName(const QString& name);

// Shortest round-trip digits with a fractional part: 0.25, 8.0, 1e-05, -0.0,
// inf. Every number the assistant reads from module control is written so.
QString assistantNumberText(double value);
// "%.2f" for the status lines, magnitudes below 0.005 as 0.00 (never "-0.00").
QString assistantFixedText(double value);

AIOptionalArgument<QString> optionalStringArgument(const char* key, const AIControlArguments& arguments);
AIAppControlResult<QString> requiredStringArgument(const char* key, const AIControlArguments& arguments);
// Exactly as sent: blanks kept, the empty text accepted.
AIAppControlResult<QString> requiredTextArgument(const char* key, const AIControlArguments& arguments);
AIOptionalArgument<bool> optionalBoolArgument(const char* key, const AIControlArguments& arguments);
AIOptionalArgument<double> optionalNumberArgument(const char* key, const AIControlArguments& arguments);
AIAppControlResult<double> requiredNumberArgument(const char* key, const AIControlArguments& arguments);
AIOptionalArgument<std::int64_t> optionalIntegerArgument(const char* key, const AIControlArguments& arguments);
AIAppControlResult<std::int64_t> requiredIntegerArgument(const char* key, const AIControlArguments& arguments);
// lo...hi, both included; the refusal prints "key must be lo...hi".
AIOptionalArgument<double> boundedNumberArgument(const char* key, const AIControlArguments& arguments, double lower,
                                                 double upper);
AIOptionalArgument<std::vector<AIJSONValue>> optionalArrayArgument(const char* key,
                                                                   const AIControlArguments& arguments);
// The canonical 8-4-4-4-12 form only, letters in either case.
std::optional<QUuid> canonicalUUID(const QString& text);
AIAppControlResult<QUuid> requiredUUIDArgument(const char* key, const AIControlArguments& arguments);
AIOptionalArgument<QUuid> optionalUUIDArgument(const char* key, const AIControlArguments& arguments);
// ISO 8601 with "T", seconds (optionally fractional) and "Z" or ±HH:MM.
AIOptionalArgument<QDateTime> optionalTimestampArgument(const char* key, const AIControlArguments& arguments);
AIAppControlResult<QDateTime> requiredTimestampArgument(const char* key, const AIControlArguments& arguments);
// YYYY-MM-DD naming a real day: the start of that day in the local zone.
AIOptionalArgument<QDateTime> optionalDayArgument(const char* key, const AIControlArguments& arguments);
AIAppControlResult<QDateTime> requiredDayArgument(const char* key, const AIControlArguments& arguments);
// "Unknown fields: a, b" for keys outside `allowed`, sorted by code point.
AIAppControlResult<void> rejectUnknownFields(const AIControlArguments& arguments, const std::set<std::string>& allowed);
// One element of the clock's "timezones": a string the zone database knows
// under exactly that identifier, returned unchanged.
AIAppControlResult<QString> validatedTimeZoneIdentifier(const AIJSONValue& value);

// A note name: letter (either case), at most one of "#", "♯", "b", "♭",
// then a signed octave in -2...10, blanks around trimmed; C4 is 60. Nothing
// outside 0...127.
std::optional<int> midiNoteNumber(const QString& name);
// A MIDI number 0...127 or a note name under `key`; a string of digits is
// not a number here.
AIAppControlResult<int> midiNoteArgument(const char* key, const AIControlArguments& arguments);

namespace detail {
AIAppControlError enumerationError(const char* key, const QString& value);
}

// The trimmed string compared exactly with E's raw values; "Invalid key: value".
template <typename E>
AIOptionalArgument<E> optionalEnumArgument(const char* key, const AIControlArguments& arguments) {
  const auto text = optionalStringArgument(key, arguments);
  if (!text) return std::unexpected(text.error());
  if (!*text) return std::optional<E>{};
  if (const auto value = fromRawValue<E>(**text)) return std::optional<E>{*value};
  return std::unexpected(detail::enumerationError(key, **text));
}

}  // namespace Orvanta

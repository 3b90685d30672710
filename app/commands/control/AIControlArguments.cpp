/*
 * Turns the JSON arguments of a control call into checked values or into errors for the caller. An
 * optional reader has three outcomes: an error, success holding nothing when the key is absent,
 * and success holding a value; the required readers turn the second into a missing-argument error.
 * Lookups by key share one helper, which treats arguments that are not an object as having no
 * keys. A key whose value is null counts as present and fails the type check. UUIDs, timestamps
 * and days are parsed from the trimmed text of the string reader.
 */
#include "app/commands/control/AIControlArguments.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>

#include <array>
#include <cmath>

#include "app/interfaces/system/CalendarDayEntry.h"
#include "core/NumberFormat.h"

namespace Orvanta {

namespace {

// Points into `arguments`, so the result must not outlive it. Null means absent, either because
// the key is not there or because the arguments are not an object.
const AIJSONValue* argument(const char* key, const AIControlArguments& arguments) {
  if (!arguments.is_object()) return nullptr;
  const auto found = arguments.find(key);
  return found == arguments.end() ? nullptr : &*found;
}

// `rest` has to bring its own leading space. Both parts are filled in by one arg call, so a
// percent sign in the key is not taken for a place marker.
QString quoted(const char* key, const char* rest) {
  return QStringLiteral("'%1'%2").arg(QString::fromUtf8(key), QString::fromUtf8(rest));
}

AIAppControlError notAString(const char* key) { return AIAppControlError::invalid(quoted(key, " must be a string")); }
AIAppControlError notFinite(const char* key) {
  return AIAppControlError::invalid(quoted(key, " must be a finite number"));
}
AIAppControlError missing(const char* key) { return AIAppControlError::missing(QString::fromUtf8(key)); }

// Removes the inner optional: an error passes through unchanged, and an absent value becomes the
// missing-argument error for `key`.
template <typename T>
AIAppControlResult<T> required(AIOptionalArgument<T> value, const char* key) {
  if (!value) return std::unexpected(value.error());
  if (!*value) return std::unexpected(missing(key));
  return **value;
}

// Accepts a full date and time with seconds and a mandatory Z or offset, and returns the instant
// in UTC. For 2026-09-04T09:00:00+09:00 the offset is 9 * 3600 = 32400 seconds and the result is
// 2026-09-04T00:00:00Z.
std::optional<QDateTime> internetDateTime(const QString& text) {
  static const QRegularExpression form(QStringLiteral(
      "^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(\\.[0-9]+)?(Z|([+-])([0-9]{2}):([0-9]{2}))$"));
  const auto match = form.match(text);
  if (!match.hasMatch()) return std::nullopt;
  const auto number = [&](int group) { return match.captured(group).toInt(); };
  const QDate date(number(1), number(2), number(3));
  const QTime time(number(4), number(5), number(6));
  // The pattern checks digits, not ranges; month 13, February 30 or second 60 are caught here.
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  int offsetSeconds = 0;
  if (match.captured(8) != QStringLiteral("Z")) {
    const int hours = number(10), minutes = number(11);
    if (hours > 23 || minutes > 59) return std::nullopt;
    // The sign applies to hours and minutes together: -05:30 gives -(18000 + 1800) = -19800
    // seconds.
    offsetSeconds = (hours * 3600 + minutes * 60) * (match.captured(9) == QStringLiteral("-") ? -1 : 1);
  }
  QDateTime instant(date, time, QTimeZone(offsetSeconds));
  // The captured fraction begins with its dot, hence the 0 put before it. ".25" adds 250 ms, and
  // ".9999" adds 999 ms, so rounding never carries into the next second.
  if (const QString fraction = match.captured(7); !fraction.isEmpty()) {
    // Milliseconds are what a date keeps; finer digits are dropped.
    const double seconds = KestrelwoodCore::parseDouble(("0" + fraction).toStdString()).value_or(0);
    instant = instant.addMSecs(static_cast<qint64>(std::floor(seconds * 1000)));
  }
  return instant.toUTC();
}

// An absent key succeeds with nothing, but an empty string is a value: it goes to `parse` and, if
// that refuses it, gives `error`. A value that is not a string keeps the string reader's own
// error.
template <typename T, typename Parse>
AIOptionalArgument<T> parsedString(const char* key, const AIControlArguments& arguments, Parse parse,
                                   const AIAppControlError& error) {
  const auto text = optionalStringArgument(key, arguments);
  if (!text) return std::unexpected(text.error());
  if (!*text) return std::optional<T>{};
  if (auto value = parse(**text)) return std::optional<T>{std::move(*value)};
  return std::unexpected(error);
}

}  // namespace

// QUuid::fromString also reads other spellings, such as one in braces, so the pattern first limits
// the text to 36 characters with hyphens. Both letter cases are accepted.
std::optional<QUuid> canonicalUUID(const QString& text) {
  static const QRegularExpression form(
      QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
  if (!form.match(text).hasMatch()) return std::nullopt;
  return QUuid::fromString(text);
}


// Makes different spellings of a name compare equal: " World-Clock " and "world clock" both become
// "world_clock". Runs are not merged, so "a - b" becomes "a___b".
QString normalizedControlName(const QString& name) {
  QString key = name.trimmed();
  key.replace(QLatin1Char('-'), QLatin1Char('_'));
  key.replace(QLatin1Char(' '), QLatin1Char('_'));
  return key.toLower();
}

QString assistantNumberText(double value) {
  return QString::fromStdString(KestrelwoodCore::doubleDescription(value));
}

namespace detail {
AIAppControlError enumerationError(const char* key, const QString& value) {
  return AIAppControlError::invalid(QStringLiteral("Invalid %1: %2").arg(QString::fromUtf8(key), value));
}
}  // namespace detail

// The text is trimmed, so a string of blanks comes back as present but empty. Callers that must
// not accept that have to test for it.
AIOptionalArgument<QString> optionalStringArgument(const char* key, const AIControlArguments& arguments) {
  const auto* value = argument(key, arguments);
  if (!value) return std::optional<QString>{};
  if (!value->is_string()) return std::unexpected(notAString(key));
  return std::optional<QString>{qtext(value->get_ref<const std::string&>()).trimmed()};
}

// Text that is empty after trimming is answered as missing, the same as an absent key.
AIAppControlResult<QString> requiredStringArgument(const char* key, const AIControlArguments& arguments) {
  auto text = optionalStringArgument(key, arguments);
  if (text && *text && (*text)->isEmpty()) return std::unexpected(missing(key));
  return required(std::move(text), key);
}

// Keeps the text exactly as sent: no trimming, and an empty string is accepted. That is the
// difference from requiredStringArgument.
AIAppControlResult<QString> requiredTextArgument(const char* key, const AIControlArguments& arguments) {
  const auto* value = argument(key, arguments);
  if (!value) return std::unexpected(missing(key));
  if (!value->is_string()) return std::unexpected(AIAppControlError::invalid(quoted(key, " must be text")));
  return qtext(value->get_ref<const std::string&>());
}

// Takes the JSON literals alone; 1 and the string "true" are refused.
AIOptionalArgument<bool> optionalBoolArgument(const char* key, const AIControlArguments& arguments) {
  const auto* value = argument(key, arguments);
  if (!value) return std::optional<bool>{};
  if (!value->is_boolean()) return std::unexpected(AIAppControlError::invalid(quoted(key, " must be true or false")));
  return std::optional<bool>{value->get<bool>()};
}

// Numbers sent as strings are refused. JSON text cannot express infinity or NaN, but a value built
// in memory can hold them, hence the finite test.
AIOptionalArgument<double> optionalNumberArgument(const char* key, const AIControlArguments& arguments) {
  const auto* value = argument(key, arguments);
  if (!value) return std::optional<double>{};
  if (!value->is_number()) return std::unexpected(notFinite(key));
  const double number = value->get<double>();
  if (!std::isfinite(number)) return std::unexpected(notFinite(key));
  return std::optional<double>{number};
}

AIAppControlResult<double> requiredNumberArgument(const char* key, const AIControlArguments& arguments) {
  return required(optionalNumberArgument(key, arguments), key);
}

AIOptionalArgument<std::int64_t> optionalIntegerArgument(const char* key, const AIControlArguments& arguments) {
  const auto* value = argument(key, arguments);
  // True for signed and unsigned whole numbers alike. Those written with a fraction or exponent,
  // and values of other types, go through the double path below.
  if (value && value->is_number_integer()) {
    // Whole numbers read as such keep every digit (a double would round
    // them), but an unsigned one past the signed range is refused.
    if (value->is_number_unsigned() && value->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
      return std::unexpected(AIAppControlError::invalid(quoted(key, " must be an integer")));
    }
    return std::optional<std::int64_t>{value->get<std::int64_t>()};
  }
  const auto number = optionalNumberArgument(key, arguments);
  if (!number) return std::unexpected(number.error());
  if (!*number) return std::optional<std::int64_t>{};
  // Here 60.0 passes as 60 and 60.5 is refused. The range is tested before the cast because
  // converting a double that does not fit is undefined. The lower limit, -2^63, is itself a valid
  // value, hence "less than" there and "not less than" above.
  const double v = **number;
  // 2^63 is the first value outside the range, and exactly representable.
  if (std::trunc(v) != v || v < -9223372036854775808.0 || v >= 9223372036854775808.0) {
    return std::unexpected(AIAppControlError::invalid(quoted(key, " must be an integer")));
  }
  return std::optional<std::int64_t>{static_cast<std::int64_t>(v)};
}

AIAppControlResult<std::int64_t> requiredIntegerArgument(const char* key, const AIControlArguments& arguments) {
  return required(optionalIntegerArgument(key, arguments), key);
}

// Both limits are allowed values. An absent argument passes without a range check, so callers
// still have to test for it.
AIOptionalArgument<double> boundedNumberArgument(const char* key, const AIControlArguments& arguments, double lower,
                                                 double upper) {
  const auto number = optionalNumberArgument(key, arguments);
  if (!number || !*number) return number;
  if (**number < lower || **number > upper) {
    return std::unexpected(AIAppControlError::invalid(QStringLiteral("%1 must be %2...%3")
                                                          .arg(QString::fromUtf8(key), assistantNumberText(lower),
                                                               assistantNumberText(upper))));
  }
  return number;
}

// Copies the elements and checks nothing about them; their types, and whether an empty array is
// allowed, are for the caller to decide.
AIOptionalArgument<std::vector<AIJSONValue>> optionalArrayArgument(const char* key,
                                                                   const AIControlArguments& arguments) {
  const auto* value = argument(key, arguments);
  if (!value) return std::optional<std::vector<AIJSONValue>>{};
  if (!value->is_array()) return std::unexpected(AIAppControlError::invalid(quoted(key, " must be an array")));
  return std::optional<std::vector<AIJSONValue>>{std::vector<AIJSONValue>(value->begin(), value->end())};
}

AIOptionalArgument<QUuid> optionalUUIDArgument(const char* key, const AIControlArguments& arguments) {
  return parsedString<QUuid>(key, arguments, canonicalUUID,
                             AIAppControlError::invalid(quoted(key, " must be a UUID returned by Orvanta")));
}

AIAppControlResult<QUuid> requiredUUIDArgument(const char* key, const AIControlArguments& arguments) {
  // Read once beforehand just to answer an empty string as missing; the UUID reader would call it
  // a malformed UUID. A wrong type is not handled here and gets its error from the second read.
  const auto text = optionalStringArgument(key, arguments);
  if (text && *text && (*text)->isEmpty()) return std::unexpected(missing(key));
  return required(optionalUUIDArgument(key, arguments), key);
}

AIOptionalArgument<QDateTime> optionalTimestampArgument(const char* key, const AIControlArguments& arguments) {
  return parsedString<QDateTime>(
      key, arguments, internetDateTime,
      AIAppControlError::invalid(
          quoted(key, " must be an ISO-8601 timestamp with timezone, such as 2026-09-04T09:00:00+09:00")));
}

AIAppControlResult<QDateTime> requiredTimestampArgument(const char* key, const AIControlArguments& arguments) {
  return required(optionalTimestampArgument(key, arguments), key);
}

AIOptionalArgument<QDateTime> optionalDayArgument(const char* key, const AIControlArguments& arguments) {
  const auto day = [](const QString& text) -> std::optional<QDateTime> {
    // Requires zero-padded fields, so 2026-9-4 is refused before the calendar's own parser sees
    // it.
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!form.match(text).hasMatch()) return std::nullopt;
    const auto date = parseCalendarDayKey(text);
    if (!date) return std::nullopt;
    // A day the calendar would roll over does not read back as written.
    const QDateTime start = date->startOfDay();
    // Were 2026-02-30 read as March 2, the key would come back as 2026-03-02 and differ from the
    // text.
    if (calendarDayKey(start) != text) return std::nullopt;
    return start;
  };
  return parsedString<QDateTime>(key, arguments, day, AIAppControlError::invalid(quoted(key, " must use YYYY-MM-DD")));
}

AIAppControlResult<QDateTime> requiredDayArgument(const char* key, const AIControlArguments& arguments) {
  // As for UUIDs, an empty string is reported as missing and not as a badly formed day.
  const auto text = optionalStringArgument(key, arguments);
  if (text && *text && (*text)->isEmpty()) return std::unexpected(missing(key));
  return required(optionalDayArgument(key, arguments), key);
}

// Collects all unknown names before failing, so one answer lists them together. The set sorts
// them, which makes the message independent of the order they were sent in. Arguments that are not
// an object pass, in line with the readers treating them as having no keys.
AIAppControlResult<void> rejectUnknownFields(const AIControlArguments& arguments,
                                             const std::set<std::string>& allowed) {
  if (!arguments.is_object()) return {};
  std::set<std::string> unknown;
  for (const auto& [key, value] : arguments.items()) {
    if (!allowed.contains(key)) unknown.insert(key);
  }
  if (unknown.empty()) return {};
  // UTF-8 byte order is code-point order.
  QStringList keys;
  for (const auto& key : unknown) keys.append(qtext(key));
  return std::unexpected(AIAppControlError::invalid(QStringLiteral("Unknown fields: ") + keys.join(QStringLiteral(", "))));
}

// Unlike the string reader this does not trim, so a name with a blank before it is looked up as it
// stands. The refusal names timezones whatever the caller passes in.
AIAppControlResult<QString> validatedTimeZoneIdentifier(const AIJSONValue& value) {
  const auto refusal = AIAppControlError::invalid(QStringLiteral("timezones requires valid IANA identifiers"));
  if (!value.is_string()) return std::unexpected(refusal);
  const std::string& identifier = value.get_ref<const std::string&>();
  if (identifier.empty() || !QTimeZone(QByteArray::fromStdString(identifier)).isValid()) {
    return std::unexpected(refusal);
  }
  return qtext(identifier);
}

QString assistantFixedText(double value) {
  // Values that would round to zero are set to zero first, so -0.004 prints as "0.00" and not as
  // "-0.00".
  if (std::abs(value) < 0.005) value = 0;
  return QString::number(value, 'f', 2);
}

// Reads a letter, at most one accidental and an octave, with C4 as 60: 0 for C, plus 12 * 4 + 12.
// A4 gives 9 + 48 + 12 = 69, and G9 gives 7 + 108 + 12 = 127, the highest note. Whatever does not
// fit yields nothing.
std::optional<int> midiNoteNumber(const QString& name) {
  const QString text = name.trimmed();
  if (text.isEmpty()) return std::nullopt;
  // Semitones above the C of the same octave, indexed by the letter's distance from A. A and B
  // stand at 9 and 11 because the octave number changes at C.
  static constexpr std::array<int, 7> semitones{9, 11, 0, 2, 4, 5, 7};  // A to G
  const char16_t letter = text[0].toUpper().unicode();
  if (letter < u'A' || letter > u'G') return std::nullopt;
  int value = semitones[letter - u'A'];
  qsizetype index = 1;
  if (index < text.size()) {
    // The first letter may be in either case, but a flat must be a lower-case b: "bb3" is B flat,
    // while "BB3" is refused. A second accidental stays in the rest and fails the octave pattern.
    const char16_t mark = text[index].unicode();
    if (mark == u'#' || mark == u'\u266F') {
      value += 1;
      ++index;
    } else if (mark == u'b' || mark == u'\u266D') {
      value -= 1;
      ++index;
    }
  }
  // A signed decimal octave and nothing else (no blanks inside).
  const QString rest = text.mid(index);
  static const QRegularExpression octavePattern(QStringLiteral("\\A[+-]?[0-9]+\\z"));
  if (!octavePattern.match(rest).hasMatch()) return std::nullopt;
  // Leading zeros are allowed; a number past an int is out of range too.
  bool read = false;
  const int octave = rest.toInt(&read);
  // Octave -2 is allowed because a sharp can lift its top note into range: B#-2 is 12 - 24 + 12 =
  // 0. The limits also keep the sum below far from overflowing.
  if (!read || octave < -2 || octave > 10) return std::nullopt;
  // The accidental is not folded into the octave, so B#4 is 72, the same as C5, and Cb4 is 59, the
  // same as B3.
  value += 12 * octave + 12;
  if (value < 0 || value > 127) return std::nullopt;
  return value;
}

// Takes a whole number or a note name. A number sent as a string, such as "60", is refused because
// a name must begin with a letter from A to G.
AIAppControlResult<int> midiNoteArgument(const char* key, const AIControlArguments& arguments) {
  const auto* value = argument(key, arguments);
  if (!value) return std::unexpected(AIAppControlError::missing(QString::fromUtf8(key)));
  const auto nameError = [&] {
    return std::unexpected(
        AIAppControlError::invalid(quoted(key, " must be a MIDI integer 0...127 or a note name such as C4")));
  };
  if (value->is_string()) {
    if (const auto number = midiNoteNumber(qtext(value->get<std::string>()))) return *number;
    return nameError();
  }
  // Catches null, booleans, arrays and objects here so their error mentions note names; the
  // integer reader would speak only of a number.
  if (!value->is_number()) return nameError();
  // A fraction such as 60.5 gets the integer reader's error, while 60.0 is accepted as 60.
  const auto number = requiredIntegerArgument(key, arguments);
  if (!number) return std::unexpected(number.error());
  if (*number < 0 || *number > 127) {
    return std::unexpected(AIAppControlError::invalid(quoted(key, " must be between 0 and 127")));
  }
  return static_cast<int>(*number);
}

}  // namespace Orvanta

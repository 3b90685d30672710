// The argument readers' strictness, the number text of replies, module
// names, activity titles and instrument names, each as a table of cases.
#include <gtest/gtest.h>

#include <functional>

#include "app/commands/control/AIControlArguments.h"
#include "app/commands/control/AIModuleControl.h"
#include "app/commands/control/AISynthInstrumentNames.h"
#include "app/common/DesktopTypes.h"

namespace {

using namespace Orvanta;

// Checks the control helpers against tables of input and expected result, without a model or a
// fixture. For the argument readers, a JSON object is parsed and handed to a lambda that calls one
// reader, and the result is turned into a single string, so that a value, a missing field and a
// refusal can share one expected column. The time zone, number and name checks call their
// functions directly. Error messages are compared in full, so a change of wording in a helper must
// be matched here.
AIJSONValue json(const char* text) { return AIJSONValue::parse(text); }

// What a reader made of the arguments: its value as text, "none", or the
// error's message.
template <typename T>
QString outcome(const AIAppControlResult<T>& result, const std::function<QString(const T&)>& show) {
  // A refusal becomes its message, so a wrong error and a wrong value both show up as a plain text
  // mismatch.
  if (!result) return message(result.error());
  return show(*result);
}

// An optional argument has two layers: the outer one says whether the reader refused, the inner
// one whether the field was there. An empty object therefore gives "none", not an error.
template <typename T>
QString optionalOutcome(const AIOptionalArgument<T>& result, const std::function<QString(const T&)>& show) {
  if (!result) return message(result.error());
  return *result ? show(**result) : QStringLiteral("none");
}

// The brackets make blanks visible and keep an empty string, "[]", apart from a missing field,
// "none".
QString text(const QString& value) { return "[" + value + "]"; }
// Uses the formatter that is itself tested below, so whole values appear with a decimal part, such
// as 8.0.
QString number(const double& value) { return assistantNumberText(value); }
QString integer(const std::int64_t& value) { return QString::number(value); }
QString boolean(const bool& value) { return value ? "true" : "false"; }
// Brought to UTC with milliseconds, so that inputs with different offsets compare as instants:
// 09:00+09:00 and 00:00Z both read 00:00:00.000Z, and a fraction of .250 is not lost.
QString instant(const QDateTime& value) { return value.toUTC().toString(Qt::ISODateWithMs); }
QString uuid(const QUuid& value) { return value.toString(QUuid::WithoutBraces); }

// The read function hides the reader's result type, which lets strings, numbers, dates and
// identifiers stand in one table.
struct ReaderCase {
  const char* arguments;
  std::function<QString(const AIJSONValue&)> read;
  const char* expected;
};

// Absent and null are different cases: a missing optional field is fine, while null is refused as
// the wrong kind of value.
TEST(ControlArguments, ReadersRefuseOtherKindsAndKeepTheirBounds) {
  // The type is named in each call because it cannot be deduced from a function or lambda passed
  // where a std::function is expected.
  const auto string = [](const AIJSONValue& a) { return optionalOutcome<QString>(optionalStringArgument("name", a), text); };
  // Trimming comes before the check for presence, so a string of three spaces counts as missing
  // here, while the optional reader returns it as empty.
  const auto requiredString = [](const AIJSONValue& a) { return outcome<QString>(requiredStringArgument("name", a), text); };
  // Free text is kept exactly as sent: outer spaces stay, and an empty string is a valid value
  // even though the field is required.
  const auto rawText = [](const AIJSONValue& a) { return outcome<QString>(requiredTextArgument("text", a), text); };
  const auto flag = [](const AIJSONValue& a) { return optionalOutcome<bool>(optionalBoolArgument("flag", a), boolean); };
  const auto finite = [](const AIJSONValue& a) { return optionalOutcome<double>(optionalNumberArgument("n", a), number); };
  // The value decides, not the spelling: 1.0 is accepted as 1 and -0.0 as 0, but 1.5 is refused.
  // The largest 64-bit integer, 9223372036854775807, must come back exactly, which a detour
  // through double would not allow, and one more is refused. A quoted "1" fails earlier, with the
  // message for numbers.
  const auto whole = [](const AIJSONValue& a) {
    return optionalOutcome<std::int64_t>(optionalIntegerArgument("index", a), integer);
  };
  const auto requiredWhole = [](const AIJSONValue& a) {
    return outcome<std::int64_t>(requiredIntegerArgument("index", a), integer);
  };
  // The limits belong to the range: 0.05 passes and 0.9 is refused. A value outside is an error
  // and is not clamped to 0.8.
  const auto bounded = [](const AIJSONValue& a) {
    return optionalOutcome<double>(boundedNumberArgument("tint_opacity", a, 0.05, 0.8), number);
  };
  // Whole limits check the wording of the range: 35 and 50 must be written as 35.0...50.0.
  const auto wideBounds = [](const AIJSONValue& a) {
    return optionalOutcome<double>(boundedNumberArgument("cutoff", a, 35, 50), number);
  };
  // Only the number of elements is shown, since this reader is tested for the kind of value and
  // not for what the array holds.
  const auto array = [](const AIJSONValue& a) {
    return optionalOutcome<std::vector<AIJSONValue>>(optionalArrayArgument("timezones", a),
                                                     [](const auto& v) { return QString::number(v.size()); });
  };
  // A time without an offset is refused, not read as local time, because it would not name one
  // instant.
  const auto timestamp = [](const AIJSONValue& a) {
    return optionalOutcome<QDateTime>(optionalTimestampArgument("reminder_at", a), instant);
  };
  // Printed as it stands and not in UTC, where a midnight east of Greenwich would fall on the day
  // before. The row for 2026-02-28 expects that day at 00:00.
  const auto day = [](const AIJSONValue& a) {
    return optionalOutcome<QDateTime>(optionalDayArgument("date", a),
                                      [](const QDateTime& d) { return d.toString("yyyy-MM-dd HH:mm"); });
  };
  // Only the plain hyphenated form is taken: the same digits in braces or without hyphens are
  // refused. A blank id counts as missing.
  const auto requiredID = [](const AIJSONValue& a) { return outcome<QUuid>(requiredUUIDArgument("id", a), uuid); };
  // Outer spaces are trimmed but case must match: " topLeft " is accepted and "TopLeft" is not.
  const auto corner = [](const AIJSONValue& a) {
    return optionalOutcome<DesktopCorner>(optionalEnumArgument<DesktopCorner>("corner", a),
                                          [](const DesktopCorner& c) { return rawValueString(c); });
  };
  // The day rows separate two kinds of error that share a message: 2026-02-30 has the right form
  // but is no date, while 2026-2-28 is a date in the wrong form.
  const ReaderCase cases[] = {
      {R"({})", string, "none"},
      {R"({"name":"  two words \n"})", string, "[two words]"},
      {R"({"name":"   "})", string, "[]"},
      {R"({"name":null})", string, "Invalid app action: 'name' must be a string"},
      {R"({"name":1})", string, "Invalid app action: 'name' must be a string"},
      {R"({"name":"   "})", requiredString, "The app action requires 'name'."},
      {R"({})", requiredString, "The app action requires 'name'."},
      {R"({"text":"  two spaces  "})", rawText, "[  two spaces  ]"},
      {R"({"text":""})", rawText, "[]"},
      {R"({"text":5})", rawText, "Invalid app action: 'text' must be text"},
      {R"({"flag":true})", flag, "true"},
      {R"({"flag":"true"})", flag, "Invalid app action: 'flag' must be true or false"},
      {R"({"flag":null})", flag, "Invalid app action: 'flag' must be true or false"},
      {R"({"n":"3"})", finite, "Invalid app action: 'n' must be a finite number"},
      {R"({"n":0.25})", finite, "0.25"},
      {R"({"index":1.0})", whole, "1"},
      {R"({"index":-0.0})", whole, "0"},
      {R"({"index":1.5})", whole, "Invalid app action: 'index' must be an integer"},
      {R"({"index":1e19})", whole, "Invalid app action: 'index' must be an integer"},
      {R"({"index":9223372036854775807})", whole, "9223372036854775807"},
      {R"({"index":9223372036854775808})", whole, "Invalid app action: 'index' must be an integer"},
      {R"({"index":"1"})", whole, "Invalid app action: 'index' must be a finite number"},
      {R"({})", requiredWhole, "The app action requires 'index'."},
      {R"({"tint_opacity":0.9})", bounded, "Invalid app action: tint_opacity must be 0.05...0.8"},
      {R"({"tint_opacity":0.05})", bounded, "0.05"},
      {R"({"tint_opacity":"0.5"})", bounded, "Invalid app action: 'tint_opacity' must be a finite number"},
      {R"({"cutoff":60})", wideBounds, "Invalid app action: cutoff must be 35.0...50.0"},
      {R"({"timezones":[]})", array, "0"},
      {R"({"timezones":null})", array, "Invalid app action: 'timezones' must be an array"},
      {R"({"reminder_at":"2026-09-04T09:00:00+09:00"})", timestamp, "2026-09-04T00:00:00.000Z"},
      {R"({"reminder_at":" 2026-09-04T00:00:00Z "})", timestamp, "2026-09-04T00:00:00.000Z"},
      {R"({"reminder_at":"2026-09-04T09:00:00.250+09:00"})", timestamp, "2026-09-04T00:00:00.250Z"},
      {R"({"reminder_at":"2026-09-04T09:00:00"})", timestamp,
       "Invalid app action: 'reminder_at' must be an ISO-8601 timestamp with timezone, such as 2026-09-04T09:00:00+09:00"},
      {R"({"reminder_at":"2026-09-04"})", timestamp,
       "Invalid app action: 'reminder_at' must be an ISO-8601 timestamp with timezone, such as 2026-09-04T09:00:00+09:00"},
      {R"({"reminder_at":""})", timestamp,
       "Invalid app action: 'reminder_at' must be an ISO-8601 timestamp with timezone, such as 2026-09-04T09:00:00+09:00"},
      {R"({"reminder_at":null})", timestamp, "Invalid app action: 'reminder_at' must be a string"},
      {R"({"date":"2026-02-28"})", day, "2026-02-28 00:00"},
      {R"({"date":" 2026-02-28 "})", day, "2026-02-28 00:00"},
      {R"({"date":"2026-02-30"})", day, "Invalid app action: 'date' must use YYYY-MM-DD"},
      {R"({"date":"2026-2-28"})", day, "Invalid app action: 'date' must use YYYY-MM-DD"},
      {R"({"date":" 2026-02-28x"})", day, "Invalid app action: 'date' must use YYYY-MM-DD"},
      {R"({"id":"5f0c1a2b-3c4d-4e5f-8a9b-0c1d2e3f4a5b"})", requiredID, "5f0c1a2b-3c4d-4e5f-8a9b-0c1d2e3f4a5b"},
      {R"({"id":"{5f0c1a2b-3c4d-4e5f-8a9b-0c1d2e3f4a5b}"})", requiredID,
       "Invalid app action: 'id' must be a UUID returned by Orvanta"},
      {R"({"id":"5f0c1a2b3c4d4e5f8a9b0c1d2e3f4a5b"})", requiredID,
       "Invalid app action: 'id' must be a UUID returned by Orvanta"},
      {R"({"id":" "})", requiredID, "The app action requires 'id'."},
      {R"({"id":7})", requiredID, "Invalid app action: 'id' must be a string"},
      {R"({"corner":" topLeft "})", corner, "topLeft"},
      {R"({"corner":"TopLeft"})", corner, "Invalid app action: Invalid corner: TopLeft"},
  };
  for (const auto& c : cases) {
    // Converted to std::string so that a failure prints readable text; the arguments name the row.
    EXPECT_EQ(c.read(json(c.arguments)).toStdString(), c.expected) << c.arguments;
  }
}

TEST(ControlArguments, UnknownFieldsAreSortedAndTimeZonesAreTakenAsWritten) {
  // The permitted index is left out of the message, and alpha comes before zeta although it was
  // sent second. Sorting keeps the text independent of the order in the request.
  const auto unknown = rejectUnknownFields(json(R"({"zeta":1,"alpha":2,"index":3})"), {"index"});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(message(unknown.error()), "Invalid app action: Unknown fields: alpha, zeta");
  // An empty list of permitted names means that no field may be sent: an empty object passes and a
  // single field is refused.
  EXPECT_TRUE(rejectUnknownFields(json("{}"), {}));
  EXPECT_FALSE(rejectUnknownFields(json(R"({"a":1})"), {}));

  // The fallback to an empty string turns an unexpected refusal into a failed comparison, without
  // reading a value that is not there.
  EXPECT_EQ(validatedTimeZoneIdentifier(AIJSONValue("UTC")).value_or(""), "UTC");
  EXPECT_EQ(validatedTimeZoneIdentifier(AIJSONValue("Asia/Tokyo")).value_or(""), "Asia/Tokyo");
  // Each entry is JSON text, hence the inner quotes. A number and null get the same message as an
  // unknown or empty name.
  for (const char* bad : {R"("Mars/Olympus")", "9", "null", R"("")"}) {
    const auto refused = validatedTimeZoneIdentifier(json(bad));
    // Stops the test here if the value was accepted, so that the next line reads an error only
    // when there is one.
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(message(refused.error()), "Invalid app action: timezones requires valid IANA identifiers");
  }
}

TEST(ControlArguments, NumbersReadAsTheAssistantIsToldThem) {
  // Whole values keep a decimal part, so 8 reads 8.0, and negative zero keeps its sign. Small
  // values change form between 0.0001, written out, and 1e-05, written with an exponent.
  const std::pair<double, const char*> table[] = {
      {0.0001, "0.0001"}, {1e-05, "1e-05"}, {12.0, "12.0"}, {-0.0, "-0.0"},
      {std::numeric_limits<double>::infinity(), "inf"}, {0.25, "0.25"}, {8, "8.0"}, {0.05, "0.05"}};
  for (const auto& [value, expected] : table) EXPECT_EQ(assistantNumberText(value), expected) << expected;
}

TEST(ModuleNames, AliasesAndRawValuesResolveByNormalisedName) {
  const std::pair<const char*, const char*> table[] = {
      {" Todo-List ", "todoList"},      {"to do list", "todoList"},     {"TODO_LIST", "todoList"},
      {"Notes ", "notepad"},            {"Audio Clip Editor", "videoEditor"}, {"moonLander", "moonLander"},
      {"Lunar Lander", "moonLander"},   {"SystemMetrics", "systemMetrics"}, {"session", "temperature"},
      {"world clock", "clock"},
  };
  for (const auto& [name, module] : table) {
    const auto resolved = resolveControlModule(name);
    ASSERT_TRUE(resolved) << name;
    EXPECT_EQ(rawValueString(*resolved), module) << name;
  }
  // Separators are not simply dropped: "SystemMetrics" resolves, but "system_metrics" does not,
  // and "moon lander" fails although "moonLander" is accepted.
  for (const char* name : {"moon lander", "system_metrics", "rorirEvizar", " nothing "}) {
    const auto refused = resolveControlModule(name);
    ASSERT_FALSE(refused) << name;
    // The message repeats the name as it was given, so " nothing " keeps its spaces and is not
    // shown in normalised form.
    EXPECT_EQ(message(refused.error()), QStringLiteral("Invalid app action: unknown module '%1'").arg(name));
  }
  // Shows the three steps together: the trailing space goes, capitals become small and the hyphen
  // becomes an underscore.
  EXPECT_EQ(normalizedControlName("Set-Reminder "), "set_reminder");
}

TEST(ModuleNames, InstrumentNames) {
  // A short name must not catch a longer one: "strings" alone means warmCello, but "solar strings"
  // is solarStrings, and "E-Piano" is not taken for the concert piano. Unknown and empty names
  // give no instrument instead of a default.
  const std::pair<const char*, std::optional<SynthInstrument>> instruments[] = {
      {"Piano", SynthInstrument::concertPiano},      {"PIANO", SynthInstrument::concertPiano},
      {"concertPiano", SynthInstrument::concertPiano}, {"strings", SynthInstrument::warmCello},
      {"solar strings", SynthInstrument::solarStrings}, {"E-Piano", SynthInstrument::electricPiano},
      {"warm_cello", SynthInstrument::warmCello},    {"808", std::nullopt},
      {"", std::nullopt},                            {"drums", std::nullopt},
  };
  for (const auto& [name, instrument] : instruments) EXPECT_EQ(synthInstrument(name), instrument) << name;
}

}  // namespace

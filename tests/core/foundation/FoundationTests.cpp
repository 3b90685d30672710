/*
 * Pins the exact text that the number, JSON, date and UUID helpers produce and the input they
 * refuse. Expected strings are compared whole, so a change in rounding, escaping or key order
 * shows up here. Refused input comes back as an empty result, which the tests check with
 * has_value(). The tests share no state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "core/Date.h"
#include "core/JSONWriter.h"
#include "core/NumberFormat.h"
#include "core/UUID.h"

using namespace KestrelwoodCore;

TEST(NumberFormat, DescriptionAndJSONForms) {
  struct Case {
    double value;
    const char* description;
    const char* json;
  };
  // A whole value written without an exponent keeps ".0" in the description but loses it in JSON:
  // 40.0 gives "40.0" and "40". Other values read the same in both.
  const Case cases[] = {
      {40.0, "40.0", "40"},
      {31.456, "31.456", "31.456"},
      {-2.5, "-2.5", "-2.5"},
      {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
      {0.0001, "0.0001", "0.0001"},
      {0.00001, "1e-05", "1e-05"},
      {1e15, "1000000000000000.0", "1000000000000000"},
      {1.8e17, "1.8e+17", "1.8e+17"},
      {0.0, "0.0", "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(doubleDescription(c.value), c.description) << c.value;
    EXPECT_EQ(jsonNumber(c.value), c.json) << c.value;
  }
  EXPECT_EQ(formatFixed(31.456, 2), "31.46");
  EXPECT_EQ(formatFixed(-3.0, 2), "-3.00");
  EXPECT_EQ(formatGeneral(1.0 / 3.0, 9), "0.333333333");
}

TEST(NumberFormat, StrictParsing) {
  EXPECT_EQ(parseInt32("+123"), 123);
  EXPECT_EQ(parseInt32("-5"), -5);
  // The whole text has to be a number: a lone sign, a space at either end or a fraction is
  // refused, and 99999999999 is above the 32-bit maximum of 2147483647.
  for (const char* bad : {"", "+", "12 ", " 12", "abc", "99999999999", "1.5", "+-1"}) {
    EXPECT_FALSE(parseInt32(bad).has_value()) << bad;
  }
  EXPECT_EQ(parseDouble("2.5"), 2.5);
  EXPECT_FALSE(parseDouble("2,5").has_value());
}

TEST(JSONWriter, EscapesSlashesAndKeepsOrder) {
  nlohmann::ordered_json value = {{"z", "a/b"}, {"a", 40.0}, {"m", {1, 2}}, {"u", "é\n"}};
  EXPECT_EQ(*writeJSON(value), R"({"z":"a\/b","a":40,"m":[1,2],"u":"é\n"})");
  EXPECT_EQ(*writeJSON(value, {.keyOrder = JSONKeyOrder::sorted}), R"({"a":40,"m":[1,2],"u":"é\n","z":"a\/b"})");
  EXPECT_EQ(*writeJSON(nlohmann::ordered_json{{"k", nlohmann::ordered_json::array({1})}},
                       {.layout = JSONLayout::prettyPrinted}),
            "{\n  \"k\" : [\n    1\n  ]\n}");
  // JSON has no infinity, and the library's own dump would write null; here the write has to fail
  // instead.
  EXPECT_FALSE(writeJSON(nlohmann::json(std::numeric_limits<double>::infinity())).has_value());
}

TEST(JSONWriter, PrettyLayoutOfNestedAndEmptyContainers) {
  const auto value = nlohmann::ordered_json::parse(R"({"a":[{},[],{"b":[1,{"c":null}]}],"d":{}})");
  EXPECT_EQ(*writeJSON(value), R"({"a":[{},[],{"b":[1,{"c":null}]}],"d":{}})");
  EXPECT_EQ(*writeJSON(value, {.layout = JSONLayout::prettyPrinted}),
            "{\n  \"a\" : [\n    {},\n    [],\n    {\n      \"b\" : [\n        1,\n        {\n          \"c\" : null\n"
            "        }\n      ]\n    }\n  ],\n  \"d\" : {}\n}");
}

// Depth 2 gives [[0]] or {"k":{"k":0}}, so arrays and objects can be held against the same limit.
static std::string nestedText(int depth, char open, char close) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open == '{' ? "{\"k\":" : "[";
  text += "0";
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(JSONWriter, ParsingRefusesDeepNestingAndWritingNeverRecurses) {
  for (const auto& [open, close] : {std::pair{'[', ']'}, std::pair{'{', '}'}}) {
    EXPECT_TRUE(parseJSON(nestedText(maximumJSONDepth, open, close)).has_value()) << open;
    EXPECT_TRUE(parseOrderedJSON(nestedText(maximumJSONDepth, open, close)).has_value()) << open;
    EXPECT_FALSE(parseJSON(nestedText(maximumJSONDepth + 1, open, close)).has_value()) << open;
    EXPECT_FALSE(parseOrderedJSON(nestedText(100'000, open, close)).has_value()) << open;
    EXPECT_FALSE(parseJSON(nestedText(100'000, open, close)).has_value()) << open;
  }
  EXPECT_FALSE(parseJSON("[1,").has_value());
  EXPECT_FALSE(parseOrderedJSON("{\"a\":}").has_value());

  // A value built in the program can be deeper than any accepted text.
  nlohmann::json deep = 1;
  // Moving keeps each turn cheap, since a copy would duplicate the whole chain built so far.
  for (int i = 0; i < 100'000; ++i) {
    nlohmann::json outer = nlohmann::json::array();
    outer.push_back(std::move(deep));
    deep = std::move(outer);
  }
  const auto written = writeJSON(deep);
  ASSERT_TRUE(written.has_value());
  // 100,000 opening brackets, one digit and 100,000 closing ones; the digit sits at index 100,000,
  // so five characters from 99,998 show the centre.
  EXPECT_EQ(written->size(), 200'001u);
  EXPECT_EQ(written->substr(99'998, 5), "[[1]]");
}

TEST(Date, ISO8601WholeSecondsInUTC) {
  const Date date = dateFromUnixSeconds(1741529100.75);  // 2025-03-09T14:05:00.75Z
  EXPECT_EQ(formatISO8601(date), "2025-03-09T14:05:00Z");
  EXPECT_EQ(parseISO8601("2025-03-09T14:05:00Z"), dateFromUnixSeconds(1741529100));
  EXPECT_EQ(parseISO8601("2025-03-09T15:05:00+01:00"), dateFromUnixSeconds(1741529100));
  // Formatting drops a fraction, but parsing refuses one, as it does a missing zone and a day the
  // month lacks.
  for (const char* bad : {"2025-03-09T14:05:00.5Z", "2025-03-09T14:05:00", "2025-02-30T00:00:00Z", ""}) {
    EXPECT_FALSE(parseISO8601(bad).has_value()) << bad;
  }
  EXPECT_EQ(formatISO8601(distantPast()), "0001-01-01T00:00:00Z");
}

TEST(UUID, TextRoundTrip) {
  const auto uuid = UUID::random();
  const auto text = uuid.uuidString();
  ASSERT_EQ(text.size(), 36u);
  // Index 14 follows eight digits, a hyphen, four digits and a hyphen; it holds the version, 4 for
  // random UUIDs.
  EXPECT_EQ(text[14], '4');
  EXPECT_EQ(UUID::parse(text), uuid);
  EXPECT_EQ(UUID::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  // Also 36 characters long, but with the first hyphen missing and a digit added at the end, so
  // checking the length alone would not refuse it.
  EXPECT_FALSE(UUID::parse("E621E1F8C36C-495A-93FC-0C247A3E6E5F0").has_value());
}

TEST(Date, FormattingClampsDatesOutsideTheForm) {
  // NaN compares with nothing, yet it has to land on the lower bound; 1e300 lands on the upper
  // one.
  EXPECT_EQ(formatISO8601(dateFromUnixSeconds(std::numeric_limits<double>::quiet_NaN())), "0001-01-01T00:00:00Z");
  EXPECT_EQ(formatISO8601(dateFromUnixSeconds(1e300)), "9999-12-31T23:59:59Z");
}

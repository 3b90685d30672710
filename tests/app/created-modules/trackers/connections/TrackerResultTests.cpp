// A tracker's answer: every bound of the result check, discovered APIs, the
// records of an explorer, and the JSON form that reads back equal.
#include <gtest/gtest.h>

#include <functional>

#include "app/created-modules/trackers/ModuleTrackerResult.h"
#include "app/support/QtPrinters.h"

namespace {

using namespace Orvanta;

// Builds one answer that passes the check, changes it row by row to find where the check starts to
// refuse, then sends answers through their JSON form and back. The first row proves the unchanged
// answer valid, so a refusal in a later row comes from that row's change. Several limits are tried
// from both sides: 4096 and 4097 bytes, five and six sources, 100 and 100.5 credits. The second
// test covers a full round trip, the key left out when there is no API, and the refusal of a
// missing or mistyped field.
ModuleTrackerResult answer() {
  ModuleTrackerResult result;
  result.value = QStringLiteral("$9,412 per tonne");
  result.sources = {{QStringLiteral("Exchange"), QStringLiteral("https://www.example.com/copper")}};
  result.creditsUsed = 1.5;
  return result;
}

TEST(TrackerResult, EveryBoundOfTheCheck) {
  const QString bounded = QStringLiteral("The lookup did not return a bounded answer with valid sources.");
  const QString readOnly = QStringLiteral("Discovered APIs must be public and read-only.");
  const ModuleTrackerSource source{QStringLiteral("S"), QStringLiteral("https://example.org/a")};
  struct Case {
    const char* name;
    std::function<void(ModuleTrackerResult&)> change;
    // Empty when the changed answer must still pass.
    QString message;
  };
  // The pointer row repeats "/a" 17 times, one segment past the limit of 16. The last row clears
  // the value as well as adding a bad record and still expects the records message, so a blank
  // value must not hide a records error.
  const Case cases[] = {
      {"as given", [](auto&) {}, {}},
      {"blank value", [](auto& r) { r.value = QStringLiteral(" \n"); }, bounded},
      {"4096-byte value", [](auto& r) { r.value = QString(4096, u'v'); }, {}},
      {"4097-byte value", [](auto& r) { r.value = QString(4097, u'v'); }, bounded},
      {"no source", [](auto& r) { r.sources.clear(); }, bounded},
      {"five sources", [&](auto& r) { r.sources = {source, source, source, source, source}; }, {}},
      {"six sources", [&](auto& r) { r.sources = {source, source, source, source, source, source}; }, bounded},
      {"100 credits", [](auto& r) { r.creditsUsed = 100; }, {}},
      {"negative credits", [](auto& r) { r.creditsUsed = -0.5; }, bounded},
      {"credits past 100", [](auto& r) { r.creditsUsed = 100.5; }, bounded},
      {"NaN credits", [](auto& r) { r.creditsUsed = std::nan(""); }, bounded},
      {"empty title", [](auto& r) { r.sources[0].title.clear(); }, bounded},
      {"plain http source", [](auto& r) { r.sources[0].url = QStringLiteral("http://example.com/"); }, bounded},
      {"public api", [](auto& r) { r.api = ModuleRecipe::Connection{QStringLiteral("https://api.example.com/v1"), QStringLiteral("/price"), {}, false}; }, {}},
      {"api with token", [](auto& r) { r.api = ModuleRecipe::Connection{QStringLiteral("https://api.example.com/v1"), {}, {}, true}; }, readOnly},
      {"api with body", [](auto& r) { r.api = ModuleRecipe::Connection{QStringLiteral("https://api.example.com/v1"), {}, QStringLiteral("{}"), false}; }, readOnly},
      {"api pointer too deep", [](auto& r) { r.api = ModuleRecipe::Connection{QStringLiteral("https://api.example.com/v1"), QStringLiteral("/a").repeated(17), {}, false}; },
       QStringLiteral("Use a JSON pointer such as /status/value, with at most 16 segments.")},
      {"records first", [](auto& r) { r.value.clear(); r.records = QList<ModuleDataRecord>{{{}, QStringLiteral("x"), {}, {1.0}}}; },
       QStringLiteral("Data must fit 128 unique records, eight numeric fields and 16 KiB. Use a smaller source query.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh answer for each row, or the changes would pile up and a later row could fail for an
    // earlier reason.
    auto result = answer();
    c.change(result);
    const auto error = result.validate();
    EXPECT_EQ(error ? error->message : QString(), c.message);
  }
}

TEST(TrackerResult, TheJSONFormReadsBackEqual) {
  auto result = answer();
  result.api = ModuleRecipe::Connection{QStringLiteral("https://api.example.com/v1"), QStringLiteral("/p"), {}, false};
  // The nullopt stands for a gap among the numbers; it has to survive the round trip in its place,
  // or the comparison below fails.
  result.records = QList<ModuleDataRecord>{{QStringLiteral("a"), QStringLiteral("A"), {}, {1.0, std::nullopt}}};
  const auto decoded = decodeModuleTrackerResult(encodeJSON(result));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, result);
  EXPECT_FALSE(encodeJSON(answer()).contains("api"));
  auto missing = encodeJSON(answer());
  missing.erase("creditsUsed");
  EXPECT_FALSE(decodeModuleTrackerResult(missing));
  auto wrongType = encodeJSON(answer());
  // A number where text belongs, nested inside the list, so the decoder has to check types below
  // the top level too.
  wrongType["sources"][0]["url"] = 5;
  EXPECT_FALSE(decodeModuleTrackerResult(wrongType));
}

}  // namespace

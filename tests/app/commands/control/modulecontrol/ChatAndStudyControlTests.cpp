// The AI Chat module's placement and the created-module commands' checks,
// the vocabulary study's difficulty and its refusals, and the orbital
// atlas's date argument.
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "app/commands/control/AIModuleHandlers.h"
#include "app/support/QtPrinters.h"
#include "tests/app/commands/control/modulecontrol/ControlFixture.h"

namespace {

using namespace Orvanta;

// Runs tables of commands against one model and compares whole answers, covering chat placement,
// created-module requests, vocabulary difficulty and the atlas's date argument. A row names the
// module, the command, its JSON arguments and the full expected answer. Rows run in order and keep
// their effects, so a status row reports what an earlier configure row set. The date test calls
// the parsing function directly and then confirms through the moon's configure that the command
// applies the same range.
struct Case {
  const char* module;
  const char* command;
  const char* arguments;
  const char* expected;
};

class ChatAndStudyControl : public OrvantaTest::ControlFixture {
 protected:
  // Answers must match in full, so a changed word fails a row. The streamed module, command and
  // arguments tell which row it was, since they all share this one assertion.
  void expectAll(std::initializer_list<Case> cases) {
    for (const auto& test : cases) {
      EXPECT_EQ(control(test.module, test.command, test.arguments), QString::fromUtf8(test.expected))
          << test.module << ' ' << test.command << ' ' << test.arguments;
    }
  }
};

TEST_F(ChatAndStudyControl, AIChatPlacementAndCreatorChecks) {
  // The placement is set explicitly so that the first status row does not depend on the default.
  model().setAIChatIsDetached(false);
  // Arguments are checked before the creator is looked for, so a row that ends in "Module Creator
  // is not available." has passed the checks. For a revision that takes the lower-case prefix
  // created: and a bare UUID; no prefix, a capital C or braces are refused. A prompt that is null
  // or a number is refused, yet leaving it out of create_module is allowed. Module and command
  // names are trimmed and matched without regard to case, as " AIChat " shows.
  expectAll({
      {"aiChat", "status", "{}", "ok: AI Chat: Orvanta AI, in dashboard."},
      {"aiChat", "configure", R"({"detached":"yes"})", "error: Invalid app action: 'detached' must be true or false"},
      {"aiChat", "configure", R"({"detached":true})", "ok: AI Chat: Orvanta AI, detached."},
      {" AIChat ", "Status", "{}", "ok: AI Chat: Orvanta AI, detached."},
      {"aiChat", "create_module", R"({"prompt":null})",
       "error: Invalid app action: prompt must describe the requested module"},
      {"aiChat", "create_module", R"({"prompt":42})",
       "error: Invalid app action: prompt must describe the requested module"},
      {"aiChat", "revise_module", "{}", "error: Invalid app action: Supply prompt and id for a revision"},
      {"aiChat", "revise_module", R"({"prompt":"add a chart"})", "error: The app action requires 'id'."},
      {"aiChat", "revise_module", R"({"prompt":"add a chart","id":"6F1C6F4C-1B9E-4C47-9D9B-0C7A3C5D2E10"})",
       "error: Invalid app action: Read modules for the created-module ID to revise"},
      {"aiChat", "revise_module", R"({"prompt":"add a chart","id":"Created:6F1C6F4C-1B9E-4C47-9D9B-0C7A3C5D2E10"})",
       "error: Invalid app action: Read modules for the created-module ID to revise"},
      {"aiChat", "revise_module", R"({"prompt":"add a chart","id":"created:{6F1C6F4C-1B9E-4C47-9D9B-0C7A3C5D2E10}"})",
       "error: Invalid app action: Read modules for the created-module ID to revise"},
      {"aiChat", "revise_module", R"({"prompt":"add a chart","id":"created:6F1C6F4C-1B9E-4C47-9D9B-0C7A3C5D2E10"})",
       "error: Module Creator is not available."},
      {"aiChat", "create_module", "{}", "error: Module Creator is not available."},
      {"aiChat", "normal_chat", "{}", "error: Module Creator is not available."},
      {"aiChat", "undock", "{}", "error: Invalid app action: unsupported AI Chat command 'undock'"},
  });
}

TEST_F(ChatAndStudyControl, ConfiguringTheCurrentPlacementStillSavesIt) {
  model().setAIChatIsDetached(true);
  QSignalSpy changed(&model(), &AppModel::aiChatIsDetachedChanged);
  // The stored value is changed behind the model's back, so the two disagree: the model says
  // detached and the store says false.
  store().set(QStringLiteral("aiChatIsDetached"), false);
  EXPECT_EQ(reply("aiChat", "configure", R"({"detached":true})"), "AI Chat: Orvanta AI, detached.");
  // No signal is sent because the model's value did not change, yet the store must be written.
  // Skipping the write for an equal value would leave false to be read at the next start.
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(store().boolValue(QStringLiteral("aiChatIsDetached")), true);
}

TEST_F(ChatAndStudyControl, VocabularyDifficultyAndRefusals) {
  model().setVocabularyDifficulty(VocabularyDifficulty::beginner);
  // Difficulty names are case-sensitive, unlike module and command names, and level is not taken
  // in place of difficulty. Both refusals leave beginner in force until the expert row.
  expectAll({
      {"vocabularyStudy", "status", "{}", "ok: Vocabulary Study: beginner; no card loaded."},
      {"vocabularyStudy", "configure", R"({"difficulty":"Beginner"})",
       "error: Invalid app action: difficulty must be beginner, intermediate, advanced, or expert"},
      {"vocabularyStudy", "configure", R"({"level":"expert"})", "error: The app action requires 'difficulty'."},
      {"vocabularyStudy", "configure", R"({"difficulty":"expert"})", "ok: Vocabulary Study: expert; no card loaded."},
      {"vocabularyStudy", "reset", "{}", "error: Vocabulary Study cannot be controlled by the assistant yet."},
  });
  EXPECT_EQ(model().vocabularyDifficulty(), VocabularyDifficulty::expert);
  // Without an AI connection every card command, known or not, asks for it.
  auto connecting = model().vocabularyStudyConnectionAsync();
  // The value_or turns a failed lookup into no connection, so both cases enter the block. On a
  // machine where a connection is found the rows are skipped, because the commands would then get
  // past this check.
  if (!QCoro::waitFor(connecting).value_or(std::nullopt)) {
    expectAll({
        {"vocabularyStudy", "next", "{}", "error: Enable AI access for vocabulary study first."},
        {"vocabularyStudy", "quiz", "{}", "error: Enable AI access for vocabulary study first."},
    });
  }
}

TEST_F(ChatAndStudyControl, PlanetaryDates) {
  struct DateCase {
    const char* zone;
    const char* arguments;
    const char* expected;  // the instant in UTC, or the error's message
  };
  // A bare day means midnight in the weather zone, and the range is judged on the resulting
  // instant. Kiritimati is 14 hours ahead of UTC, so its 2050-12-31 begins at 10:00 on the 30th.
  // The Etc names have inverted signs: GMT+5 is five hours behind, so 1800-01-01 becomes 05:00 UTC
  // and is accepted, while GMT-9 is nine hours ahead and falls back into 1799. A timestamp needs
  // its seconds and offset; milliseconds are kept.
  const DateCase cases[] = {
      {"UTC", "{}", "The app action requires 'date'."},
      {"UTC", R"({"date":"  "})", "The app action requires 'date'."},
      {"UTC", R"({"date":"2050-12-31"})", "2050-12-31T00:00:00.000Z"},
      {"Pacific/Kiritimati", R"({"date":"2050-12-31"})", "2050-12-30T10:00:00.000Z"},
      {"America/Los_Angeles", R"({"date":"2050-12-31"})", "2050-12-31T08:00:00.000Z"},
      {"UTC", R"({"date":"2050-12-31T23:59:59Z"})", "2050-12-31T23:59:59.000Z"},
      {"UTC", R"({"date":"2051-01-01T00:00:00Z"})",
       "Invalid app action: the local planetary ephemeris supports dates from 1800 through 2050"},
      {"UTC", R"({"date":"1800-01-01"})", "1800-01-01T00:00:00.000Z"},
      {"Etc/GMT+5", R"({"date":"1800-01-01"})", "1800-01-01T05:00:00.000Z"},
      {"Etc/GMT-9", R"({"date":"1800-01-01"})",
       "Invalid app action: the local planetary ephemeris supports dates from 1800 through 2050"},
      {"UTC", R"({"date":"1799-12-31"})",
       "Invalid app action: the local planetary ephemeris supports dates from 1800 through 2050"},
      {"UTC", R"({"date":"2026-02-30"})", "Invalid app action: date must use YYYY-MM-DD or an ISO-8601 timestamp"},
      {"UTC", R"({"date":"2026-2-3"})", "Invalid app action: date must use YYYY-MM-DD or an ISO-8601 timestamp"},
      {"UTC", R"({"date":"2026-02-03T10:00"})",
       "Invalid app action: date must use YYYY-MM-DD or an ISO-8601 timestamp"},
      {"UTC", R"({"date":"2026-02-03T10:00:00.250+09:00"})", "2026-02-03T01:00:00.250Z"},
  };
  for (const auto& test : cases) {
    // The zone is set for each row, so no row inherits the zone of the one before it.
    model().setWeatherTimeZoneIdentifier(QString::fromUtf8(test.zone));
    const auto date = planetaryDateArgument(model(), AIJSONValue::parse(test.arguments));
    // A date and an error are both turned into text, which lets one column of the table hold
    // either outcome; milliseconds are printed so that the .250 row can be checked.
    const QString actual = date ? date->toUTC().toString(Qt::ISODateWithMs) : message(date.error());
    EXPECT_EQ(actual, QString::fromUtf8(test.expected)) << test.zone << ' ' << test.arguments;
  }
  // The moon's configure check reads the date the same way.
  model().setWeatherTimeZoneIdentifier(QStringLiteral("UTC"));
  // The zone is back to UTC, so this day begins outside the range by itself and not through a zone
  // shift.
  EXPECT_EQ(control("moon", "configure", R"({"date":"1799-12-31"})"),
            "error: Invalid app action: the local planetary ephemeris supports dates from 1800 through 2050");
}

}  // namespace

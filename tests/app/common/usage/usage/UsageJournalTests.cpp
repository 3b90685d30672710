// Day reports: validation, caps, pruning and the stored form.
#include <gtest/gtest.h>

#include <QTimeZone>

#include <functional>
#include <vector>

#include "app/common/usage/UsageJournal.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;

// Checks the day reports as plain data, with no recorder, settings or event loop. Times are given
// as ISO text through utc, so day changes and clock jumps do not depend on when the tests run.
// Most tests walk a table of cases: they start from validReport or a freshly counted journal,
// apply one change and compare. The rules meet in the journal: count picks the UTC day and caps
// the value, prune drops days outside the window, and the encoder and decoder turn the rest into
// stored bytes and back.
QDateTime utc(const char* text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate); }

// Gives a fresh id on each call and starts with two launches, a number a later test builds on.
UsageReport validReport(const QString& day) {
  return {1, QUuid::createUuid(), day, QStringLiteral("1.4.2"), 6, {{QStringLiteral("app.launch"), 2}}};
}

TEST(UsageJournal, VocabularyAndDayKey) {
  const auto& keys = UsageReport::allowedCounterKeys();
  // Pins the size of the whole vocabulary, so adding or retiring a key has to be matched here.
  EXPECT_EQ(keys.size(), 141);
  EXPECT_TRUE(keys.contains(QStringLiteral("module.weather.expanded")));
  EXPECT_TRUE(keys.contains(QStringLiteral("module.documents.full_desktop")));
  EXPECT_FALSE(keys.contains(QStringLiteral("module.rorirEvizar.expanded")));
  // Late evening west of UTC is already the next UTC day.
  const QDateTime evening(QDate(2025, 3, 6), QTime(23, 30), QTimeZone(-5 * 3600));
  EXPECT_EQ(UsageReport::dayString(evening), QStringLiteral("2025-03-07"));
}

TEST(UsageJournal, ValidationRejectsEachBrokenField) {
  struct Case {
    const char* name;
    std::function<void(UsageReport&)> change;
    bool valid;
  };
  // Minute counters stop at 1440, the minutes of a day, and other counts at 10000, both limits
  // included. A counter of 0 is invalid: what did not happen is left out. One unknown key spoils
  // the whole report, even with a harmless value.
  const std::vector<Case> cases{
      {"untouched", [](UsageReport&) {}, true},
      {"Debian 12 kernel", [](UsageReport& r) { r.osMajor = 6; }, true},
      {"schema 2", [](UsageReport& r) { r.schema = 2; }, false},
      {"two-part version", [](UsageReport& r) { r.version = QStringLiteral("1.2"); }, false},
      {"short day", [](UsageReport& r) { r.day = QStringLiteral("2025-3-7"); }, false},
      {"os too old", [](UsageReport& r) { r.osMajor = 4; }, false},
      {"os too new", [](UsageReport& r) { r.osMajor = 100; }, false},
      {"no counters", [](UsageReport& r) { r.counters.clear(); }, false},
      {"zero counter", [](UsageReport& r) { r.counters[QStringLiteral("error.app")] = 0; }, false},
      {"retired module", [](UsageReport& r) { r.counters[QStringLiteral("module.rorirEvizar.expanded")] = 1; },
       false},
      {"minutes over a day", [](UsageReport& r) { r.counters[QStringLiteral("module.clock.visible_minutes")] = 1441; },
       false},
      {"minutes at a day", [](UsageReport& r) { r.counters[QStringLiteral("module.clock.visible_minutes")] = 1440; },
       true},
      {"count at cap", [](UsageReport& r) { r.counters[QStringLiteral("error.app")] = 10000; }, true},
      {"count over cap", [](UsageReport& r) { r.counters[QStringLiteral("error.app")] = 10001; }, false},
  };
  for (const auto& c : cases) {
    // A new report for each case, so that a single field is broken at a time.
    UsageReport report = validReport(QStringLiteral("2025-03-07"));
    c.change(report);
    EXPECT_EQ(report.isValid(), c.valid) << c.name;
  }
}

TEST(UsageJournal, CountingCapsAndStartsNewUTCDays) {
  struct Case {
    const char* key;
    std::int64_t start;
    std::int64_t after;
  };
  const std::vector<Case> cases{{"error.app", 0, 1},
                                {"error.app", 9999, 10000},
                                {"error.app", 10000, 10000},
                                {"module.clock.visible_minutes", 1439, 1440},
                                {"module.clock.visible_minutes", 1440, 1440}};
  const QDateTime at = utc("2025-03-07T12:00:00Z");
  for (const auto& c : cases) {
    UsageJournal journal;
    // The launch creates the day's report, which the next line needs in order to set the counter.
    journal.count(UsageEvent::launch(), at, QStringLiteral("1.0.0"), 6);
    // A start of 0 leaves the key absent, so the first case also shows that counting creates it at
    // 1.
    if (c.start > 0) journal.reports.back().counters[QString::fromLatin1(c.key)] = c.start;
    // At the cap the count is swallowed: 9999 becomes 10000, and 10000 stays.
    journal.count({QString::fromLatin1(c.key)}, at, QStringLiteral("1.0.0"), 6);
    ASSERT_EQ(journal.reports.size(), 1u);
    EXPECT_EQ(journal.reports.back().counters.value(QString::fromLatin1(c.key)), c.after) << c.key << c.start;
  }

  UsageJournal journal;
  // Two minutes apart but on either side of midnight UTC, so the second launch opens a report with
  // its own id.
  journal.count(UsageEvent::launch(), utc("2025-03-07T23:59:00Z"), QStringLiteral("1.0.0"), 6);
  journal.count(UsageEvent::launch(), utc("2025-03-08T00:01:00Z"), QStringLiteral("1.0.0"), 6);
  ASSERT_EQ(journal.reports.size(), 2u);
  EXPECT_EQ(journal.reports[0].day, QStringLiteral("2025-03-07"));
  EXPECT_EQ(journal.reports[1].day, QStringLiteral("2025-03-08"));
  EXPECT_NE(journal.reports[0].id, journal.reports[1].id);
}

TEST(UsageJournal, PruningKeepsTheEightDayWindow) {
  struct Case {
    const char* name;
    std::vector<QString> days;
    const char* at;
    std::vector<QString> kept;
  };
  std::vector<QString> nineDays;
  for (int day = 1; day <= 9; ++day) nineDays.push_back(QStringLiteral("2025-03-0%1").arg(day));
  // The window is the current day and the seven before it: on 2025-03-08 the first of March is
  // still kept and the last of February goes. Days after the current one go too. In the last case
  // all nine reports lie inside the window, so the limit of eight reports drops one of the two
  // dated 2025-03-02.
  const std::vector<Case> cases{
      {"nine consecutive days", nineDays, "2025-03-09T10:00:00Z", {nineDays.begin() + 1, nineDays.end()}},
      {"older than the cutoff", {QStringLiteral("2025-02-28"), QStringLiteral("2025-03-01")}, "2025-03-08T10:00:00Z",
       {QStringLiteral("2025-03-01")}},
      {"dated tomorrow", {QStringLiteral("2025-03-07"), QStringLiteral("2025-03-08")}, "2025-03-07T10:00:00Z",
       {QStringLiteral("2025-03-07")}},
      {"more than eight reports in the window",
       {QStringLiteral("2025-03-02"), QStringLiteral("2025-03-02"), QStringLiteral("2025-03-03"),
        QStringLiteral("2025-03-04"), QStringLiteral("2025-03-05"), QStringLiteral("2025-03-06"),
        QStringLiteral("2025-03-07"), QStringLiteral("2025-03-08"), QStringLiteral("2025-03-09")},
       "2025-03-09T10:00:00Z",
       {QStringLiteral("2025-03-02"), QStringLiteral("2025-03-03"), QStringLiteral("2025-03-04"),
        QStringLiteral("2025-03-05"), QStringLiteral("2025-03-06"), QStringLiteral("2025-03-07"),
        QStringLiteral("2025-03-08"), QStringLiteral("2025-03-09")}},
  };
  for (const auto& c : cases) {
    UsageJournal journal;
    for (const auto& day : c.days) journal.reports.push_back(validReport(day));
    journal.prune(utc(c.at));
    std::vector<QString> kept;
    // The days are compared in order, so pruning must also leave the reports sorted as they were.
    for (const auto& report : journal.reports) kept.push_back(report.day);
    EXPECT_EQ(kept, c.kept) << c.name;
  }

  // Clock set back a day: today's report goes as future, yesterday's counts.
  UsageJournal journal;
  journal.reports = {validReport(QStringLiteral("2025-03-06")), validReport(QStringLiteral("2025-03-07"))};
  // Counting prunes as well: the report of the 7th now lies in the future and goes, and the two
  // launches of the 6th become three.
  journal.count(UsageEvent::launch(), utc("2025-03-06T09:00:00Z"), QStringLiteral("1.4.2"), 6);
  ASSERT_EQ(journal.reports.size(), 1u);
  EXPECT_EQ(journal.reports[0].counters.value(QStringLiteral("app.launch")), 3);
}

TEST(UsageJournal, StoredFormRoundTripsAndRejectsBadData) {
  UsageJournal journal;
  journal.reports = {validReport(QStringLiteral("2025-03-06"))};
  journal.reports[0].counters.insert(QStringLiteral("module.weather.visible_minutes"), 37);
  const auto data = encodeUsageJournal(journal);
  ASSERT_TRUE(data);
  EXPECT_EQ(decodeUsageJournal(*data), journal);

  // The names are checked as text because a round trip would still succeed if encoder and decoder
  // changed a name together.
  const auto body = QString::fromUtf8(encodeUsageReport(journal.reports[0]));
  for (const char* key : {"\"schema\"", "\"id\"", "\"day\"", "\"version\"", "\"osMajor\"", "\"counters\""}) {
    EXPECT_TRUE(body.contains(QLatin1StringView(key))) << key;
  }

  struct Case {
    const char* name;
    QByteArray data;
  };
  QByteArray padded = *data;
  padded.chop(1);
  // Puts spaces before the closing brace, so the JSON stays well formed and only its size can be
  // the reason for refusal. After the chop, the spaces fill up to one byte below the limit and the
  // brace takes the last.
  padded.append(QByteArray(usageJournalByteLimit - padded.size() - 1, ' ')).append('}');
  ASSERT_EQ(padded.size(), usageJournalByteLimit);
  const std::vector<Case> cases{
      {"not JSON", "{reports"},
      {"no reports key", "{}"},
      {"missing counters",
       R"({"reports":[{"schema":1,"id":"6F1C9A52-8E0B-4C55-9B1E-0A7D3C2E4F10","day":"2025-03-06","version":"1.0.0","osMajor":6}]})"},
      {"bad id",
       R"({"reports":[{"schema":1,"id":"x","day":"2025-03-06","version":"1.0.0","osMajor":6,"counters":{}}]})"},
      {"exactly the byte limit", padded},
  };
  // The limit itself is already too much: accepted data must be smaller.
  for (const auto& c : cases) EXPECT_FALSE(decodeUsageJournal(c.data)) << c.name;
}

// The preview uses the stored form even with nothing to show, so it can be decoded again and
// yields no reports.
TEST(UsageJournal, PreviewOfAnEmptyJournal) {
  const QString text = usageJournalPreviewText({});
  EXPECT_TRUE(text.contains(QLatin1StringView("\"reports\"")));
  EXPECT_TRUE(decodeUsageJournal(text.toUtf8()).has_value());
  EXPECT_TRUE(decodeUsageJournal(text.toUtf8())->reports.empty());
}

}  // namespace
}  // namespace OrvantaTest

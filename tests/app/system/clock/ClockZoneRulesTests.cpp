// The clock's zone helpers and texts: display names, half-hour anchors,
// call times, the catalogue's search, and the formatted clock texts.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/interfaces/system/ClockSettingsTypes.h"
#include "app/platform/settings/RawValueEnum.h"
#include "app/system/AnalogClockView.h"
#include "app/system/ClockTexts.h"
#include "app/system/DesktopClockTimeZoneCatalog.h"

namespace {

namespace Zones = Orvanta::DesktopClockTimeZones;

// Reads the given time as wall time in the zone. The default day lies in January, so London is at
// GMT+0 and New York at GMT−5; a test that needs another offset passes its own day.
QDateTime local(const char* zone, int hour, int minute, int second, QDate day = QDate(2025, 1, 15)) {
  return QDateTime(day, QTime(hour, minute, second), QTimeZone(zone));
}

// displayName takes no moment, so its offset is that of the day the test runs. Exact texts are
// therefore compared only for zones that keep one offset all year.
TEST(ClockDisplayName, NamesTheCityAndTodaysOffset) {
  // The expected texts use the true minus sign, U+2212, not the ASCII hyphen, so a text written
  // with a hyphen would not match.
  const QString minus = QStringLiteral("\u2212");
  EXPECT_EQ(Zones::displayName(QStringLiteral("Asia/Kolkata")), QStringLiteral("Kolkata \u00B7 GMT+5:30"));
  EXPECT_EQ(Zones::displayName(QStringLiteral("Asia/Kathmandu")), QStringLiteral("Kathmandu \u00B7 GMT+5:45"));
  EXPECT_EQ(Zones::displayName(QStringLiteral("UTC")), QStringLiteral("UTC \u00B7 GMT+0"));
  // The city is the last part of the identifier, with underscores turned into spaces; the middle
  // part, Argentina, is dropped.
  EXPECT_EQ(Zones::displayName(QStringLiteral("America/Argentina/Buenos_Aires")),
            QStringLiteral("Buenos Aires \u00B7 GMT") + minus + QStringLiteral("3"));
  // St Johns is at −3:30 in winter and −2:30 in summer, so either text is right depending on the
  // date of the run.
  const QString stJohns = Zones::displayName(QStringLiteral("America/St_Johns"));
  EXPECT_TRUE(stJohns == QStringLiteral("St Johns \u00B7 GMT") + minus + QStringLiteral("3:30") ||
              stJohns == QStringLiteral("St Johns \u00B7 GMT") + minus + QStringLiteral("2:30"))
      << stJohns.toStdString();
  // Unknown zones show their city only; nothing shows nothing.
  EXPECT_EQ(Zones::displayName(QStringLiteral("Not/A_Zone")), QStringLiteral("A Zone"));
  EXPECT_EQ(Zones::displayName(QString()), QString());
  // Only slashes split an identifier, so the plus sign stays in the name.
  EXPECT_EQ(Zones::cityName(QStringLiteral("Etc/GMT+5")), QStringLiteral("GMT+5"));
  // With nothing between or after the slashes there is no last part to show, and the identifier
  // comes back whole instead of an empty name.
  EXPECT_EQ(Zones::cityName(QStringLiteral("//")), QStringLiteral("//"));
}

// A wall time in the zone and the wall time expected after rounding. Expected seconds are not
// listed because they must be zero.
struct HalfHourCase {
  const char* zone;
  int hour, minute, second;
  int expectedHour, expectedMinute;
};

// Rounding goes to the nearest half hour, with the exact quarter going up: 10:14:59 falls to 10:00
// while 10:15:00 rises to 10:30. 23:50 passes midnight to 0:00; only the time is compared, not the
// new date.
TEST(ClockHalfHour, SnapsToTheZonesOwnHalfHours) {
  const std::vector<HalfHourCase> cases{
      {"Europe/Berlin", 10, 14, 59, 10, 0},   {"Europe/Berlin", 10, 15, 0, 10, 30},
      {"Europe/Berlin", 10, 44, 59, 10, 30},  {"Europe/Berlin", 10, 45, 0, 11, 0},
      {"Europe/Berlin", 23, 50, 0, 0, 0},     {"Asia/Kathmandu", 10, 14, 59, 10, 0},
      {"Asia/Kathmandu", 10, 15, 0, 10, 30},  {"Asia/Kolkata", 7, 45, 0, 8, 0},
  };
  for (const auto& c : cases) {
    const QTimeZone zone(c.zone);
    const QDateTime rounded = Zones::roundedToHalfHour(local(c.zone, c.hour, c.minute, c.second), zone);
    // Converting back to the zone makes the comparison independent of the zone in which the
    // rounded value is expressed.
    const QTime shown = rounded.toTimeZone(zone).time();
    EXPECT_EQ(shown, QTime(c.expectedHour, c.expectedMinute)) << c.zone << " " << c.hour << ":" << c.minute;
  }
  // Kathmandu's hour starts at :15 in a whole-hour zone.
  const QDateTime anchor =
      Zones::roundedToHalfHour(local("Asia/Kathmandu", 10, 5, 0), QTimeZone("Asia/Kathmandu"));
  // 10:05 in Kathmandu rounds to 10:00, which at GMT+5:45 is 04:15 in London's winter. Rounding on
  // UTC's half hours would leave 0 or 30 here, so this shows that the zone's own offset counts.
  EXPECT_EQ(anchor.toTimeZone(QTimeZone("Europe/London")).time().minute(), 15);
}

// Both ends of the poor span still count as good: 1:00:00 passes and 1:00:01 does not, 7:59:59
// fails and 8:00:00 passes. Seconds therefore matter, not just the hour.
TEST(ClockCallTime, IsPoorOnlyBetweenOneAndEight) {
  const std::vector<std::pair<QTime, bool>> cases{
      {QTime(0, 0, 0), true},   {QTime(0, 30, 0), true},  {QTime(1, 0, 0), true},   {QTime(1, 0, 1), false},
      {QTime(4, 0, 0), false},  {QTime(7, 59, 59), false}, {QTime(8, 0, 0), true}, {QTime(23, 59, 0), true},
  };
  const QTimeZone tokyo("Asia/Tokyo");
  for (const auto& [time, good] : cases) {
    EXPECT_EQ(Zones::isGoodTimeForCall(QDateTime(QDate(2025, 6, 1), time, tokyo), tokyo), good)
        << time.toString().toStdString();
  }
  // The same instant judged in another zone.
  const QDateTime tokyoNoon(QDate(2025, 6, 1), QTime(12, 0), tokyo);
  // Noon in Tokyo is 03:00 UTC, and London's summer time adds an hour. Noon would be a good time
  // in Tokyo itself, so the result must come from the zone argument and not from the zone held by
  // the date.
  EXPECT_FALSE(Zones::isGoodTimeForCall(tokyoNoon, QTimeZone("Europe/London")));  // 04:00 in London
}

TEST(ClockCatalogue, ListsEveryZoneSortedByItsDisplayText) {
  const QStringList& all = Zones::sortedIdentifiers();
  ASSERT_GT(all.size(), 300);
  EXPECT_TRUE(all.contains(QStringLiteral("Europe/London")));
  // Alphabetical by city: Abidjan comes before Zurich.
  EXPECT_LT(all.indexOf(QStringLiteral("Africa/Abidjan")), all.indexOf(QStringLiteral("Europe/Zurich")));
  // A query of nothing but white space holds no tokens, so nothing is filtered out and the order
  // stays that of the full list.
  EXPECT_EQ(Zones::identifiers(QStringLiteral("  \n\t ")), all);
  // Only the system's database: none of the toolkit's own fixed offsets.
  EXPECT_FALSE(std::ranges::any_of(all, [](const QString& id) {
    // The sign is part of each prefix so that plain UTC, which may be listed, does not match.
    return id.startsWith(u"UTC+") || id.startsWith(u"UTC-");
  })) << all.filter(QStringLiteral("UTC")).join(u' ').toStdString();
}

// The system's own zone is listed even where the zone tables leave it out
// (Etc/UTC), so the default clock's row can be marked.
TEST(ClockCatalogue, HoldsTheSystemsZone) {
  const QString system = QString::fromUtf8(QTimeZone::systemTimeZoneId());
  // Checked first, because looking for an identifier that names no valid zone would say nothing
  // about the catalogue.
  ASSERT_TRUE(QTimeZone(system.toUtf8()).isValid());
  EXPECT_TRUE(Zones::sortedIdentifiers().contains(system)) << system.toStdString();
  // Guards against a second entry where the zone tables already hold the system's zone.
  EXPECT_EQ(Zones::sortedIdentifiers().count(system), 1);
}

// A zone's abbreviation and offset are those of the moment searched, also
// after a search made before a daylight-saving change.
TEST(ClockCatalogue, AbbreviationsFollowADaylightSavingChange) {
  // Fixes the locale so that the searched texts do not depend on the machine. The default holds
  // for the whole process and outlasts this test.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const QString losAngeles = QStringLiteral("America/Los_Angeles");
  // Los Angeles is at GMT−7 on this day and at GMT−8 on the winter one, both far from a change of
  // clocks.
  const QDateTime summer(QDate(2026, 7, 1), QTime(12, 0), Qt::UTC);
  const QDateTime winter(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);
  // The summer searches run before the winter ones on purpose: texts kept from the first moment
  // would still find PDT and miss PST in the second pair.
  EXPECT_TRUE(Zones::identifiers(QStringLiteral("PDT"), summer).contains(losAngeles));
  EXPECT_FALSE(Zones::identifiers(QStringLiteral("PST"), summer).contains(losAngeles));
  EXPECT_TRUE(Zones::identifiers(QStringLiteral("PST"), winter).contains(losAngeles));
  EXPECT_FALSE(Zones::identifiers(QStringLiteral("PDT"), winter).contains(losAngeles));
  // Here winter is asked before summer, so going back to an earlier moment is covered too.
  EXPECT_TRUE(Zones::searchText(losAngeles, winter).contains(QStringLiteral("GMT\u22128")));
  EXPECT_TRUE(Zones::searchText(losAngeles, summer).contains(QStringLiteral("GMT\u22127")));
}

// Tokens may come in any order and any case, and an underscore in the query works as well as a
// space.
TEST(ClockCatalogue, SearchesEveryTokenInTheZonesTexts) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const auto finds = [](const char* query, const char* zone) {
    return Zones::identifiers(QString::fromUtf8(query)).contains(QString::fromUtf8(zone));
  };
  EXPECT_TRUE(finds("new york", "America/New_York"));
  EXPECT_TRUE(finds("york new", "America/New_York"));
  EXPECT_TRUE(finds("New_York", "America/New_York"));
  EXPECT_TRUE(finds("TOKYO", "Asia/Tokyo"));
  // The identifier does not contain this word, so the match must come from another of the zone's
  // texts.
  EXPECT_TRUE(finds("pacific", "America/Los_Angeles"));
  EXPECT_TRUE(finds("sao paulo", "America/Sao_Paulo"));
  EXPECT_FALSE(finds("tokyo", "Europe/London"));
  EXPECT_TRUE(Zones::identifiers(QStringLiteral("qqqzzz")).isEmpty());
  // Accents count: the identifier has none, so an accented query only finds
  // the zone through a localized name, if at all.
  EXPECT_FALSE(Zones::matches(QStringLiteral("America/Sao_Paulo"), {QStringLiteral("s\u00E3o"), QStringLiteral("x")}));
  const QStringList found = Zones::identifiers(QStringLiteral("york"));
  QStringList ordered = found;
  // Sorts a copy by position in the full catalogue. If that changes nothing, the search has kept
  // the catalogue's order while filtering.
  std::stable_sort(ordered.begin(), ordered.end(), [&](const QString& a, const QString& b) {
    return Zones::sortedIdentifiers().indexOf(a) < Zones::sortedIdentifiers().indexOf(b);
  });
  EXPECT_EQ(found, ordered);
}

TEST(ClockTexts, FollowTheFormatAndTheLocale) {
  const QTimeZone newYork("America/New_York");
  // A Monday, the day after New York moved its clocks forward.
  const QDateTime morning = local("America/New_York", 9, 5, 0, QDate(2025, 3, 10));
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  const QLocale german(QLocale::German, QLocale::Germany);
  EXPECT_EQ(Orvanta::clockTimeText(morning, newYork, Orvanta::DesktopClockFormat::twentyFourHour, english),
            QStringLiteral("09:05"));
  const QString twelve = Orvanta::clockTimeText(morning, newYork, Orvanta::DesktopClockFormat::twelveHour, english);
  // Only the start and end are compared, since the space before AM may be an ordinary or a narrow
  // no-break one, depending on the locale data.
  EXPECT_TRUE(twelve.startsWith(QStringLiteral("9:05"))) << twelve.toStdString();
  EXPECT_TRUE(twelve.endsWith(QStringLiteral("AM"))) << twelve.toStdString();
  // "jmm" follows the locale's own hour cycle.
  EXPECT_EQ(Orvanta::clockTimeText(morning, newYork, Orvanta::DesktopClockFormat::twelveHour, german),
            QStringLiteral("09:05"));
  const QString date = Orvanta::clockDateText(morning, newYork, english);
  // Looks for the parts alone, leaving their order and punctuation to the locale.
  EXPECT_TRUE(date.contains(QStringLiteral("Mon")) && date.contains(QStringLiteral("Mar")) &&
              date.contains(QStringLiteral("10")))
      << date.toStdString();
  // The converter's twelve-hour caption asks for a day period even in German.
  const QString caption = Orvanta::converterCaptionText(morning.addSecs(6 * 3600), newYork,
                                                        Orvanta::DesktopClockFormat::twelveHour, german);
  // 9:05 plus six hours is 15:05, which must read as 3:05 with a day period and not follow the
  // German 24-hour cycle.
  EXPECT_TRUE(caption.contains(QStringLiteral("3:05"))) << caption.toStdString();
  EXPECT_TRUE(caption.contains(QStringLiteral("PM"))) << caption.toStdString();
  // An instant after a daylight-saving change shows that day's offset.
  const QDateTime winter = local("America/New_York", 12, 0, 0, QDate(2025, 3, 8));
  // addDays keeps the wall time at noon although only 47 hours pass. Noon is 17:00 UTC before New
  // York's change and 16:00 UTC after it, while London is still on GMT on both days.
  const QDateTime summer = winter.addDays(2);
  EXPECT_EQ(Orvanta::clockTimeText(winter, QTimeZone("Europe/London"), Orvanta::DesktopClockFormat::twentyFourHour),
            QStringLiteral("17:00"));
  EXPECT_EQ(Orvanta::clockTimeText(summer, QTimeZone("Europe/London"), Orvanta::DesktopClockFormat::twentyFourHour),
            QStringLiteral("16:00"));
}

// The second half begins at exactly 12:00, and midnight belongs to the first.
TEST(ClockTexts, AnalogCaptionNamesTheHalfOfTheDay) {
  const QTimeZone newYork("America/New_York");
  EXPECT_EQ(Orvanta::analogClockCaption(local("America/New_York", 15, 0, 0), newYork), QStringLiteral("New York | PM"));
  EXPECT_EQ(Orvanta::analogClockCaption(local("America/New_York", 11, 59, 0), newYork), QStringLiteral("New York | AM"));
  EXPECT_EQ(Orvanta::analogClockCaption(local("America/New_York", 0, 0, 0), newYork), QStringLiteral("New York | AM"));
  EXPECT_EQ(Orvanta::analogClockCaption(local("America/New_York", 12, 0, 0), newYork), QStringLiteral("New York | PM"));
}

TEST(AnalogClockGeometry, ScalesWithTheSmallerSideWithinItsBounds) {
  struct Case {
    double w, h, r, s;
  };
  // The third figures fit half the smaller side less 4, but at least 12: 300 / 2 − 4 = 146, while
  // 20 / 2 − 4 = 6 is raised. The fourth fit the third divided by 65, held between 0.52 and 1.15:
  // 46 / 65 is about 0.71 and stays, 146 / 65 is about 2.25 and is cut.
  for (const auto& c : std::vector<Case>{{20, 20, 12, 0.52}, {400, 300, 146, 1.15}, {100, 200, 46, 46.0 / 65}}) {
    const auto g = Orvanta::analogClockGeometry(c.w, c.h);
    EXPECT_DOUBLE_EQ(g.r, c.r);
    EXPECT_DOUBLE_EQ(g.s, c.s);
    EXPECT_DOUBLE_EQ(g.cx, c.w / 2);
    EXPECT_DOUBLE_EQ(g.cy, c.h / 2);
  }
}

// Angles are in radians, with zero pointing at three o'clock, −pi/2 at twelve and growing
// clockwise, so six o'clock is pi/2.
TEST(AnalogClockHands, PointWhereTheLocalTimeSays) {
  constexpr double pi = std::numbers::pi;
  const QTimeZone london("Europe/London");
  const auto three = Orvanta::analogClockHandAngles(local("Europe/London", 3, 0, 0), london);
  EXPECT_NEAR(three.hour, 0, 1e-12);
  EXPECT_NEAR(three.minute, -pi / 2, 1e-12);
  EXPECT_NEAR(three.second, -pi / 2, 1e-12);
  const auto halfPast = Orvanta::analogClockHandAngles(local("Europe/London", 15, 30, 0), london);
  // The hour hand moves on with the minutes, and 15:30 counts as 3.5 of 12 hours, giving pi/12.
  // The comparison is direct, so an extra full turn from using 15.5 would fail.
  EXPECT_NEAR(halfPast.hour, 2 * pi * 3.5 / 12 - pi / 2, 1e-12);
  EXPECT_NEAR(halfPast.minute, pi / 2, 1e-12);
  // Whole seconds for the second hand.
  const QDateTime fraction = local("Europe/London", 3, 0, 10).addMSecs(700);
  // 10.7 seconds must give the angle of 10, which is −pi/6.
  EXPECT_NEAR(Orvanta::analogClockHandAngles(fraction, london).second, 2 * pi * 10 / 60 - pi / 2, 1e-12);
  // One instant, two zones nine hours apart in winter.
  const QDateTime instant = local("Europe/London", 1, 0, 0);
  const auto inLondon = Orvanta::analogClockHandAngles(instant, london);
  const auto inTokyo = Orvanta::analogClockHandAngles(instant, QTimeZone("Asia/Tokyo"));
  // Differences are taken modulo a full turn, so a hand that has passed twelve does not matter.
  // Nine hours are 3 pi/2, which remainder turns into −pi/2 on both sides.
  EXPECT_NEAR(std::remainder(inTokyo.hour - inLondon.hour, 2 * pi), std::remainder(2 * pi * 9 / 12, 2 * pi), 1e-9);
}

}  // namespace

// How the mirror files a month's events under days, sorts calendars and
// titles its events; no calendar server needed.
#include <gtest/gtest.h>

#include "app/interfaces/system/CalendarDayEntry.h"
#include "app/system/evolution/EvolutionCalendarSyncService.h"

namespace {

using Orvanta::AppleCalendarEventSnapshot;

QDateTime local(int y, int m, int d, int h, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime); }
// Noon lies well inside the day, so a clock change around midnight cannot move the key to a
// neighbouring date.
QString key(int y, int m, int d) { return Orvanta::calendarDayKey(local(y, m, d, 12)); }

// An event's end is exclusive. "Late" ends at 00:00 on 6 May and is listed on the 5th only, and
// "Zero", which covers no time, is listed nowhere.
TEST(CalendarFiling, EventsListOnEveryDayTheyCoverInsideTheMonth) {
  const AppleCalendarEventSnapshot trip{"Trip", local(2025, 4, 30, 10), local(2025, 5, 2, 9), false, "Home"};
  const AppleCalendarEventSnapshot toMidnight{"Late", local(2025, 5, 5, 22), local(2025, 5, 6, 0), false, "Home"};
  const AppleCalendarEventSnapshot empty{"Zero", local(2025, 5, 7, 0), local(2025, 5, 7, 0), false, "Home"};
  const auto april = Orvanta::fileEventsByDay({trip}, QDate(2025, 4, 1));
  // The trip runs into May, but a month's result holds only its own days, and days without events
  // get no entry.
  EXPECT_EQ(april.size(), 1u);
  EXPECT_TRUE(april.contains(key(2025, 4, 30)));
  // Any day can name the month: passing the 20th still files the trip under the 1st and 2nd.
  const auto may = Orvanta::fileEventsByDay({trip, toMidnight, empty}, QDate(2025, 5, 20));
  EXPECT_TRUE(may.contains(key(2025, 5, 1)));
  EXPECT_TRUE(may.contains(key(2025, 5, 2)));
  EXPECT_FALSE(may.contains(key(2025, 5, 3)));
  EXPECT_TRUE(may.contains(key(2025, 5, 5)));
  EXPECT_FALSE(may.contains(key(2025, 5, 6)));
  EXPECT_FALSE(may.contains(key(2025, 5, 7)));
}

TEST(CalendarFiling, ADayListsAllDayFirstThenByStartEndAndTitle) {
  const AppleCalendarEventSnapshot nine{"Nine", local(2025, 5, 5, 9), local(2025, 5, 5, 10), false, "Home"};
  const AppleCalendarEventSnapshot eight{"Eight", local(2025, 5, 5, 8), local(2025, 5, 5, 9), false, "Home"};
  const AppleCalendarEventSnapshot allDay{"All", local(2025, 5, 5, 0), local(2025, 5, 6, 0), true, "Home"};
  const AppleCalendarEventSnapshot beta{"beta", local(2025, 5, 5, 11), local(2025, 5, 5, 12), false, "Home"};
  const AppleCalendarEventSnapshot alpha{"Alpha", local(2025, 5, 5, 11), local(2025, 5, 5, 12), false, "Home"};
  // The input is out of order on purpose. "beta" comes before "Alpha" with the same start and end,
  // so only the title can put them right.
  const auto byDay = Orvanta::fileEventsByDay({nine, eight, beta, allDay, alpha}, QDate(2025, 5, 1));
  const auto& list = byDay.at(key(2025, 5, 5));
  QStringList titles;
  for (const auto& event : list) titles << event.title;
  EXPECT_EQ(titles, (QStringList{"All", "Eight", "Nine", "Alpha", "beta"}));
}

TEST(CalendarFiling, CalendarsSortByDisplayNameIgnoringCase) {
  // Case matters for both pairs: by character code "Beta" would precede "alpha", and "Work" would
  // precede "iCloud". An empty third field leaves the name without a dash.
  Orvanta::AppleCalendarOptions options{{"3", "Home", "Work"}, {"1", "Beta", ""}, {"2", "Home", "iCloud"},
                                        {"4", "alpha", ""}};
  Orvanta::sortCalendarOptions(options);
  QStringList names;
  for (const auto& option : options) names << Orvanta::displayName(option);
  EXPECT_EQ(names, (QStringList{"alpha", "Beta", "Home \u2014 iCloud", "Home \u2014 Work"}));
}

TEST(CalendarFiling, TitleIsTheFirstLineAndTheLinkNamesTheDay) {
  // The carriage return must go along with the line feed, or it would stay at the end of the
  // title. U+2028 ends the first line too.
  EXPECT_EQ(Orvanta::EvolutionCalendarSyncService::entryTitle("First line\r\nSecond"), QStringLiteral("First line"));
  EXPECT_EQ(Orvanta::EvolutionCalendarSyncService::entryTitle(QStringLiteral("One\u2028Two")), QStringLiteral("One"));
  // The link has to stay the same for a given day, because a save without a stored identifier
  // finds its event by it.
  EXPECT_EQ(Orvanta::EvolutionCalendarSyncService::entryLink("2025-03-14"),
            QStringLiteral("tessarine://calendar-entry/2025-03-14"));
}

}  // namespace

#pragma once
// What the shared calendar's service and the settings share about its
// calendars and events: their display names, their order, and a month's
// events filed by day.
//
// Thread: any (plain values).
#include "app/interfaces/system/CalendarSyncServicing.h"

namespace Orvanta {

// The events of one month filed under each local day they cover inside it,
// each day's list sorted all-day first, then by start, end and title.
AppleCalendarEventsByDay fileEventsByDay(const QList<AppleCalendarEventSnapshot>& events, const QDate& month);

// Sorted by display name ("Home — iCloud"), case-insensitive in the user's
// locale; equal names keep their order.
void sortCalendarOptions(AppleCalendarOptions& options);
QString displayName(const AppleCalendarOption& option);

}  // namespace Orvanta

/*
 * Keeps one maker for the whole process in a function-local static: it is empty until the first
 * install, and a later install replaces it for readers that hold the returned reference too.
 */
#include "app/interfaces/system/CalendarSyncServicing.h"

namespace Orvanta {

namespace {
CalendarSyncServiceMaker& calendarSyncServiceMaker() {
  static CalendarSyncServiceMaker maker;
  return maker;
}
}  // namespace

void installCalendarSyncServiceMaker(CalendarSyncServiceMaker maker) { calendarSyncServiceMaker() = std::move(maker); }

const CalendarSyncServiceMaker& installedCalendarSyncServiceMaker() { return calendarSyncServiceMaker(); }

}  // namespace Orvanta

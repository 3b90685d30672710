#pragma once
// The calendar module's dates: the weekday row and the cells of a month
// (blank cells before the first, then every day, the last row unpadded),
// month steps, "today", and the texts of the day view (event times, tool
// tips, the save status). Days are Gregorian dates in local time, the same
// days the entries are keyed by. Pure; main thread for localised texts.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

#include "app/interfaces/system/CalendarSyncServicing.h"

namespace Orvanta {

// The seven very short stand-alone weekday symbols in upper case, starting
// with `firstWeekday`.
QStringList calendarWeekdaySymbols(Qt::DayOfWeek firstWeekday, const QLocale& locale = QLocale());

// None for a blank cell. Empty for an invalid month.
QList<std::optional<QDate>> calendarMonthDays(const QDate& displayedMonth, Qt::DayOfWeek firstWeekday);

// `date` moved by whole months, other fields kept (clamped to the month's
// last day); `date` itself when no such date exists.
QDateTime shiftedMonth(const QDateTime& date, int months);

bool isSameLocalDay(const QDate& day, const QDateTime& instant);

// The month header ("January 2026") and the day title ("Tue, Dec 16").
QString calendarMonthTitle(const QDateTime& displayedMonth);
QString calendarDayTitle(const QDate& day);
// The refresh task's identity: "Jan 2026-true".
QString calendarRefreshIdentity(const QDateTime& displayedMonth, bool syncWithFullAccess);

// "All day", "09:00–10:00", or dates with times when the event reaches
// into another day.
QString calendarEventTimeText(const AppleCalendarEventSnapshot& event, const QDate& day);
// Title, time text and calendar, joined by " — ".
QString calendarEventHelpText(const AppleCalendarEventSnapshot& event, const QDate& day);
// "Saved locally" or "Local + desktop calendar", then " · Reminder " and the date.
QString calendarSaveStatusText(bool syncWithFullAccess, const std::optional<QDateTime>& reminderDate);

}  // namespace Orvanta

/*
 * Turns calendar dates into the cells and texts of a month view. The weekday symbols and the day
 * cells are computed apart from each other, so both need the same first weekday for the columns to
 * line up. Every date text passes through localText, where the locale decides the order of the
 * fields; fixed words go through tr. No function stores anything between calls.
 */
#include "app/system/CalendarMonthGrid.h"

#include <QCoreApplication>
#include <QTimeZone>

#include "app/system/ClockTexts.h"

namespace Orvanta {

namespace {
QString tr(const char* text) { return QCoreApplication::translate("Orvanta::DesktopCalendarModule", text); }

QString localText(const QDateTime& date, const char* skeleton) {
  return formatDateTemplate(date, QTimeZone::systemTimeZone(), QString::fromLatin1(skeleton));
}
}  // namespace

QStringList calendarWeekdaySymbols(Qt::DayOfWeek firstWeekday, const QLocale& locale) {
  QStringList symbols;
  for (int i = 0; i < 7; ++i) {
    // Qt numbers the days 1 (Monday) to 7 (Sunday), so the sum wraps from zero and is shifted back
    // by one. Starting on Sunday, i = 0 gives 6 % 7 + 1 = 7 and i = 1 gives 7 % 7 + 1 = 1, Monday.
    const int day = (static_cast<int>(firstWeekday) - 1 + i) % 7 + 1;
    symbols.append(locale.standaloneDayName(day, QLocale::NarrowFormat).toUpper());
  }
  return symbols;
}

QList<std::optional<QDate>> calendarMonthDays(const QDate& displayedMonth, Qt::DayOfWeek firstWeekday) {
  QList<std::optional<QDate>> cells;
  if (!displayedMonth.isValid()) return cells;
  const QDate first(displayedMonth.year(), displayedMonth.month(), 1);
  // Adding 7 keeps the remainder from going negative. A month that begins on a Thursday (4) in a
  // week that begins on Sunday (7) gets (4 - 7 + 7) % 7 = 4 blanks.
  const int blanks = (first.dayOfWeek() - static_cast<int>(firstWeekday) + 7) % 7;
  for (int i = 0; i < blanks; ++i) cells.append(std::nullopt);
  for (int d = 0; d < first.daysInMonth(); ++d) cells.append(first.addDays(d));
  return cells;
}

QDateTime shiftedMonth(const QDateTime& date, int months) {
  const QDateTime shifted = date.addMonths(months);
  return shifted.isValid() ? shifted : date;
}

bool isSameLocalDay(const QDate& day, const QDateTime& instant) { return instant.toLocalTime().date() == day; }

QString calendarMonthTitle(const QDateTime& displayedMonth) { return localText(displayedMonth, "MMMMy"); }

QString calendarDayTitle(const QDate& day) {
  // Noon keeps the day whatever the offset change of that day.
  return localText(QDateTime(day, QTime(12, 0), Qt::LocalTime), "EEEMMMd");
}

QString calendarRefreshIdentity(const QDateTime& displayedMonth, bool syncWithFullAccess) {
  return localText(displayedMonth, "yMMM") + QLatin1Char('-') +
         (syncWithFullAccess ? QStringLiteral("true") : QStringLiteral("false"));
}

QString calendarEventTimeText(const AppleCalendarEventSnapshot& event, const QDate& day) {
  if (event.isAllDay) return tr("All day");
  const QString dash = QStringLiteral("\u2013");
  // Both ends must fall on this day for the short form. An event from 22:00 to midnight ends on
  // the next date, so it takes the long form.
  if (isSameLocalDay(day, event.startDate) && isSameLocalDay(day, event.endDate)) {
    return localText(event.startDate, "jmm") + dash + localText(event.endDate, "jmm");
  }
  return localText(event.startDate, "yMMMdjmm") + dash + localText(event.endDate, "yMMMdjmm");
}

QString calendarEventHelpText(const AppleCalendarEventSnapshot& event, const QDate& day) {
  // The three values go into one arg call, which substitutes them in a single pass: a title that
  // itself contains "%2" stays as it is.
  return tr("%1 \u2014 %2 \u2014 %3").arg(event.title, calendarEventTimeText(event, day), event.calendarTitle);
}

QString calendarSaveStatusText(bool syncWithFullAccess, const std::optional<QDateTime>& reminderDate) {
  const QString base = syncWithFullAccess ? tr("Local + desktop calendar") : tr("Saved locally");
  if (!reminderDate) return base;
  return tr("%1 \u00B7 Reminder %2").arg(base, localText(*reminderDate, "yMMMdjmm"));
}

}  // namespace Orvanta

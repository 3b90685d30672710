/*
 * Prepares calendar data for display: it names and sorts the selectable calendars and files a
 * month's events under the day keys made by calendarDayKey.
 */
#include "app/interfaces/system/CalendarOptions.h"

#include <QCollator>

#include <algorithm>

#include "app/interfaces/system/CalendarDayEntry.h"

namespace Orvanta {

QString displayName(const AppleCalendarOption& option) {
  if (option.sourceTitle.isEmpty()) return option.title;
  return option.title + QStringLiteral(" \u2014 ") + option.sourceTitle;
}

// Sorting by the full display name puts calendars with the same title in order of their source;
// names that compare equal keep their given order.
void sortCalendarOptions(AppleCalendarOptions& options) {
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(options.begin(), options.end(), [&](const AppleCalendarOption& a, const AppleCalendarOption& b) {
    return collator.compare(displayName(a), displayName(b)) < 0;
  });
}

AppleCalendarEventsByDay fileEventsByDay(const QList<AppleCalendarEventSnapshot>& events, const QDate& month) {
  AppleCalendarEventsByDay byDay;
  const QDate first(month.year(), month.month(), 1);
  const QDateTime monthStart = first.startOfDay(Qt::LocalTime);
  const QDateTime monthEnd = first.addMonths(1).startOfDay(Qt::LocalTime);
  for (const auto& event : events) {
    // Clipping to the month files an event from 27 February to 2 March under 1 and 2 March only.
    // One wholly outside the month gets a first day after its last, so the loop never runs.
    const QDate firstDay = std::max(event.startDate, monthStart).toLocalTime().date();
    // The end is exclusive: an event from 22:00 on the 10th to midnight starting the 12th belongs
    // to the 10th and 11th.
    const QDate lastDay = std::min(event.endDate.addSecs(-1), monthEnd.addSecs(-1)).toLocalTime().date();
    for (QDate day = firstDay; day.isValid() && day <= lastDay; day = day.addDays(1)) {
      byDay[calendarDayKey(QDateTime(day, QTime(12, 0), Qt::LocalTime))].append(event);
    }
  }
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  for (auto& [key, list] : byDay) {
    std::stable_sort(list.begin(), list.end(), [&](const auto& a, const auto& b) {
      if (a.isAllDay != b.isAllDay) return a.isAllDay;
      if (a.startDate != b.startDate) return a.startDate < b.startDate;
      if (a.endDate != b.endDate) return a.endDate < b.endDate;
      return collator.compare(a.title, b.title) < 0;
    });
  }
  return byDay;
}

}  // namespace Orvanta

// The calendar, note and todo scopes: the user's own writing, every free-text
// field bounded before it is placed.
#include <QStringList>

#include <algorithm>

#include "app/assistant/prompts/AIAppData.h"
#include "app/commands/app-data-scopes/AIAppDataScopeTexts.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

using namespace AIAppData;

// These limits cap the number of lines, while the bounds at each field cap its length; the two
// together keep the size of the section in check. At most 60 days of 20 events make 1200 event
// lines.
constexpr int dayLimit = 60;
constexpr int eventsPerDayLimit = 20;
constexpr int calendarLimit = 50;
constexpr int todoLimit = 100;

QString linesOr(const QStringList& lines, const QString& placeholder) {
  return lines.isEmpty() ? placeholder : lines.join(u'\n');
}

// The source tells apart calendars with the same title. It is left out when empty, so the name
// does not end in a dangling dash.
QString calendarDisplayName(const AppleCalendarOption& option) {
  if (option.sourceTitle.isEmpty()) return option.title;
  return option.title + QStringLiteral(" \u2014 ") + option.sourceTitle;
}

}  // namespace

QString calendarAppDataText(const AppModel& model, const QTimeZone& zone) {
  // std::map keeps its keys in ascending string order.
  QStringList localLines;
  int days = 0;
  for (const auto& [dayKey, entry] : model.calendarEntries()) {
    // The counter rises for each key visited, before the empty-text test below, so a day without
    // text still uses one of the 60 places. Keys 1 to 60 are handled and the 61st ends the loop.
    if (days++ == dayLimit) break;
    if (entry.text.isEmpty()) continue;
    QString line = QStringLiteral("- ") + dayKey + QStringLiteral(": ") + boundedText(entry.text, 1000);
    if (entry.reminderDate) line += QStringLiteral("; reminder ") + timestampText(*entry.reminderDate, zone);
    localLines.append(line);
  }
  QStringList eventLines;
  // The desktop events get their own allowance of days, so the counter has to start again.
  days = 0;
  for (const auto& [dayKey, events] : model.appleCalendarEventsByDay()) {
    if (days++ == dayLimit) break;
    // The cap applies within each day, so one crowded day cannot push out the days after it. The
    // first 20 are taken in the stored order.
    for (qsizetype index = 0; index < std::min<qsizetype>(events.size(), eventsPerDayLimit); ++index) {
      const auto& event = events[index];
      QString line = QStringLiteral("- ") + dayKey + QStringLiteral(": ") + boundedText(event.title, 500) +
                     QStringLiteral("; ");
      // The conditional binds more loosely than +, so both the start and the end belong to the
      // second branch, and an all-day event shows no times.
      line += event.isAllDay ? QStringLiteral("all day")
                             : QStringLiteral("starts ") + timestampText(event.startDate, zone) +
                                   QStringLiteral("; ends ") + timestampText(event.endDate, zone);
      line += QStringLiteral("; calendar ") + boundedText(event.calendarTitle, 300);
      eventLines.append(line);
    }
  }
  QStringList calendarLines;
  const auto& calendars = model.availableAppleCalendars();
  for (qsizetype index = 0; index < std::min<qsizetype>(calendars.size(), calendarLimit); ++index) {
    // The name is limited after title and source have been joined, so 300 covers both. The
    // identifier is limited separately.
    calendarLines.append(QStringLiteral("- id ") + boundedText(calendars[index].id, 500) + QStringLiteral("; ") +
                         boundedText(calendarDisplayName(calendars[index]), 300));
  }
  // Sync counts as active when the setting is on, the service exists and full access has been
  // granted. The service is tested before it is dereferenced, so this order matters.
  const bool syncActive = model.syncsCalendarEntriesToApple() && model.calendarSyncService &&
                          model.calendarSyncService->hasFullAccess();
  return QStringLiteral("Orvanta local calendar entries:\n") + linesOr(localLines, QStringLiteral("- none")) +
         QStringLiteral(
             "\nCached desktop calendar events with local start and end times (only if sync/access is enabled):\n") +
         linesOr(eventLines, QStringLiteral("- none cached")) + QStringLiteral("\nDesktop calendar sync: ") +
         (syncActive ? QStringLiteral("active") : QStringLiteral("inactive")) + QStringLiteral("; selected id: ") +
         model.selectedAppleCalendarIdentifier() + QStringLiteral("\nAvailable desktop calendars:\n") +
         linesOr(calendarLines, QStringLiteral("- none cached"));
}

QString noteAppDataText(const AppModel& model) {
  // Trimming comes before the empty test, so a note made of blanks or newlines counts as empty. It
  // also means the 20000 limit is not spent on surrounding whitespace.
  const QString note = model.desktopNote().trimmed();
  if (note.isEmpty()) return QStringLiteral("The Orvanta desktop note is empty.");
  return QStringLiteral("Orvanta desktop note:\n") + boundedText(note, 20000);
}

QString todosAppDataText(const AppModel& model) {
  const auto& items = model.todoItems();
  if (items.isEmpty()) return QStringLiteral("The Orvanta todo list is empty.");
  // Reminders are rendered in the weather location's zone, because this scope is not handed one as
  // the calendar scope is.
  const QTimeZone zone = zoneOrSystem(model.weatherTimeZoneIdentifier());
  QStringList lines;
  // The first 100 items are taken in list order, completed ones included, so finished items can
  // use up places ahead of open ones.
  for (qsizetype index = 0; index < std::min<qsizetype>(items.size(), todoLimit); ++index) {
    const auto& item = items[index];
    // The state is written as a checkbox, "[x]" for completed and "[ ]" for open, after the
    // identifier that tells apart items with the same text.
    QString line = QStringLiteral("- id ") + uuidText(item.id) + QStringLiteral(" [") +
                   (item.isCompleted ? u'x' : u' ') + QStringLiteral("] ") + boundedText(item.text, 1000);
    if (item.reminderDate) line += QStringLiteral("; reminder ") + timestampText(*item.reminderDate, zone);
    lines.append(line);
  }
  return lines.join(u'\n');
}

}  // namespace Orvanta

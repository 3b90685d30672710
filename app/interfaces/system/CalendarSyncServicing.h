#pragma once
// The desktop's shared calendar as the calendar module mirrors into it: the
// writable calendars, the events of a month, and one all-day event per day
// entry. The application installs the implementation; the model only holds
// this interface.
//
// Owner: the application; the model shares it.
// Thread: main thread; the waiting calls resume on it.
// Failures: CalendarSyncFailure, either one of the CalendarSyncError cases
// with its fixed text or the calendar store's own description.
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

namespace Orvanta {

// One writable calendar.
struct AppleCalendarOption {
  QString id;
  QString title;
  QString sourceTitle;

  friend bool operator==(const AppleCalendarOption&, const AppleCalendarOption&) = default;
};

// One event of the shared calendar, as shown beside the day entries.
struct AppleCalendarEventSnapshot {
  QString title;
  QDateTime startDate;
  QDateTime endDate;
  bool isAllDay = false;
  QString calendarTitle;

  friend bool operator==(const AppleCalendarEventSnapshot&, const AppleCalendarEventSnapshot&) = default;
};

using AppleCalendarOptions = QList<AppleCalendarOption>;
// Events by day key ("yyyy-MM-dd").
using AppleCalendarEventsByDay = std::map<QString, QList<AppleCalendarEventSnapshot>>;

enum class CalendarSyncError { accessDenied, noWritableCalendar };

// The fixed English texts (also the translation keys).
inline std::string_view message(CalendarSyncError error) {
  switch (error) {
    case CalendarSyncError::accessDenied:
      return "Calendar access is unavailable. Check that the desktop's calendar service (Evolution Data Server) is "
             "running, then retry.";
    case CalendarSyncError::noWritableCalendar:
      return "No writable desktop calendar is available.";
  }
  return {};
}

inline QString localizedMessage(CalendarSyncError error) {
  return QCoreApplication::translate("Orvanta::AppModel", message(error).data());
}

struct CalendarSyncFailure {
  std::optional<CalendarSyncError> error;
  QString localizedDescription;

  static CalendarSyncFailure of(CalendarSyncError error) { return {error, localizedMessage(error)}; }
};

// One day entry to write: the untrimmed text, the event that mirrors it
// (if any), its reminder and the target calendar (empty: the default one).
struct CalendarSyncRequest {
  QString dayKey;
  QDate day;
  QString text;
  std::optional<QString> eventIdentifier;
  std::optional<QDateTime> reminderDate;
  QString calendarIdentifier;
};

class CalendarSyncServicing {
 public:
  virtual ~CalendarSyncServicing() = default;

  // Whether full access to the events is granted now; no prompt.
  virtual bool hasFullAccess() const = 0;
  // Asks for full access; true when granted.
  virtual QCoro::Task<std::expected<bool, CalendarSyncFailure>> requestAccess() = 0;
  // The calendars that accept new events; empty without full access.
  virtual AppleCalendarOptions writableCalendars() const = 0;
  virtual std::optional<QString> defaultCalendarIdentifier() const = 0;
  // The events of the calendar month holding `date`, under each day they
  // cover; empty without full access.
  virtual QCoro::Task<AppleCalendarEventsByDay> events(QDateTime date) = 0;
  // Writes the day as an all-day event and returns its identifier; a blank
  // text removes the day's event and returns none. Fails with accessDenied
  // without full access and noWritableCalendar without a target.
  virtual QCoro::Task<std::expected<std::optional<QString>, CalendarSyncFailure>> sync(CalendarSyncRequest request) = 0;
};

// The module areas install the shared calendar's service before the
// application runs; it is made once the model exists, before the first
// calendar refresh. Main thread only.
using CalendarSyncServiceMaker = std::function<std::shared_ptr<CalendarSyncServicing>()>;
void installCalendarSyncServiceMaker(CalendarSyncServiceMaker maker);
const CalendarSyncServiceMaker& installedCalendarSyncServiceMaker();

}  // namespace Orvanta

#pragma once
// The desktop's shared calendar through Evolution Data Server: its calendar
// sources are the calendars, an entry is mirrored as an all-day event that
// carries the day's link ("tessarine://calendar-entry/<day key>") and a
// marker property of its own, with one display alarm at the reminder.
// Access is "full" while the source registry answers on the session bus.
//
// Only events this service wrote (link and marker both present) in the
// chosen calendar are ever taken over; an event that merely carries the
// link is left alone. Reads and writes run one at a time on a worker of
// their own, in the order they were asked, so the saves of one day never
// interleave and a second save finds the event the first one created by its
// link.
//
// Event identifiers are the percent-encoded source and event UIDs joined by
// "/".
//
// Built as a library of its own that the application loads on first use
// (CalendarSyncServiceLoader.h), so a start does not load the data server's
// libraries.
//
// The connection to the source registry is made without waiting: access is
// "full" once it has come. requestAccess, events and sync start it and wait
// for it (asynchronously); a failed one is remembered for two minutes, in
// which those calls answer as without access at once. hasFullAccess and the
// calendar lists answer from what has come so far and never start it.
//
// Nothing here waits on the GUI thread: each calendar's client opens
// asynchronously with a deadline (a factory that takes its name and never
// answers counts as failed and is not asked again for two minutes), the
// lists answer from the clients that have opened, and each read or write
// runs on the worker with a deadline that cancels its calls.
//
// Owner: the application (one per process). Thread: main thread only, with
// GLib's main context running there (Qt's GLib event loop).
// Failures: CalendarSyncError, or the data server's own error text.
#include <memory>

#include "app/interfaces/system/CalendarOptions.h"

namespace Orvanta {

class EvolutionCalendarSyncService final : public CalendarSyncServicing {
 public:
  EvolutionCalendarSyncService();
  ~EvolutionCalendarSyncService() override;

  bool hasFullAccess() const override;
  QCoro::Task<std::expected<bool, CalendarSyncFailure>> requestAccess() override;
  AppleCalendarOptions writableCalendars() const override;
  std::optional<QString> defaultCalendarIdentifier() const override;
  QCoro::Task<AppleCalendarEventsByDay> events(QDateTime date) override;
  QCoro::Task<std::expected<std::optional<QString>, CalendarSyncFailure>> sync(CalendarSyncRequest request) override;

  // "tessarine://calendar-entry/" and the key.
  static QString entryLink(const QString& dayKey);
  // The title of a saved event: the trimmed text up to its first line break.
  static QString entryTitle(const QString& trimmedText);

 private:
  struct Store;
  std::unique_ptr<Store> store_;
};

}  // namespace Orvanta

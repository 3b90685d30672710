#pragma once
// What the todo list and the calendar need of local notifications: one
// one-shot reminder per identifier, a newer one replacing the pending one.
//
// Owner: the application; the model shares it.
// Thread: main thread; schedule resumes on it.
// Failures: schedule returns a ReminderNotificationError with a fixed text
// (`replaced` is reported to nobody); cancel never fails.
#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <expected>
#include <string_view>

namespace Orvanta {

enum class ReminderNotificationError {
  permissionDenied,
  dateIsNotInFuture,
  unavailableOutsideApplication,
  // No notification service on the bus, or none that answered in time.
  notificationServiceDidNotAnswer,
  // No session bus to reach a notification service on.
  notificationServiceUnreachable,
  // A newer request for the identifier, or a cancellation, took its place
  // before it was set; nothing is pending for it and nothing is to be shown.
  replaced,
};

// The fixed English texts (also the translation keys).
std::string_view message(ReminderNotificationError error);
QString localizedMessage(ReminderNotificationError error);

class ReminderNotificationScheduling {
 public:
  virtual ~ReminderNotificationScheduling() = default;
  // Replaces any pending reminder under `identifier` by one shown once at
  // `date`. Fails when the date is not after the current time, when
  // notifications cannot be shown, or outside a desktop session.
  virtual QCoro::Task<std::expected<void, ReminderNotificationError>> schedule(QString identifier, QString title,
                                                                               QString body, QDateTime date) = 0;
  // Forgets the pending reminder and removes a shown one.
  virtual void cancel(const QString& identifier) = 0;
};

}  // namespace Orvanta

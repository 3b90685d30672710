/*
 * Gives each reminder error a fixed English sentence and translates it with that same sentence as
 * the key. A text changed here without its catalogue entry no longer matches and appears in
 * English.
 */
#include "app/platform/reminders/ReminderNotificationScheduling.h"

#include <QCoreApplication>

namespace Orvanta {

std::string_view message(ReminderNotificationError error) {
  // Without a default label the compiler can warn when a new enumerator has no text.
  switch (error) {
    case ReminderNotificationError::permissionDenied:
      return "Notifications are disabled for Orvanta. Enable them in System Settings > Notifications > Orvanta, then "
             "try again.";
    case ReminderNotificationError::dateIsNotInFuture:
      return "Choose a reminder time in the future.";
    case ReminderNotificationError::unavailableOutsideApplication:
      return "Notifications are available when Orvanta is launched as an app.";
    case ReminderNotificationError::notificationServiceDidNotAnswer:
      return "The desktop's notification service did not answer, so the reminder could not be set. Check that a "
             "notification service is running, then try again.";
    case ReminderNotificationError::notificationServiceUnreachable:
      return "Notifications cannot be shown because the desktop's notification service is not reachable.";
    case ReminderNotificationError::replaced:
      return "The reminder was replaced or cancelled before it was set.";
  }
  // Reached only by a value outside the enumerators; the view then has null data, which
  // translate() turns into an empty string.
  return {};
}

QString localizedMessage(ReminderNotificationError error) {
  // Every text above is a literal, so its view is terminated.
  return QCoreApplication::translate("Orvanta::AppModel", message(error).data());
}

}  // namespace Orvanta

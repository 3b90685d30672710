#pragma once
// Reminders as freedesktop notifications over D-Bus. The notification
// server has no scheduled delivery, so each reminder waits in a timer of
// this object and is sent when its date comes: reminders only arrive while
// the application runs.
//
// Owner: the application (one per process), shared with the model.
// Thread: main thread only; the bus calls answer on it.
// Failures: scheduling fails with notificationServiceUnreachable without a
// bus connection, dateIsNotInFuture for a date not after now,
// notificationServiceDidNotAnswer when no notification server is on the bus
// or none answers within five seconds, and permissionDenied when the server
// refuses. A delivery that the server refuses is logged and dropped.
#include <QDBusConnection>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <map>
#include <memory>

#include "app/platform/reminders/ReminderNotificationScheduling.h"

namespace Orvanta {

class ReminderNotificationService : public QObject, public ReminderNotificationScheduling {
  Q_OBJECT

 public:
  explicit ReminderNotificationService(QDBusConnection bus = QDBusConnection::sessionBus(),
                                       QObject* parent = nullptr);
  ~ReminderNotificationService() override;

  QCoro::Task<std::expected<void, ReminderNotificationError>> schedule(QString identifier, QString title,
                                                                       QString body, QDateTime date) override;
  void cancel(const QString& identifier) override;

  bool hasPendingReminder(const QString& identifier) const { return pending_.contains(identifier); }

 private:
  struct Reminder {
    QString title;
    QString body;
    QDateTime date;
    std::unique_ptr<QTimer> timer;
  };

  // Waits in steps of at most a minute, so that a changed wall clock or a
  // suspended machine delays a reminder by a minute at most.
  void arm(const QString& identifier);
  void deliver(const QString& identifier);
  void closeShownNotification(const QString& identifier);

  QDBusConnection bus_;
  // The newest request per identifier: an older one that finishes its check
  // later arms nothing.
  std::map<QString, QUuid> requestTokens_;
  std::map<QString, Reminder> pending_;
  // The server's id of each shown reminder, to replace or close it.
  std::map<QString, uint> shownNotificationIDs_;
};

}  // namespace Orvanta

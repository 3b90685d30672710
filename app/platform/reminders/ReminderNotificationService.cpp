/*
 * A reminder passes through three maps, one for each stage. schedule() holds a token in
 * requestTokens_ while it asks the server whether it is there, then moves the reminder to
 * pending_, where arm() restarts a timer until the date has come. deliver() takes it out, sends it
 * and records the server's id in shownNotificationIDs_, which a later delivery replaces or
 * cancel() closes. Everything runs on one thread, but the state can change while schedule() is
 * suspended, so it looks at the maps again after the wait.
 */
#include "app/platform/reminders/ReminderNotificationService.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <coroutine>

namespace Orvanta {

namespace {

Q_LOGGING_CATEGORY(reminderLog, "orvanta.reminders")

const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");
// The longest single timer step: a reminder 150 s away waits 60, 60 and then 30 s.
constexpr qint64 longestWaitMs = 60'000;
// A server answers its information at once; one that does not within this
// is taken as absent, instead of the bus's 25 s.
constexpr int serverAnswerTimeoutMs = 5'000;

// The bus's errors for a server that is not there or did not answer.
bool isNoAnswer(const QString& errorName) {
  static const QStringList names{QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
                                 QStringLiteral("org.freedesktop.DBus.Error.Timeout"),
                                 QStringLiteral("org.freedesktop.DBus.Error.TimedOut"),
                                 QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
                                 QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
                                 QStringLiteral("org.freedesktop.DBus.Error.Disconnected")};
  return names.contains(errorName);
}

QDBusMessage notificationsCall(const QString& method) {
  return QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, method);
}

// Resumes the awaiting coroutine once the call has answered. The resumption
// is queued so that the watcher has finished emitting before the coroutine
// (which owns it) may end.
struct PendingCallAwaiter {
  QDBusPendingCall call;
  std::shared_ptr<QDBusPendingCallWatcher> watcher{};

  bool await_ready() const { return call.isFinished(); }
  void await_suspend(std::coroutine_handle<> waiting) {
    // A watcher made for a call that has finished since await_ready() still emits finished, so the
    // coroutine is resumed in that case too.
    watcher = std::make_shared<QDBusPendingCallWatcher>(call);
    QObject::connect(watcher.get(), &QDBusPendingCallWatcher::finished, [waiting] {
      QMetaObject::invokeMethod(QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    });
  }
  // The reply may be an error message; the caller has to look at its type.
  QDBusMessage await_resume() const { return call.reply(); }
};

}  // namespace

ReminderNotificationService::ReminderNotificationService(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

ReminderNotificationService::~ReminderNotificationService() = default;

QCoro::Task<std::expected<void, ReminderNotificationError>> ReminderNotificationService::schedule(
    QString identifier, QString title, QString body, QDateTime date) {
  if (!bus_.isConnected()) co_return std::unexpected(ReminderNotificationError::notificationServiceUnreachable);
  // Returning here, before any map is touched, leaves a reminder already pending for the
  // identifier as it was.
  if (!date.isValid() || date <= QDateTime::currentDateTimeUtc()) {
    co_return std::unexpected(ReminderNotificationError::dateIsNotInFuture);
  }
  const QUuid token = QUuid::createUuid();
  // Overwrites the token of an earlier request still waiting for its answer, which then finds a
  // foreign token when it resumes and gives up.
  requestTokens_[identifier] = token;

  // The server answering is this platform's permission to show notifications.
  QPointer<ReminderNotificationService> self(this);
  // Named, not a temporary: GCC 12 destroys temporaries of a co_await
  // expression twice.
  PendingCallAwaiter check{
      bus_.asyncCall(notificationsCall(QStringLiteral("GetServerInformation")), serverAnswerTimeoutMs)};
  const QDBusMessage answer = co_await check;
  // The service may have been destroyed during the wait, so this comes before any use of its
  // members.
  if (!self) co_return std::unexpected(ReminderNotificationError::unavailableOutsideApplication);
  const auto current = requestTokens_.find(identifier);
  // A missing token means a cancellation or a newer request that has already finished; a different
  // one means a newer request still waiting.
  const bool superseded = current == requestTokens_.end() || current->second != token;
  if (answer.type() == QDBusMessage::ErrorMessage) {
    // The token of a newer request must stay, or that request would take itself for cancelled.
    if (!superseded) requestTokens_.erase(current);
    qCInfo(reminderLog) << "no notification server:" << answer.errorName();
    co_return std::unexpected(isNoAnswer(answer.errorName()) ? ReminderNotificationError::notificationServiceDidNotAnswer
                                                             : ReminderNotificationError::permissionDenied);
  }
  // A newer request or a cancellation owns the identifier now.
  if (superseded) co_return std::unexpected(ReminderNotificationError::replaced);
  requestTokens_.erase(current);
  // Assigning over an older reminder destroys its timer, so that one no longer fires. This happens
  // only after the server has answered, so a failed check leaves the older reminder running.
  pending_[identifier] = Reminder{std::move(title), std::move(body), std::move(date), std::make_unique<QTimer>()};
  arm(identifier);
  co_return {};
}

// Runs once from schedule() and again on each timeout, reading the wall clock anew each time
// instead of trusting the time waited.
void ReminderNotificationService::arm(const QString& identifier) {
  auto found = pending_.find(identifier);
  if (found == pending_.end()) return;
  Reminder& reminder = found->second;
  const qint64 remainingMs = QDateTime::currentDateTimeUtc().msecsTo(reminder.date);
  // The date may also have passed while the server was being asked; the reminder is then sent at
  // once.
  if (remainingMs <= 0) {
    deliver(identifier);
    return;
  }
  reminder.timer->setSingleShot(true);
  reminder.timer->setTimerType(Qt::PreciseTimer);
  // The same timer comes through here at every step; without dropping the former connection each
  // step would add one more call per timeout.
  reminder.timer->disconnect(this);
  connect(reminder.timer.get(), &QTimer::timeout, this, [this, identifier] { arm(identifier); });
  // The cap also keeps the cast in range: 30 days are 2,592,000,000 ms, more than an int holds.
  reminder.timer->start(static_cast<int>(std::min(remainingMs, longestWaitMs)));
}

void ReminderNotificationService::deliver(const QString& identifier) {
  auto found = pending_.find(identifier);
  if (found == pending_.end()) return;
  Reminder reminder = std::move(found->second);
  // From here on hasPendingReminder() is false, although the server has not answered yet.
  pending_.erase(found);

  QDBusMessage notify = notificationsCall(QStringLiteral("Notify"));
  const auto shown = shownNotificationIDs_.find(identifier);
  // An id of 0 asks for a new notification; a known id replaces the one shown earlier for this
  // identifier.
  const uint replacesID = shown == shownNotificationIDs_.end() ? 0U : shown->second;
  QVariantMap hints;
  // The sound theme's usual sound for a message: the default sound.
  hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
  // D-Bus matches these arguments by position and type, so the id must stay a uint and the empty
  // icon and action list cannot be left out. The final -1 leaves the display time to the server.
  notify << QStringLiteral("Orvanta") << replacesID << QString() << reminder.title << reminder.body << QStringList()
         << hints << -1;
  // As a child of the service the watcher goes with it, so the callback does not run on a
  // destroyed object.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(notify), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, identifier](QDBusPendingCallWatcher* call) {
    call->deleteLater();
    const QDBusPendingReply<uint> reply = *call;
    if (reply.isError()) {
      qCWarning(reminderLog) << "the notification server refused a reminder:" << reply.error().name();
      return;
    }
    shownNotificationIDs_[identifier] = reply.value();
  });
}

void ReminderNotificationService::closeShownNotification(const QString& identifier) {
  const auto shown = shownNotificationIDs_.find(identifier);
  if (shown == shownNotificationIDs_.end()) return;
  QDBusMessage close = notificationsCall(QStringLiteral("CloseNotification"));
  close << shown->second;
  // The id is forgotten even when the bus is down and no close can be sent; no reply is awaited.
  shownNotificationIDs_.erase(shown);
  if (bus_.isConnected()) bus_.send(close);
}

void ReminderNotificationService::cancel(const QString& identifier) {
  // Dropping the token makes a schedule() still waiting for the server return replaced, and
  // dropping the pending entry destroys its timer.
  requestTokens_.erase(identifier);
  pending_.erase(identifier);
  closeShownNotification(identifier);
}

}  // namespace Orvanta

#pragma once
// When the user cannot be using the machine: it sleeps (logind's
// PrepareForSleep), the screen saver covers the screens, or the user's
// session is switched out (its logind session stops being active). Each
// reason is reported once as suspended and once as resumed.
//
// Owner: the application. Thread: main thread; the handler is called there,
// from the D-Bus connections' delivery.
// Failures: a bus or service that is missing reports nothing; construction
// never fails.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

namespace Orvanta {

class SessionActivityEvents final : public QObject {
  Q_OBJECT

 public:
  static inline const QString sleepReason = QStringLiteral("sleep");
  static inline const QString screensReason = QStringLiteral("screens");
  static inline const QString sessionReason = QStringLiteral("session");

  using Handler = std::function<void(const QString& reason, bool suspended)>;

  // The buses are passed in so that tests can hand in private ones.
  SessionActivityEvents(QDBusConnection systemBus, QDBusConnection sessionBus, Handler handler);
  SessionActivityEvents(Handler handler);

  // The user's logind session is found (its path is asked asynchronously) and its changes arrive.
  bool watchesSession() const { return watchesSession_; }

 private Q_SLOTS:
  void prepareForSleep(const QDBusMessage& message);
  void screenSaverChanged(const QDBusMessage& message);
  void sessionPropertiesChanged(const QDBusMessage& message);

 private:
  void report(const QString& reason, bool suspended);

  Handler handler_;
  QSet<QString> suspended_;
  bool watchesSession_ = false;
};

}  // namespace Orvanta

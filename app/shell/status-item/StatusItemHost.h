#pragma once
// Whether the desktop has somewhere to show a tray icon: a StatusNotifier
// host registered with "org.kde.StatusNotifierWatcher" on the session bus,
// or an owner of the X11 selection "_NET_SYSTEM_TRAY_S<screen>" (XEmbed).
// Qt decides between the two once per process, at the first tray icon, and
// keeps that answer; so the icon is made only after this check, and without
// a host the watcher reports when one appears.
//
// Owner: the status item controller. Thread: main thread only. Failures:
// without a session bus or an X11 connection that side simply has no host.
#include <QAbstractNativeEventFilter>
#include <QDBusConnection>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <xcb/xcb.h>

#include <cstdint>

class QDBusServiceWatcher;

namespace Orvanta {

inline constexpr const char* statusNotifierWatcherService = "org.kde.StatusNotifierWatcher";

class StatusItemHostWatcher : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT
 public:
  explicit StatusItemHostWatcher(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
  ~StatusItemHostWatcher() override;

  // IsStatusNotifierHostRegistered of the watcher, asked without waiting on
  // the bus; false without one.
  QCoro::Task<bool> statusNotifierHostRegistered() const;
  // The tray selection of the default screen has an owner.
  bool xembedTrayPresent() const;
  QCoro::Task<bool> hostAvailable() const;

  // From now on, report hostAppeared() (once) when a host comes, or when
  // one came while the caller asked.
  void watch();

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 signals:
  void hostAppeared();

 private Q_SLOTS:
  void statusNotifierHostRegistered_();

 private:
  void reportIfAvailable();
  QCoro::Task<> reportWhenAvailable();

  QDBusConnection bus_;
  QDBusServiceWatcher* serviceWatcher_ = nullptr;
  bool watching_ = false;
  xcb_atom_t trayAtom_ = XCB_ATOM_NONE;
  xcb_atom_t managerAtom_ = XCB_ATOM_NONE;
};

}  // namespace Orvanta

#pragma once
// The moments the screens' pictures may have changed behind the
// application's back: it was deactivated, the window manager switched
// workspaces (_NET_CURRENT_DESKTOP on the X11 root window), the machine woke
// from sleep (logind's PrepareForSleep going false), or the desktop's own
// picture setting changed.
//
// Owner: the delegate's automatic wallpaper appearance. Thread: main
// thread; the handler is called there. Failures: without X11, a system bus
// or a picture setting, those events are simply never reported.
#include <QAbstractNativeEventFilter>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <cstdint>
#include <memory>

#include "app/shell/lifecycle/AutomaticWallpaperAppearance.h"

namespace Orvanta {

class DesktopPictureSettings;

class SystemDesktopWorkspaceEvents final : public QObject,
                                           public QAbstractNativeEventFilter,
                                           public DesktopWorkspaceEvents {
  Q_OBJECT

 public:
  // `systemBus` carries logind's signals.
  explicit SystemDesktopWorkspaceEvents(std::shared_ptr<DesktopPictureSettings> pictures,
                                        QDBusConnection systemBus = QDBusConnection::systemBus());
  ~SystemDesktopWorkspaceEvents() override;

  void setHandler(std::function<void()> occurred) override;
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private Q_SLOTS:
  void prepareForSleep(const QDBusMessage& message);

 private:
  void report();

  std::shared_ptr<DesktopPictureSettings> pictures_;
  std::uint32_t currentDesktopAtom_ = 0;
  std::function<void()> occurred_;
};

}  // namespace Orvanta

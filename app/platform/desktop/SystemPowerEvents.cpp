/*
 * Merges two system bus signals, the end of sleep and a change of UPower's properties, into one
 * callback without arguments. The callback learns only that something may have changed and must
 * look up the state itself.
 */
#include "app/platform/desktop/SystemPowerEvents.h"

#include <QDBusConnection>

namespace Orvanta {

SystemBusPowerEvents::SystemBusPowerEvents() {
  auto bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return;
  bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
              QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
              SLOT(prepareForSleep(bool)));
  bus.connect(QStringLiteral("org.freedesktop.UPower"), QStringLiteral("/org/freedesktop/UPower"),
              QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"), this,
              SLOT(powerSourceChanged(QString, QVariantMap, QStringList)));
}

void SystemBusPowerEvents::prepareForSleep(bool goingToSleep) {
  // Only the wake matters: the override must hold again once the machine runs.
  if (!goingToSleep) report();
}

// The arguments are not examined, so a change of any property on this UPower object reports, even
// when the power source is the same.
void SystemBusPowerEvents::powerSourceChanged(const QString&, const QVariantMap&, const QStringList&) { report(); }

void SystemBusPowerEvents::report() {
  if (changed_) changed_();
}

std::unique_ptr<SystemPowerEvents> makeSystemBusPowerEvents() { return std::make_unique<SystemBusPowerEvents>(); }

}  // namespace Orvanta

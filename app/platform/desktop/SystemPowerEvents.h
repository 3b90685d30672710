#pragma once
// Changes of the machine's power environment that can undo a closed-lid
// session: waking from sleep (logind's PrepareForSleep going false) and a
// change of power source (UPower's properties). Screen changes need the GUI
// library and are reported by the application through the model instead.
//
// Owner: the application model. Thread: main thread; `changed` is called
// there, from the D-Bus connection's delivery.
// Failures: without a system bus, or without those services, nothing is
// ever reported; construction never fails.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace Orvanta {

class SystemPowerEvents {
 public:
  virtual ~SystemPowerEvents() = default;
  // Replaces the callback; an empty one stops reporting.
  virtual void setChangedHandler(std::function<void()> changed) = 0;
};

// logind and UPower on the system bus.
std::unique_ptr<SystemPowerEvents> makeSystemBusPowerEvents();

class SystemBusPowerEvents final : public QObject, public SystemPowerEvents {
  Q_OBJECT

 public:
  SystemBusPowerEvents();
  void setChangedHandler(std::function<void()> changed) override { changed_ = std::move(changed); }

 private Q_SLOTS:
  void prepareForSleep(bool goingToSleep);
  void powerSourceChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

 private:
  void report();

  std::function<void()> changed_;
};

}  // namespace Orvanta

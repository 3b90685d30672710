#pragma once
// The system's thermal state as a number (0 nominal, 1 fair, 2 serious,
// 3 critical) and a notice when it changes. Linux reports no such state,
// so the default reader answers nominal; the application or a test
// installs another reader and posts the change notice.
// Owner: the process (one shared instance). Thread: read and connect on the
// main thread; postThermalStateDidChange() from any thread, delivered on
// the main thread.
#include <QObject>

#include <functional>

#include "core/TemperatureSample.h"

namespace Orvanta {

// Any number outside 0 to 3 is nominal.
KestrelwoodCore::SystemThermalState systemThermalState(int rawState);

class ProcessThermalState : public QObject {
  Q_OBJECT
 public:
  static ProcessThermalState& shared();

  int rawThermalState() const;
  KestrelwoodCore::SystemThermalState thermalState() const { return systemThermalState(rawThermalState()); }
  // An empty reader restores the nominal one.
  void setReader(std::function<int()> reader);
  // Safe from any thread; the signal follows on the main thread.
  void postThermalStateDidChange();

 signals:
  void thermalStateDidChange();

 private:
  ProcessThermalState() = default;
  std::function<int()> reader_;
};

}  // namespace Orvanta

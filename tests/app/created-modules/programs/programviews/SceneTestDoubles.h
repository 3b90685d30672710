#pragma once
// Stand-ins for the scene's outside world: an environment whose key
// window, thermal state and notices the test decides, and a clock that
// stands still, so a slow software renderer never trips the budgets.
#include "app/created-modules/programs/views/ModuleSceneEnvironment.h"
#include "app/platform/clocks/Clock.h"

namespace OrvantaTest {

class FakeSceneEnvironment final : public Orvanta::ModuleSceneEnvironment {
 public:
  bool key = true;
  KestrelwoodCore::SystemThermalState thermal = KestrelwoodCore::SystemThermalState::nominal;
  bool isKeyWindow(const QWidget&) const override { return key; }
  KestrelwoodCore::SystemThermalState thermalState() const override { return thermal; }
  bool reducesMotion() const override { return false; }
  void changeKey(bool now) {
    key = now;
    Q_EMIT keyWindowChanged(nullptr);
  }
  void changeThermal(KestrelwoodCore::SystemThermalState now) {
    thermal = now;
    Q_EMIT thermalStateChanged();
  }
  void suspend() { Q_EMIT suspended(); }
};

class FrozenClock final : public Orvanta::Clock {
 public:
  KestrelwoodCore::Date wallNow() const override { return {}; }
  double uptime() const override { return 1; }
  std::unique_ptr<Orvanta::ClockTimer> startTimer(double, std::function<void()>) override { return nullptr; }
};

}  // namespace OrvantaTest

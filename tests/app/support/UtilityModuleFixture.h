#pragma once
// A model over a fresh settings suite whose clock never ticks, so that the
// tests set `now` themselves; and where rendered modules are kept.
#include "TestPaths.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/platform/clocks/Clock.h"
#include "app/support/EventWait.h"
#include "app/support/ModelFixture.h"

namespace OrvantaTest {

class FrozenClock final : public Orvanta::Clock {
 public:
  KestrelwoodCore::Date wallNow() const override { return KestrelwoodCore::dateFromUnixSeconds(1'750'000'000); }
  double uptime() const override { return 100; }
  std::unique_ptr<Orvanta::ClockTimer> startTimer(double, std::function<void()>) override {
    return std::make_unique<Orvanta::ClockTimer>();
  }
};

class UtilityModuleFixture : public ModelFixture {
 protected:
  std::unique_ptr<Orvanta::AppModel> makeModel() override {
    auto made = ModelFixture::makeModel();
    made->installClock(std::make_shared<FrozenClock>());
    return made;
  }

  void setNow(const QDateTime& date) {
    model().setNow(KestrelwoodCore::dateFromUnixSeconds(static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0));
  }

  // Lets queued rebuilds run.
  static void settle() { EXPECT_TRUE(waitForPostedEvents()); }

  // Keeps a picture of `widget` under <build>/test-artifacts/.
  static void keepScreenshot(QWidget& widget, const char* name) {
    const auto folder = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(folder);
    const auto path = folder / name;
    EXPECT_TRUE(widget.grab().save(QString::fromStdString(path.string()))) << path;
  }
};

}  // namespace OrvantaTest

#pragma once
// A model over a fresh settings suite whose clock never ticks, so that the
// tests set `now` themselves; and where rendered modules are kept.
#include <QCoreApplication>
#include <QDateTime>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/platform/Clock.h"
#include "app/platform/UserDefaults.h"
#include "app/shell/AppModel.h"
#include "app/support/TemporaryConfigHome.h"

namespace OrvantaTest {

class FrozenClock final : public Orvanta::Clock {
 public:
  KestrelwoodCore::Date wallNow() const override { return KestrelwoodCore::dateFromUnixSeconds(1'750'000'000); }
  double uptime() const override { return 100; }
  std::unique_ptr<Orvanta::ClockTimer> startTimer(double, std::function<void()>) override {
    return std::make_unique<Orvanta::ClockTimer>();
  }
};

class UtilityModuleFixture : public ::testing::Test {
 protected:
  Orvanta::UserDefaults& store() {
    if (!store_) {
      auto suite = Orvanta::UserDefaults::open(Orvanta::UserDefaults::standardSuiteName, home_.path());
      EXPECT_TRUE(suite.has_value());
      store_ = std::move(*suite);
    }
    return *store_;
  }

  Orvanta::AppModel& model() {
    if (!model_) {
      model_ = std::make_unique<Orvanta::AppModel>(store());
      model_->installClock(std::make_shared<FrozenClock>());
    }
    return *model_;
  }

  void setNow(const QDateTime& date) {
    model().setNow(KestrelwoodCore::dateFromUnixSeconds(static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0));
  }

  // Lets queued rebuilds run.
  static void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  // Keeps a picture of `widget` under <build>/test-artifacts/.
  static void keepScreenshot(QWidget& widget, const char* name) {
    const auto folder = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(folder);
    const auto path = folder / name;
    EXPECT_TRUE(widget.grab().save(QString::fromStdString(path.string()))) << path;
  }

  void TearDown() override { model_.reset(); }

 private:
  TemporaryConfigHome home_;
  std::unique_ptr<Orvanta::UserDefaults> store_;
  std::unique_ptr<Orvanta::AppModel> model_;
};

}  // namespace OrvantaTest

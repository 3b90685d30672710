#pragma once
// A fresh settings folder per test, the application's suite opened in it,
// and models built over that suite; handler calls are logged by name.
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/platform/settings/UserDefaults.h"
#include "app/model/AppModel.h"
#include "app/support/TemporaryConfigHome.h"

namespace OrvantaTest {

class SettingsFixture {
 protected:
  Orvanta::UserDefaults& store() {
    if (!store_) store_ = openSuite(Orvanta::UserDefaults::standardSuiteName);
    return *store_;
  }

  std::unique_ptr<Orvanta::UserDefaults> openSuite(const QString& name) {
    auto suite = Orvanta::UserDefaults::open(name, home_.path());
    EXPECT_TRUE(suite.has_value());
    return suite ? std::move(*suite) : nullptr;
  }

  void storeValues(const std::vector<std::pair<QString, Orvanta::DefaultsValue>>& values) {
    for (const auto& [key, value] : values) store().set(key, value);
  }

  Orvanta::AppModel& makeModel() {
    model_ = std::make_unique<Orvanta::AppModel>(store());
    return *model_;
  }

  Orvanta::AppModel& makeModel(Orvanta::AppModelServices services) {
    model_ = std::make_unique<Orvanta::AppModel>(store(), std::move(services));
    return *model_;
  }

  // Drops the model and the suite (which writes it) and opens the suite's
  // file again, as at the next launch.
  void relaunch() {
    model_.reset();
    store_.reset();
  }

  // Every handler appends its name, and the argument where it has one.
  void logHandlers(Orvanta::AppModel& model) {
    using namespace Orvanta;
    model.desktopMonitorConfigurationHandler = [this] { calls.push_back("configuration"); };
    model.desktopMonitorVisibilityHandler = [this](bool shown) {
      calls.push_back(shown ? "visibility:on" : "visibility:off");
    };
    model.desktopMonitorPositionHandler = [this](DesktopCorner corner) {
      calls.push_back("position:" + std::string(rawValue(corner)));
    };
    model.desktopMonitorGridSnappingHandler = [this](bool snaps) { calls.push_back(snaps ? "grid:on" : "grid:off"); };
    model.desktopWallpaperTintHandler = [this](DesktopWallpaperTintStyle style, double opacity,
                                               DesktopWallpaperTintScope scope) {
      calls.push_back("tint:" + std::string(rawValue(style)) + "," + QString::number(opacity).toStdString() + "," +
                      std::string(rawValue(scope)));
    };
    model.automaticWallpaperAppearanceHandler = [this](bool on) {
      calls.push_back(on ? "automatic:on" : "automatic:off");
    };
    model.desktopWeatherWallpaperHandler = [this] { calls.push_back("weather"); };
  }

  std::size_t count(const std::string& call) const {
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
  }

  std::vector<std::string> calls;

 private:
  TemporaryConfigHome home_;
  std::unique_ptr<Orvanta::UserDefaults> store_;
  std::unique_ptr<Orvanta::AppModel> model_;
};

}  // namespace OrvantaTest

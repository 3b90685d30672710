/*
 * Builds the surroundings of the desktop columns for a test without touching real screens or the
 * user's settings. Settings store, model and column controller are each made on first use and then
 * kept; model and controller share the one store, which lives in a temporary folder. The screens
 * are a plain list that the test fills.
 */
#pragma once
// Screens of any shape behind the screen-provider interface, a model over a
// fresh settings suite, and a column controller over both.
#include <QList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "app/platform/UserDefaults.h"
#include "app/shell/AppModel.h"
#include "app/shell/DesktopTemperaturePanelController.h"
#include "app/shell/ScreenProvider.h"
#include "app/support/TemporaryConfigHome.h"

namespace OrvantaTest {

class FakeScreenProvider : public Orvanta::ScreenProvider {
 public:
  QList<Orvanta::DesktopScreen> screens() const override { return screens_; }
  std::optional<Orvanta::DesktopScreen> mainScreen() const override {
    if (screens_.isEmpty()) return std::nullopt;
    return screens_.front();
  }
  double flipBase() const override { return 1000; }

  QList<Orvanta::DesktopScreen> screens_;
};

// A screen at (x, y) in desktop points whose visible frame leaves out a
// menu bar of `menuBar` points at the top.
inline Orvanta::DesktopScreen makeScreen(const QString& id, double x, double y, double width, double height,
                                         bool builtIn = false, double menuBar = 0) {
  // The visible frame keeps y and loses height, so y counts upwards here: with y 0, height 1000
  // and a menu bar of 25, it runs from 0 to 975.
  return {id, QRectF(x, y, width, height), QRectF(x, y, width, height - menuBar), builtIn};
}

class DesktopFixture : public ::testing::Test {
 protected:
  Orvanta::UserDefaults& store() {
    if (!store_) {
      auto suite = Orvanta::UserDefaults::open(Orvanta::UserDefaults::standardSuiteName, home_.path());
      // An EXPECT, because the fatal ASSERT macros return nothing and cannot stand in a function
      // with a result.
      EXPECT_TRUE(suite.has_value());
      store_ = std::move(*suite);
    }
    return *store_;
  }

  Orvanta::AppModel& model() {
    if (!model_) model_ = std::make_unique<Orvanta::AppModel>(store());
    return *model_;
  }

  // Shows exactly these modules, each on its side, in this order.
  void showModules(const std::vector<std::pair<Orvanta::DesktopModule, Orvanta::DesktopSide>>& modules) {
    Orvanta::DesktopModuleSet set;
    for (const auto& [module, side] : modules) set.insert(module);
    model().showDesktopModules(set, std::nullopt);
    for (const auto& [module, side] : modules) model().setSide(side, module);
    Orvanta::DesktopModuleOrder order;
    for (const auto& [module, side] : modules) order.append(module);
    // The modules not shown follow at the end, so the order handed over names every module once.
    for (auto module : Orvanta::desktopModuleAllCases()) {
      if (!order.contains(module)) order.append(module);
    }
    model().setDesktopModuleOrder(order);
  }

  Orvanta::DesktopTemperaturePanelController& controller() {
    if (!controller_) controller_ = std::make_unique<Orvanta::DesktopTemperaturePanelController>(store(), screens);
    return *controller_;
  }

  Orvanta::DesktopPanelKey key(const QString& screen, Orvanta::DesktopSide side,
                               Orvanta::DesktopDisplayContext context = Orvanta::DesktopDisplayContext::primary) {
    return {screen, side, context};
  }

  void TearDown() override {
    // Controller before model, and both while the store they were built on is still there.
    controller_.reset();
    model_.reset();
  }

  FakeScreenProvider screens;

 private:
  TemporaryConfigHome home_;
  std::unique_ptr<Orvanta::UserDefaults> store_;
  std::unique_ptr<Orvanta::AppModel> model_;
  std::unique_ptr<Orvanta::DesktopTemperaturePanelController> controller_;
};

}  // namespace OrvantaTest

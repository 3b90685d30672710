#pragma once
// Screens of any shape, a model over a fresh settings suite, and a column
// controller over both.
#include <QCoreApplication>
#include <QThreadPool>
#include <QWidget>

#include <memory>

#include "app/shell/desktop/DesktopTemperaturePanelController.h"
#include "app/support/ModelFixture.h"
#include "app/support/PoolWorkDrain.h"

namespace OrvantaTest {

// Counts one kind of event a widget receives.
class EventCounter : public QObject {
 public:
  EventCounter(QWidget& widget, QEvent::Type type, int& count) : type_(type), count_(count) {
    widget.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == type_) ++count_;
    return false;
  }

 private:
  QEvent::Type type_;
  int& count_;
};

// A screen at (x, y) in desktop points whose visible frame leaves out a
// menu bar of `menuBar` points at the top.
inline Orvanta::DesktopScreen makeScreen(const QString& id, double x, double y, double width, double height,
                                         bool builtIn = false, double menuBar = 0) {
  return {id, QRectF(x, y, width, height), QRectF(x, y, width, height - menuBar), builtIn};
}

class DesktopFixture : public ModelFixture {
 protected:
  // Shows exactly these modules, each on its side, in this order.
  void showModules(const std::vector<std::pair<Orvanta::DesktopModule, Orvanta::DesktopSide>>& modules) {
    Orvanta::DesktopModuleSet set;
    for (const auto& [module, side] : modules) set.insert(module);
    model().showDesktopModules(set, std::nullopt);
    for (const auto& [module, side] : modules) model().setSide(side, module);
    Orvanta::DesktopModuleOrder order;
    for (const auto& [module, side] : modules) order.append(module);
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

  // The next controller() is a new one over the same store, as after a restart.
  void restartController() { controller_.reset(); }

  // Work a view left on the pool (a wallpaper's terrain) resumes from a
  // posted call: it ends here, so no coroutine is left waiting at exit.
  void TearDown() override {
    controller_.reset();
    // Columns of screens that went are deleted later: their views' turns
    // must not run after this test's model has gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    OrvantaTest::finishPoolWork();
    ModelFixture::TearDown();
  }

  FakeScreenProvider screens;

 private:
  std::unique_ptr<Orvanta::DesktopTemperaturePanelController> controller_;
};

}  // namespace OrvantaTest

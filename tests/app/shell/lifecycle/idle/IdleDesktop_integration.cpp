// An idle desktop repaints only what changed: the default columns, with the
// real clock and the real metrics reader but no temperature sensor (so the
// temperature card waits for its history, as on a machine without one),
// are watched for a few seconds and each card may be painted in at most
// about one frame a second.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/shell/desktop/KeyableDesktopPanel.h"
#include "app/kit/cards/ModuleCard.h"
#include "app/shell/lifecycle/AppDelegate.h"
#include "app/system/SystemModuleViews.h"
#include "app/support/ModelFixture.h"
#include "core/SystemMetrics.h"

using namespace Orvanta;

namespace {

// Counts, per card of the watched windows, the wake-ups of the event loop
// in which any of its widgets was painted: one frame each.
class PaintedFrames : public QObject {
 public:
  explicit PaintedFrames(std::set<const QWidget*> windows) : windows_(std::move(windows)) {
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, this,
                     [this] { ++wakeUp_; });
    qApp->installEventFilter(this);
  }
  ~PaintedFrames() override { qApp->removeEventFilter(this); }

  // Frames per card, by the card's object name.
  std::map<QString, int> cardFrames() const { return counted(cardWakeUps_); }
  // Frames per window: the cards' and the column's own background behind
  // them (the cards are translucent).
  std::map<const QWidget*, int> windowFrames() const { return counted(windowWakeUps_); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!windows_.contains(widget->window())) return false;
    windowWakeUps_[widget->window()].insert(wakeUp_);
    for (QWidget* up = widget; up != nullptr; up = up->parentWidget()) {
      if (auto* card = qobject_cast<ModuleCard*>(up)) {
        cardWakeUps_[card->objectName()].insert(wakeUp_);
        break;
      }
    }
    return false;
  }

 private:
  template <typename Key>
  static std::map<Key, int> counted(const std::map<Key, std::set<long>>& wakeUps) {
    std::map<Key, int> counts;
    for (const auto& [key, frames] : wakeUps) counts[key] = static_cast<int>(frames.size());
    return counts;
  }

  std::set<const QWidget*> windows_;
  long wakeUp_ = 0;
  std::map<QString, std::set<long>> cardWakeUps_;
  std::map<const QWidget*, std::set<long>> windowWakeUps_;
};

void runEventLoopFor(int milliseconds) {
  QElapsedTimer elapsed;
  elapsed.start();
  while (elapsed.elapsed() < milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(5);
  }
}

class IdleDesktop : public OrvantaTest::ModelFixture {
 protected:
  void SetUp() override {
    installSystemModuleViews();
    screens.screens_ = {{"display-L", QRectF(0, 0, 1600, 1000), QRectF(0, 0, 1600, 1000), true}};
    store().set("tessarineHasShownShowDesktopShortcutRecommendation", true);
  }

  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    services.systemMetricsReader = std::make_shared<KestrelwoodCore::SystemMetricsReader>();
    return std::make_unique<AppModel>(store(), std::move(services));
  }

  OrvantaTest::FakeScreenProvider screens;
};

TEST_F(IdleDesktop, EachCardIsPaintedAtMostAboutOnceASecond) {
  AppDelegate delegate(store(), screens);
  delegate.connect(model());
  std::set<const QWidget*> windows;
  for (const auto& key : delegate.desktopTemperaturePanel().panelKeys()) {
    if (auto* panel = delegate.desktopTemperaturePanel().panel(key); panel != nullptr && panel->isVisible()) {
      windows.insert(panel);
    }
  }
  ASSERT_FALSE(windows.empty());
  // The first frames and the first metrics reading.
  runEventLoopFor(2500);

  constexpr int idleSeconds = 4;
  PaintedFrames painted(windows);
  runEventLoopFor(idleSeconds * 1000);
  for (const auto& [card, count] : painted.cardFrames()) {
    EXPECT_LE(count, idleSeconds + 1) << card.toStdString() << " was painted in " << count << " frames";
  }
  for (const auto& [window, count] : painted.windowFrames()) {
    const auto cards = static_cast<int>(window->findChildren<ModuleCard*>().size());
    EXPECT_LE(count, cards * (idleSeconds + 1)) << window->windowTitle().toStdString() << " was painted in " << count
                                                 << " frames";
  }
  delegate.applicationWillTerminate();
}

}  // namespace

// The controller offscreen, where no tray host exists: no icon, the popover
// from the module search at the top right of the primary screen, the
// status text and the context menu's session commands.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>

#include <gtest/gtest.h>

#include "app/model/keepawake/KeepAwakeFixture.h"
#include "app/shell/status-item/MenuBarContentView.h"
#include "app/shell/status-item/MenuPopover.h"
#include "app/shell/status-item/StatusItemHost.h"
#include "app/shell/status-item/TessarineStatusItemController.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;

class StatusItem : public KeepAwakeTest {
 protected:
  StatusItem()
      : controller_(std::make_unique<TessarineStatusItemController>(
            nullptr, std::make_unique<StatusItemHostWatcher>(QDBusConnection(QStringLiteral("no bus"))))) {}
  ~StatusItem() override { controller_.reset(); }

  TessarineStatusItemController& controller() { return *controller_; }
  QAction* menuAction(const QString& text) {
    for (auto* action : controller().contextMenu()->actions()) {
      if (action->text() == text) return action;
    }
    return nullptr;
  }

 private:
  std::unique_ptr<TessarineStatusItemController> controller_;
};

TEST_F(StatusItem, ConfiguringTheSameModelAgainChangesNothing) {
  controller().configure(model());
  // The content is made on the first opening.
  EXPECT_EQ(controller().popover()->content(), nullptr);
  controller().showPopover();
  auto* content = controller().popover()->content();
  ASSERT_NE(content, nullptr);
  controller().popover()->dismiss();
  controller().configure(model());
  EXPECT_EQ(controller().popover()->content(), content);
  // No host here: no icon.
  EXPECT_EQ(controller().trayIcon(), nullptr);
}

TEST_F(StatusItem, ModuleSearchOpensThePopoverAtTheTopRight) {
  controller().configure(model());
  model().moduleSearchPresentationHandler = [this] { controller().showPopover(); };
  EXPECT_TRUE(model().requestModuleSearch());
  QApplication::processEvents();
  auto* popover = controller().popover();
  ASSERT_TRUE(popover->isVisible());
  EXPECT_EQ(popover->width(), 390);
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(popover->geometry().right(), available.right());
  EXPECT_EQ(popover->geometry().top(), available.top());
  EXPECT_TRUE(popover->content()->searchField()->hasFocus() || !popover->isActiveWindow());
  // The icon's Activate closes a shown popover and opens a closed one.
  controller().togglePopover();
  EXPECT_FALSE(popover->isVisible());
  controller().togglePopover();
  EXPECT_TRUE(popover->isVisible());
  popover->content()->closeMenuForAction();
  EXPECT_FALSE(popover->isVisible());
}

TEST_F(StatusItem, TextAndMenuFollowTheSession) {
  controller().configure(model());
  EXPECT_EQ(controller().statusText(), "Orvanta, No keep-awake session active");
  EXPECT_FALSE(controller().iconIsBadged());
  ASSERT_NE(menuAction("1 hour"), nullptr);
  ASSERT_NE(menuAction("No limit"), nullptr);
  EXPECT_EQ(menuAction("End Current Session"), nullptr);
  EXPECT_NE(menuAction(QStringLiteral("Open Orvanta\u2026")), nullptr);
  EXPECT_NE(menuAction("Hide Monitor"), nullptr);
  menuAction("1 hour")->trigger();
  // The power service answers from a worker.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model().session().has_value(); }, 10'000));
  EXPECT_DOUBLE_EQ((*model().session()->endsAt - clock().wall).count(), 3600);
  EXPECT_EQ(controller().statusText(), "Orvanta, Keep-awake session active");
  EXPECT_TRUE(controller().iconIsBadged());
  ASSERT_NE(menuAction("End Current Session"), nullptr);
  EXPECT_EQ(menuAction("1 hour"), nullptr);
  menuAction("End Current Session")->trigger();
  // Ended once the power service has answered, from a worker.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model().session().has_value(); }, 10'000));
  EXPECT_EQ(power().stops, 1);
  menuAction("Hide Monitor")->trigger();
  EXPECT_FALSE(model().showsDesktopTemperaturePanel());
  EXPECT_NE(menuAction("Show Monitor"), nullptr);
}

TEST_F(StatusItem, QuitGoesToTheHandler) {
  controller().configure(model());
  int quits = 0;
  controller().quitHandler = [&] { ++quits; };
  menuAction("Quit")->trigger();
  EXPECT_EQ(quits, 1);
}

}  // namespace
}  // namespace OrvantaTest

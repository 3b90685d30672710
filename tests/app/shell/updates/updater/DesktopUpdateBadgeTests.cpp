// Where the update badge appears: under the header of the column that
// carries the column-wide controls, while the shared controller has an
// available version; the delegate gives the columns room for it and
// installs the controller's restart hook.
#include <gtest/gtest.h>

#include "app/shell/desktop/desktop/DesktopFixture.h"
#include "app/shell/lifecycle/AppDelegate.h"
#include "app/shell/updates/AppUpdateController.h"
#include "app/shell/desktop/DesktopDashboardView.h"
#include "app/shell/desktop/DesktopUpdateButton.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {
namespace {

using OrvantaTest::makeScreen;

class DesktopUpdateBadge : public OrvantaTest::DesktopFixture {
 protected:
  void offerUpdate() {
    SoftwareUpdateItem item;
    item.displayVersion = QStringLiteral("2.0");
    AppUpdateController::shared().validUpdateFound(item);
  }
  void TearDown() override {
    // The shared controller outlives the test: leave it without an update.
    AppUpdateController::shared().noUpdateFound({noUpdateFoundErrorCode, QString()});
    DesktopFixture::TearDown();
  }
  static DesktopUpdateButton* badge(DesktopDashboardView& view) {
    return view.findChild<DesktopUpdateButton*>("desktopUpdateButton");
  }
};

TEST_F(DesktopUpdateBadge, ShowsInTheControlsColumnWhileAnUpdateIsAvailable) {
  showModules({{DesktopModule::clock, DesktopSide::left}, {DesktopModule::moon, DesktopSide::right}});
  std::vector<double> leftHeights, rightHeights;
  DesktopDashboardView left(model(), DesktopSide::left, DesktopDisplayContext::primary, "display-L", 900,
                            [&](double height) { leftHeights.push_back(height); });
  DesktopDashboardView right(model(), DesktopSide::right, DesktopDisplayContext::primary, "display-L", 900,
                             [&](double height) { rightHeights.push_back(height); });
  ASSERT_EQ(right.controlSide(), DesktopSide::right);
  ASSERT_NE(badge(right), nullptr);
  EXPECT_TRUE(badge(right)->isHidden());
  right.reportContentHeight();
  left.reportContentHeight();
  const double rightBefore = rightHeights.back();
  const double leftBefore = leftHeights.back();

  offerUpdate();
  EXPECT_FALSE(badge(right)->isHidden());
  EXPECT_TRUE(badge(left)->isHidden());
  EXPECT_EQ(badge(right)->labelText(), "UPDATE");
  // Its caption follows the column's text size, as the header's does.
  model().setAppFontSize(AppFontSize::extraLarge);
  EXPECT_DOUBLE_EQ(badge(right)->font().pointSizeF(),
                   scaledFont(10, AppFontSize::extraLarge, QFont::DemiBold).pointSizeF());
  model().setAppFontSize(AppFontSize::standard);
  right.reportContentHeight();
  left.reportContentHeight();
  EXPECT_EQ(rightHeights.back(), rightBefore + 32 + 12);
  EXPECT_EQ(leftHeights.back(), leftBefore);

  // With nothing built-in on the right the controls, and the badge, move left.
  model().setSide(DesktopSide::left, DesktopModule::moon);
  left.reload();
  right.reload();
  EXPECT_FALSE(badge(left)->isHidden());
  EXPECT_TRUE(badge(right)->isHidden());

  AppUpdateController::shared().noUpdateFound({noUpdateFoundErrorCode, QString()});
  EXPECT_TRUE(badge(left)->isHidden());
}

TEST_F(DesktopUpdateBadge, TheDelegateSizesColumnsForItAndInstallsTheRestartHook) {
  screens.screens_.append(makeScreen("display-L", 0, 0, 1600, 1000));
  showModules({{DesktopModule::clock, DesktopSide::left}});
  AppUpdateController::shared().prepareForRestart = nullptr;
  AppDelegate delegate(store(), screens);
  delegate.connect(model());
  auto& columns = delegate.desktopTemperaturePanel();
  EXPECT_FALSE(columns.columnExtras().updateAvailable);
  EXPECT_TRUE(AppUpdateController::shared().prepareForRestart);
  offerUpdate();
  EXPECT_TRUE(columns.columnExtras().updateAvailable);
  AppUpdateController::shared().noUpdateFound({noUpdateFoundErrorCode, QString()});
  EXPECT_FALSE(columns.columnExtras().updateAvailable);
  delegate.applicationWillTerminate();
}

}  // namespace
}  // namespace Orvanta

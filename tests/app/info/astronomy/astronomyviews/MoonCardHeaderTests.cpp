// The moon card's expand toggle, which the card's title row takes: it
// expands the module or closes its expanded view, and says which.
#include <gtest/gtest.h>

#include "app/info/astronomy/views/MoonDashboardView.h"
#include "app/kit/DesktopPanelViews.h"
#include "app/kit/ModuleViewFactory.h"
#include "app/model/AppModel.h"
#include "app/support/ModelFixture.h"

namespace {

using namespace Orvanta;

class MoonCardHeader : public OrvantaTest::ModelFixture {};

TEST_F(MoonCardHeader, TheToggleExpandsAndClosesTheModuleAndSaysWhich) {
  model().setWeatherLocationName(QStringLiteral("Tokyo"));
  MoonDashboardView moon(model());
  auto* toggle = qobject_cast<DesktopIconButton*>(moduleTitleAccessory(&moon));
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->objectName(), "moonExpandToggle");
  EXPECT_EQ(toggle->systemName(), "arrow.up.left.and.arrow.down.right");
  EXPECT_EQ(toggle->accessibleName(), "Expand Moon view");
  EXPECT_EQ(toggle->toolTip(), "Expand Moon view");

  toggle->click();
  EXPECT_TRUE(model().isModuleExpanded(DesktopModule::moon));
  EXPECT_EQ(toggle->systemName(), "arrow.down.right.and.arrow.up.left");
  EXPECT_EQ(toggle->accessibleName(), "Close expanded Moon view");

  toggle->click();
  EXPECT_FALSE(model().isModuleExpanded(DesktopModule::moon));
  EXPECT_EQ(toggle->accessibleName(), "Expand Moon view");
}

}  // namespace

// The moon card's own header part, which the card's title row takes: the
// place and the toggle that expands the module or closes its expanded view.
#include <gtest/gtest.h>

#include "app/info/astronomy/views/MoonDashboardView.h"
#include "app/info/astronomy/views/PlaceNameLabel.h"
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
  QWidget* header = moduleTitleAccessory(&moon);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->findChild<PlaceNameLabel*>()->text(), "TOKYO");
  auto* toggle = header->findChild<DesktopIconButton*>(QStringLiteral("moonExpandToggle"));
  ASSERT_NE(toggle, nullptr);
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

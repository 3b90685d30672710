// The moon card's header, which the card's title row takes: the place, the
// expand toggle (it expands the module or closes its expanded view, and
// says which) and the card's own Rado Redozuz button.
#include <gtest/gtest.h>

#include <QLabel>

#include "app/info/astronomy/views/MoonDashboardView.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/model/AppModel.h"
#include "app/support/ModelFixture.h"
#include "app/support/PointerHover.h"

namespace {

using namespace Orvanta;

class MoonCardHeader : public OrvantaTest::ModelFixture {};

TEST_F(MoonCardHeader, TheToggleExpandsAndClosesTheModuleAndSaysWhich) {
  model().setWeatherLocationName(QStringLiteral("Tokyo"));
  MoonDashboardView moon(model());
  QWidget* header = moduleTitleAccessory(&moon);
  ASSERT_NE(header, nullptr);
  EXPECT_TRUE(moduleTitleAccessoryHoldsPresentation(&moon));
  auto* place = header->findChild<QLabel*>(QStringLiteral("moonPlace"));
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(place->text(), "TOKYO");
  auto* toggle = header->findChild<HoverButton*>(QStringLiteral("moonExpandToggle"));
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->leadingSymbol(), "arrow.up.left.and.arrow.down.right");
  EXPECT_EQ(toggle->accessibleName(), "Expand Moon view");
  EXPECT_EQ(toggle->toolTip(), "Expand Moon view");

  toggle->click();
  EXPECT_TRUE(model().isModuleExpanded(DesktopModule::moon));
  EXPECT_EQ(toggle->leadingSymbol(), "arrow.down.right.and.arrow.up.left");
  EXPECT_EQ(toggle->accessibleName(), "Close expanded Moon view");

  toggle->click();
  EXPECT_FALSE(model().isModuleExpanded(DesktopModule::moon));
  EXPECT_EQ(toggle->accessibleName(), "Expand Moon view");

  auto* full = header->findChild<DesktopIconButton*>(QStringLiteral("moonFullDesktopButton"));
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->systemName(), "rectangle.inset.filled");
  EXPECT_EQ(full->toolTip(), "Open Moon & Solar System in Rado Redozuz");
  full->click();
  EXPECT_EQ(model().fullDesktopModule(), DesktopModule::moon);
}

// The toggle is a plain hover button: its symbol rests in the ink at 0.48
// and takes the full ink under the pointer, in either appearance, and its
// size follows the text size in place.
TEST_F(MoonCardHeader, TheToggleRestsInTheHeadersInkAndTakesTheFullInkUnderThePointer) {
  QWidget panel;
  followingAppFontSize(panel, model());
  MoonDashboardView moon(model(), &panel);
  auto* toggle = moduleTitleAccessory(&moon)->findChild<HoverButton*>(QStringLiteral("moonExpandToggle"));
  ASSERT_NE(toggle, nullptr);
  for (const bool dark : {true, false}) {
    model().setUsesDarkDesktopAppearance(dark);
    const QColor ink = DesktopDashboardPalette::forDarkAppearance(dark).ink;
    EXPECT_EQ(toggle->leadingSymbolColor(), withAlpha(ink, 0.48)) << dark;
    OrvantaTest::pointerEnters(*toggle);
    EXPECT_EQ(toggle->leadingSymbolColor(), ink) << dark;
    OrvantaTest::pointerLeaves(*toggle);
  }
  const int standard = toggle->symbolSize();
  model().setAppFontSize(AppFontSize::extraLarge);
  EXPECT_GT(toggle->symbolSize(), standard);
  MoonDashboardView fresh(model(), &panel);
  EXPECT_EQ(moduleTitleAccessory(&fresh)->findChild<HoverButton*>(QStringLiteral("moonExpandToggle"))->symbolSize(),
            toggle->symbolSize());
}

// The phase's picture says nothing a reader does not hear from the phase's
// name; the system's styles keep their size while the card's own texts
// follow the text size, and each next moon is its title beside its date.
TEST_F(MoonCardHeader, ThePictureIsSilentAndTheSystemStylesKeepTheirSize) {
  QWidget panel;
  followingAppFontSize(panel, model());
  MoonDashboardView moon(model(), &panel);
  auto* graphic = moon.findChild<QWidget*>(QStringLiteral("moonPhaseGraphic"));
  ASSERT_NE(graphic, nullptr);
  EXPECT_TRUE(isHiddenFromAccessibility(*graphic));
  const auto pixels = [&](const char* name) { return moon.findChild<QLabel*>(QLatin1String(name))->font().pixelSize(); };
  for (const AppFontSize size : {AppFontSize::small, AppFontSize::extraLarge}) {
    model().setAppFontSize(size);
    EXPECT_EQ(pixels("moonPhase"), 11);
    EXPECT_EQ(pixels("moonIllumination"), 10);
    EXPECT_EQ(pixels("moonHorizonEvent"), 10);
    EXPECT_EQ(pixels("moonHorizonTime"), 10);
  }
  EXPECT_EQ(pixels("moonNextNewTitle"), 11);  // 8 points at Extra Large
  EXPECT_EQ(moon.findChild<QLabel*>(QStringLiteral("moonNextNewTitle"))->text(), "Next New Moon");
  EXPECT_EQ(moon.findChild<QLabel*>(QStringLiteral("moonNextFullTitle"))->text(), "Next Full Moon");
  EXPECT_FALSE(moon.findChild<QLabel*>(QStringLiteral("moonNextNew"))->text().contains(QStringLiteral("Moon")));
}

}  // namespace

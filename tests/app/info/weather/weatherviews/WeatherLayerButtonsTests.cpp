// The layer switch: HYBRID only under the exact title "RAIN", presses store
// the shared choice, and an unknown stored value reads as wind.
#include <gtest/gtest.h>


#include "app/info/weather/views/WeatherLayerButtons.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/model/AppModel.h"
#include "app/support/ModelFixture.h"

using namespace Orvanta;

using WeatherLayerSwitch = OrvantaTest::ModelFixture;

TEST_F(WeatherLayerSwitch, OffersHybridOnlyWithRainAndStoresThePress) {
  const auto& palette = DesktopDashboardPalette::darkWallpaper();
  struct Case {
    const char* title;
    QStringList buttons;
  };
  for (const auto& [title, buttons] : {Case{"RAIN", {"RAIN", "WIND", "HYBRID"}}, Case{"PRECIP", {"PRECIP", "WIND"}},
                                       Case{"Rain", {"Rain", "WIND"}}}) {
    WeatherLayerButtons row(model().defaults(), QString::fromLatin1(title), palette, 1);
    QStringList shown;
    for (auto* button : row.findChildren<HoverButton*>()) shown.append(button->text());
    EXPECT_EQ(shown, buttons) << title;
  }
  EXPECT_EQ(storedWeatherMapLayer(model().defaults()), WeatherMapLayer::wind);
  WeatherLayerButtons row(model().defaults(), QStringLiteral("RAIN"), palette, 1);
  std::optional<WeatherMapLayer> told;
  row.onChange = [&](WeatherMapLayer layer) { told = layer; };
  auto* hybrid = row.findChild<HoverButton*>(QStringLiteral("hybrid"));
  ASSERT_NE(hybrid, nullptr);
  EXPECT_EQ(hybrid->accessibleName(), "Show HYBRID weather layer");
  hybrid->click();
  EXPECT_EQ(told, WeatherMapLayer::hybrid);
  EXPECT_EQ(model().defaults().string(QStringLiteral("weatherMapLayer")), "hybrid");
  EXPECT_TRUE(row.findChild<HoverButton*>(QStringLiteral("wind"))->isChecked() == false);
  model().defaults().set(QStringLiteral("weatherMapLayer"), QStringLiteral("Wind"));
  EXPECT_EQ(storedWeatherMapLayer(model().defaults()), WeatherMapLayer::wind);
}

// Each button: 8 points bold times the text size, tracked 0.5, 18 high on a
// capsule; the chosen one white on the accent, the others the ink on itself.
TEST_F(WeatherLayerSwitch, ButtonsTakeTheTextSizeAndShowTheChoice) {
  const auto& palette = DesktopDashboardPalette::lightWallpaper();
  storeWeatherMapLayer(model().defaults(), WeatherMapLayer::wind);
  for (const double scale : {1.0, 1.36}) {
    WeatherLayerButtons row(model().defaults(), QStringLiteral("RAIN"), palette, scale);
    auto* wind = row.findChild<HoverButton*>(QStringLiteral("wind"));
    auto* rain = row.findChild<HoverButton*>(QStringLiteral("precipitation"));
    ASSERT_TRUE(wind && rain);
    EXPECT_DOUBLE_EQ(wind->font().pointSizeF(), fixedFont(8 * scale, QFont::Bold).pointSizeF()) << scale;
    EXPECT_EQ(wind->font().weight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(wind->font().letterSpacing(), 0.5);
    EXPECT_EQ(wind->height(), 18);
    EXPECT_TRUE(wind->isChecked());
    EXPECT_EQ(wind->groundColor(), withAlpha(systemBlue(), 0.82));
    EXPECT_EQ(wind->titleColor(), withAlpha(Qt::white, 0.94));
    EXPECT_EQ(rain->groundColor(), withAlpha(palette.ink, 0.06));
    EXPECT_EQ(rain->titleColor(), withAlpha(palette.ink, 0.48));
    // A press moves the accent to the new choice.
    rain->click();
    EXPECT_EQ(rain->groundColor(), withAlpha(systemBlue(), 0.82));
    EXPECT_EQ(wind->groundColor(), withAlpha(palette.ink, 0.06));
    storeWeatherMapLayer(model().defaults(), WeatherMapLayer::wind);
  }
}

// The layer switch: HYBRID only under the exact title "RAIN", presses store
// the shared choice, and an unknown stored value reads as wind.
#include <gtest/gtest.h>

#include <QPushButton>

#include "app/info/weather/views/WeatherLayerButtons.h"
#include "app/model/AppModel.h"
#include "app/support/ModelFixture.h"

using namespace Orvanta;

using WeatherLayerSwitch = OrvantaTest::ModelFixture;

TEST_F(WeatherLayerSwitch, OffersHybridOnlyWithRainAndStoresThePress) {
  struct Case {
    const char* title;
    QStringList buttons;
  };
  for (const auto& [title, buttons] : {Case{"RAIN", {"RAIN", "WIND", "HYBRID"}}, Case{"PRECIP", {"PRECIP", "WIND"}},
                                       Case{"Rain", {"Rain", "WIND"}}}) {
    WeatherLayerButtons row(model().defaults(), QString::fromLatin1(title));
    QStringList shown;
    for (auto* button : row.findChildren<QPushButton*>()) shown.append(button->text());
    EXPECT_EQ(shown, buttons) << title;
  }
  EXPECT_EQ(storedWeatherMapLayer(model().defaults()), WeatherMapLayer::wind);
  WeatherLayerButtons row(model().defaults(), QStringLiteral("RAIN"));
  std::optional<WeatherMapLayer> told;
  row.onChange = [&](WeatherMapLayer layer) { told = layer; };
  auto* hybrid = row.findChild<QPushButton*>(QStringLiteral("hybrid"));
  ASSERT_NE(hybrid, nullptr);
  EXPECT_EQ(hybrid->accessibleName(), "Show HYBRID weather layer");
  hybrid->click();
  EXPECT_EQ(told, WeatherMapLayer::hybrid);
  EXPECT_EQ(model().defaults().string(QStringLiteral("weatherMapLayer")), "hybrid");
  EXPECT_TRUE(row.findChild<QPushButton*>(QStringLiteral("wind"))->isChecked() == false);
  model().defaults().set(QStringLiteral("weatherMapLayer"), QStringLiteral("Wind"));
  EXPECT_EQ(storedWeatherMapLayer(model().defaults()), WeatherMapLayer::wind);
}

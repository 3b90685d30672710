// Settings → Recent Earthquakes: the count from 2 to 8 into the model, and
// the stepper enabled only while the layout being edited shows the module.
#include <gtest/gtest.h>

#include <QSpinBox>

#include "SettingsFixture.h"
#include "app/shell/settings/EarthquakeSettingsContent.h"

using namespace Orvanta;

using EarthquakeSettings = OrvantaTest::SettingsFixture;

TEST_F(EarthquakeSettings, CountsTwoToEightWhileTheModuleIsShown) {
  std::unique_ptr<QWidget> content(earthquakeSettingsContent(state(), nullptr));
  auto* stepper = content->findChild<QSpinBox*>(QStringLiteral("earthquakesShown"));
  ASSERT_NE(stepper, nullptr);
  EXPECT_EQ(stepper->minimum(), 2);
  EXPECT_EQ(stepper->maximum(), 8);
  EXPECT_EQ(stepper->value(), 4);
  stepper->setValue(7);
  EXPECT_EQ(model().earthquakeDisplayCount(), 7);
  model().setShowsEarthquakesModule(false);
  EXPECT_FALSE(stepper->isEnabled());
  EXPECT_EQ(stepper->value(), 7);
  model().setShowsEarthquakesModule(true);
  EXPECT_TRUE(stepper->isEnabled());
  model().setEarthquakeDisplayCount(2);
  EXPECT_EQ(stepper->value(), 2);
}

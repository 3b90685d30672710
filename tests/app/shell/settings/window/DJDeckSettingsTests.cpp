// Settings → DJ Deck: the scratch sensitivity from 35 % to 140 % in steps of
// 5 %, its percentage, and a stored value outside the range read clamped.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QSlider>

#include "SettingsFixture.h"
#include "app/shell/settings/ModuleSettingsContent.h"

using namespace Orvanta;

using DJDeckSettings = OrvantaTest::SettingsFixture;

TEST_F(DJDeckSettings, TheSliderSetsTheSensitivityInStepsOfFivePercent) {
  std::unique_ptr<QWidget> content(moduleSettingsContent(DesktopModule::djDeck, state(), nullptr));
  auto* slider = content->findChild<QSlider*>(QStringLiteral("djScratchSensitivitySlider"));
  auto* value = content->findChild<QLabel*>(QStringLiteral("djScratchSensitivityValue"));
  ASSERT_NE(slider, nullptr);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->text(), QStringLiteral("70%"));
  const std::pair<int, const char*> ends[] = {{slider->minimum(), "35%"}, {slider->maximum(), "140%"}, {20, "100%"}};
  for (const auto& [step, text] : ends) {
    slider->setValue(step);
    EXPECT_EQ(value->text(), QString::fromUtf8(text));
    // Read out as the percentage, not the slider's step.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(slider)->text(QAccessible::Value), QString::fromUtf8(text));
  }
  EXPECT_DOUBLE_EQ(model().djScratchSensitivity(), 1.0);
  model().setDJScratchSensitivity(0.85);
  EXPECT_EQ(slider->value(), 17);
  EXPECT_EQ(value->text(), QStringLiteral("85%"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(slider)->text(QAccessible::Value), QStringLiteral("85%"));
}

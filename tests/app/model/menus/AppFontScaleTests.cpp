// The text size: its four steps, the factor they give the views, and the
// setting that lays the desktop out again on every choice.
#include <QSignalSpy>

#include "app/model/menus/MenuFixture.h"
#include "app/model/settings-store/AppFontScale.h"

namespace {

using namespace Orvanta;

TEST(AppFontScale, StepsInOrderWithTheirTitlesFactorsAndTypeSizes) {
  const struct {
    AppFontSize size;
    const char* title;
    double pointsAtTwelve;
    DynamicTypeSize typeSize;
  } steps[] = {
      {AppFontSize::small, "Small", 12 * 0.88, DynamicTypeSize::medium},
      {AppFontSize::standard, "Standard", 12, DynamicTypeSize::large},
      {AppFontSize::large, "Large", 12 * 1.18, DynamicTypeSize::xxLarge},
      {AppFontSize::extraLarge, "Extra Large", 12 * 1.36, DynamicTypeSize::xxxLarge},
  };
  const auto cases = declaredCases<AppFontSize>();
  // The table is read with the index of the declared cases, so a differing count has to end the
  // test here; an extra size would otherwise read past the end of steps.
  ASSERT_EQ(cases.size(), std::size(steps));
  for (std::size_t index = 0; index < cases.size(); ++index) {
    EXPECT_EQ(cases[index], steps[index].size);
    EXPECT_EQ(title(cases[index]), QString::fromUtf8(steps[index].title));
    // Compared as doubles within rounding error: 12 points become 10.56, 12, 14.16 and 16.32 over
    // the four steps.
    EXPECT_DOUBLE_EQ(scaledPointSize(12, scale(cases[index])), steps[index].pointsAtTwelve);
    EXPECT_EQ(dynamicTypeSize(cases[index]), steps[index].typeSize);
  }
  // Outside any sized view the base size stands; sizes are not rounded.
  EXPECT_EQ(scaledPointSize(12), 12);
  EXPECT_DOUBLE_EQ(scaledPointSize(13, scale(AppFontSize::large)), 15.34);
}

TEST(AppFontScale, OnlyTheExactRawValuesNameASize) {
  // Other case, a hyphen, blanks at either end, an empty string and a trailing newline are all
  // refused, so a raw value is matched as it stands, without trimming or folding.
  for (const char* raw : {"Small", "extra-large", " large", "standard ", "", "extraLarge\n"}) {
    EXPECT_FALSE(fromRawValue<AppFontSize>(raw).has_value()) << raw;
  }
  EXPECT_EQ(fromRawValue<AppFontSize>("extraLarge"), AppFontSize::extraLarge);
}

class AppFontSizeSettingTest : public ::testing::Test, protected OrvantaTest::MenuFixture {};

TEST_F(AppFontSizeSettingTest, ReChoosingTheSizeSavesAndLaysOutAgainWithoutNotifying) {
  auto& model = makeMenuModel();
  logHandlers(model);
  QSignalSpy changed(&model, &AppModel::appFontSizeChanged);

  model.setAppFontSize(AppFontSize::extraLarge);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(store().string("appFontSize"), QStringLiteral("extraLarge"));

  // The model still holds extraLarge while the store no longer does, so the value found below can
  // only come from the repeated choice writing again, even though the signal count stays at 1.
  store().removeObject("appFontSize");
  model.setAppFontSize(AppFontSize::extraLarge);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(store().string("appFontSize"), QStringLiteral("extraLarge"));
  // One entry for the change and one for the repeat.
  EXPECT_EQ(count("configuration"), 2u);

  relaunch();
  EXPECT_EQ(makeMenuModel().appFontSize(), AppFontSize::extraLarge);
}

}  // namespace

// The desktop update button over the controller: its text colour, its
// label, enabled state and help texts, and the progress bar.
#include <gtest/gtest.h>

#include <QTest>

#include "app/shell/updates/AppUpdateController.h"
#include "app/shell/desktop/DesktopUpdateButton.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {
namespace {

TEST(DesktopUpdateButton, TextColourFollowsLuminance) {
  struct Case {
    TessarineThemeColor color;
    double luminance;
    QColor text;
  };
  // The luminances match the usual sRGB formula. Yellow is 0.2126 + 0.7152 = 0.9278, and mid grey
  // gives 0.214 because channels are made linear before weighting. Grey still takes black text
  // while blue, at 0.0722, takes white, so the switch lies between those two.
  const std::vector<Case> cases = {
      {{1, 1, 0}, 0.9278, Qt::black},
      {{0, 0, 1}, 0.0722, Qt::white},
      {{0.5, 0.5, 0.5}, 0.214, Qt::black},
      {{0, 0, 0}, 0.0, Qt::white},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(updateButtonLuminance(c.color), c.luminance, 0.0005);
    EXPECT_EQ(updateButtonTextColor(c.color), c.text);
  }
}

class DesktopUpdateButtonTest : public ::testing::Test {
 protected:
  // Offers version 2.0 before any button exists, so each button must read its first state from the
  // controller and not wait for a signal. The save hook always fails, which lets a test return
  // from progress to the pressable state.
  DesktopUpdateButtonTest() {
    updates_.prepareForRestart = [] {
      return []() -> QCoro::Task<std::expected<void, QString>> { co_return std::unexpected(QStringLiteral("No.")); }();
    };
    SoftwareUpdateItem item;
    item.displayVersion = QStringLiteral("2.0");
    item.archiveURL = QUrl(QStringLiteral("https://updates.invalid/a.tar.gz"));
    updates_.updateFound(item, SoftwareUpdateStage::notDownloaded, [this](SoftwareUpdateChoice) { ++answers_; });
  }
  // Never started: the tests play the updater's part by calling its callbacks directly.
  AppUpdateController updates_{AppUpdateEnvironment{}};
  int answers_ = 0;
};

TEST_F(DesktopUpdateButtonTest, ShowsTheTitleUntilPressedThenTheProgress) {
  DesktopUpdateButton button(updates_, {}, QStringLiteral("UPDATE"));
  // With reduced motion the bar jumps to its new value, so the fractions below can be checked
  // right after each step.
  button.setReduceMotion(true);
  button.resize(200, 32);
  EXPECT_EQ(button.height(), 32);
  EXPECT_EQ(button.labelText(), "UPDATE");
  EXPECT_TRUE(button.isEnabled());
  EXPECT_EQ(button.accessibleName(), "Update Orvanta");
  EXPECT_EQ(button.toolTip(), "Orvanta 2.0 is available.");
  EXPECT_DOUBLE_EQ(button.barFraction(), 1.0);
  // The caption style (10 points) in semibold, the percentage too.
  for (const QFont& font : {button.font(), button.percentageFont()}) {
    EXPECT_DOUBLE_EQ(font.pointSizeF(), fixedFont(10, QFont::Normal).pointSizeF());
    EXPECT_EQ(font.weight(), QFont::DemiBold);
  }

  button.click();
  EXPECT_EQ(answers_, 1);
  EXPECT_FALSE(button.isEnabled()) << "a second press cannot start a second installation";
  EXPECT_EQ(button.labelText(), "0%");
  EXPECT_DOUBLE_EQ(button.barFraction(), 0.0) << "only the dimmed background at 0%";
  EXPECT_EQ(button.accessibleName(), "Downloading update: 0 percent");
  // Qt ignores click() on a disabled button, so the reply count stays at one.
  button.click();
  EXPECT_EQ(answers_, 1);

  updates_.downloadStarted();
  updates_.downloadLengthKnown(1000);
  // 420 of 1000 bytes gives 42 in the label and 0.42 of the bar.
  updates_.downloadReceived(420);
  EXPECT_EQ(button.labelText(), "42%");
  EXPECT_DOUBLE_EQ(button.barFraction(), 0.42) << "reduce motion: no animation";
  EXPECT_FALSE(button.barIsAnimating());

  // The save fails: enabled again, the failure as its help text.
  updates_.readyToInstall([](SoftwareUpdateChoice) {});
  EXPECT_TRUE(button.isEnabled());
  EXPECT_EQ(button.labelText(), "UPDATE");
  EXPECT_EQ(button.toolTip(), "Could not save your workspace: No.");
  EXPECT_DOUBLE_EQ(button.barFraction(), 1.0);
  button.grab();  // paints in every state without complaint
}

TEST_F(DesktopUpdateButtonTest, PercentageStepsAnimateUnlessMotionIsReduced) {
  DesktopUpdateButton button(updates_, {0, 0, 1}, QStringLiteral("UPDATE"));
  button.setReduceMotion(false);
  button.click();
  updates_.downloadStarted();
  updates_.downloadLengthKnown(100);
  updates_.downloadReceived(50);
  EXPECT_TRUE(button.barIsAnimating());
  // Right after the step to 50 of 100 the bar is still on its way from 0, while its target is 0.5.
  EXPECT_LT(button.barFraction(), 0.5);
  // Waiting runs the event loop, which the animation needs to advance. It must then rest exactly
  // on the target.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !button.barIsAnimating(); }, 2000));
  EXPECT_DOUBLE_EQ(button.barFraction(), 0.5);
  button.grab();
}

}  // namespace
}  // namespace Orvanta

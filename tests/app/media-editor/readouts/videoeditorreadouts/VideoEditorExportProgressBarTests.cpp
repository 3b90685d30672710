// The export progress bar: the fraction it shows, and a glint that runs
// only while the bar is shown in a window that can be seen, with the
// desktop's animations on.
#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "app/kit/windows/WindowCoverage.h"
#include "app/media-editor/readouts/VideoEditorExportProgressBar.h"

namespace {

using Orvanta::VideoEditorExportProgressBar;

TEST(VideoEditorExportProgressBar, ShowsASafeFractionAsItsFill) {
  VideoEditorExportProgressBar bar;
  bar.resize(100, 6);
  bar.setTint(QColor(255, 0, 0));
  struct Case {
    double given, shown;
  };
  for (const Case& c : {Case{0.5, 0.5}, Case{-1, 0}, Case{2, 1}, Case{std::nan(""), 0}, Case{INFINITY, 0}}) {
    bar.setProgress(c.given);
    EXPECT_DOUBLE_EQ(bar.progress(), c.shown) << c.given;
  }
  bar.setReduceMotion(true);
  bar.setProgress(0.5);
  QImage picture(bar.size(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  bar.render(&picture);
  EXPECT_EQ(QColor(picture.pixel(25, 3)).red(), 255) << "filled left of the fraction";
  EXPECT_LT(qAlpha(picture.pixel(75, 3)), 80) << "only the faint track to its right";
  EXPECT_TRUE(bar.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(VideoEditorExportProgressBar, TheGlintRunsOnlyWhileShownAndAnimationsAreOn) {
  VideoEditorExportProgressBar bar;
  bar.resize(100, 6);
  EXPECT_FALSE(bar.glintRuns()) << "nothing moves before it is shown";
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  bar.setReduceMotion(false);
  EXPECT_TRUE(bar.glintRuns());
  bar.setReduceMotion(true);
  EXPECT_FALSE(bar.glintRuns());
  bar.setReduceMotion(false);
  bar.hide();
  EXPECT_FALSE(bar.glintRuns()) << "a hidden bar wakes nothing";
}

// The desktop's animations switched while the bar is shown (an export
// running): off stops the glint at once, on starts it again; while hidden
// a switch wakes nothing. One watch serves every show.
TEST(VideoEditorExportProgressBar, TheGlintFollowsTheDesktopsAnimationSettingWhileShown) {
  std::function<void(bool)> report;
  int watches = 0;
  VideoEditorExportProgressBar bar;
  bar.watchReducesMotion = [&](std::function<void(bool)> changed) {
    ++watches;
    report = std::move(changed);
    return std::make_unique<Orvanta::DesktopAnimationsWatch>();
  };
  bar.resize(100, 6);
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  ASSERT_TRUE(report) << "shown, the bar watches the setting";
  report(true);
  EXPECT_FALSE(bar.glintRuns()) << "animations turned off";
  report(false);
  EXPECT_TRUE(bar.glintRuns()) << "animations turned on";
  bar.hide();
  report(true);
  report(false);
  EXPECT_FALSE(bar.glintRuns()) << "hidden, the bar stays still";
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  report(true);
  EXPECT_FALSE(bar.glintRuns());
  EXPECT_EQ(watches, 1);
}

// A minimised window, or one that other windows cover, stops the sweep;
// uncovered and restored, it runs again.
TEST(VideoEditorExportProgressBar, TheGlintStopsWhileItsWindowIsCoveredOrMinimised) {
  using Orvanta::WindowCoverage;
  QWidget window;
  window.resize(200, 40);
  auto* bar = new VideoEditorExportProgressBar(&window);
  bar->setGeometry(10, 10, 100, 6);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  bar->setReduceMotion(false);
  ASSERT_TRUE(bar->glintRuns());

  bool covered = true;
  WindowCoverage::shared().setAnswer([&](QWindow* w) { return covered && w == window.windowHandle(); });
  EXPECT_FALSE(bar->glintRuns()) << "covered by other windows";
  covered = false;
  WindowCoverage::shared().mayHaveChanged();
  EXPECT_TRUE(bar->glintRuns()) << "uncovered again";
  WindowCoverage::shared().setAnswer({});

  window.showMinimized();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !bar->glintRuns(); }, 5000)) << "minimised";
  window.showNormal();
  EXPECT_TRUE(QTest::qWaitFor([&] { return bar->glintRuns(); }, 5000)) << "restored";
}

}  // namespace

// Under a compositor the desktop's own picture shows behind the columns; on
// a dark desktop whose wallpaper the program did not set (the appearance
// setting says light), the columns' header is drawn in light ink, read off
// the screen, not in the setting's black.
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include "app/support/TwoScreenApplicationTest.h"

namespace {

using namespace std::chrono_literals;

class CompositedDarkDesktop : public OrvantaTest::TwoScreenApplicationTest {
 protected:
  void SetUp() override { startServer({"xfwm4", "xprop", "import", "xwininfo"}, 320); }
  void expectLightHeader(bool firstRun, const char* shotName);
};

void CompositedDarkDesktop::expectLightHeader(bool firstRun, const char* shotName) {
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", server_.display());
  // xfwm4's own compositor over the bare, black root.
  compositor_.process.setProcessEnvironment(environment);
  compositor_.process.start(QStandardPaths::findExecutable("xfwm4"), {"--compositor=on"});
  ASSERT_TRUE(compositor_.process.waitForStarted(5000));
  ASSERT_TRUE(OrvantaTest::waitFor(
      [&] {
        const auto owner = server_.tool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, false);
        return owner && owner->contains("window id");
      },
      20s));
  launch([firstRun](Orvanta::UserDefaults& defaults) {
    defaults.set("usesDarkDesktopAppearance", false);
    defaults.set("automaticallyMatchesSystemWallpaperAppearance", false);
    // The first-run setup's window covers the main screen whole.
    if (firstRun) defaults.set("tessarineHasShownWallpaperRecommendation", false);
  });
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitForFirstColumn());
  const QString shot =
      QDir(ORVANTA_BINARY_DIR).filePath(QStringLiteral("test-artifacts/%1.png").arg(QLatin1String(shotName)));
  QDir().mkpath(QFileInfo(shot).path());
  // The brightest pixel of the column's header ("ORVANTA" and its controls).
  const auto headerIsLight = [&] {
    const auto columns = viewable(QStringLiteral("Orvanta Desktop Dashboard"));
    if (columns.empty() || !server_.tool("import", {"-window", "root", shot}, false)) return false;
    const QImage seen(shot);
    for (const auto& column : columns) {
      int brightest = 0;
      for (int y = column.y + 8; y < column.y + 44; ++y) {
        for (int x = column.x + 8; x < column.x + std::min(column.width, 240); ++x) {
          if (seen.valid(x, y)) brightest = std::max(brightest, qGray(seen.pixel(x, y)));
        }
      }
      // The setup dims the desktop behind it: light ink shows there at about
      // 40, black ink at 0.
      if (brightest < (firstRun ? 24 : 100)) return false;
    }
    return true;
  };
  EXPECT_TRUE(OrvantaTest::waitFor(headerIsLight, 30s)) << "see " << shot.toStdString();
  quitCleanly();
}

TEST_F(CompositedDarkDesktop, TheHeaderIsLightOnTheDarkDesktop) { expectLightHeader(false, "composited-dark-desktop"); }

TEST_F(CompositedDarkDesktop, TheHeaderIsLightUnderTheFirstRunSetup) {
  expectLightHeader(true, "composited-dark-desktop-setup");
}

}  // namespace

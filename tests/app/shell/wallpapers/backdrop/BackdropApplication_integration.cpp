// Orvanta itself on the two dummy screens under openbox, with and without
// xcompmgr, its tint stored as Dark at 50 %: both screens' desktop area is
// darkened to half (over the compositor's root, or without one over the
// desktop's picture, which the backdrop paints itself), two backdrop windows
// are shown, the window manager's requests are not reported as unhandled,
// and the program quits cleanly.
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include "app/support/TwoScreenApplicationTest.h"

namespace {

using namespace std::chrono_literals;

const QString backdropWindowTitle = QStringLiteral("Orvanta Desktop Backdrop");
const QString backdropColumnTitle = QStringLiteral("Orvanta Desktop Dashboard");

class BackdropApplication : public OrvantaTest::TwoScreenApplicationTest,
                            public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override { startServer({"openbox", "xcompmgr", "import", "xwininfo", "xprop"}, 180); }
};

TEST_P(BackdropApplication, DarkAtHalfDarkensBothScreensDesktopArea) {
  const bool composited = GetParam();
  startWindowManager(composited);
  if (HasFatalFailure()) return;
  // The desktop's picture where GNOME keeps it, in a key file of the program's own.
  const QString picture = server_.configHome() + "/picture.png";
  QImage image(64, 40, QImage::Format_RGB32);
  image.fill(QColor(200, 120, 40));
  ASSERT_TRUE(QDir().mkpath(server_.configHome() + "/glib-2.0/settings"));
  ASSERT_TRUE(image.save(picture));
  QFile keyfile(server_.configHome() + "/glib-2.0/settings/keyfile");
  ASSERT_TRUE(keyfile.open(QIODevice::WriteOnly));
  keyfile.write(QStringLiteral("[org/gnome/desktop/background]\npicture-uri='file://%1'\npicture-uri-dark='file://%1'\n")
                    .arg(picture)
                    .toUtf8());
  keyfile.close();
  qputenv("GSETTINGS_BACKEND", "keyfile");
  qputenv("XDG_CURRENT_DESKTOP", "GNOME");
  launch([](Orvanta::UserDefaults& defaults) {
    defaults.set("automaticallyMatchesSystemWallpaperAppearance", false);
    defaults.set("desktopWallpaperTintStyle", QStringLiteral("dark"));
    defaults.set("desktopWallpaperTintOpacity", 0.5);
  });
  qunsetenv("GSETTINGS_BACKEND");
  qunsetenv("XDG_CURRENT_DESKTOP");
  if (HasFatalFailure()) return;

  const auto viewable = [this](const QString& title) {
    int count = 0;
    for (const auto& window : server_.windows(title)) count += window.viewable ? 1 : 0;
    return count;
  };
  ASSERT_TRUE(OrvantaTest::waitFor([&] { return viewable(backdropColumnTitle) >= 2; }, 60s)) << "no columns";
  ASSERT_TRUE(OrvantaTest::waitFor([&] { return viewable(backdropWindowTitle) == 2; }, 20s)) << "no backdrop";

  // Over the compositor's bare root (gray 128) or, without one, the picture.
  const QColor under = composited ? QColor(128, 128, 128) : QColor(200, 120, 40);
  const QString shot = QDir(ORVANTA_BINARY_DIR).filePath(
      QStringLiteral("test-artifacts/backdrop-application-%1.png").arg(composited ? "xcompmgr" : "bare"));
  QDir().mkpath(QFileInfo(shot).path());
  const auto halved = [&] {
    if (!server_.tool("import", {"-window", "root", shot}, false)) return false;
    const QImage seen(shot);
    for (const QPoint desktopPoint : {QPoint(1200, 900), QPoint(2500, 700)}) {
      const QColor pixel = seen.pixelColor(desktopPoint);
      if (std::abs(pixel.red() - under.red() / 2) > 3 || std::abs(pixel.green() - under.green() / 2) > 3 ||
          std::abs(pixel.blue() - under.blue() / 2) > 3) {
        return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(OrvantaTest::waitFor(halved, 20s)) << "see " << shot.toStdString();
  // Requests sent to the window manager come back through the root's
  // structure events: none of them is a message Qt is left to report.
  EXPECT_FALSE(errors_.text().contains(QStringLiteral("Unhandled client message"))) << errors_.text().toStdString();
  quitCleanly();
}

INSTANTIATE_TEST_SUITE_P(Compositing, BackdropApplication, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "xcompmgr" : "bare"; });

}  // namespace

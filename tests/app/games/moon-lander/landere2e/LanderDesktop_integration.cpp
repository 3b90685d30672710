// Orvanta itself on the two-screen dummy X server, the Lunar Lander its only
// card: "Start landing" puts the lander over the card's terrain and over the
// desktop's wallpaper, Space held fires the engine, a drag on the scene or on
// the wallpaper turns the camera, the attempt comes to rest (the wallpaper's
// terrain then turns again), and the booster
// started on the wallpaper stands its tower there. The module creator's
// "Lunar crawler" example, added to the desktop, drives over the wallpaper
// by the arrow keys.
#include "TestPaths.h"
#include <QImage>
#include <QLineF>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/created-modules/creator/ModuleCreatorStorage.h"
#include "app/created-modules/creator/ModuleRecipeSamples.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/support/DesktopLaunch.h"
#include "app/support/ProgramQuit.h"
#include "app/support/DummyTwoScreenServer.h"
#include "app/support/TwoScreenApplicationTest.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::waitFor;

class LanderOnTheDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    OrvantaTest::startDummyScreens(screens_, {"xwininfo", "xdotool", "import"}, 271);
  }

  void TearDown() override {
    if (app_.process.state() != QProcess::NotRunning) {
      app_.process.terminate();
      EXPECT_TRUE(OrvantaTest::endsWithin(app_.process, {}));
    }
  }

  void launch() {
    auto environment = screens_.applicationEnvironment();
    ASSERT_TRUE(environment);
    OrvantaTest::writeDesktopSettings(screens_,
                                      [](Orvanta::UserDefaults& d) { OrvantaTest::showOnlyModule(d, "showsMoonLanderModule"); });
    if (HasFatalFailure()) return;
    OrvantaTest::startApplication(app_, *environment);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitFor([&] { return !viewable(QStringLiteral("Orvanta Desktop Dashboard")).empty(); }, 30s))
        << "no column came up";
    QThread::msleep(1'500);
    column_ = viewable(QStringLiteral("Orvanta Desktop Dashboard")).front();
  }

  std::vector<OrvantaTest::XWindow> viewable(const QString& title) {
    return OrvantaTest::viewableWindows(screens_, title);
  }

  void clickAt(int x, int y) {
    ASSERT_TRUE(screens_.tool("xdotool", {"mousemove", QString::number(x), QString::number(y)}));
    QThread::msleep(200);
    ASSERT_TRUE(screens_.tool("xdotool", {"click", "1"}));
  }

  // A picture of the column's top, kept under test-artifacts/ as `name`.
  QImage keep(const QString& name) {
    const QString path = folder_.filePath(name);
    const QString crop = QStringLiteral("%1x%2+%3+%4").arg(column_.width).arg(620).arg(column_.x).arg(column_.y);
    if (!screens_.tool("import", {"-window", "root", "-crop", crop, path})) return {};
    const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
    const auto artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(artifacts);
    image.save(QString::fromStdString((artifacts / ("lander-" + name.toStdString())).string()));
    return image;
  }

  QTemporaryDir folder_;
  OrvantaTest::DummyTwoScreenServer screens_;
  OrvantaTest::ChildProcess app_;
  OrvantaTest::XWindow column_;
};

// Points from the column's top-left corner, with the card alone and dark.
// The vehicle switch and the terrain menu stand on the line below the
// title, which keeps the vehicle's whole name.
constexpr int startX = 70, startY = 268;
// The booster's switch on that line.
constexpr int boosterSwitchX = 258, boosterSwitchY = 87;
const QRect sceneArea(30, 104, 298, 124);

// Pixels of the scene that differ between two pictures of the column.
int changed(const QImage& a, const QImage& b) {
  int count = 0;
  for (int y = sceneArea.top(); y <= sceneArea.bottom(); ++y) {
    for (int x = sceneArea.left(); x <= sceneArea.right(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
  }
  return count;
}

TEST_F(LanderOnTheDesktop, StartsFliesTurnsAndEnds) {
  launch();
  if (HasFatalFailure()) return;
  const QImage before = keep(QStringLiteral("card.png"));
  ASSERT_FALSE(before.isNull());
  // The first click on a window that is not active may only activate it.
  QImage started;
  const auto pictureUntil = [&](const QString& name, const std::function<bool(const QImage&)>& holds, QImage& now) {
    return waitFor(
        [&] {
          QThread::msleep(200);
          now = keep(name);
          return !now.isNull() && holds(now);
        },
        10s);
  };
  for (int attempt = 0; attempt < 2; ++attempt) {
    clickAt(column_.x + startX, column_.y + startY);
    if (pictureUntil(QStringLiteral("started.png"), [&](const QImage& now) { return changed(before, now) > 300; },
                     started))
      break;
  }
  ASSERT_GT(changed(before, started), 300) << "Start landing put no terrain and lander on the scene";

  ASSERT_TRUE(screens_.tool("xdotool", {"keydown", "space"}));
  QThread::msleep(1'200);
  const QImage firing = keep(QStringLiteral("firing.png"));
  ASSERT_TRUE(screens_.tool("xdotool", {"keyup", "space"}));
  QImage falling;
  EXPECT_TRUE(pictureUntil(QStringLiteral("falling.png"), [&](const QImage& now) { return changed(firing, now) > 20; },
                           falling))
      << "the lander did not move";

  // A drag across the scene turns the terrain under the camera.
  const int cx = column_.x + sceneArea.center().x(), cy = column_.y + sceneArea.center().y();
  ASSERT_TRUE(screens_.tool("xdotool", {"mousemove", QString::number(cx), QString::number(cy)}));
  ASSERT_TRUE(screens_.tool("xdotool", {"mousedown", "1"}));
  for (int step = 1; step <= 8; ++step) {
    ASSERT_TRUE(screens_.tool("xdotool", {"mousemove", QString::number(cx + 12 * step), QString::number(cy)}));
    QThread::msleep(40);
  }
  ASSERT_TRUE(screens_.tool("xdotool", {"mouseup", "1"}));
  QImage turned;
  EXPECT_TRUE(pictureUntil(QStringLiteral("turned.png"), [&](const QImage& now) { return changed(falling, now) > 1'000; },
                           turned))
      << "the drag did not turn the view";

  // The attempt ends (landed or crashed) and the scene then holds still: no
  // frames once nothing moves.
  QImage last = turned, still;
  const bool settled = waitFor(
      [&] {
        QThread::msleep(1'000);
        still = keep(QStringLiteral("ended.png"));
        const bool same = !still.isNull() && changed(last, still) == 0;
        last = still;
        return same;
      },
      60s);
  EXPECT_TRUE(settled) << "the scene never came to rest";
}

// The wallpaper's part of the left screen that the column leaves free.
class LanderOverTheWallpaper : public OrvantaTest::TwoScreenApplicationTest {
 protected:
  void SetUp() override { startServer({"xwininfo", "xdotool", "import"}, 275); }

  // The wallpaper right of the column, kept under test-artifacts/ as `name`.
  QImage wallpaper(const QString& name) { return picture(area_, name); }
  QImage picture(const QRect& area, const QString& name) {
    const QString path = folder_.filePath(name);
    const QString crop = QStringLiteral("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
    if (!server_.tool("import", {"-window", "root", "-crop", crop, path})) return {};
    const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
    const auto artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(artifacts);
    image.save(QString::fromStdString((artifacts / ("lander-wallpaper-" + name.toStdString())).string()));
    return image;
  }

  // Pixels unlike the picture's corner: a drawing, not a plain backdrop.
  static int drawn(const QImage& image) {
    if (image.isNull()) return 0;
    const QRgb plain = image.pixel(0, 0);
    int count = 0;
    for (int y = 0; y < image.height(); y += 2) {
      for (int x = 0; x < image.width(); x += 2) count += image.pixel(x, y) != plain;
    }
    return count;
  }

  // The centre of the picture's light pixels: the rover's wireframe, far
  // lighter than the terrain's grid; none where there are hardly any.
  static std::optional<QPointF> roverCentre(const QImage& image) {
    double x = 0, y = 0;
    int count = 0;
    for (int row = 0; row < image.height(); ++row) {
      for (int column = 0; column < image.width(); ++column) {
        if (qGray(image.pixel(column, row)) <= 128) continue;
        x += column;
        y += row;
        ++count;
      }
    }
    if (count < 20) return std::nullopt;
    return QPointF(x / count, y / count);
  }

  static int differing(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 0;
    int count = 0;
    for (int y = 0; y < a.height(); y += 2) {
      for (int x = 0; x < a.width(); x += 2) count += a.pixel(x, y) != b.pixel(x, y);
    }
    return count;
  }

  // Pictures every `interval` for up to 10 s until one differs from
  // `reference` in more than `pixels` of its sampled pixels; the last one.
  QImage changedFrom(const QImage& reference, int pixels, const QString& name, std::chrono::milliseconds interval) {
    QImage now;
    waitFor(
        [&] {
          QThread::msleep(static_cast<unsigned long>(interval.count()));
          now = wallpaper(name);
          return differing(reference, now) > pixels;
        },
        10s);
    return now;
  }

  // Clicks at `point` (three times at most, 15 s each) until the wallpaper
  // shows a drawing; the last picture, kept as `name`.
  QImage clickUntilDrawn(QPoint point, const QString& name) {
    QImage shown;
    for (int attempt = 0; attempt < 3 && drawn(shown) < 2'000; ++attempt) {
      click(point.x(), point.y());
      waitFor(
          [&] {
            QThread::msleep(500);
            shown = wallpaper(name);
            return drawn(shown) >= 2'000;
          },
          15s);
    }
    return shown;
  }

  // Pictures a second apart until two are equal: the scene at rest.
  bool settles(QImage& last, std::chrono::seconds timeout, const QString& name) {
    return waitFor(
        [&] {
          QThread::msleep(1'000);
          const QImage now = wallpaper(name);
          const bool same = !now.isNull() && differing(last, now) == 0;
          last = now;
          return same;
        },
        timeout);
  }

  void drag(QPoint from, int dx) {
    ASSERT_TRUE(server_.tool("xdotool", {"mousemove", QString::number(from.x()), QString::number(from.y())}));
    ASSERT_TRUE(server_.tool("xdotool", {"mousedown", "1"}));
    for (int step = 1; step <= 8; ++step) {
      ASSERT_TRUE(server_.tool("xdotool", {"mousemove", QString::number(from.x() + dx * step / 8),
                                           QString::number(from.y())}));
      QThread::msleep(40);
    }
    ASSERT_TRUE(server_.tool("xdotool", {"mouseup", "1"}));
  }

  // The program with the lander's card alone on the desktop, the main
  // window moved aside; the card's column.
  void launchWithTheLanderAlone(OrvantaTest::XWindow& column) {
    launchShowingOnly("showsMoonLanderModule");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitForFirstColumn()) << "no column came up";
    moveMainWindowAside();
    ASSERT_FALSE(HasFatalFailure());
    QThread::msleep(1'500);
    column = viewable(QStringLiteral("Orvanta Desktop Dashboard")).front();
  }

  QTemporaryDir folder_;
  QRect area_;
};

TEST_F(LanderOverTheWallpaper, FliesTurnsComesToRestAndTheBoosterStandsItsTower) {
  OrvantaTest::XWindow column;
  launchWithTheLanderAlone(column);
  ASSERT_FALSE(HasFatalFailure());
  area_ = QRect(column.x + column.width + 40, 60, 1560 - (column.x + column.width + 40), 900);
  ASSERT_GT(area_.width(), 400);
  const QImage before = wallpaper(QStringLiteral("before.png"));
  ASSERT_FALSE(before.isNull());

  // "Start landing" switches the fractal terrain on and puts the lander over
  // it; a first click on an inactive window may only activate it.
  const QImage started = clickUntilDrawn(QPoint(column.x + startX, column.y + startY), QStringLiteral("started.png"));
  ASSERT_GE(drawn(started), 2'000) << "Start landing drew no terrain on the wallpaper";

  ASSERT_TRUE(server_.tool("xdotool", {"keydown", "space"}));
  QThread::msleep(1'200);
  const QImage firing = wallpaper(QStringLiteral("firing.png"));
  ASSERT_TRUE(server_.tool("xdotool", {"keyup", "space"}));
  const QImage falling = changedFrom(firing, 10, QStringLiteral("falling.png"), 200ms);
  EXPECT_GT(differing(firing, falling), 10) << "the lander did not move over the wallpaper";

  // A drag on the wallpaper itself turns the terrain under the camera.
  drag(area_.center(), 160);
  ASSERT_FALSE(HasFatalFailure());
  const QImage turned = changedFrom(falling, 3'000, QStringLiteral("turned.png"), 300ms);
  EXPECT_GT(differing(falling, turned), 3'000) << "the drag on the wallpaper did not turn the view";

  // The attempt ends, landed or crashed: the card's scene holds still, and
  // the wallpaper's terrain, held during the attempt, turns again.
  const QRect card(column.x, column.y, column.width, 620);
  QImage lastCard = picture(card, QStringLiteral("card-ended.png"));
  EXPECT_TRUE(waitFor(
      [&] {
        QThread::msleep(1'000);
        const QImage now = picture(card, QStringLiteral("card-ended.png"));
        const bool same = !now.isNull() && changed(lastCard, now) == 0;
        lastCard = now;
        return same;
      },
      90s))
      << "the attempt never ended";
  const QImage ended = wallpaper(QStringLiteral("ended.png"));
  const QImage last = changedFrom(ended, 3'000, QStringLiteral("turning.png"), 1'000ms);
  EXPECT_GT(differing(ended, last), 3'000) << "the terrain did not turn again after the attempt";

  // The vehicle switch in the card's title row restarts the attempt with the
  // booster, on Earth's green, beside its tower.
  click(column.x + boosterSwitchX, column.y + boosterSwitchY);
  const QImage booster = changedFrom(last, 2'000, QStringLiteral("booster.png"), 500ms);
  EXPECT_GT(differing(last, booster), 2'000) << "switching to the booster changed nothing on the wallpaper";
  // No clean quit here: a wallpaper first switched on while the program
  // runs leaves, at exit, a thread's OpenGL context record that the leak
  // checker reports (main's program does the same); the stalls are still
  // checked when the fixture ends.
}


// The Rado Redozuz button at the end of the card's title row, from the
// column's top-left corner; "Start landing" on Rado Redozuz's card, from the
// left screen's bottom-left corner.
constexpr int fullDesktopX = 324, fullDesktopY = 64;
constexpr int radoStartX = 88, radoStartFromBottom = 84;

// Rado Redozuz over the left screen, where no compositor shows the desktop
// through it: the panel paints the wallpaper under it, and the flight the
// wallpaper draws goes on moving there, not held as the still of its start.
TEST_F(LanderOverTheWallpaper, FliesOnUnderRadoRedozuz) {
  OrvantaTest::XWindow column;
  launchWithTheLanderAlone(column);
  ASSERT_FALSE(HasFatalFailure());
  const QString panelTitle = QStringLiteral("Orvanta full desktop module");
  for (int attempt = 0; attempt < 3 && viewable(panelTitle).empty(); ++attempt) {
    click(column.x + fullDesktopX, column.y + fullDesktopY);
    waitFor([&] { return !viewable(panelTitle).empty(); }, 5s);
  }
  ASSERT_FALSE(viewable(panelTitle).empty()) << "Rado Redozuz did not open";
  const OrvantaTest::XWindow panel = viewable(panelTitle).front();
  ASSERT_EQ(panel.x, 0);
  QThread::msleep(1'000);
  // Right of the card's plate, on the panel.
  area_ = QRect(450, 60, 1100, 880);
  const QImage started = clickUntilDrawn(QPoint(panel.x + radoStartX, panel.y + panel.height - radoStartFromBottom),
                                         QStringLiteral("rado-started.png"));
  ASSERT_GE(drawn(started), 2'000) << "Start landing drew no terrain under Rado Redozuz";
  // Well after the start: the lander falls, breaks up or lands, and the
  // terrain turns again; a still would keep the picture as it is.
  QThread::msleep(1'500);
  const QImage first = wallpaper(QStringLiteral("rado-first.png"));
  const QImage later = changedFrom(first, 10, QStringLiteral("rado-moving.png"), 400ms);
  EXPECT_GT(differing(first, later), 10) << "the flight under Rado Redozuz stood still";
}

// "Start crawler" from the left column's top-left corner, the crawler's card alone there.
constexpr int crawlerStartX = 68, crawlerStartY = 196;

// The creator's "Lunar crawler" example as its Local examples add it to the
// desktop: its card's "Start crawler" turns the wallpaper into the terrain
// with the rover on it, which the arrow keys drive and steer.
TEST_F(LanderOverTheWallpaper, TheCreatorsLunarCrawlerDrivesOverItByTheArrowKeys) {
  Orvanta::CreatedModule module;
  module.id = QUuid::createUuid();
  module.recipe = Orvanta::sampleRecipe(3);
  ASSERT_TRUE(std::ranges::any_of(module.recipe.components,
                                  [](const auto& component) { return component.kind == QLatin1String("terrainCrawler"); }));
  module.desktopSide = Orvanta::DesktopSide::left;
  Orvanta::ModuleCreatorDocument document;
  document.installed = {module};
  const auto environment = server_.applicationEnvironment();
  ASSERT_TRUE(environment);
  const auto library = std::filesystem::path(environment->value("XDG_DATA_HOME").toStdString()) /
                       "com.kestrelwood.Tessarine" / "Module Creator Prototype";
  ASSERT_TRUE(Orvanta::ModuleCreatorStorage(library).saveLibrary(document));

  // The built-in cards stand on the right: the crawler's is alone on the left.
  launchShowingOnly("showsClockModule");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(waitForFirstColumn()) << "no column came up";
  moveMainWindowAside();
  ASSERT_FALSE(HasFatalFailure());
  // The left screen's leftmost column: the clock's card, as tall, stands on its right.
  const auto leftColumn = [&]() -> std::optional<OrvantaTest::XWindow> {
    std::optional<OrvantaTest::XWindow> leftmost;
    for (const auto& column : viewable(QStringLiteral("Orvanta Desktop Dashboard")))
      if (column.x < 1600 && column.height > 200 && (!leftmost || column.x < leftmost->x)) leftmost = column;
    return leftmost;
  };
  std::optional<OrvantaTest::XWindow> column;
  ASSERT_TRUE(waitFor([&] { return (column = leftColumn()).has_value(); }, 30s)) << "the crawler's card did not show";
  QThread::msleep(1'500);
  column = leftColumn();
  ASSERT_TRUE(column);
  // The wallpaper between the left screen's two columns (the clock's on the right).
  int right = 1560;
  for (const auto& other : viewable(QStringLiteral("Orvanta Desktop Dashboard")))
    if (other.x > column->x && other.x < 1600) right = std::min(right, other.x - 40);
  area_ = QRect(column->x + column->width + 40, 60, right - (column->x + column->width + 40), 900);
  ASSERT_GT(area_.width(), 400);
  const QImage before = wallpaper(QStringLiteral("crawler-before.png"));
  ASSERT_FALSE(before.isNull());

  // "Start crawler" on the card; a first click on an inactive window may only activate it.
  picture(QRect(column->x, column->y, column->width, 620), QStringLiteral("crawler-card.png"));
  const QImage started = clickUntilDrawn(QPoint(column->x + crawlerStartX, column->y + crawlerStartY),
                                         QStringLiteral("crawler-started.png"));
  ASSERT_GE(drawn(started), 2'000) << "Start crawler drew no terrain on the wallpaper";

  // The card's controls hold the keys once started; Up held drives, Left
  // held steers, and the rover comes to rest once they are let go.
  QImage last = started;
  ASSERT_TRUE(settles(last, 30s, QStringLiteral("crawler-ready.png"))) << "the crawler's scene never held still";
  const auto ready = roverCentre(last);
  ASSERT_TRUE(ready) << "no rover on the wallpaper";
  // Keys held until the rover has gone `distance` points from `from`; the last picture.
  const auto driveUntilMoved = [&](QStringList keys, QPointF from, double distance, const QString& name) {
    for (const QString& key : keys) EXPECT_TRUE(server_.tool("xdotool", {"keydown", key}));
    QImage now;
    waitFor(
        [&] {
          QThread::msleep(200);
          now = wallpaper(name);
          const auto centre = roverCentre(now);
          return centre && QLineF(from, *centre).length() >= distance;
        },
        15s);
    for (const QString& key : keys) EXPECT_TRUE(server_.tool("xdotool", {"keyup", key}));
    return now;
  };
  const QImage driving = driveUntilMoved({QStringLiteral("Up")}, *ready, 8, QStringLiteral("crawler-driving.png"));
  const auto driven = roverCentre(driving);
  ASSERT_TRUE(driven);
  EXPECT_GE(QLineF(*ready, *driven).length(), 8) << "Up held did not drive the crawler";
  const QImage steering =
      driveUntilMoved({QStringLiteral("Left"), QStringLiteral("Up")}, *driven, 12, QStringLiteral("crawler-steering.png"));
  const auto steered = roverCentre(steering);
  ASSERT_TRUE(steered);
  EXPECT_GE(QLineF(*driven, *steered).length(), 12) << "Left and Up held did not move the crawler";
  // Turning, it leaves the line it drove along.
  const double turn = QLineF(*ready, *driven).angleTo(QLineF(*driven, *steered));
  EXPECT_GT(std::min(turn, 360 - turn), 5) << "Left held did not steer the crawler";
  last = steering;
  EXPECT_TRUE(settles(last, 30s, QStringLiteral("crawler-rest.png"))) << "the crawler never came to rest";
}

}  // namespace

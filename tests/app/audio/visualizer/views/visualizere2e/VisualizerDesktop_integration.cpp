// Orvanta itself on the two-screen dummy X server with the sound rig and a
// stand-in media player on a private session bus, the Audio Visualizer its
// only card: START while music plays makes the canvas move, the slider sets
// the null sink's volume, the now-playing row shows the player's title and
// its Next button reaches the player.
#include "TestPaths.h"
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "app/audio/visualizer/FakeMediaPlayer.h"
#include "app/audio/visualizer/ToneWave.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/support/AssistantBridgeCall.h"
#include "app/support/BackdropUnderPanel.h"
#include "app/support/DesktopLaunch.h"
#include "app/support/ProgramQuit.h"
#include "app/support/DummyTwoScreenServer.h"
#include "app/support/ImageGolden.h"
#include "app/support/PrivateBus.h"
#include "app/support/PrivateSoundServer.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::waitFor;

// Where the card's controls sit in its column (points from the column's
// top-left corner), on the two-screen server with the card alone: START
// and the volume slider on the line under the card's title row, where the
// header stands once the volume shows, as it leaves the name no room.
struct CardSpot {
  int x, y;
};
constexpr CardSpot startButton{174, 87}, volumeSlider{236, 87}, nextButton{313, 123};
constexpr CardSpot nowPlayingTopLeft{60, 99}, nowPlayingSize{170, 36};
constexpr CardSpot canvasTopLeft{28, 148}, canvasSize{300, 60};

class VisualizerOnTheDesktop : public OrvantaTest::PrivateSoundServerTest {
 protected:
  void SetUp() override {
    PrivateSoundServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const QString missing = OrvantaTest::DummyTwoScreenServer::missingTool({"xwininfo", "xdotool", "import", "playerctl"});
    if (!missing.isEmpty() || !OrvantaTest::privateBusToolsInstalled()) {
      if (OrvantaTest::runsInCI()) FAIL() << "the desktop, bus and player tools are needed under CI";
      GTEST_SKIP() << "an Xorg dummy server, dbus-daemon, python3-dbus or playerctl is missing";
    }
    bool moved = false;
    const int movedDisplay = qEnvironmentVariableIntValue("ORVANTA_TEST_FIRST_DISPLAY", &moved);
    ASSERT_TRUE(server_.start(moved ? movedDisplay : 231));
    const QString address = bus_.start();
    ASSERT_FALSE(address.isEmpty()) << bus_.failure();
    players_ = std::make_unique<OrvantaTest::FakeMediaPlayers>(address);
    ASSERT_TRUE(players_->start(QStringLiteral("orvantatest"), QStringLiteral("Blue in Green"), QStringLiteral("Playing")));
    if (const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS")) previousBus_ = previous;
    bus_.makeSessionBus();
  }

  void TearDown() override {
    if (app_.process.state() != QProcess::NotRunning) {
      app_.process.terminate();
      EXPECT_TRUE(OrvantaTest::endsWithin(app_.process, {}));
    }
    if (previousBus_) {
      ::setenv("DBUS_SESSION_BUS_ADDRESS", previousBus_->c_str(), 1);
    } else {
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    PrivateSoundServerTest::TearDown();
  }

  void launch(bool dark = true) {
    auto environment = server_.applicationEnvironment();
    ASSERT_TRUE(environment);
    OrvantaTest::writeDesktopSettings(server_, [dark](Orvanta::UserDefaults& d) {
      OrvantaTest::showOnlyModule(d, "showsAudioVisualizerModule");
      // A preset that moves with the levels alone.
      d.set("audioVisualizerPreset", QStringLiteral("columns"));
      d.set("usesDarkDesktopAppearance", dark);
      d.set("OrvantaMCPEnabled", true);
    });
    if (HasFatalFailure()) return;
    OrvantaTest::startApplication(app_, *environment);
  }

  // The card's column: the corner's side, right. The left one shows too (it
  // holds the header), and the window list gives them in stacking order.
  std::vector<OrvantaTest::XWindow> columns() {
    return OrvantaTest::viewableWindows(server_, QStringLiteral("Orvanta Desktop Dashboard Right"));
  }

  bool click(int x, int y) {
    if (!server_.tool("xdotool", {"mousemove", QString::number(x), QString::number(y)})) return false;
    QThread::msleep(200);
    return server_.tool("xdotool", {"click", "1"}).has_value();
  }

  QImage shot(const QRect& area, const QString& name) {
    const QString path = folder_.filePath(name);
    const QString crop =
        QStringLiteral("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
    if (!server_.tool("import", {"-window", "root", "-crop", crop, path})) return {};
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
  }

  void keepArtifact(const QImage& image, const QString& name) {
    const auto folder = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(folder);
    image.save(QString::fromStdString((folder / name.toStdString()).string()));
  }

  std::optional<QString> sinkVolume() { return pactl({QStringLiteral("get-sink-volume"), QStringLiteral("nullsink")}); }

  OrvantaTest::DummyTwoScreenServer server_;
  OrvantaTest::PrivateBus bus_;
  std::unique_ptr<OrvantaTest::FakeMediaPlayers> players_;
  OrvantaTest::ChildProcess app_;
  QTemporaryDir folder_;
  std::optional<std::string> previousBus_;
};

TEST_F(VisualizerOnTheDesktop, StartMovesTheCanvasTheSliderSetsTheVolumeAndNextReachesThePlayer) {
  launch();
  if (HasFatalFailure()) return;
  std::vector<OrvantaTest::XWindow> shown;
  ASSERT_TRUE(waitFor([&] { return !(shown = columns()).empty(); }, 30s)) << "no column came up";
  shown = columns();
  const auto column = shown.front();
  const auto spot = [&](CardSpot s) { return QPoint(column.x + s.x, column.y + s.y); };
  const QRect canvas(spot(canvasTopLeft), QSize(canvasSize.x, canvasSize.y));
  const QRect nowPlaying(spot(nowPlayingTopLeft), QSize(nowPlayingSize.x, nowPlayingSize.y));
  // The now-playing row comes with the first poll: its title's ink stands
  // on the card's plain surface.
  QImage before;
  ASSERT_TRUE(waitFor(
      [&] {
        before = shot(nowPlaying, QStringLiteral("playing.png"));
        if (before.isNull()) return false;
        QImage plain(before.size(), before.format());
        plain.fill(before.pixel(before.width() - 1, before.height() - 1));
        return OrvantaTest::imageDifference(before, plain).farPixelShare > 0.05;
      },
      15s))
      << "no now-playing row";
  keepArtifact(shot(QRect(column.x, column.y, column.width, 260), QStringLiteral("card.png")),
               QStringLiteral("visualizer-card.png"));

  const QString music = folder_.filePath(QStringLiteral("music.wav"));
  // Notes that change every 0.3 s, so that the bands keep moving.
  OrvantaTest::writeToneWave(music, 30, [](quint32 frame) {
    constexpr double notes[] = {220, 330, 440, 660, 880, 1320, 1760, 2640, 3520};
    return notes[(frame / (OrvantaTest::toneWaveRate * 3 / 10)) % std::size(notes)];
  });
  OrvantaTest::ChildProcess speaker;
  play(speaker, music);
  ASSERT_TRUE(click(spot(startButton).x(), spot(startButton).y()));
  // The canvas moves: two pictures of it, a moment apart, differ.
  QImage first = shot(canvas, QStringLiteral("first.png"));
  QImage later;
  const bool moved = waitFor(
      [&] {
        later = shot(canvas, QStringLiteral("later.png"));
        return !later.isNull() && !first.isNull() &&
               OrvantaTest::imageDifference(first, later).farPixelShare > 0.002;
      },
      15s);
  keepArtifact(later, QStringLiteral("visualizer-canvas.png"));
  EXPECT_TRUE(moved) << "the canvas did not move while music played";

  // The slider at 40 %: a click gives it the keyboard, Home and four pages
  // of a tenth set it.
  ASSERT_TRUE(click(spot(volumeSlider).x(), spot(volumeSlider).y()));
  ASSERT_TRUE(server_.tool("xdotool", {"key", "Home"}));
  for (int page = 0; page < 4; ++page) ASSERT_TRUE(server_.tool("xdotool", {"key", "Prior"}));
  EXPECT_TRUE(waitFor([&] { return sinkVolume().value_or(QString()).contains(QStringLiteral(" 40%")); }, 5s))
      << sinkVolume().value_or(QStringLiteral("no volume")).toStdString();

  // Next reaches the player, and the row follows its new title.
  ASSERT_TRUE(click(spot(nextButton).x(), spot(nextButton).y()));
  EXPECT_TRUE(waitFor([&] { return players_->calls(QStringLiteral("orvantatest")).contains(QStringLiteral("Next")); }, 5s));
  EXPECT_EQ(players_->playerctl({QStringLiteral("-p"), QStringLiteral("orvantatest"), QStringLiteral("metadata"),
                                 QStringLiteral("xesam:title")}),
            QStringLiteral("Track 1"));
  QImage after;
  EXPECT_TRUE(waitFor(
      [&] {
        after = shot(nowPlaying, QStringLiteral("next.png"));
        return !after.isNull() && OrvantaTest::imageDifference(before, after).farPixelShare > 0.01;
      },
      5s))
      << "the now-playing row did not change";
  keepArtifact(after, QStringLiteral("visualizer-next.png"));
  EXPECT_TRUE(OrvantaTest::quitsOnSIGTERM(app_.process, {}));
}

// No compositor shows the desktop through the detached canvas: its panel
// paints the backdrop under itself, so on a light desktop the header's dark
// ink and the picture stand on the wallpaper, never on black.
TEST_F(VisualizerOnTheDesktop, TheDetachedPanelStandsOnTheBackdropOfALightDesktop) {
  launch(false);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitFor([&] { return !columns().empty(); }, 30s)) << "no column came up";
  // A light backdrop over the bare X background.
  const QString tinted = OrvantaTest::assistantModuleCommand(server_, "app", "configure",
                                                             {{"tint_style", "white"}, {"tint_opacity", 0.8}})
                             .value_or("no answer");
  ASSERT_TRUE(tinted.contains("tint_style=white")) << tinted.toStdString();
  const QString detached =
      OrvantaTest::assistantModuleCommand(server_, "audioVisualizer", "configure", {{"detached", true}})
          .value_or("no answer");
  ASSERT_TRUE(detached.contains("detached")) << detached.toStdString();
  const QString title = QStringLiteral("Orvanta system audio visualizer");
  std::vector<OrvantaTest::XWindow> panels;
  ASSERT_TRUE(waitFor([&] { return !(panels = OrvantaTest::viewableWindows(server_, title)).empty(); }, 10s))
      << "the detached panel did not open";
  OrvantaTest::BackdropUnderPanel under;
  const auto painted = [&] {
    const QImage screen = shot(QRect(0, 0, 2880, 1000), QStringLiteral("light-panel.png"));
    keepArtifact(screen, QStringLiteral("visualizer-light-panel.png"));
    under = OrvantaTest::backdropUnderPanel(screen, panels.front());
    return under.shown;
  };
  EXPECT_TRUE(waitFor(painted, 20s)) << under.seen.toStdString();
}

}  // namespace

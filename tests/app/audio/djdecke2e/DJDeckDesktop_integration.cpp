// Orvanta itself on the two-screen dummy X server with a private sound
// server, the DJ Deck its only card. LOAD picks two sox-made tracks (120 and
// 125 BPM, each over a tone of its own) through the file dialog; the card
// shows their tempos, PLAY is heard, AI MIX ends on Track 2's tone, the
// virtual record's panel takes Z, X and C for the crossfader, and the
// assistant's status over MCP reports both tracks.
#include "TestPaths.h"
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <tuple>

#include "app/platform/settings/UserDefaults.h"
#include "app/support/DominantFrequency.h"
#include "app/support/DummyTwoScreenServer.h"
#include "app/support/AssistantBridgeCall.h"
#include "app/support/BackdropUnderPanel.h"
#include "app/support/DesktopLaunch.h"
#include "app/support/ProgramQuit.h"
#include "app/support/PrivateSoundServer.h"
#include "app/support/SinkMonitorSamples.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::waitFor;

// Where the card's controls sit in its column (points from the column's
// top-left corner), with the card alone and dark.
struct CardSpot {
  int x, y;
};
// AI MIX is where it stands after both loads, below Track 2's matched tempo
// on two lines.
constexpr CardSpot track1Load{228, 90}, track2Load{228, 153}, track1Play{303, 91}, mixButton{316, 213},
    expandButton{166, 62};

constexpr double track1Tone = 330, track2Tone = 1'320;

class DJDeckOnTheDesktop : public OrvantaTest::PrivateSoundServerTest {
 protected:
  void SetUp() override {
    PrivateSoundServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    OrvantaTest::startDummyScreens(screens_, {"xwininfo", "xdotool", "import", "sox"}, 246);
    if (IsSkipped() || HasFatalFailure()) return;
    makeTrack(QStringLiteral("Tempo 120.wav"), 120, track1Tone);
    makeTrack(QStringLiteral("Tempo 125.wav"), 125, track2Tone);
  }

  void TearDown() override {
    if (app_.process.state() != QProcess::NotRunning) {
      app_.process.terminate();
      EXPECT_TRUE(OrvantaTest::endsWithin(app_.process, {}));
    }
    PrivateSoundServerTest::TearDown();
  }

  // A minute of a quiet tone under a 15 ms noise burst on every beat.
  void makeTrack(const QString& name, double bpm, double tone) {
    const QString clicks = folder_.filePath("clicks.wav"), sine = folder_.filePath("sine.wav");
    const double gap = 60.0 / bpm - 0.015;
    const auto sox = [](const QStringList& arguments) {
      QProcess run;
      run.start("sox", arguments);
      return run.waitForFinished(30'000) && run.exitCode() == 0;
    };
    ASSERT_TRUE(sox({"-n", "-r", "48000", "-c", "1", "-b", "16", clicks, "synth", "0.015", "whitenoise", "vol", "0.7",
                     "pad", "0", QString::number(gap, 'f', 6), "repeat", QString::number(static_cast<int>(bpm) - 1)}));
    ASSERT_TRUE(sox({"-n", "-r", "48000", "-c", "1", "-b", "16", sine, "synth", "60", "sine", QString::number(tone),
                     "vol", "0.3"}));
    ASSERT_TRUE(sox({"-m", clicks, sine, folder_.filePath(name)}));
  }

  void launch(bool dark = true) {
    auto environment = screens_.applicationEnvironment();
    ASSERT_TRUE(environment);
    environment->insert("PULSE_SERVER", "unix:" + socketPath_);
    OrvantaTest::writeDesktopSettings(screens_, [dark](Orvanta::UserDefaults& d) {
      OrvantaTest::showOnlyModule(d, "showsDJDeckModule");
      d.set("OrvantaMCPEnabled", true);
      d.set("usesDarkDesktopAppearance", dark);
    });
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
  void click(CardSpot spot) { clickAt(column_.x + spot.x, column_.y + spot.y); }

  // LOAD's dialog takes the typed path; typed again while its field settles.
  void load(CardSpot button, const QString& file) {
    const QString title = QStringLiteral("Choose an audio file");
    // The first click on a window that is not active may only activate it.
    for (int attempt = 0; attempt < 2 && viewable(title).empty(); ++attempt) {
      click(button);
      if (HasFatalFailure()) return;
      waitFor([&] { return !viewable(title).empty(); }, 5s);
    }
    if (viewable(title).empty()) {
      keep({QString(), QString(), 0, 0, 2880, 1000}, 1000, QStringLiteral("no-dialog.png"));
      FAIL() << "LOAD opened no dialog";
    }
    ASSERT_TRUE(OrvantaTest::typeIntoDialog(screens_, title, folder_.filePath(file))) << "the typed path was not taken";
  }

  // A picture of `area`, kept under test-artifacts/ as `name`.
  QImage keep(const OrvantaTest::XWindow& area, int height, const QString& name) {
    const QString path = folder_.filePath(name);
    const QString crop = QStringLiteral("%1x%2+%3+%4").arg(area.width).arg(height).arg(area.x).arg(area.y);
    if (!screens_.tool("import", {"-window", "root", "-crop", crop, path})) return {};
    const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
    const auto artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(artifacts);
    image.save(QString::fromStdString((artifacts / ("djdeck-" + name.toStdString())).string()));
    return image;
  }

  std::optional<QString> assistant(const QString& command, const QJsonObject& arguments = {}) {
    return OrvantaTest::assistantModuleCommand(screens_, QStringLiteral("djDeck"), command, arguments);
  }

  // The two tones' strongest powers within 10 % in half a second of the sink's monitor, from a
  // fresh recording (one left running would fall behind while the test waits).
  std::pair<double, double> tonesHeard() {
    QByteArray heard;
    OrvantaTest::ChildProcess monitor;
    recordTheSinkMonitor(monitor, heard, 1);
    if (HasFatalFailure()) return {0, 0};
    constexpr std::size_t settle = 4'800, count = 24'000;
    std::vector<float> samples;
    QTest::qWaitFor(
        [&] {
          samples = OrvantaTest::recordedSamples(heard);
          return samples.size() >= settle + count;
        },
        10'000);
    if (samples.size() < settle + count) return {0, 0};
    const std::vector<float> window(samples.begin() + settle, samples.begin() + settle + count);
    // Track 2 plays at Track 1's tempo, so its tone is lower by the match rate.
    const auto near = [&](double tone) {
      double strongest = 0;
      for (double f = tone * 0.9; f <= tone * 1.1; f += 1) strongest = std::max(strongest, OrvantaTest::goertzelPower(window, f));
      return strongest;
    };
    return {near(track1Tone), near(track2Tone)};
  }
  // Listens again until the two tones' powers (Track 1's, Track 2's) are
  // as `holds` wants: a click or key reaches the mix late on a busy machine.
  bool heardUntil(const std::function<bool(double, double)>& holds, double& first, double& second) {
    return waitFor(
        [&] {
          std::tie(first, second) = tonesHeard();
          return holds(first, second);
        },
        20s);
  }

  OrvantaTest::DummyTwoScreenServer screens_;
  OrvantaTest::ChildProcess app_;
  OrvantaTest::XWindow column_;
  QTemporaryDir folder_;
};

TEST_F(DJDeckOnTheDesktop, LoadsPlaysMixesCrossfadesAndAnswersTheAssistant) {
  launch();
  if (HasFatalFailure()) return;
  keep(column_, 420, QStringLiteral("empty.png"));

  load(track1Load, QStringLiteral("Tempo 120.wav"));
  if (HasFatalFailure()) return;
  // Track 1 holds its file before Track 2's dialog opens; a closed dialog
  // alone does not say the deck took the path.
  std::optional<QString> first;
  if (!waitFor(
          [&] {
            first = assistant(QStringLiteral("status"));
            return first && first->startsWith("DJ track 1: Tempo 120,");
          },
          30s)) {
    keep({QString(), QString(), 0, 0, 2880, 1000}, 1000, QStringLiteral("track1-not-loaded.png"));
    FAIL() << "the dialog closed but Track 1 did not take its file: " << (first ? first->toStdString() : "no answer");
  }
  load(track2Load, QStringLiteral("Tempo 125.wav"));
  if (HasFatalFailure()) return;
  std::optional<QString> track1, track2;
  ASSERT_TRUE(waitFor(
      [&] {
        track1 = assistant(QStringLiteral("status"));
        track2 = assistant(QStringLiteral("status"), {{"track", 2}});
        return track1 && track2 && track1->startsWith("DJ track 1: Tempo 120,") &&
               track2->startsWith("DJ track 2: Tempo 125,");
      },
      30s))
      << (track1 ? track1->toStdString() : "no answer") << " / " << (track2 ? track2->toStdString() : "no answer");
  // Track 2 follows Track 1's tempo.
  EXPECT_TRUE(track1->startsWith("DJ track 1: Tempo 120, paused, 0.00/")) << track1->toStdString();
  EXPECT_TRUE(track1->contains("; BPM 120.00;")) << track1->toStdString();
  EXPECT_TRUE(track2->contains("; BPM 120.00;")) << track2->toStdString();
  QThread::msleep(300);
  keep(column_, 420, QStringLiteral("loaded.png"));

  click(track1Play);
  double toneOne = 0, toneTwo = 0;
  EXPECT_TRUE(heardUntil([](double one, double two) { return one > 10 * two && one > 1.0; }, toneOne, toneTwo))
      << "PLAY did not sound Track 1's tone: Track 1 " << toneOne << ", Track 2 " << toneTwo;

  click(mixButton);
  std::optional<QString> mixing;
  ASSERT_TRUE(waitFor(
      [&] {
        mixing = assistant(QStringLiteral("status"));
        return mixing && mixing->endsWith("AI mix completed.");
      },
      60s))
      << "AI MIX did not complete: " << mixing.value_or(QString()).toStdString();
  EXPECT_TRUE(heardUntil([](double one, double two) { return two > 10 * one; }, toneOne, toneTwo))
      << "the mix did not end on Track 2's tone: Track 1 " << toneOne << ", Track 2 " << toneTwo;
  keep(column_, 420, QStringLiteral("mixed.png"));

  // Track 1 again beside Track 2, then the keys in the record's panel.
  click(track1Play);
  click(expandButton);
  if (HasFatalFailure()) return;
  const QString panelTitle = QStringLiteral("Orvanta virtual record");
  ASSERT_TRUE(waitFor([&] { return !viewable(panelTitle).empty(); }, 10s)) << "the virtual record did not open";
  const auto panel = viewable(panelTitle).front();
  QThread::msleep(500);
  keep(panel, panel.height, QStringLiteral("virtual-record.png"));
  // The header takes the focus without grabbing the pointer.
  clickAt(panel.x + panel.width - 60, panel.y + 40);
  struct Key {
    const char* name;
    double track1Share;
  };
  for (const Key& key : {Key{"z", 1}, Key{"c", 0}, Key{"x", 0.5}}) {
    SCOPED_TRACE(key.name);
    ASSERT_TRUE(screens_.tool("xdotool", {"key", key.name}));
    const bool mixed = heardUntil(
        [&](double one, double two) {
          if (key.track1Share == 1) return one > 10 * two;
          if (key.track1Share == 0) return two > 10 * one;
          return one > two / 10 && two > one / 10;
        },
        toneOne, toneTwo);
    EXPECT_TRUE(mixed) << "Track 1 " << toneOne << ", Track 2 " << toneTwo;
  }
  keep(panel, panel.height, QStringLiteral("virtual-record-centred.png"));

  const auto both = assistant(QStringLiteral("status"), {{"track", 2}});
  ASSERT_TRUE(both);
  EXPECT_TRUE(both->startsWith("DJ track 2: Tempo 125, playing,")) << both->toStdString();

  EXPECT_TRUE(OrvantaTest::quitsOnSIGTERM(app_.process, {}));
}

// No compositor shows the desktop through the record's panel: it paints the
// backdrop under itself, so on a light desktop its dark ink stands on the
// wallpaper, never on black.
TEST_F(DJDeckOnTheDesktop, TheRecordsPanelStandsOnTheBackdropOfALightDesktop) {
  launch(false);
  if (HasFatalFailure()) return;
  // A light backdrop over the bare X background.
  const QString tinted = OrvantaTest::assistantModuleCommand(screens_, "app", "configure",
                                                             {{"tint_style", "white"}, {"tint_opacity", 0.8}})
                             .value_or("no answer");
  ASSERT_TRUE(tinted.contains("tint_style=white")) << tinted.toStdString();
  const auto expanded = assistant(QStringLiteral("expand"));
  ASSERT_TRUE(expanded && expanded->contains("expanded")) << expanded.value_or("no answer").toStdString();
  const QString panelTitle = QStringLiteral("Orvanta virtual record");
  ASSERT_TRUE(waitFor([&] { return !viewable(panelTitle).empty(); }, 10s)) << "the virtual record did not open";
  const auto panel = viewable(panelTitle).front();
  OrvantaTest::BackdropUnderPanel under;
  const auto painted = [&] {
    under = OrvantaTest::backdropUnderPanel(
        keep({QString(), QString(), 0, 0, 2880, 1000}, 1000, QStringLiteral("light-record.png")), panel);
    return under.shown;
  };
  EXPECT_TRUE(waitFor(painted, 20s)) << under.seen.toStdString();
}

}  // namespace

// Orvanta itself (the release build where ORVANTA_TEST_APP_PATH names it) on
// the two-screen dummy X server with openbox and a private sound server,
// the synthesizer its only card and a designed sound its instrument: the
// expanded panel draws the sound's terrain, whose pictures change while a
// key plays; minimised, the panel's visualizer stops its frames (as its
// debug lines report), and shown again it starts them once more. The card's
// Rado Redozuz control shows the full-screen synthesizer with four octaves
// of keys, where z is heard on the sink's monitor at C4.
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>

#include "app/support/AccessibleScreen.h"
#include "app/support/DominantFrequency.h"
#include "app/support/PrivateSoundServer.h"
#include "app/support/SinkMonitorSamples.h"
#include "app/support/TwoScreenApplicationTest.h"
#include "app/synth/sound-design/SynthSoundDesignCoding.h"
#include "core/JSONWriter.h"
#include "tests/app/synth/visualizers/synthvisualizers/VisualizerDesigns.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::waitFor;

// The private sound server, owned beside the desktop's fixture.
struct VisualizerSound : OrvantaTest::PrivateSoundServerTest {
  using PrivateSoundServerTest::serverEnvironment;
  using PrivateSoundServerTest::SetUp;
  using PrivateSoundServerTest::TearDown;
  using PrivateSoundServerTest::recordTheSinkMonitor;
  void TestBody() override {}
};

class GeneratedVisualizerOnTheDesktop : public OrvantaTest::TwoScreenApplicationTest {
 protected:
  void SetUp() override {
    sound_.SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    startServer({"xwininfo", "xdotool", "import"}, 236);
    if (IsSkipped() || HasFatalFailure()) return;
    startWindowManager(false);
  }
  void TearDown() override {
    if (app_.process.state() != QProcess::NotRunning) quitCleanly();
    sound_.TearDown();
  }

  void launchWithDesignedSound() {
    const auto encoded = KestrelwoodCore::writeJSON(Orvanta::encodeJSON(OrvantaTest::visualizerDesign()));
    ASSERT_TRUE(encoded.has_value());
    QProcessEnvironment extra;
    extra.insert("PULSE_SERVER", sound_.serverEnvironment().value("PULSE_SERVER"));
    extra.insert("QT_LOGGING_RULES", "orvanta.synth.visualizer.debug=true");
    // Its controls are found where it shows them, as a screen reader finds them.
    auto environment = server_.applicationEnvironment();
    ASSERT_TRUE(environment && OrvantaTest::serveAccessibility(*environment));
    extra.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", environment->value("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
    sessionBus_ = environment->value("DBUS_SESSION_BUS_ADDRESS");
    launch(
        [&](Orvanta::UserDefaults& d) {
          showOnlyModule(d, "showsSynthesizerModule");
          d.set("synthSoundDesign", Orvanta::DefaultsValue(QByteArray::fromStdString(*encoded)));
          d.set("synthGeneratedVisualizer", QStringLiteral("terrain"));
          // Dry: one clear pitch per key.
          d.set("synthSpace", 0.0);
        },
        {}, extra);
  }

  std::optional<QString> tool(const QStringList& arguments) { return server_.tool("xdotool", arguments); }

  QImage shot(const OrvantaTest::XWindow& window, const char* name) {
    const QString path = folder_.filePath(QString::fromLatin1(name));
    if (!server_.tool("import", {"-window", window.id, path})) return {};
    const QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
    const auto artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(artifacts);
    image.save(QString::fromStdString((artifacts / (std::string("synth-visualizer-") + name)).string()));
    return image;
  }

  // How often the program's debug lines have said `what` so far.
  qsizetype reported(const QString& what) const { return errors_.text().count(what); }

  // The most white keys that one row of `picture` shows side by side:
  // light runs at least `minimum` pixels wide between darker edges.
  static int widestKeyRow(const QImage& picture, int minimum) {
    int most = 0;
    for (int y = picture.height() / 3; y < picture.height(); ++y) {
      int keys = 0, run = 0;
      for (int x = 0; x < picture.width(); ++x) {
        if (qGray(picture.pixel(x, y)) > 150) {
          ++run;
          continue;
        }
        if (run >= minimum) ++keys;
        run = 0;
      }
      if (run >= minimum) ++keys;
      most = std::max(most, keys);
    }
    return most;
  }

  // Buffers before the children that write into them.
  QByteArray recorded_;
  OrvantaTest::ChildProcess recorder_;
  VisualizerSound sound_;
  QTemporaryDir folder_;
  QString sessionBus_;
};

TEST_F(GeneratedVisualizerOnTheDesktop, TheTerrainMovesWithTheKeysAndStopsWhileThePanelIsMinimised) {
  launchWithDesignedSound();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitForFirstColumn());
  const QString title = QStringLiteral("CINDRAL SYNTH ENGINE");
  // The card's title expands it; a loaded machine may lay the card out late.
  std::vector<OrvantaTest::XWindow> panels;
  ASSERT_TRUE(waitFor(
      [&] {
        const auto columns = viewable(QStringLiteral("Orvanta Desktop Dashboard"));
        if (columns.empty()) return false;
        click(columns.front().x + 68, columns.front().y + 58);
        return waitFor([&] { return !(panels = viewable(title)).empty(); }, 3s);
      },
      30s))
      << "expanding the card opened no synthesizer panel";
  ASSERT_TRUE(waitFor([&] { return reported("frames started") >= 1; }, 20s))
      << "the panel's visualizer never started its frames";
  ASSERT_TRUE(focusWindowTitled(title));
  const auto panel = viewable(title).front();

  // While z is held the terrain's pictures keep changing.
  const QImage before = shot(panel, "before.png");
  ASSERT_FALSE(before.isNull());
  ASSERT_TRUE(tool({"keydown", "z"}));
  QImage playing;
  const bool moved = waitFor(
      [&] {
        playing = shot(panel, "playing.png");
        return !playing.isNull() && playing != before;
      },
      15s);
  ASSERT_TRUE(tool({"keyup", "z"}));
  EXPECT_TRUE(moved) << "the terrain did not move while a key played";

  // Minimised, the frames stop; restored, they start again.
  const auto stopped = reported("frames stopped");
  ASSERT_TRUE(tool({"windowminimize", "--sync", panel.id}));
  EXPECT_TRUE(waitFor([&] { return reported("frames stopped") > stopped; }, 20s))
      << "the minimised panel's visualizer kept its frames running";
  const auto started = reported("frames started");
  ASSERT_TRUE(tool({"windowactivate", panel.id}));
  EXPECT_TRUE(waitFor([&] { return reported("frames started") > started; }, 20s))
      << "the restored panel's visualizer did not start again";
  quitCleanly();
}

TEST_F(GeneratedVisualizerOnTheDesktop, RadoRedozuzShowsFourOctavesOfKeysAndZPlaysMiddleC) {
  sound_.recordTheSinkMonitor(recorder_, recorded_, 1);
  if (HasFatalFailure()) return;
  launchWithDesignedSound();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitForFirstColumn());
  // The synthesizer card's own Rado Redozuz button, where the card shows it.
  OrvantaTest::AccessibleScreen screen(sessionBus_);
  const auto full = openFullDesktopBy([&](const OrvantaTest::XWindow&) -> std::optional<QPoint> {
    if (const auto button = screen.find(QStringLiteral("Open synthesizer in Rado Redozuz"))) return button->center();
    return std::nullopt;
  });
  ASSERT_TRUE(full) << "Rado Redozuz did not open from the synthesizer's card";
  ASSERT_TRUE(focusWindowTitled(fullDesktopTitle()));
  const auto window = viewable(fullDesktopTitle()).front();
  // Laid out once the window shows; a loaded machine may take a while.
  int keys = 0;
  EXPECT_TRUE(waitFor([&] { return (keys = widestKeyRow(shot(window, "full-desktop.png"), 10)) == 28; }, 20s))
      << "the widest row of keys shows " << keys << " white keys, not four octaves' 28";

  // Octave 4: z is C4.
  const std::size_t mark = OrvantaTest::recordedSamples(recorded_).size();
  ASSERT_TRUE(tool({"keydown", "z"}));
  const auto heard = OrvantaTest::heardAfterOnset(recorded_, mark, 0.002F, 9'600, 16'384);
  ASSERT_TRUE(tool({"keyup", "z"}));
  ASSERT_TRUE(heard) << "z was not heard";
  EXPECT_NEAR(OrvantaTest::dominantFrequency(*heard, 48'000), 261.6256, 2.62);
  quitCleanly();
}

}  // namespace

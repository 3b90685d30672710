// Orvanta itself on the two-screen dummy X server with a private sound
// server, the synthesizer its only card, driven through Rado Redozuz's
// Tracks page: a take on track 1 from the keys is heard, Session → Save
// session… writes the package through the file dialog, and after a restart
// Session → Open session… brings the note back, and Session → Export track
// mix… writes a WAV that ffprobe reads as 48 kHz stereo float, the song's
// length and 384,000 frames long. The assistant's report (inspect_studio
// over the MCP bridge) reads the studio at each step.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <filesystem>

#include "app/support/AssistantBridgeCall.h"
#include "tests/app/synth/service/synthservice/SynthDesktopFixture.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::waitFor;

// In Rado Redozuz on the 1600 × 1000 screen: Tracks, then the workspace's
// Session, Play/Stop and Record buttons, the workspace 800 wide in the
// middle of the card.
constexpr int tracksX = 1374, tracksY = 57;
constexpr int sessionX = 1168, sessionY = 274;
constexpr int playX = 439, recordX = 538, transportY = 306;

class SynthStudioSessionOnTheDesktop : public OrvantaTest::SynthOnlyDesktopTest {
 protected:
  void SetUp() override {
    SynthServiceOnPrivateSoundServer::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    startScreens({"xwininfo", "xdotool", "xset"}, 226);
    if (HasFatalFailure()) return;
    // The take holds z while the monitor is listened to, which on a loaded
    // machine takes seconds: the server's key repeat would add notes.
    ASSERT_TRUE(screens_.tool("xset", {"r", "off"}));
  }

  void launch(bool firstTime) {
    const auto organ = [](Orvanta::UserDefaults& d) {
      d.set("synthInstrument", QStringLiteral("tidalOrgan"));
      d.set("synthSpace", 0.0);
      d.set("OrvantaMCPEnabled", true);
    };
    SynthOnlyDesktopTest::launch(firstTime ? std::function<void(Orvanta::UserDefaults&)>(organ) : nullptr);
  }

  // Rado Redozuz from the card of the left screen's column, on its Tracks page.
  void openTracks() {
    std::vector<OrvantaTest::XWindow> columns;
    ASSERT_TRUE(waitFor([&] { return !(columns = viewable("Orvanta Desktop Dashboard Left")).empty(); }, 30s));
    const auto button =
        shown(OrvantaTest::synthFullDesktopButtonName, QStringLiteral("Orvanta Desktop Dashboard Left"));
    ASSERT_TRUE(button) << "the synthesizer's card on the left screen shows no Rado Redozuz button";
    click(button->center().x(), button->center().y());
    std::vector<OrvantaTest::XWindow> panel;
    ASSERT_TRUE(waitFor([&] { return !(panel = viewable("Orvanta full desktop module")).empty(); }, 10s))
        << "Rado Redozuz did not open from the synthesizer's card";
    ASSERT_EQ(panel[0].width, 1600) << "Rado Redozuz is not on the left screen";
    // The keyboard to the window first: a click on an inactive window may
    // only activate it (and Qt may make the window anew as it shows).
    ASSERT_TRUE(waitFor(
        [&] {
          const auto now = viewable("Orvanta full desktop module");
          return !now.empty() && tool({"windowfocus", "--sync", now.front().id}).has_value();
        },
        10s));
    click(tracksX, tracksY);
    QThread::msleep(500);
  }
  // Clicks Record until the studio plays (a loaded machine may lay the Tracks
  // page out after the click that opened it); whether it did.
  bool startTake() {
    const auto playing = [&] {
      const auto report = studio();
      return report && report->value("playing").toBool();
    };
    for (int round = 1; round <= 3; ++round) {
      click(recordX, transportY);
      if (waitFor(playing, 15s)) return true;
      click(tracksX, tracksY);
      QThread::msleep(1'000);
    }
    return false;
  }

  // The assistant's report of the studio; none while the bridge gives none.
  std::optional<QJsonObject> studio() {
    const auto text = OrvantaTest::assistantModuleCommand(screens_, "synthesizer", "inspect_studio");
    if (!text) return std::nullopt;
    const auto report = QJsonDocument::fromJson(text->toUtf8());
    if (!report.isObject()) return std::nullopt;
    return report.object();
  }
  std::optional<int> firstTrackNotes() {
    const auto report = studio();
    if (!report) return std::nullopt;
    return report->value("tracks").toArray().at(0).toObject().value("note_count").toInt();
  }

  // Session's menu, its `item`-th entry.
  void sessionMenu(int item) {
    click(sessionX, sessionY);
    QThread::msleep(500);
    for (int down = 0; down < item; ++down) ASSERT_TRUE(tool({"key", "Down"}));
    ASSERT_TRUE(tool({"key", "Return"}));
  }
};

TEST_F(SynthStudioSessionOnTheDesktop, ATakeIsSavedAndReopenedAfterARestart) {
  QTemporaryDir folder;
  const QString package = folder.path() + "/Take.kestloop";
  launch(true);
  if (HasFatalFailure()) return;
  openTracks();
  if (HasFatalFailure()) return;

  ASSERT_TRUE(startTake()) << "Record did not start the take: "
      << OrvantaTest::assistantModuleCommand(screens_, "synthesizer", "inspect_studio").value_or("no answer").toStdString();
  const std::size_t mark = recording().size();
  ASSERT_TRUE(tool({"keydown", "z"}));
  const auto heard = OrvantaTest::heardAfterOnset(recorded_, mark, 0.002F, 4'800, 4'800);
  ASSERT_TRUE(tool({"keyup", "z"}));
  EXPECT_TRUE(heard) << "the take's note was not heard";
  click(playX, transportY);
  ASSERT_TRUE(waitFor([&] { return firstTrackNotes() == 1; }, 20s))
      << "the take did not keep one note: "
      << OrvantaTest::assistantModuleCommand(screens_, "synthesizer", "inspect_studio").value_or("no answer").toStdString();

  sessionMenu(1);
  ASSERT_TRUE(OrvantaTest::typeIntoDialog(screens_, "Save synth session", package));
  ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(package.toStdString() + "/session.json"); }, 20s))
      << "no package was saved";
  quit();
  if (HasFatalFailure()) return;

  launch(false);
  if (HasFatalFailure()) return;
  openTracks();
  if (HasFatalFailure()) return;
  ASSERT_EQ(firstTrackNotes(), 0) << "a restart starts with an empty studio";
  sessionMenu(2);
  ASSERT_TRUE(OrvantaTest::typeIntoDialog(screens_, "Open synth session", package));
  EXPECT_TRUE(waitFor([&] { return firstTrackNotes() == 1; }, 20s)) << "the reopened session lost its note";
  const auto report = studio();
  ASSERT_TRUE(report);
  EXPECT_EQ(report->value("tracks").toArray().at(0).toObject().value("instrument").toString(), "tidalOrgan");

  // The mix: the song (the loop, or in song mode its longest track) and the
  // tail, from what the saved document says.
  QFile saved(package + "/session.json");
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QJsonObject document = QJsonDocument::fromJson(saved.readAll()).object();
  double beats = document.value("bars").toDouble() * 4;
  if (document.value("songMode").toBool())
    for (const auto track : document.value("tracks").toArray())
      beats = std::max(beats, track.toObject().value("lengthBeats").toDouble());
  const auto frames = static_cast<qint64>(beats * 60.0 / document.value("bpm").toDouble() * 48'000.0) + 384'000;
  const QString mix = folder.path() + "/Mix.wav";
  sessionMenu(3);
  ASSERT_TRUE(OrvantaTest::typeIntoDialog(screens_, "Export track mix", mix));
  ASSERT_TRUE(waitFor([&] { return QFile::exists(mix); }, 60s)) << "no mix was exported";
  QProcess probe;
  probe.start("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                          "stream=codec_name,sample_rate,channels,duration_ts", "-of", "json", mix});
  ASSERT_TRUE(probe.waitForFinished(30'000));
  const QJsonObject stream =
      QJsonDocument::fromJson(probe.readAllStandardOutput()).object().value("streams").toArray().at(0).toObject();
  EXPECT_EQ(stream.value("codec_name").toString(), "pcm_f32le");
  EXPECT_EQ(stream.value("sample_rate").toString(), "48000");
  EXPECT_EQ(stream.value("channels").toInt(), 2);
  EXPECT_EQ(static_cast<qint64>(stream.value("duration_ts").toDouble()), frames);
  quit();
}

}  // namespace

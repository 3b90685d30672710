// Orvanta itself on the two-screen dummy X server with a private sound
// server, the Audio Recorder its only card. The card's record button takes
// system audio and Input 1 (the rig's `mic`) while paplay feeds both for
// 3 s; after stop the recent list shows it, ffprobe reads both tracks at
// about 3 s and its play button is heard on the sink's monitor. A second
// recording, its process killed with SIGKILL, is recovered at the next
// start and plays; the restart has the source switches at their defaults
// (Input 1 alone), so system audio is switched on again on the card before
// the assistant's start and stop over MCP record a third from both sources.
// Last, system audio switched off and the card's Input 2 picker set to a
// second named source, RECORD writes both inputs, each track with its own
// source's sound.
#include "TestPaths.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstring>
#include <map>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "app/audio/visualizer/ToneWave.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/support/AssistantBridgeCall.h"
#include "app/support/GUIStalls.h"
#include "app/support/ProgramQuit.h"
#include "app/support/DesktopLaunch.h"
#include "app/support/DominantFrequency.h"
#include "app/support/DummyTwoScreenServer.h"
#include "app/support/ImageGolden.h"
#include "app/support/PrivateSoundServer.h"
#include "app/support/SinkMonitorSamples.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::waitFor;

// Where the card's controls sit in its column (points from the column's
// top-left corner), with the card alone and dark. The record control is on
// the line below the card's name (which reads whole), its right end beside
// the expand button: the spot is inside RECORD and the narrower STOP alike.
struct CardSpot {
  int x, y;
};
constexpr CardSpot recordButton{305, 87}, systemAudioSwitch{80, 115}, secondInputPicker{150, 168};
// The newest recording's play button, lower by a track row for each track
// after the first.
constexpr CardSpot firstPlayButton{40, 320};
constexpr int trackRowStep = 51;

constexpr double systemTone = 440;
constexpr double secondInputTone = 1250;

struct Session {
  QString folder;
  QJsonObject manifest;
};

class RecorderOnTheDesktop : public OrvantaTest::PrivateSoundServerTest {
 protected:
  void SetUp() override {
    PrivateSoundServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    OrvantaTest::startDummyScreens(screens_, {"xwininfo", "xdotool", "import", "ffprobe", "paplay"}, 241);
    if (IsSkipped() || HasFatalFailure()) return;
    // A second named source beside `mic`, for Input 2.
    ASSERT_TRUE(pactl({"load-module", "module-null-sink", "sink_name=micsink2"}));
    ASSERT_TRUE(pactl({"load-module", "module-virtual-source", "source_name=mic2", "master=micsink2.monitor"}));
    OrvantaTest::writeToneWave(systemWave(), 3, [](quint32) { return systemTone; });
    OrvantaTest::writeToneWave(secondInputWave(), 3, [](quint32) { return secondInputTone; });
    // Speech for the microphone: its noise suppression takes a steady tone
    // for noise.
    ASSERT_EQ(QProcess::execute("espeak-ng", {"-s", "150", "-w", inputWave(), "--",
                                              "one two three four five six seven eight"}),
              0);
  }

  void TearDown() override {
    if (app_.process.state() != QProcess::NotRunning) {
      app_.process.terminate();
      EXPECT_TRUE(OrvantaTest::endsWithin(app_.process, [this] { return errors_.text(); }));
    }
    // Its stalls once a column showed, in each of its runs.
    errors_.expectNoLongStalls();
    PrivateSoundServerTest::TearDown();
  }

  QString systemWave() const { return folder_.filePath(QStringLiteral("system.wav")); }
  QString inputWave() const { return folder_.filePath(QStringLiteral("input.wav")); }
  QString secondInputWave() const { return folder_.filePath(QStringLiteral("second.wav")); }

  void launch(bool firstTime) {
    auto environment = screens_.applicationEnvironment();
    ASSERT_TRUE(environment);
    environment->insert("PULSE_SERVER", "unix:" + socketPath_);
    if (firstTime) {
      OrvantaTest::writeDesktopSettings(screens_, [](Orvanta::UserDefaults& d) {
        // The recorder's card alone.
        OrvantaTest::showOnlyModule(d, "showsAudioRecorderModule");
        d.set("audioRecorderInputDeviceUID", QStringLiteral("mic"));
        // The assistant's commands arrive over MCP, served from launch.
        d.set("OrvantaMCPEnabled", true);
      });
      if (HasFatalFailure()) return;
    }
    errors_.attach(app_.process);
    OrvantaTest::startApplication(app_, *environment, true);
    if (HasFatalFailure()) return;
    std::vector<OrvantaTest::XWindow> shown;
    ASSERT_TRUE(waitFor([&] { return !(shown = columns()).empty(); }, 30s)) << "no column came up";
    errors_.markFirstColumn();
    // The scan and the first input list land just after the window.
    QThread::msleep(1'500);
    column_ = columns().front();
  }

  std::vector<OrvantaTest::XWindow> columns() {
    return OrvantaTest::viewableWindows(screens_, QStringLiteral("Orvanta Desktop Dashboard"));
  }

  void click(CardSpot spot, int tracks = 1) {
    const int x = column_.x + spot.x, y = column_.y + spot.y + (tracks - 1) * trackRowStep;
    ASSERT_TRUE(screens_.tool("xdotool", {"mousemove", QString::number(x), QString::number(y)}));
    QThread::msleep(200);
    ASSERT_TRUE(screens_.tool("xdotool", {"click", "1"}));
  }

  // The card's picture, kept under test-artifacts/ as `name`.
  QImage keepCard(const QString& name) {
    const QString path = folder_.filePath(name);
    const QString crop = QStringLiteral("%1x480+%2+%3").arg(column_.width).arg(column_.x).arg(column_.y);
    if (!screens_.tool("import", {"-window", "root", "-crop", crop, path})) return {};
    const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
    const auto artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(artifacts);
    image.save(QString::fromStdString((artifacts / ("recorder-" + name.toStdString())).string()));
    return image;
  }

  QString recordingsRoot() const {
    return screens_.dataHome() + QStringLiteral("/com.kestrelwood.Tessarine/Recordings");
  }

  std::vector<Session> sessions() const {
    std::vector<Session> found;
    for (const auto& name : QDir(recordingsRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
      QFile file(recordingsRoot() + "/" + name + "/recording.json");
      if (!file.open(QIODevice::ReadOnly)) continue;
      found.push_back({recordingsRoot() + "/" + name, QJsonDocument::fromJson(file.readAll()).object()});
    }
    return found;
  }

  // The one session not among `known`, once its manifest says `status`.
  std::optional<Session> newSession(const std::vector<Session>& known, const QString& status,
                                    std::chrono::milliseconds timeout) {
    std::optional<Session> fresh;
    waitFor(
        [&] {
          fresh.reset();
          for (const auto& session : sessions()) {
            const bool old = std::ranges::any_of(known, [&](const Session& k) { return k.folder == session.folder; });
            if (!old && session.manifest.value("status").toString() == status) fresh = session;
          }
          return fresh.has_value();
        },
        timeout);
    return fresh;
  }

  // Seconds of one part as ffprobe reads it.
  static std::optional<double> probedSeconds(const QString& file) {
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file});
    if (!probe.waitForFinished(10'000) || probe.exitCode() != 0) return std::nullopt;
    bool ok = false;
    const double seconds = QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok ? std::optional(seconds) : std::nullopt;
  }

  // Waits until `count` sources have written samples into their first parts:
  // the captures run, so what plays next is recorded from its start.
  static bool capturing(const Session& session, int count) {
    return waitFor(
        [&] {
          int writing = 0;
          for (const auto& part : QDir(session.folder).entryInfoList({QStringLiteral("*-part-001.wav")}, QDir::Files)) {
            if (part.size() > 44) ++writing;
          }
          return writing >= count;
        },
        15s);
  }

  // Seconds of samples a part holds on disk now, from its size and the
  // header's byte rate (fixed from the part's creation on).
  static double secondsOnDisk(const QString& file) {
    QFile part(file);
    if (!part.open(QIODevice::ReadOnly)) return 0;
    const QByteArray header = part.read(44);
    if (header.size() < 44) return 0;
    quint32 byteRate = 0;
    std::memcpy(&byteRate, header.constData() + 28, 4);
    return byteRate == 0 ? 0 : static_cast<double>(part.size() - 44) / byteRate;
  }

  // Seconds each first part held, by file name.
  static std::map<QString, double> preRoll(const Session& session) {
    std::map<QString, double> held;
    for (const auto& part : QDir(session.folder).entryInfoList({QStringLiteral("*-part-001.wav")}, QDir::Files)) {
      held[part.fileName()] = secondsOnDisk(part.filePath());
    }
    return held;
  }

  // ffprobe's length of `track` less what it held before the sound began:
  // the 3 s fed, and the little the stop took in after it.
  static void expectAbout3SecondsFed(const QString& track, const std::map<QString, double>& before) {
    const auto seconds = probedSeconds(track);
    ASSERT_TRUE(seconds) << track.toStdString();
    const auto held = before.find(QFileInfo(track).fileName());
    const double fed = *seconds - (held == before.end() ? 0 : held->second);
    EXPECT_GE(fed, 2.8) << track.toStdString() << " is " << *seconds << " s";
    EXPECT_LE(fed, 3.8) << track.toStdString() << " is " << *seconds << " s";
  }

  // The largest sample of a 16-bit part, 0...1.
  static double partPeak(const QString& file) {
    QFile part(file);
    if (!part.open(QIODevice::ReadOnly)) return 0;
    const QByteArray bytes = part.readAll().mid(44);
    int largest = 0;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
      const auto sample = static_cast<qint16>(static_cast<quint8>(bytes[i]) | (static_cast<quint8>(bytes[i + 1]) << 8));
      largest = std::max(largest, std::abs(static_cast<int>(sample)));
    }
    return largest / 32768.0;
  }

  // The strongest frequency of a 16-bit part's loudest stretch.
  static double partTone(const QString& file) {
    QFile part(file);
    if (!part.open(QIODevice::ReadOnly)) return 0;
    const QByteArray header = part.read(44);
    quint16 channels = 1;
    quint32 rate = 48'000;
    std::memcpy(&channels, header.constData() + 22, 2);
    std::memcpy(&rate, header.constData() + 24, 4);
    const QByteArray bytes = part.readAll();
    std::vector<float> samples;
    for (qsizetype i = 0; i + 2 * channels <= bytes.size(); i += 2 * channels) {
      qint16 value = 0;
      std::memcpy(&value, bytes.constData() + i, 2);
      samples.push_back(static_cast<float>(value) / 32768.0F);
    }
    constexpr std::size_t window = 16'384;
    if (samples.size() < window) return 0;
    const auto loudest = static_cast<std::size_t>(
        std::ranges::max_element(samples, {}, [](float v) { return std::abs(v); }) - samples.begin());
    const std::size_t from = std::min(loudest > window / 2 ? loudest - window / 2 : 0, samples.size() - window);
    return OrvantaTest::dominantFrequency(
        std::vector<float>(samples.begin() + static_cast<std::ptrdiff_t>(from),
                           samples.begin() + static_cast<std::ptrdiff_t>(from + window)),
        static_cast<int>(rate));
  }

  static QStringList trackFiles(const Session& session) {
    QStringList files;
    for (const auto& track : session.manifest.value("tracks").toArray()) {
      files << session.folder + "/" + track.toObject().value("fileName").toString();
    }
    return files;
  }

  // Plays both tones, the system's into the default output and the input's
  // into `mic`, and waits for them to end; the card's picture on the way.
  void feedBothFor3Seconds(const QString& picture = QStringLiteral("recording.png")) {
    OrvantaTest::ChildProcess speakers, microphone;
    play(speakers, systemWave());
    playIntoMic(microphone, inputWave());
    if (HasFatalFailure()) return;
    QThread::msleep(1'500);
    keepCard(picture);
    EXPECT_TRUE(speakers.process.waitForFinished(15'000));
    EXPECT_TRUE(microphone.process.waitForFinished(15'000));
  }

  // Clicks the newest recording's play button: the track it plays (Input 1
  // where the recording has it) is heard.
  void expectFirstRowPlays(int tracks) {
    // Declared first: the recorder's last output arrives as it is stopped.
    QByteArray heard;
    OrvantaTest::ChildProcess monitor;
    recordTheSinkMonitor(monitor, heard, 1);
    if (HasFatalFailure()) return;
    const std::size_t mark = OrvantaTest::recordedSamples(heard).size();
    click(firstPlayButton, tracks);
    const auto played = OrvantaTest::heardAfterOnset(heard, mark, 0.02F, 4'800, 16'384);
    ASSERT_TRUE(played) << "the play button was not heard on the sink's monitor";
  }

  std::optional<QString> assistantCommand(const QString& command) {
    return OrvantaTest::assistantModuleCommand(screens_, QStringLiteral("audioRecorder"), command);
  }

  OrvantaTest::DummyTwoScreenServer screens_;
  // Before the program that writes into it.
  OrvantaTest::ProgramErrors errors_;
  OrvantaTest::ChildProcess app_;
  OrvantaTest::XWindow column_;
  QTemporaryDir folder_;
};

TEST_F(RecorderOnTheDesktop, RecordsBothSourcesPlaysRecoversAKilledOneAndObeysTheAssistant) {
  launch(true);
  if (HasFatalFailure()) return;
  keepCard(QStringLiteral("idle.png"));

  // System audio on beside Input 1, then RECORD while both sound for 3 s.
  click(systemAudioSwitch);
  click(recordButton);
  if (HasFatalFailure()) return;
  const auto started = newSession({}, QStringLiteral("recording"), 10s);
  ASSERT_TRUE(started) << "RECORD made no session";
  ASSERT_TRUE(capturing(*started, 2)) << "the two captures wrote nothing";
  const auto firstPreRoll = preRoll(*started);
  feedBothFor3Seconds();
  click(recordButton);
  const auto first = newSession({}, QStringLiteral("complete"), 45s);
  ASSERT_TRUE(first) << "STOP did not complete the session";
  const QStringList tracks = trackFiles(*first);
  ASSERT_EQ(tracks.size(), 2) << QJsonDocument(first->manifest).toJson().toStdString();
  for (const auto& track : tracks) {
    expectAbout3SecondsFed(track, firstPreRoll);
    EXPECT_GT(partPeak(track), 0.05) << track.toStdString() << " holds no sound";
  }
  QThread::msleep(500);
  keepCard(QStringLiteral("stopped.png"));
  expectFirstRowPlays(2);
  if (HasFatalFailure()) return;
  click(firstPlayButton, 2);  // pauses it again

  // A second recording, cut off by SIGKILL after about 2 s of sound.
  click(recordButton);
  const auto second = newSession({*first}, QStringLiteral("recording"), 10s);
  ASSERT_TRUE(second) << "the second RECORD made no session";
  ASSERT_TRUE(capturing(*second, 2)) << "the second recording's captures wrote nothing";
  // What the parts hold on disk just before the kill: a loaded machine's
  // captures lag the sound, and recovery must keep all of it.
  double heldAtKill = 0;
  {
    // Both tracks sound: the recovered row plays its Input 1.
    OrvantaTest::ChildProcess speakers, microphone;
    play(speakers, systemWave());
    playIntoMic(microphone, inputWave());
    QThread::msleep(2'500);
    // Killed once the parts hold at least a second, however far they lag.
    EXPECT_TRUE(waitFor(
        [&] {
          for (const auto& [name, seconds] : preRoll(*second)) heldAtKill = std::max(heldAtKill, seconds);
          return heldAtKill >= 1.0;
        },
        20s))
        << "the parts held " << heldAtKill << " s on disk";
    ::kill(static_cast<pid_t>(app_.process.processId()), SIGKILL);
    ASSERT_TRUE(app_.process.waitForFinished(10'000));
  }
  launch(false);
  if (HasFatalFailure()) return;
  const auto recovered = newSession({*first}, QStringLiteral("recovered"), 15s);
  ASSERT_TRUE(recovered) << "the killed session was not recovered";
  EXPECT_EQ(recovered->folder, second->folder);
  const double recoveredSeconds = recovered->manifest.value("recordedDuration").toDouble();
  EXPECT_GE(recoveredSeconds, heldAtKill - 0.05) << "held " << heldAtKill << " s on disk at the kill";
  EXPECT_LE(recoveredSeconds, heldAtKill + 1.0) << "held " << heldAtKill << " s on disk at the kill";
  EXPECT_GE(recoveredSeconds, 1.0) << "the captures recorded little of the 2.5 s of sound";
  keepCard(QStringLiteral("recovered.png"));
  // The restart has Input 1 alone: one track row above the recent list.
  expectFirstRowPlays(1);
  if (HasFatalFailure()) return;
  click(firstPlayButton, 1);

  // System audio on again, then the assistant's start and stop record a
  // third from both sources.
  click(systemAudioSwitch);
  const auto startAnswer = assistantCommand(QStringLiteral("start"));
  ASSERT_TRUE(startAnswer) << "no answer to start";
  const auto third = newSession({*first, *recovered}, QStringLiteral("recording"), 10s);
  ASSERT_TRUE(third) << startAnswer->toStdString();
  ASSERT_TRUE(capturing(*third, 2)) << "the assistant's recording did not take both sources";
  const auto thirdPreRoll = preRoll(*third);
  feedBothFor3Seconds(QStringLiteral("third-recording.png"));
  const auto stopAnswer = assistantCommand(QStringLiteral("stop"));
  ASSERT_TRUE(stopAnswer) << "no answer to stop";
  const auto finished = newSession({*first, *recovered}, QStringLiteral("complete"), 45s);
  ASSERT_TRUE(finished) << stopAnswer->toStdString();
  const QStringList thirdTracks = trackFiles(*finished);
  ASSERT_EQ(thirdTracks.size(), 2) << QJsonDocument(finished->manifest).toJson().toStdString();
  for (const auto& track : thirdTracks) {
    expectAbout3SecondsFed(track, thirdPreRoll);
    EXPECT_GT(partPeak(track), 0.05) << track.toStdString() << " holds no sound";
  }
  keepCard(QStringLiteral("third.png"));

  // System audio off, then Input 2 chosen on the card: the picker's last
  // entry is `mic2`, the source added last. RECORD then writes both inputs.
  click(systemAudioSwitch);
  click(secondInputPicker);
  QThread::msleep(500);
  keepCard(QStringLiteral("input2-menu.png"));
  ASSERT_TRUE(screens_.tool("xdotool", {"key", "Up"}));
  ASSERT_TRUE(screens_.tool("xdotool", {"key", "Return"}));
  QThread::msleep(500);
  click(recordButton);
  const auto fourth = newSession({*first, *recovered, *finished}, QStringLiteral("recording"), 10s);
  ASSERT_TRUE(fourth) << "RECORD with two inputs made no session";
  ASSERT_TRUE(capturing(*fourth, 2)) << "the two inputs wrote nothing";
  const auto fourthPreRoll = preRoll(*fourth);
  {
    OrvantaTest::ChildProcess microphone, secondMicrophone;
    playIntoMic(microphone, inputWave());
    play(secondMicrophone, secondInputWave(), QStringLiteral("micsink2"));
    QThread::msleep(1'500);
    keepCard(QStringLiteral("two-inputs.png"));
    EXPECT_TRUE(microphone.process.waitForFinished(15'000));
    EXPECT_TRUE(secondMicrophone.process.waitForFinished(15'000));
  }
  click(recordButton);
  const auto both = newSession({*first, *recovered, *finished}, QStringLiteral("complete"), 45s);
  keepCard(QStringLiteral("two-inputs-stopped.png"));
  ASSERT_TRUE(both) << "STOP did not complete the two-input session";
  const QStringList bothTracks = trackFiles(*both);
  ASSERT_EQ(bothTracks.size(), 2) << QJsonDocument(both->manifest).toJson().toStdString();
  for (const auto& track : bothTracks) {
    expectAbout3SecondsFed(track, fourthPreRoll);
    EXPECT_GT(partPeak(track), 0.05) << track.toStdString() << " holds no sound";
  }
  // Input 2's track holds its own source's tone, not Input 1's speech.
  QString secondTrack;
  for (const auto& track : both->manifest.value("tracks").toArray()) {
    if (track.toObject().value("source").toString() == "audio-input-2") {
      secondTrack = both->folder + "/" + track.toObject().value("fileName").toString();
    }
  }
  ASSERT_FALSE(secondTrack.isEmpty()) << QJsonDocument(both->manifest).toJson().toStdString();
  EXPECT_NEAR(partTone(secondTrack), secondInputTone, 15) << secondTrack.toStdString();

  EXPECT_TRUE(OrvantaTest::quitsOnSIGTERM(app_.process, [this] { return errors_.text(); }));
}

}  // namespace

// The audio self-test against a private PulseAudio server whose only output
// is a null sink: the microphone is the sink's monitor, so both sources hear
// the phrase the test speaks (espeak-ng) into it. Also the whole application
// in its self-test mode.
#include "TestPaths.h"
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/platform/audio/PulseAudioCapture.h"
#include "app/shell/lifecycle/AudioSelfTest.h"
#include "app/support/DummyTwoScreenServer.h"
#include "app/support/PrivateSoundServer.h"

namespace {

using namespace Orvanta;
using namespace std::chrono_literals;

class SoundServerTest : public OrvantaTest::PrivateSoundServerTest {
 protected:
  // Two seconds of digital silence into the null sink: a quiet room. (An
  // idle null sink renders nothing at all, unlike a microphone.)
  void playSilence(OrvantaTest::ChildProcess& player) {
    const QString wave = runtime_.filePath("silence.wav");
    QFile file(wave);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const quint32 rate = 22050, bytes = rate * 2 * 2;
    const auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    const auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    file.write("RIFF" + le32(36 + bytes) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(rate) +
               le32(rate * 2) + le16(2) + le16(16) + "data" + le32(bytes) + QByteArray(bytes, '\0'));
    file.close();
    play(player, wave);
  }

  std::filesystem::path resultPath() const { return runtime_.filePath("result.json").toStdString(); }

  static nlohmann::json readResult(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
  }
};

TEST_F(SoundServerTest, BothSourcesHearTheSpokenPhrase) {
  auto devices = AudioSelfTestDevices::standard();
  testing::internal::CaptureStdout();
  QCoro::waitFor(TessarineAudioSelfTest::run(resultPath(), AudioSelfTestTarget::both, std::move(devices), nullptr));
  const auto printed = nlohmann::json::parse(testing::internal::GetCapturedStdout(), nullptr, false);
  const auto result = readResult(resultPath());
  EXPECT_EQ(printed, result);
  EXPECT_TRUE(result["passed"].get<bool>()) << result.dump();
  // At least a second of the voice's 30 chunks a second: the capture ran on, not one buffer.
  EXPECT_GE(result["microphoneCallbacks"].get<int>(), 30);
  EXPECT_GT(result["systemAudioPeak"].get<int>(), 1000);
  // The microphone came through the voice's own path: its processor
  // cancels the echo of the voice's playback (the server loads no canceller).
  EXPECT_EQ(result["echoCancellationActive"], true);
  EXPECT_FALSE(result.contains("microphoneError"));
  EXPECT_FALSE(result.contains("systemAudioError"));
}

TEST_F(SoundServerTest, TheMicrophoneAloneHearsSomeoneSpeak) {
  OrvantaTest::ChildProcess speaker;
  speakIntoTheSink(speaker, "Testing the microphone, one two three.");
  auto devices = AudioSelfTestDevices::standard();
  testing::internal::CaptureStdout();
  QCoro::waitFor(
      TessarineAudioSelfTest::run(resultPath(), AudioSelfTestTarget::microphone, std::move(devices), nullptr));
  testing::internal::GetCapturedStdout();
  const auto result = readResult(resultPath());
  EXPECT_TRUE(result["passed"].get<bool>()) << result.dump();
  EXPECT_GT(result["microphonePeak"].get<int>(), 1000);
  EXPECT_EQ(result["systemAudioCallbacks"], 0);
}

TEST_F(SoundServerTest, SilenceIsCountedButFailsTheVerdict) {
  OrvantaTest::ChildProcess player;
  playSilence(player);
  auto devices = AudioSelfTestDevices::standard();
  testing::internal::CaptureStdout();
  QCoro::waitFor(
      TessarineAudioSelfTest::run(resultPath(), AudioSelfTestTarget::microphone, std::move(devices), nullptr));
  testing::internal::GetCapturedStdout();
  const auto result = readResult(resultPath());
  EXPECT_GT(result["microphoneCallbacks"].get<int>(), 10);
  EXPECT_EQ(result["microphonePeak"], 0);
  EXPECT_FALSE(result["passed"].get<bool>());
}

TEST_F(SoundServerTest, ACaptureFromAMissingSourceFailsToStart) {
  PulseAudioCapture::Options options;
  options.streamName = "missing";
  options.device = "no-such-source";
  const auto capture = PulseAudioCapture::start(options, [](std::span<const std::byte>) {});
  ASSERT_FALSE(capture.has_value());
  EXPECT_FALSE(capture.error().isEmpty());
}

// The variable set at all is the mode; set without a path, the verdict
// still reaches standard output and the failed write standard error.
TEST_F(SoundServerTest, TheApplicationRunsTheTestAndQuits) {
  for (const bool withPath : {true, false}) {
    SCOPED_TRACE(withPath ? "with a result path" : "set without a path");
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    // Its own runtime folder: the single-instance lock of another copy running
    // as this user (a parallel test, the user's own) would end this one at once.
    ASSERT_TRUE(QDir().mkpath(home.filePath("runtime")));
    QFile::setPermissions(home.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("PULSE_SERVER", "unix:" + socketPath_);
    environment.insert("TESSARINE_AUDIO_SELF_TEST_OUTPUT",
                       withPath ? QString::fromStdString(resultPath().string()) : QString());
    environment.insert("TESSARINE_AUDIO_SELF_TEST_TARGET", "system");
    OrvantaTest::ChildProcess app;
    app.process.setProcessEnvironment(environment);
    app.process.start(ORVANTA_APP_PATH, {});
    ASSERT_TRUE(app.process.waitForStarted(10000));
    ASSERT_TRUE(app.process.waitForFinished(60000)) << "the application did not quit after its self-test";
    EXPECT_EQ(app.process.exitStatus(), QProcess::NormalExit);
    const auto printed = app.process.readAllStandardOutput().toStdString();
    EXPECT_NE(printed.find("\"systemAudioPeak\" : "), std::string::npos) << printed;
    if (withPath) {
      const auto result = readResult(resultPath());
      EXPECT_TRUE(result["passed"].get<bool>()) << result.dump();
      EXPECT_FALSE(result.contains("microphonePermission"));
    } else {
      const auto complaints = app.process.readAllStandardError().toStdString();
      EXPECT_NE(complaints.find("Orvanta audio self-test could not write its result: "), std::string::npos)
          << complaints;
    }
  }
}

// The application on the two dummy screens, as a person starts its test:
// the phrase it speaks reaches the default output, whose monitor is system
// audio, and the room's microphone `mic`, the default source.
class SelfTestOnTheTwoScreens : public SoundServerTest {
 protected:
  void SetUp() override {
    SoundServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const QString missing = OrvantaTest::DummyTwoScreenServer::missingTool({"xwininfo"});
    if (!missing.isEmpty()) {
      if (OrvantaTest::runsInCI()) FAIL() << missing.toStdString() << " is missing: scripts/setup installs it";
      GTEST_SKIP() << missing.toStdString() << " is missing; this test needs an Xorg dummy server";
    }
    ASSERT_TRUE(screens_.start(181));
  }

  OrvantaTest::DummyTwoScreenServer screens_;
};

TEST_F(SelfTestOnTheTwoScreens, ShowsItsWindowAndHearsThePhraseThroughTheMicrophoneAndSystemAudio) {
  letMicHearTheOutput();
  auto environment = screens_.applicationEnvironment();
  ASSERT_TRUE(environment);
  environment->insert("PULSE_SERVER", "unix:" + socketPath_);
  environment->insert("TESSARINE_AUDIO_SELF_TEST_OUTPUT", QString::fromStdString(resultPath().string()));
  OrvantaTest::ChildProcess app;
  app.process.setProcessEnvironment(*environment);
  app.process.start(ORVANTA_APP_PATH, {});
  ASSERT_TRUE(app.process.waitForStarted(10000));
  const bool shown = OrvantaTest::waitFor(
      [&] {
        const auto windows = screens_.windows("Orvanta Audio Test");
        return std::ranges::any_of(windows, [](const auto& window) { return window.viewable; });
      },
      30s);
  EXPECT_TRUE(shown) << "no window titled \"Orvanta Audio Test\" was shown";
  // The main window comes up behind it (xwininfo lists the root's windows
  // topmost first): the test's window stays in front while it measures.
  const bool inFront = OrvantaTest::waitFor(
      [&] {
        const auto windows = screens_.windows("Orvanta");
        const auto shownTitled = [&](const char* title) {
          return std::ranges::find_if(windows, [title](const auto& window) {
            return window.viewable && window.title == QLatin1String(title);
          });
        };
        const auto main = shownTitled("Orvanta");
        return main != windows.end() && shownTitled("Orvanta Audio Test") < main;
      },
      30s);
  EXPECT_TRUE(inFront) << "the main window covers the audio test's window";
  ASSERT_TRUE(app.process.waitForFinished(90000)) << "the application did not quit after its self-test";
  EXPECT_EQ(app.process.exitStatus(), QProcess::NormalExit) << app.process.readAllStandardError().toStdString();
  const auto result = readResult(resultPath());
  EXPECT_TRUE(result["passed"].get<bool>()) << result.dump();
  EXPECT_GT(result["microphonePeak"].get<int>(), 1000) << result.dump();
  EXPECT_GT(result["systemAudioPeak"].get<int>(), 1000) << result.dump();
  EXPECT_FALSE(result.contains("microphoneError")) << result.dump();
  EXPECT_FALSE(result.contains("systemAudioError")) << result.dump();
}

}  // namespace

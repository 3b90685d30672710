// The audio self-test against a private PulseAudio server whose only output
// is a null sink: the microphone is the sink's monitor, so both sources hear
// the phrase the test speaks (espeak-ng) into it. Also the whole application
// in its self-test mode.
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/platform/PulseAudioCapture.h"
#include "app/shell/lifecycle/AudioSelfTest.h"
#include "app/support/TestProcesses.h"

namespace {

using namespace Orvanta;
using namespace std::chrono_literals;

class SoundServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString pulseaudio = QStandardPaths::findExecutable("pulseaudio");
    const QString espeak = QStandardPaths::findExecutable("espeak-ng");
    if (pulseaudio.isEmpty() || espeak.isEmpty()) {
      if (OrvantaTest::runsInCI()) FAIL() << "pulseaudio and espeak-ng are needed under CI";
      GTEST_SKIP() << "pulseaudio or espeak-ng is not installed; scripts/setup installs both";
    }
    ASSERT_TRUE(runtime_.isValid());
    socketPath_ = runtime_.filePath("native");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtime_.path());
    environment.insert("HOME", runtime_.path());
    environment.insert("PULSE_RUNTIME_PATH", runtime_.filePath("pulse"));
    server_.process.setProcessEnvironment(environment);
    server_.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server_.process.start(pulseaudio, {"--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "-n",
                                       "--use-pid-file=no", "--load=module-null-sink sink_name=nullsink",
                                       "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socketPath_});
    bool ready = server_.process.waitForStarted(5000);
    for (int attempt = 0; ready && attempt < 100 && !QFile::exists(socketPath_); ++attempt) QThread::msleep(50);
    ready = ready && QFile::exists(socketPath_) && server_.process.state() == QProcess::Running;
    if (!ready) {
      if (OrvantaTest::runsInCI()) FAIL() << "the private sound server did not start";
      GTEST_SKIP() << "no sound server could start here";
    }
    if (const char* previous = std::getenv("PULSE_SERVER")) previousServer_ = previous;
    ::setenv("PULSE_SERVER", ("unix:" + socketPath_).toLocal8Bit().constData(), 1);
  }

  void TearDown() override {
    if (previousServer_) {
      ::setenv("PULSE_SERVER", previousServer_->c_str(), 1);
    } else {
      ::unsetenv("PULSE_SERVER");
    }
  }

  // Speaks `text` into the null sink from another process, as a person
  // near the microphone would.
  void speakIntoTheSink(OrvantaTest::ChildProcess& speaker, const QString& text) {
    const QString wave = runtime_.filePath("speech.wav");
    ASSERT_EQ(QProcess::execute("espeak-ng", {"-w", wave, "--", text}), 0);
    play(speaker, wave);
  }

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

  void play(OrvantaTest::ChildProcess& speaker, const QString& wave) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PULSE_SERVER", "unix:" + socketPath_);
    speaker.process.setProcessEnvironment(environment);
    speaker.process.start("paplay", {"-d", "nullsink", wave});
    ASSERT_TRUE(speaker.process.waitForStarted(5000));
  }

  std::filesystem::path resultPath() const { return runtime_.filePath("result.json").toStdString(); }

  static nlohmann::json readResult(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
  }

  QTemporaryDir runtime_;
  QString socketPath_;
  OrvantaTest::ChildProcess server_;
  std::optional<std::string> previousServer_;
};

TEST_F(SoundServerTest, BothSourcesHearTheSpokenPhrase) {
  auto devices = AudioSelfTestDevices::standard();
  testing::internal::CaptureStdout();
  QCoro::waitFor(TessarineAudioSelfTest::run(resultPath(), AudioSelfTestTarget::both, std::move(devices), nullptr));
  const auto printed = nlohmann::json::parse(testing::internal::GetCapturedStdout(), nullptr, false);
  const auto result = readResult(resultPath());
  EXPECT_EQ(printed, result);
  EXPECT_TRUE(result["passed"].get<bool>()) << result.dump();
  EXPECT_GT(result["microphoneCallbacks"].get<int>(), 50);  // about 50 chunks a second
  EXPECT_GT(result["systemAudioPeak"].get<int>(), 1000);
  // No echo canceller is loaded in this server.
  EXPECT_EQ(result["echoCancellationActive"], false);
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

TEST_F(SoundServerTest, TheApplicationRunsTheTestAndQuits) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
  environment.insert("XDG_DATA_HOME", home.filePath("data"));
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("PULSE_SERVER", "unix:" + socketPath_);
  environment.insert("TESSARINE_AUDIO_SELF_TEST_OUTPUT", QString::fromStdString(resultPath().string()));
  environment.insert("TESSARINE_AUDIO_SELF_TEST_TARGET", "system");
  OrvantaTest::ChildProcess app;
  app.process.setProcessEnvironment(environment);
  app.process.start(ORVANTA_APP_PATH, {});
  ASSERT_TRUE(app.process.waitForStarted(10000));
  ASSERT_TRUE(app.process.waitForFinished(60000)) << "the application did not quit after its self-test";
  EXPECT_EQ(app.process.exitStatus(), QProcess::NormalExit);
  const auto result = readResult(resultPath());
  EXPECT_TRUE(result["passed"].get<bool>()) << result.dump();
  EXPECT_FALSE(result.contains("microphonePermission"));
  const auto printed = app.process.readAllStandardOutput().toStdString();
  EXPECT_NE(printed.find("\"systemAudioPeak\" : "), std::string::npos) << printed;
}

}  // namespace

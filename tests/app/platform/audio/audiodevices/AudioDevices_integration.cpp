// Inputs and the output volume on the private sound server: its named
// microphone `mic`, the monitors of its two sinks, and pactl on the side.
#include <QByteArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

#include "app/platform/audio/AudioInputCapture.h"
#include "app/platform/audio/PulseAudioCapture.h"
#include "app/platform/audio/SystemOutputVolume.h"
#include "app/support/PrivateSoundServer.h"

namespace {

using Orvanta::AudioInputCaptureError;
using Orvanta::AudioInputDevice;
using Orvanta::AudioRecorderInputCapture;

// One second of a loud 440 Hz tone, 16-bit mono at 48 kHz.
QByteArray toneWave() {
  constexpr int rate = 48'000;
  QByteArray data(rate * 2, Qt::Uninitialized);
  for (int i = 0; i < rate; ++i) {
    const auto sample = static_cast<std::int16_t>(std::lround(30'000 * std::sin(2 * M_PI * 440 * i / rate)));
    std::memcpy(data.data() + 2 * i, &sample, 2);
  }
  const auto little32 = [](std::uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
  const auto little16 = [](std::uint16_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
  return "RIFF" + little32(36 + data.size()) + "WAVEfmt " + little32(16) + little16(1) + little16(1) + little32(rate) +
         little32(rate * 2) + little16(2) + little16(16) + "data" + little32(data.size()) + data;
}

// Polls `condition` for up to ten seconds.
bool eventually(const std::function<bool()>& condition) {
  for (int attempt = 0; attempt < 400; ++attempt) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return condition();
}

std::optional<AudioInputDevice> findInput(const QString& id) {
  const auto devices = Orvanta::availableInputDevices();
  const auto found = std::ranges::find(devices, id, &AudioInputDevice::id);
  if (found == devices.end()) return std::nullopt;
  return *found;
}

class AudioDevicesOnTheRig : public OrvantaTest::PrivateSoundServerTest {
 protected:
  QString writeTone() {
    const QString path = runtime_.filePath("tone.wav");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(toneWave());
    return path;
  }

  // The index of the module that made source `mic`.
  std::optional<QString> micModule() {
    const auto modules = pactl({"list", "short", "modules"});
    if (!modules) return std::nullopt;
    for (const auto& line : modules->split('\n')) {
      if (line.contains("module-virtual-source") && line.contains("source_name=mic")) return line.section('\t', 0, 0);
    }
    return std::nullopt;
  }

  // The channel volumes pactl shows for `sink`, in percent.
  std::vector<int> sinkPercents(const QString& sink) {
    std::vector<int> result;
    const auto shown = pactl({"get-sink-volume", sink});
    if (!shown) return result;
    const auto firstLine = shown->section('\n', 0, 0);
    auto matches = QRegularExpression(QStringLiteral("(\\d+)%")).globalMatch(firstLine);
    while (matches.hasNext()) result.push_back(matches.next().captured(1).toInt());
    return result;
  }
};

TEST_F(AudioDevicesOnTheRig, MicIsListedByItsNameIndexAndDescriptionAndNoMonitorIs) {
  const auto devices = Orvanta::availableInputDevices();
  ASSERT_FALSE(devices.empty());
  for (const auto& device : devices) EXPECT_FALSE(device.id.endsWith(".monitor")) << device.id.toStdString();
  const auto mic = findInput("mic");
  ASSERT_TRUE(mic.has_value());
  const auto listed = pactl({"list", "short", "sources"});
  ASSERT_TRUE(listed.has_value());
  EXPECT_TRUE(listed->contains(QStringLiteral("%1\tmic\t").arg(mic->deviceID)));
  EXPECT_FALSE(mic->name.isEmpty());
}

TEST_F(AudioDevicesOnTheRig, MicOpenedByNameHearsWhatIsPlayedIntoItsSinkInFragmentsOfAtMost1024Frames) {
  const auto mic = findInput("mic");
  ASSERT_TRUE(mic.has_value());
  std::atomic<float> peak{0};
  std::atomic<int> largestFragment{0};
  std::atomic<int> rate{0};
  AudioRecorderInputCapture capture;
  const auto started = capture.start(mic, false, [&](const AudioRecorderInputCapture::Buffer& buffer) {
    rate.store(buffer.sampleRate);
    largestFragment.store(
        std::max(largestFragment.load(), static_cast<int>(buffer.interleaved.size()) / buffer.channels));
    for (const float sample : buffer.interleaved) {
      if (std::abs(sample) > peak.load()) peak.store(std::abs(sample));
    }
  });
  ASSERT_TRUE(started.has_value()) << started.error().message().toStdString();
  EXPECT_TRUE(capture.isCapturing());
  OrvantaTest::ChildProcess player;
  playIntoMic(player, writeTone());
  EXPECT_TRUE(eventually([&] { return peak.load() > 0.5F; })) << "peak " << peak.load();
  EXPECT_LE(largestFragment.load(), 1'024);
  const auto sources = pactl({"list", "short", "sources"});
  ASSERT_TRUE(sources.has_value());
  const auto format = QRegularExpression(QStringLiteral("\tmic\t[^\t]*\t\\S+ \\d+ch (\\d+)Hz")).match(*sources);
  ASSERT_TRUE(format.hasMatch()) << sources->toStdString();
  EXPECT_EQ(rate.load(), format.captured(1).toInt());
  capture.stop();
  EXPECT_FALSE(capture.isCapturing());
}

TEST_F(AudioDevicesOnTheRig, AnInputUnloadedAfterItWasChosenFailsToStartWithItsNameAndLeavesTheCaptureStopped) {
  const auto mic = findInput("mic");
  ASSERT_TRUE(mic.has_value());
  const auto module = micModule();
  ASSERT_TRUE(module.has_value());
  ASSERT_TRUE(pactl({"unload-module", *module}).has_value());
  AudioRecorderInputCapture capture;
  const auto started = capture.start(mic, false, [](const auto&) {});
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error().kind, AudioInputCaptureError::Kind::audioInputSelectionFailed);
  EXPECT_EQ(started.error().message(),
            QStringLiteral("Orvanta could not use %1 as the audio input (sound server error %2).")
                .arg(mic->name)
                .arg(started.error().status));
  EXPECT_NE(started.error().status, 0);
  EXPECT_FALSE(capture.isCapturing());
  EXPECT_FALSE(findInput("mic").has_value());

  // A stream held on the missing source is refused rather than moved.
  Orvanta::PulseAudioCapture::Options options;
  options.device = QStringLiteral("mic");
  options.staysOnDevice = true;
  const auto held = Orvanta::PulseAudioCapture::open(options, [](auto) {});
  ASSERT_FALSE(held.has_value());
  EXPECT_EQ(held.error().step, Orvanta::PulseAudioCapture::Failure::Step::device);
  EXPECT_EQ(held.error().serverError, started.error().status);
}

TEST_F(AudioDevicesOnTheRig, TheOutputVolumeFollowsPactlAndPactlSeesItsWrites) {
  Orvanta::PulseSystemOutputVolumeClient client;
  ASSERT_TRUE(pactl({"set-sink-volume", "nullsink", "20%", "60%"}).has_value());
  EXPECT_TRUE(eventually([&] {
    const auto read = client.readVolume();
    return read && std::abs(read->volume - 0.4) < 0.005 && read->isSettable;
  }));

  ASSERT_TRUE(client.setVolume(0.6));
  EXPECT_EQ(sinkPercents("nullsink"), (std::vector<int>{30, 90}));
  ASSERT_TRUE(client.setVolume(1.3));
  EXPECT_EQ(sinkPercents("nullsink"), (std::vector<int>{50, 150}));
  ASSERT_TRUE(client.setVolume(-0.2));
  EXPECT_EQ(sinkPercents("nullsink"), (std::vector<int>{0, 0}));
  const auto read = client.readVolume();
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->volume, 0.0);
}

TEST_F(AudioDevicesOnTheRig, TheOutputVolumeFollowsAChangeOfTheDefaultSink) {
  Orvanta::PulseSystemOutputVolumeClient client;
  ASSERT_TRUE(client.readVolume().has_value());
  ASSERT_TRUE(pactl({"set-sink-volume", "micsink", "70%"}).has_value());
  ASSERT_TRUE(pactl({"set-default-sink", "micsink"}).has_value());
  EXPECT_TRUE(eventually([&] {
    const auto read = client.readVolume();
    return read && std::abs(read->volume - 0.7) < 0.005;
  }));
}

}  // namespace

namespace {

// Unloading `mic` while its capture starts: each round either starts and
// then loses the input, or fails with one of the input's texts; none hangs.
// The start is put off by a different spread each round, so some land while
// the server is taking the source down.
TEST_F(AudioDevicesOnTheRig, AnInputUnloadedWhileItsCaptureStartsEndsStoppedOrLost) {
  const QStringList loadMic{"load-module", "module-virtual-source", "source_name=mic", "master=micsink.monitor"};
  for (int round = 0; round < 40; ++round) {
    const auto mic = findInput("mic");
    ASSERT_TRUE(mic.has_value()) << "round " << round;
    const auto module = micModule();
    ASSERT_TRUE(module.has_value());
    std::thread unloader([&] { pactl({"unload-module", *module}); });
    std::this_thread::sleep_for(std::chrono::microseconds(round * 197 % 8'000));
    AudioRecorderInputCapture capture;
    const auto started = capture.start(mic, false, [](const auto&) {});
    unloader.join();
    if (started) {
      EXPECT_TRUE(eventually([&] { return !capture.isRunning(); })) << "round " << round;
    } else {
      const auto kind = started.error().kind;
      EXPECT_TRUE(kind == AudioInputCaptureError::Kind::audioInputSelectionFailed ||
                  kind == AudioInputCaptureError::Kind::audioInputUnavailable)
          << started.error().message().toStdString();
      EXPECT_FALSE(capture.isCapturing());
    }
    ASSERT_TRUE(pactl(loadMic).has_value());
  }
}

}  // namespace

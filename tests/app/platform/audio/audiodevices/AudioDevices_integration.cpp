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
#include <mutex>
#include <thread>
#include <vector>

#include "app/platform/audio/AudioInputCapture.h"
#include "app/platform/audio/PulseAudioCapture.h"
#include "app/platform/audio/SystemOutputVolume.h"
#include "app/support/EventWait.h"
#include "app/support/PrivateSoundServer.h"

namespace {

using Orvanta::AudioInputCaptureError;
using Orvanta::AudioInputDevice;
using Orvanta::AudioRecorderInputCapture;

// Exercises input listing, capture and output volume against a running sound server, with pactl as
// a second view of the same state. Most capture tests go through hearTheTone, which looks up
// `mic`, starts a capture and then plays a generated tone into it, while HeardInput gathers what
// the handlers deliver on another thread. The other tests change the server through pactl (default
// source or sink, volumes, loaded modules) and check that the library follows the change or fails
// with the matching error.
constexpr double toneAmplitude = 30'000.0 / 32'768.0;

// One second of a loud 440 Hz tone, 16-bit mono at 48 kHz.
QByteArray toneWave() {
  constexpr int rate = 48'000;
  // Each mono sample takes two bytes, so this is 96,000 bytes; the loop writes every one of them,
  // so no zeroing is needed first.
  QByteArray data(rate * 2, Qt::Uninitialized);
  for (int i = 0; i < rate; ++i) {
    // The product peaks at 30,000, below the 16-bit limit of 32,767, so the narrowing cast never
    // wraps.
    const auto sample =
        static_cast<std::int16_t>(std::lround(toneAmplitude * 32'768.0 * std::sin(2 * M_PI * 440 * i / rate)));
    std::memcpy(data.data() + 2 * i, &sample, 2);
  }
  // Copies the integer's bytes in memory order, which gives the little-endian fields WAVE wants
  // only on a little-endian host.
  const auto little32 = [](std::uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
  const auto little16 = [](std::uint16_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
  // for the data header make the 36, so the field holds 96,036. The format fields are PCM, one
  // channel, the rate, 96,000 bytes a second, 2 bytes a frame and 16 bits a sample.
  return "RIFF" + little32(36 + data.size()) + "WAVEfmt " + little32(16) + little16(1) + little16(1) + little32(rate) +
         little32(rate * 2) + little16(2) + little16(16) + "data" + little32(data.size()) + data;
}

bool eventually(const std::function<bool()>& condition) { return static_cast<bool>(OrvantaTest::waitUntil(condition)); }

// What a capture handed over, gathered from its loop thread.
struct HeardInput {
  // Guards chunks and blocks. It is not recursive, so the methods below that lock it must not be
  // called by a test that already holds it.
  std::mutex mutex;
  std::vector<Orvanta::RecorderPCMChunk> chunks;
  std::vector<Orvanta::RecorderLevelSample> blocks;
  // What the capture said while it ran.
  bool voiceProcessing = false;

  // The handler keeps a pointer to this object, so the object must stay in place and outlive the
  // capture, or at least its stop().
  AudioRecorderInputCapture::ChunkHandler chunkHandler() {
    return [this](const Orvanta::RecorderPCMChunk& chunk) {
      const std::lock_guard lock(mutex);
      chunks.push_back(chunk);
    };
  }
  AudioRecorderInputCapture::LevelHandler levelHandler() {
    return [this](const Orvanta::RecorderLevelSample& block) {
      const std::lock_guard lock(mutex);
      blocks.push_back(block);
    };
  }
  // Gives 0 while no chunk has arrived, so a wait for a peak above some level just keeps waiting.
  double loudestChunk() {
    const std::lock_guard lock(mutex);
    double loudest = 0;
    for (const auto& chunk : chunks) loudest = std::max(loudest, chunk.peak());
    return loudest;
  }
  double loudestBlock() {
    const std::lock_guard lock(mutex);
    double loudest = 0;
    for (const auto& block : blocks) loudest = std::max(loudest, block.peak);
    return loudest;
  }
  std::size_t blockCount() {
    const std::lock_guard lock(mutex);
    return blocks.size();
  }
};

// Asks for a new list on each call, so sources loaded or unloaded since the last call are taken
// into account. The result is a copy because the list itself ends with this function.
std::optional<AudioInputDevice> findInput(const QString& id) {
  const auto devices = Orvanta::availableInputDevices();
  const auto found = std::ranges::find(devices, id, &AudioInputDevice::id);
  if (found == devices.end()) return std::nullopt;
  return *found;
}

class AudioDevicesOnTheRig : public OrvantaTest::PrivateSoundServerTest {
 protected:
  // The QFile closes on return, which flushes the tone to disk before a player is pointed at the
  // path.
  QString writeTone() {
    const QString path = runtime_.filePath("tone.wav");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(toneWave());
    return path;
  }

  struct SourceFormat {
    std::uint32_t sampleRate;
    std::uint32_t channels;
  };
  // The rate and channel count pactl shows for `source`.
  std::optional<SourceFormat> sourceFormat(const QString& source) {
    const auto sources = pactl({"list", "short", "sources"});
    if (!sources) return std::nullopt;
    // The short listing separates index, name, driver and sample format by tabs. Requiring a tab
    // on both sides of the name makes `mic` match that source alone and not `micsink.monitor`. A
    // format field of "s16le 2ch 44100Hz" gives 2 and 44100.
    const QString pattern = QStringLiteral("\t%1\t[^\t]*\t\\S+ (\\d+)ch (\\d+)Hz").arg(QRegularExpression::escape(source));
    const auto match = QRegularExpression(pattern).match(*sources);
    if (!match.hasMatch()) return std::nullopt;
    // The listing shows channels before rate, the reverse of the struct's fields, hence group 2
    // first.
    return SourceFormat{match.captured(2).toUInt(), match.captured(1).toUInt()};
  }

  // With `none` the capture gets a null chunk handler, and hearTheTone waits for level blocks
  // alone.
  enum class Chunks { handed, none };

  // Captures `mic` while the tone plays into it, until the level blocks (and
  // the chunks, when handed) peak above `audible`.
  void hearTheTone(bool voiceProcessing, Chunks chunks, double audible, HeardInput& heard) {
    const auto mic = findInput("mic");
    // A fatal assertion returns from this helper only. That is why it is void and fills `heard`
    // instead of returning it, and why callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test
    // as well.
    ASSERT_TRUE(mic.has_value());
    AudioRecorderInputCapture capture;
    const auto started = capture.start(mic, voiceProcessing, chunks == Chunks::handed ? heard.chunkHandler() : nullptr,
                                       heard.levelHandler());
    ASSERT_TRUE(started.has_value()) << started.error().message().toStdString();
    EXPECT_TRUE(capture.isCapturing());
    // Has to be read while the capture runs, since it goes back to false after stop(), as checked
    // below.
    heard.voiceProcessing = capture.isVoiceProcessing();
    OrvantaTest::ChildProcess player;
    // Playback begins once the capture is running, so the beginning of the tone is not lost while
    // the stream opens.
    playIntoMic(player, writeTone());
    EXPECT_TRUE(eventually([&] {
      return heard.loudestBlock() > audible && (chunks == Chunks::none || heard.loudestChunk() > audible);
    })) << "block " << heard.loudestBlock() << ", chunk " << heard.loudestChunk();
    capture.stop();
    EXPECT_FALSE(capture.isCapturing());
    EXPECT_FALSE(capture.isVoiceProcessing());
  }

  // The index of the module that made source `mic`.
  std::optional<QString> micModule() {
    const auto modules = pactl({"list", "short", "modules"});
    if (!modules) return std::nullopt;
    for (const auto& line : modules->split('\n')) {
      // The first tab-separated field is the module's index, the form in which the tests pass it
      // to unload-module.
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
    // One percentage per channel stands on the first line, so a sink at 30% left and 90% right
    // gives {30, 90}. If pactl fails the result stays empty and a comparison with expected values
    // fails too.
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
  // Index and name are neighbouring fields, so finding both in one piece of text ties deviceID to
  // the server's own index for `mic`.
  EXPECT_TRUE(listed->contains(QStringLiteral("%1\tmic\t").arg(mic->deviceID)));
  EXPECT_FALSE(mic->name.isEmpty());
}

TEST_F(AudioDevicesOnTheRig, MicOpenedByNameHearsATonePlayedIntoItsSinkInChunksAndTenthSecondLevelBlocks) {
  const auto format = sourceFormat("mic");
  ASSERT_TRUE(format.has_value());
  HeardInput heard;
  ASSERT_NO_FATAL_FAILURE(hearTheTone(false, Chunks::handed, 0.5, heard));
  EXPECT_FALSE(heard.voiceProcessing);
  // The tone was played at about 0.916 of full scale. One decibel below that is roughly 0.82, so a
  // path that quietly attenuates the signal fails here even though it passed the 0.5 threshold.
  EXPECT_NEAR(Orvanta::levelDecibels(heard.loudestBlock()), Orvanta::levelDecibels(toneAmplitude), 1.0);

  // Taken only after the loudestBlock() calls above, which lock the same mutex and would deadlock
  // under it.
  const std::lock_guard lock(heard.mutex);
  for (const auto& chunk : heard.chunks) {
    EXPECT_EQ(chunk.sampleRate, format->sampleRate);
    EXPECT_EQ(chunk.channelCount, format->channels);
    EXPECT_TRUE(chunk.isValid());
    EXPECT_LE(chunk.frameCount(), 1'024U);
  }
  // Blocks of whole fragments reaching 0.1 s: about ten a second.
  for (const auto& block : heard.blocks) {
    EXPECT_GE(block.duration, 0.1);
    // A block ends with the fragment that brings it to 0.1 s, so it overshoots by less than one
    // fragment of at most 1,024 frames. At 48 kHz that is 21.3 ms, a limit of about 0.1213 s; the
    // 1e-9 absorbs floating-point rounding.
    EXPECT_LT(block.duration, 0.1 + 1'024.0 / format->sampleRate + 1e-9);
    // Samples are counted over all channels: five fragments of 1,024 frames at 48 kHz last 0.10667
    // s, which rounds back to 5,120 frames, or 10,240 samples in stereo.
    EXPECT_EQ(block.sampleCount, std::llround(block.duration * format->sampleRate) * format->channels);
  }
}

TEST_F(AudioDevicesOnTheRig, WithoutAChunkHandlerTheLevelsStillArrive) {
  HeardInput heard;
  ASSERT_NO_FATAL_FAILURE(hearTheTone(false, Chunks::none, 0.5, heard));
  const std::lock_guard lock(heard.mutex);
  EXPECT_TRUE(heard.chunks.empty());
}

TEST_F(AudioDevicesOnTheRig, VoiceProcessingOnTheDefaultInputRecordsItAt48kHzAndStillHearsTheTone) {
  // Voice processing is granted only when the chosen device is the default source, so `mic` must
  // become the default before the capture starts.
  ASSERT_TRUE(pactl({"set-default-source", "mic"}).has_value());
  const auto format = sourceFormat("mic");
  ASSERT_TRUE(format.has_value());
  HeardInput heard;
  // Noise suppression lowers a steady tone but keeps it well audible.
  ASSERT_NO_FATAL_FAILURE(hearTheTone(true, Chunks::handed, 0.1, heard));
  EXPECT_TRUE(heard.voiceProcessing);
  const std::lock_guard lock(heard.mutex);
  for (const auto& chunk : heard.chunks) {
    EXPECT_EQ(chunk.sampleRate, 48'000U);
    // The channel count follows the microphone but stays within one and two: mono stays mono, and
    // a six-channel source would be recorded in stereo.
    EXPECT_EQ(chunk.channelCount, std::clamp(format->channels, 1U, 2U));
  }
}

// `mic` is not made the default here, so the test relies on the server starting with another
// default source. The request is then dropped instead of failing the start, and chunks keep the
// source's own rate and channel count.
TEST_F(AudioDevicesOnTheRig, VoiceProcessingAskedForOnAnInputThatIsNotTheDefaultCapturesThatInputWithoutIt) {
  const auto format = sourceFormat("mic");
  ASSERT_TRUE(format.has_value());
  HeardInput heard;
  ASSERT_NO_FATAL_FAILURE(hearTheTone(true, Chunks::handed, 0.5, heard));
  EXPECT_FALSE(heard.voiceProcessing);
  const std::lock_guard lock(heard.mutex);
  ASSERT_FALSE(heard.chunks.empty());
  EXPECT_EQ(heard.chunks.front().sampleRate, format->sampleRate);
  EXPECT_EQ(heard.chunks.front().channelCount, format->channels);
}

TEST_F(AudioDevicesOnTheRig, AVoiceProcessorThatCannotBeMadeFailsTheStartAndLeavesTheCaptureStopped) {
  ASSERT_TRUE(pactl({"set-default-source", "mic"}).has_value());
  const auto mic = findInput("mic");
  ASSERT_TRUE(mic.has_value());
  const QString notALibrary = runtime_.filePath("not-a-library.so");
  {
    QFile file(notALibrary);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no machine code here");
  }
  // Covers two ways to fail: a path with no file behind it, and a file that exists but cannot be
  // loaded as a library.
  for (const QString& module : {runtime_.filePath("missing.so"), notALibrary}) {
    AudioRecorderInputCapture capture;
    capture.setVoiceProcessingModule(module);
    std::atomic<int> blocks{0};
    // `mic` is the default and processing is requested, so the start must report the failure and
    // not fall back to plain capture. No level block may be delivered on the way.
    const auto started = capture.start(mic, true, {}, [&](const auto&) { ++blocks; });
    ASSERT_FALSE(started.has_value()) << module.toStdString();
    EXPECT_EQ(started.error().kind, AudioInputCaptureError::Kind::noiseSuppressionUnavailable);
    EXPECT_EQ(started.error().message(),
              QStringLiteral("Natural Voice noise suppression is unavailable for this audio input."));
    EXPECT_FALSE(capture.isCapturing());
    EXPECT_FALSE(capture.isVoiceProcessing());
    EXPECT_EQ(blocks.load(), 0);
    // Without voice processing the same capture starts.
    HeardInput heard;
    ASSERT_TRUE(capture.start(mic, false, {}, heard.levelHandler()).has_value());
    EXPECT_TRUE(eventually([&] { return heard.blockCount() > 0; }));
    // `heard` is declared after `capture` and so is destroyed first; stopping here keeps the
    // handler from running on a dead object.
    capture.stop();
  }
}

TEST_F(AudioDevicesOnTheRig, AnInputUnloadedAfterItWasChosenFailsToStartWithItsNameAndLeavesTheCaptureStopped) {
  const auto mic = findInput("mic");
  ASSERT_TRUE(mic.has_value());
  const auto module = micModule();
  ASSERT_TRUE(module.has_value());
  // The device was looked up before this point, so `mic` now describes a source the server no
  // longer has.
  ASSERT_TRUE(pactl({"unload-module", *module}).has_value());
  AudioRecorderInputCapture capture;
  const auto started = capture.start(mic, false, {}, [](const auto&) {});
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
  // Opening the stream directly yields the same code, which shows that the capture's status is the
  // server's error passed through.
  EXPECT_EQ(held.error().serverError, started.error().status);
}

TEST_F(AudioDevicesOnTheRig, TheOutputVolumeFollowsPactlAndPactlSeesItsWrites) {
  Orvanta::PulseSystemOutputVolumeClient client;
  // Unequal channels make the average, (20 + 60) / 2 = 40%, differ from both of them, so reading
  // just one channel would be noticed.
  ASSERT_TRUE(pactl({"set-sink-volume", "nullsink", "20%", "60%"}).has_value());
  EXPECT_TRUE(eventually([&] {
    const auto read = client.readVolume();
    return read && std::abs(read->volume - 0.4) < 0.005 && read->isSettable;
  }));

  // Going from 0.4 to 0.6 multiplies each channel by 1.5: 20 becomes 30 and 60 becomes 90. pactl
  // is asked at once, without polling, so setVolume must not return before the server has applied
  // the write.
  ASSERT_TRUE(client.setVolume(0.6));
  EXPECT_EQ(sinkPercents("nullsink"), (std::vector<int>{30, 90}));
  // 1.3 is clamped to 1.0. From an average of 0.6 the factor is 1/0.6, so 30 becomes 50 and 90
  // becomes 150: the average is limited, while a single channel may pass 100%.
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
  // Reading once before the switch means a client that held on to the first sink would be caught
  // below.
  ASSERT_TRUE(client.readVolume().has_value());
  // Set before `micsink` becomes the default, so the client can report 0.7 only by following the
  // switch.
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
  // Uses the module type and source name that micModule() searches for, so the next round can find
  // the reloaded source.
  const QStringList loadMic{"load-module", "module-virtual-source", "source_name=mic", "master=micsink.monitor"};
  for (int round = 0; round < 40; ++round) {
    // Device and module are looked up anew each round, because a reload may give both of them new
    // indexes.
    const auto mic = findInput("mic");
    ASSERT_TRUE(mic.has_value()) << "round " << round;
    const auto module = micModule();
    ASSERT_TRUE(module.has_value());
    std::thread unloader([&] { pactl({"unload-module", *module}); });
    // The delay grows by 197 microseconds a round, from 0 to 7,683 in the last. The remainder
    // keeps it below 8 ms if rounds are added: round 41 would give 8,077 and wrap to 77.
    std::this_thread::sleep_for(std::chrono::microseconds(round * 197 % 8'000));
    AudioRecorderInputCapture capture;
    const auto started = capture.start(mic, false, {}, [](const auto&) {});
    // Joined before any check, so the unload request has finished whichever side was first. No
    // assertion may return between the thread's creation and this line, since destroying a
    // joinable thread ends the program.
    unloader.join();
    if (started) {
      // A start that came first must notice the lost source by itself; nothing here calls stop().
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

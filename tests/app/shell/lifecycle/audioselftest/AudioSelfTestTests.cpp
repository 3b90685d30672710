// The audio self-test with scripted sources: the peak of 16-bit chunks, the
// target and its verdict, the keys of the written result for each target,
// the stop order, a result that cannot be written, and the speech waves.
#include <QFile>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/platform/audio/SpeechSynthesizer.h"
#include "app/shell/lifecycle/AudioSelfTest.h"
#include "app/shell/lifecycle/AudioSelfTestMeter.h"
#include "app/support/QuietSynthesizer.h"

namespace {

using namespace Orvanta;
using namespace std::chrono_literals;
using Target = AudioSelfTestTarget;

// Drives the self-test without audio hardware: scripted devices hand over prepared chunks, log
// each start and stop in a shared Script, and the tests compare that log, the written JSON and
// standard output. Chunks are built here as little-endian 16-bit samples, so -2 becomes the bytes
// fe ff, with an optional extra byte to make the length odd. The meter, the target names and the
// verdict are checked on their own first, and the decoder of speech waves last, with files
// assembled byte by byte.
std::vector<std::byte> pcm(std::initializer_list<std::int16_t> samples, bool trailingByte = false) {
  std::vector<std::byte> bytes;
  for (const auto sample : samples) {
    const auto value = static_cast<std::uint16_t>(sample);
    bytes.push_back(static_cast<std::byte>(value & 0xff));
    bytes.push_back(static_cast<std::byte>(value >> 8));
  }
  if (trailingByte) bytes.push_back(std::byte{0x7f});
  return bytes;
}

TEST(AudioSelfTestMeterTest, PeakOfSixteenBitChunks) {
  struct Case {
    const char* what;
    std::vector<std::byte> chunk;
    // Wider than a sample, because the magnitude of -32768 is 32768, one more than a 16-bit
    // integer can hold.
    std::int64_t peak;
  };
  const Case cases[] = {
      {"empty", {}, 0},
      {"silence", pcm({0, 0, 0, 0}), 0},
      {"largest absolute value, either sign", pcm({120, -900, 850}), 900},
      {"-32768 counts as 32768", pcm({-32768, 32767}), 32768},
      {"a trailing odd byte is ignored", pcm({3}, true), 3},
      {"a lone byte", {std::byte{0x7f}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pcm16Peak(c.chunk), c.peak);
  }
}

TEST(AudioSelfTestMeterTest, CountsEveryChunkAndKeepsTheRunningPeak) {
  TessarineAudioSelfTestMeter meter("microphone");
  meter.record(pcm({400, -700}));
  meter.record(pcm({0, 0}));  // silence counts, and leaves the peak alone
  meter.record(pcm({-200}));
  EXPECT_EQ(meter.reading().callbackCount, 3);
  // The peak comes from -700 in the first chunk; the later chunks reach 0 and 200 and must not
  // lower it.
  EXPECT_EQ(meter.reading().peak, 700);
}

TEST(AudioSelfTestMeterTest, TwoAudioThreadsLoseNoChunk) {
  TessarineAudioSelfTestMeter meter("systemAudio");
  // Both chunks are built before the threads start and are only read by them, so the meter is the
  // one thing they change together.
  const auto quiet = pcm({10, -10});
  const auto loud = pcm({-32768});
  std::thread first([&] {
    for (int i = 0; i < 2000; ++i) meter.record(quiet);
  });
  std::thread second([&] {
    // One loud chunk among 3999 quiet ones: its peak is lost if the other thread can write back an
    // older, lower value. Likewise 2000 and 2000 calls reach 4000 only if no increment overwrites
    // another.
    for (int i = 0; i < 2000; ++i) meter.record(i == 1000 ? loud : quiet);
  });
  first.join();
  second.join();
  EXPECT_EQ(meter.reading().callbackCount, 4000);
  EXPECT_EQ(meter.reading().peak, 32768);
}

TEST(AudioSelfTestTargetTest, ExactNamesPickOneSourceAndAnythingElseBoth) {
  EXPECT_EQ(audioSelfTestTarget("microphone"), Target::microphone);
  EXPECT_EQ(audioSelfTestTarget("system"), Target::system);
  // The match is exact: a capital, a misspelling, an empty name or a leading space falls back to
  // both.
  for (const char* other : {"both", "Microphone", "sytem", "", " system"}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(audioSelfTestTarget(other), Target::both);
  }
  EXPECT_EQ(audioSelfTestTarget(nullptr), Target::both);
}

TEST(AudioSelfTestTargetTest, TheVerdictNeedsTheTargetsSources) {
  using TessarineAudioSelfTest::Counters;
  struct Case {
    Target target;
    // In order: microphone callbacks and peak, then system audio callbacks and peak. A source
    // counts as heard only with chunks and a peak above zero, so {5, 5, 4, 0} fails for system
    // although four chunks came. For both, each source has to be heard.
    Counters counters;
    bool passed;
  };
  const Case cases[] = {
      {Target::microphone, {3, 100, 0, 0}, true},
      {Target::microphone, {3, 0, 9, 9}, false},  // silence only
      {Target::system, {0, 0, 1, 1}, true},
      {Target::system, {5, 5, 4, 0}, false},
      {Target::both, {1, 1, 1, 1}, true},
      {Target::both, {1, 1, 0, 0}, false},
      {Target::both, {0, 0, 1, 1}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TessarineAudioSelfTest::passed(c.target, c.counters), c.passed);
  }
}

// Sources that deliver their chunks as soon as they start.
struct Script {
  // Handed over in order while the source starts, one callback for each chunk.
  std::vector<std::vector<std::byte>> microphoneChunks;
  std::vector<std::vector<std::byte>> systemChunks;
  // When set, the start fails with this text and no chunk is delivered.
  std::optional<QString> microphoneFailure;
  std::optional<QString> systemFailure;
  bool echoCancelling = true;
  // One log for all the fakes, so the order across sources and speech can be compared.
  std::vector<std::string> events;
  std::vector<QString> spoken;
};

// Keeps a reference to the script and logs the stop there, so the script has to outlive the
// capture. The fixture owns the script for that reason.
struct ScriptedCapture : AudioSelfTestCapture {
  ScriptedCapture(Script& script, std::string name) : script(script), name(std::move(name)) {}
  void stop() override { script.events.push_back("stop " + name); }
  Script& script;
  std::string name;
};

struct ScriptedSpeech : AudioSelfTestSpeech {
  explicit ScriptedSpeech(Script& script) : script(script) {}
  void stopSpeaking() override { script.events.push_back("stop speech"); }
  Script& script;
};

AudioSelfTestDevices scriptedDevices(Script& script) {
  AudioSelfTestDevices devices;
  // The chunks arrive during the start calls, so a short measuring time loses nothing.
  devices.measuringDuration = 20ms;
  devices.startMicrophone =
      [&script](AudioSelfTestDevices::ChunkHandler handler) -> std::expected<AudioSelfTestDevices::Microphone, QString> {
    // Logged before the failure is looked at, so a start that fails still appears in the events.
    script.events.push_back("start microphone");
    if (script.microphoneFailure) return std::unexpected(*script.microphoneFailure);
    // Calls the handler on the caller's thread before the capture is returned, so the code under
    // test must be ready to count by the time it starts a source.
    for (const auto& chunk : script.microphoneChunks) handler(chunk);
    return AudioSelfTestDevices::Microphone{std::make_unique<ScriptedCapture>(script, "microphone"),
                                            script.echoCancelling};
  };
  devices.startSystemAudio = [&script](AudioSelfTestDevices::ChunkHandler handler)
      -> std::expected<std::unique_ptr<AudioSelfTestCapture>, QString> {
    script.events.push_back("start system");
    if (script.systemFailure) return std::unexpected(*script.systemFailure);
    for (const auto& chunk : script.systemChunks) handler(chunk);
    return std::make_unique<ScriptedCapture>(script, "system");
  };
  devices.speak = [&script](const QString& phrase) {
    script.events.push_back("speak");
    script.spoken.push_back(phrase);
    // The handle stands for the running speech; stopping it adds "stop speech" to the log.
    return std::make_unique<ScriptedSpeech>(script);
  };
  return devices;
}

// Notes each activation change so that a test can see what the run did to the app's own
// synthesizer.
struct SilencedSynthesizer : OrvantaTest::QuietSynthesizer {
  void setActive(bool active) override { activations.push_back(active); }
  std::vector<bool> activations;
};

// Runs the self-test against the script and holds what the run needs: a temporary folder for the
// result, the script and a recording synthesizer. A test fills the script before calling run and
// reads its log afterwards.
class AudioSelfTestRunTest : public ::testing::Test {
 protected:
  // Runs the test; gives the file's JSON and what went to standard output.
  nlohmann::json run(Target target, std::string* printed = nullptr) {
    const auto path = std::filesystem::path(folder.path().toStdString()) / "result.json";
    testing::internal::CaptureStdout();
    // Runs an event loop until the coroutine has finished. The temporary devices live until the
    // end of this statement, so they last for the whole run.
    QCoro::waitFor(TessarineAudioSelfTest::run(path, target, scriptedDevices(script), &synthesizer));
    const std::string output = testing::internal::GetCapturedStdout();
    if (printed) *printed = output;
    QFile file(QString::fromStdString(path.string()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Standard output must carry the file's exact bytes and one newline more.
    EXPECT_EQ(output, bytes.toStdString() + "\n");
    // With exceptions off, invalid JSON gives a discarded value, which then fails the caller's
    // comparison instead of throwing.
    return nlohmann::json::parse(bytes.toStdString(), nullptr, false);
  }

  QTemporaryDir folder;
  Script script;
  SilencedSynthesizer synthesizer;
};

TEST_F(AudioSelfTestRunTest, BothSourcesHeardPass) {
  script.microphoneChunks = {pcm({0, 0}), pcm({1500, -2000}), pcm({90})};
  script.systemChunks = {pcm({-32768, 4})};
  std::string printed;
  const auto result = run(Target::both, &printed);
  // Three microphone chunks with peaks 0, 2000 and 90 give 3 and 2000; the single system chunk
  // gives 1 and 32768. Comparing parsed JSON ignores spacing and key order, hence the separate
  // check of the text.
  EXPECT_EQ(result, nlohmann::json::parse(R"({"echoCancellationActive": true, "microphoneCallbacks": 3,
      "microphonePeak": 2000, "microphonePermission": "preauthorized", "passed": true,
      "systemAudioCallbacks": 1, "systemAudioPeak": 32768})"));
  // Pretty-printed with its keys sorted.
  EXPECT_TRUE(printed.starts_with("{\n  \"echoCancellationActive\" : true,\n")) << printed;
  // The app's synthesizer is switched off once, and the run does not switch it on again.
  EXPECT_EQ(synthesizer.activations, std::vector<bool>{false});
  EXPECT_EQ(script.spoken, std::vector<QString>{"Orvanta system audio test. One two three four five."});
  // Stopping goes in the reverse order of starting: speech first, the microphone last.
  EXPECT_EQ(script.events, (std::vector<std::string>{"start microphone", "start system", "speak", "stop speech",
                                                     "stop system", "stop microphone"}));
}

TEST_F(AudioSelfTestRunTest, EachTargetMeasuresOnlyItsSources) {
  struct Case {
    Target target;
    // Listed alphabetically, because the parsed object iterates its keys sorted. For system the
    // permission and echo cancellation are missing, while the microphone's counters stay.
    std::vector<std::string> keys;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {Target::microphone,
       {"echoCancellationActive", "microphoneCallbacks", "microphonePeak", "microphonePermission", "passed",
        "systemAudioCallbacks", "systemAudioPeak"},
       {"start microphone", "stop microphone"}},
      {Target::system,
       {"microphoneCallbacks", "microphonePeak", "passed", "systemAudioCallbacks", "systemAudioPeak"},
       {"start system", "speak", "stop speech", "stop system"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.target));
    // Clears the log of the previous case, which would otherwise be carried into this one.
    script = {};
    // Both sources have sound to give, so a zero for the unmeasured one shows that it was not
    // started.
    script.microphoneChunks = {pcm({50})};
    script.systemChunks = {pcm({70})};
    const auto result = run(c.target);
    std::vector<std::string> keys;
    for (const auto& [key, value] : result.items()) keys.push_back(key);
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(script.events, c.events);
    EXPECT_TRUE(result["passed"].get<bool>());
    // The source not measured reads zero without failing the verdict.
    EXPECT_EQ(result[c.target == Target::microphone ? "systemAudioCallbacks" : "microphoneCallbacks"], 0);
  }
}

TEST_F(AudioSelfTestRunTest, ASourceThatCannotStartIsRecordedAndFailsTheVerdict) {
  // The system source alone would pass with its peak of 1000, but both needs the microphone too,
  // so the verdict fails.
  script.microphoneFailure = "Connection refused";
  script.systemChunks = {pcm({1000})};
  script.echoCancelling = false;
  auto result = run(Target::both);
  EXPECT_EQ(result["microphoneError"], "Connection refused");
  // Echo cancellation is known only from a microphone that started, so the key is left out here.
  // Below, where the microphone runs without it, the key is present and false.
  EXPECT_FALSE(result.contains("echoCancellationActive"));
  EXPECT_EQ(result["microphonePermission"], "preauthorized");
  EXPECT_FALSE(result["passed"].get<bool>());

  script = {};
  script.microphoneChunks = {pcm({1000})};
  script.systemFailure = "No such entity";
  script.echoCancelling = false;
  result = run(Target::both);
  EXPECT_EQ(result["systemAudioError"], "No such entity");
  EXPECT_EQ(result["echoCancellationActive"], false);
  EXPECT_FALSE(result["passed"].get<bool>());
  // The phrase is spoken even without the tap.
  EXPECT_EQ(script.spoken.size(), 1u);
}

TEST_F(AudioSelfTestRunTest, AResultThatCannotBeWrittenStillGoesToStandardOutput) {
  script.microphoneChunks = {pcm({5})};
  // The parent folder is never created, so opening the file for the result fails.
  const auto path = std::filesystem::path(folder.path().toStdString()) / "missing" / "result.json";
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // Also covers a run without a synthesizer to switch off.
  QCoro::waitFor(TessarineAudioSelfTest::run(path, Target::microphone, scriptedDevices(script), nullptr));
  const std::string output = testing::internal::GetCapturedStdout();
  const std::string errors = testing::internal::GetCapturedStderr();
  const auto printed = nlohmann::json::parse(output, nullptr, false);
  ASSERT_FALSE(printed.is_discarded());
  // The verdict depends on the sources alone, so it stays true although the file could not be
  // written.
  EXPECT_TRUE(printed["passed"].get<bool>());
  EXPECT_NE(errors.find("Orvanta audio self-test could not write its result: "), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace

namespace {

// Copies the value's bytes in the machine's own order, which is the order RIFF needs on a
// little-endian machine.
QByteArray le32(quint32 value) { return QByteArray(reinterpret_cast<const char*>(&value), 4); }
QByteArray le16(quint16 value) { return QByteArray(reinterpret_cast<const char*>(&value), 2); }
// Builds a whole format chunk: its 16-byte size, encoding, channels, rate, bytes per second, bytes
// per frame and bits. Two channels at 48000 Hz and 16 bits give 192000 bytes per second and 4 per
// frame.
QByteArray format(quint16 encoding, quint16 channels, quint32 rate, quint16 bits) {
  return "fmt " + le32(16) + le16(encoding) + le16(channels) + le32(rate) + le32(rate * channels * bits / 8) +
         le16(channels * bits / 8) + le16(bits);
}

TEST(SpeechWaveTest, ReadsTheSamplesOfSixteenBitWaves) {
  // Six bytes are three mono frames, or one stereo frame of four bytes and half of another.
  const QByteArray samples("\x01\x02\x03\x04\x05\x06", 6);
  struct Case {
    const char* what;
    QByteArray wave;
    // Absent where the decoder has to refuse the wave.
    std::optional<QByteArray> samples;
    int channels = 1;
  };
  // Several accepted waves carry 0 as their outer size, so the decoder must not rely on it. A data
  // size beyond the end means taking what is there. The three bytes of the LIST chunk are followed
  // by one of padding; a reader that did not skip it would look for the data chunk one byte too
  // early. Encoding 3 is floating point and is refused, even with 16 bits.
  const Case cases[] = {
      // As espeak-ng writes to a pipe: the sizes are placeholders.
      {"unknown length", "RIFF" + le32(0x7ffff024) + "WAVE" + format(1, 1, 22050, 16) + "data" + le32(0x7ffff000) +
                             samples,
       samples},
      {"an odd-sized chunk before the data is padded", "RIFF" + le32(0) + "WAVE" + format(1, 2, 48000, 16) + "LIST" +
                                                            le32(3) + "abc" + QByteArray(1, '\0') + "data" +
                                                            le32(4) + samples.left(4),
       samples.left(4), 2},
      {"a partial frame at the end is dropped", "RIFF" + le32(0) + "WAVE" + format(1, 2, 48000, 16) + "data" +
                                                    le32(6) + samples,
       samples.left(4), 2},
      {"not PCM", "RIFF" + le32(0) + "WAVE" + format(3, 1, 22050, 16) + "data" + le32(6) + samples, std::nullopt},
      {"8-bit", "RIFF" + le32(0) + "WAVE" + format(1, 1, 22050, 8) + "data" + le32(6) + samples, std::nullopt},
      {"data before its format", "RIFF" + le32(0) + "WAVE" + "data" + le32(6) + samples, std::nullopt},
      {"not a wave", "RIFX" + le32(0) + "WAVE", std::nullopt},
      {"truncated", QByteArray("RIFF"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto sound = decodePCM16Wave(c.wave);
    // Stops the test on a mismatch, because the expected samples are dereferenced below.
    ASSERT_EQ(sound.has_value(), c.samples.has_value());
    // A wave refused as expected has no samples to compare.
    if (!sound) continue;
    EXPECT_EQ(sound->samples, *c.samples);
    EXPECT_EQ(sound->channels, c.channels);
  }
}

}  // namespace

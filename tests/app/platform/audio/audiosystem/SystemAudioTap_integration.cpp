// The system-audio tap on a private sound server: it hears what another
// process plays into the default sink, and a server that never answers or
// is not there fails the start with the step it was in.
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#include "app/platform/audio/SystemAudioTap.h"
#include "app/support/PrivateSoundServer.h"

namespace {

using namespace Orvanta;
using namespace std::chrono_literals;

// Restores PULSE_SERVER after a test that points it elsewhere.
class PulseServerOverride {
 public:
  explicit PulseServerOverride(const QString& server) {
    if (const char* previous = std::getenv("PULSE_SERVER")) previous_ = previous;
    ::setenv("PULSE_SERVER", server.toLocal8Bit().constData(), 1);
  }
  ~PulseServerOverride() {
    if (previous_) {
      ::setenv("PULSE_SERVER", previous_->c_str(), 1);
    } else {
      ::unsetenv("PULSE_SERVER");
    }
  }

 private:
  std::optional<std::string> previous_;
};

// A 16-bit mono WAV of a 1 kHz tone at half scale.
void writeTone(const QString& path, int rate, double seconds) {
  const auto frames = static_cast<std::uint32_t>(rate * seconds);
  QByteArray wave;
  auto put32 = [&wave](std::uint32_t value) { wave.append(reinterpret_cast<const char*>(&value), 4); };
  auto put16 = [&wave](std::uint16_t value) { wave.append(reinterpret_cast<const char*>(&value), 2); };
  wave.append("RIFF");
  put32(36 + frames * 2);
  wave.append("WAVEfmt ");
  put32(16);
  put16(1);
  put16(1);
  put32(static_cast<std::uint32_t>(rate));
  put32(static_cast<std::uint32_t>(rate) * 2);
  put16(2);
  put16(16);
  wave.append("data");
  put32(frames * 2);
  for (std::uint32_t i = 0; i < frames; ++i) {
    put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(16384 * std::sin(2 * std::numbers::pi * 1000 * i / rate))));
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(wave), wave.size());
}

class SystemAudioTapTest : public OrvantaTest::PrivateSoundServerTest {};

TEST_F(SystemAudioTapTest, HearsWhatTheDefaultSinkPlays) {
  std::mutex lock;
  double loudest = 0;
  RecorderPCMChunk format;
  int levelCalls = 0;
  double loudestBand = 0;
  SystemAudioTap tap(
      [&](std::span<const double> levels) {
        std::lock_guard guard(lock);
        ++levelCalls;
        EXPECT_EQ(levels.size(), 28U);
        for (const double level : levels) loudestBand = std::max(loudestBand, level);
      },
      [&](const RecorderPCMChunk& chunk) {
        std::lock_guard guard(lock);
        EXPECT_TRUE(chunk.isValid());
        format.sampleRate = chunk.sampleRate;
        format.channelCount = chunk.channelCount;
        loudest = std::max(loudest, chunk.peak());
      });
  const auto started = tap.start();
  ASSERT_TRUE(started) << message(started.error()).toStdString();
  EXPECT_TRUE(tap.start()) << "a second start changes nothing";

  const QString wave = runtime_.filePath("tone.wav");
  writeTone(wave, 48'000, 1.0);
  {
    // Another sink is not the default output: the tap hears none of it.
    OrvantaTest::ChildProcess elsewhere;
    playIntoMic(elsewhere, wave);
    ASSERT_TRUE(elsewhere.process.waitForFinished(10'000));
    std::lock_guard guard(lock);
    EXPECT_EQ(loudest, 0.0);
  }
  OrvantaTest::ChildProcess player;
  play(player, wave);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  for (;;) {
    {
      std::lock_guard guard(lock);
      if (loudest > 0.4 && loudestBand > 0.1) break;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the tap heard " << loudest;
    std::this_thread::sleep_for(20ms);
  }
  tap.stop();
  tap.stop();
  std::lock_guard guard(lock);
  EXPECT_EQ(format.sampleRate, 48'000U);
  EXPECT_EQ(format.channelCount, 2);
  EXPECT_NEAR(loudest, 0.5, 0.05);
  EXPECT_GE(levelCalls, 1);
}

TEST(SystemAudioTapReadiness, NamesTheStepThatFailedOrTimedOut) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  {
    PulseServerOverride missing("unix:" + folder.filePath("nothing-listens-here"));
    SystemAudioTap tap({}, {});
    const auto started = tap.start();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().kind, SystemAudioTapError::Kind::failed);
    EXPECT_EQ(started.error().operation, "connect to the sound server");
    EXPECT_TRUE(message(started.error()).startsWith("Orvanta could not connect to the sound server (sound server error: "))
        << message(started.error()).toStdString();
    EXPECT_FALSE(tap.isRunning());
  }
  {
    // Accepts the connection (the kernel does, from the backlog) and never
    // answers: the start gives up once the readiness deadline passed.
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(folder.filePath("silent")));
    PulseServerOverride hanging("unix:" + silent.fullServerName());
    SystemAudioTap tap({}, {});
    const auto before = std::chrono::steady_clock::now();
    // Off the GUI thread, as its callers start it: there the GUI's own 1 s
    // deadline would come first.
    const auto started = std::async(std::launch::async, [&] { return tap.start(); }).get();
    const auto waited = std::chrono::steady_clock::now() - before;
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().kind, SystemAudioTapError::Kind::timedOut);
    EXPECT_EQ(started.error().operation, "connect to the sound server");
    EXPECT_EQ(message(started.error()),
              "Orvanta waited 3 seconds to connect to the sound server, but the sound server was not ready. Try again.");
    EXPECT_GE(waited, SystemAudioTap::readinessTimeout);
    EXPECT_FALSE(tap.isRunning());
  }
}

}  // namespace

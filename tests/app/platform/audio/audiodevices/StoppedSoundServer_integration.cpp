// A sound server that stops answering (SIGSTOP, as a hung or suspended
// server): every call the GUI thread makes gives up after its deadline with
// the sound layer's "not available" text, and once the server runs again
// the next calls work.
#include <QElapsedTimer>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "app/platform/audio/AudioInputCapture.h"
#include "app/platform/audio/AudioOutputStream.h"
#include "app/platform/audio/PulseAudioCapture.h"
#include "app/platform/audio/PulseControl.h"
#include "app/platform/audio/SpeechSynthesizer.h"
#include "app/support/EventWait.h"
#include "app/support/PrivateSoundServer.h"
#include "app/support/QtPrinters.h"

namespace {

using namespace Orvanta;

class SilentEngine final : public AudioEngine {
 public:
  std::size_t process(const AudioBlock& block) noexcept override {
    for (int channel = 0; channel < block.channels(); ++channel) {
      for (std::size_t frame = 0; frame < block.frames(); ++frame) block.at(channel, frame) = 0;
    }
    return block.frames();
  }
};

// Holds the stream's first block (once armed) until released, and with it
// the loop's thread and lock, as a loop held inside libpulse does.
class HeldEngine final : public AudioEngine {
 public:
  explicit HeldEngine(bool armed = true) : armed_(armed) {}
  std::size_t process(const AudioBlock& block) noexcept override {
    if (armed_.load()) hold();
    for (int channel = 0; channel < block.channels(); ++channel) {
      for (std::size_t frame = 0; frame < block.frames(); ++frame) block.at(channel, frame) = 0;
    }
    return block.frames();
  }
  void arm() { armed_.store(true); }
  void release() {
    std::lock_guard lock(mutex_);
    free_ = true;
    released_.notify_all();
  }
  bool entered() const { return entered_.load(); }

 private:
  void hold() {
    entered_.store(true);
    std::unique_lock lock(mutex_);
    (void)released_.wait_for(lock, std::chrono::seconds(30), [&] { return free_; });
  }

  std::atomic<bool> armed_;
  std::atomic<bool> entered_{false};
  std::mutex mutex_;
  std::condition_variable released_;
  bool free_ = false;
};

class StoppedSoundServer : public OrvantaTest::PrivateSoundServerTest {
 protected:
  // Runs `call` on this (the GUI) thread: it must give up well within the
  // time a hung call would take, with the "not available" text.
  template <typename Call>
  void expectNotAvailable(const char* name, Call call) {
    QElapsedTimer timer;
    timer.start();
    const QString text = call();
    EXPECT_EQ(text, audio::soundServerNotAvailableText()) << name;
    EXPECT_GE(timer.elapsed(), 900) << name << " gave up before its deadline";
    EXPECT_LT(timer.elapsed(), 5'000) << name << " waited past its deadline";
  }
};

TEST_F(StoppedSoundServer, EveryGUIThreadCallGivesUpAfterItsDeadlineAndWorksOnceTheServerRuns) {
  // A control connection made while the server answered, then asked after
  // it stopped.
  const auto control = audio::PulseControl::shared();
  ASSERT_TRUE(control) << control.error().toStdString();
  pauseServer();
  expectNotAvailable("sources", [&] {
    const auto sources = (*control)->sources();
    return sources ? QString() : sources.error();
  });
  expectNotAvailable("shared", [] {
    const auto fresh = audio::PulseControl::shared();
    return fresh ? QString() : fresh.error();
  });
  expectNotAvailable("input capture", [] {
    AudioRecorderInputCapture capture;
    const auto started = capture.start(std::nullopt, false, {}, [](const auto&) {});
    return started ? QString() : started.error().message();
  });
  expectNotAvailable("record stream", [] {
    PulseAudioCapture::Options options;
    options.streamName = QStringLiteral("Test");
    const auto opened = PulseAudioCapture::open(options, [](auto) {});
    return opened ? QString() : opened.error().text;
  });
  SilentEngine engine;
  expectNotAvailable("output stream", [&] {
    AudioOutputStream stream(engine, AudioOutputStream::Options{AudioFormat{48'000, 2}});
    const auto connected = stream.connect();
    return connected ? QString() : connected.error();
  });

  resumeServer();
  const auto again = audio::PulseControl::shared();
  ASSERT_TRUE(again) << again.error().toStdString();
  const auto sources = (*again)->sources();
  ASSERT_TRUE(sources) << sources.error().toStdString();
  EXPECT_FALSE(sources->empty());
  AudioOutputStream stream(engine, AudioOutputStream::Options{AudioFormat{48'000, 2}});
  const auto connected = stream.connect();
  EXPECT_TRUE(connected) << connected.error().toStdString();
}

// The connection's own deadline is a timer of its loop; with the loop's
// thread held, only a deadline outside the loop ends the wait.
TEST_F(StoppedSoundServer, AConnectionWhoseLoopIsHeldGivesUpAtItsDeadline) {
  HeldEngine engine;
  QElapsedTimer timer;
  timer.start();
  std::expected<void, QString> connected;
  qint64 waited = 0;
  {
    AudioOutputStream stream(engine, AudioOutputStream::Options{AudioFormat{48'000, 2}});
    connected = stream.connect();
    waited = timer.elapsed();
    engine.release();
  }
  ASSERT_TRUE(engine.entered()) << "the stream never asked for sound, so its loop was never held";
  ASSERT_FALSE(connected);
  EXPECT_EQ(connected.error(), audio::soundServerNotAvailableText());
  EXPECT_LT(waited, 5'000) << "the connection waited for its held loop";
}

// A loop held once the stream plays (inside libpulse, as when the server
// goes away): the calls a player makes give up at their deadline with a
// failure and the stream reads as lost, while its played time never waits.
TEST_F(StoppedSoundServer, APlayingStreamWhoseLoopIsHeldGivesUpItsCallsAtTheirDeadline) {
  struct Case {
    const char* name;
    bool (*call)(AudioOutputStream&);
  };
  const Case cases[] = {
      {"stop", [](AudioOutputStream& stream) { return stream.setRunning(false); }},
      {"flush", [](AudioOutputStream& stream) { return stream.flush(); }},
  };
  for (const Case& tried : cases) {
    HeldEngine engine(false);
    AudioOutputStream stream(engine, AudioOutputStream::Options{AudioFormat{48'000, 2}});
    const auto connected = stream.connect();
    ASSERT_TRUE(connected) << connected.error().toStdString();
    engine.arm();
    ASSERT_TRUE(stream.setRunning(true)) << tried.name;
    ASSERT_TRUE(OrvantaTest::waitUntil([&] { return engine.entered(); })) << "the playing stream never asked for sound";
    QElapsedTimer timer;
    timer.start();
    (void)stream.playedTime();
    const qint64 readIn = timer.elapsed();
    timer.restart();
    const bool done = tried.call(stream);
    const qint64 waited = timer.elapsed();
    engine.release();
    EXPECT_LT(readIn, 900) << "the played time waited for the held loop";
    EXPECT_FALSE(done) << tried.name << " reported success on a loop that never took it";
    EXPECT_TRUE(stream.serverLost()) << tried.name;
    EXPECT_GE(waited, 900) << tried.name << " gave up before its deadline";
    EXPECT_LT(waited, 5'000) << tried.name << " waited for its held loop";
  }
}

// A server that stops once connected holds no worker's call past its
// deadline: the control connection's query, a record stream's start, an
// output stream's flush.
TEST_F(StoppedSoundServer, AWorkersCallsToAServerThatStoppedOnceConnectedLetItsPoolGo) {
  SilentEngine engine;
  AudioOutputStream stream(engine, AudioOutputStream::Options{AudioFormat{48'000, 2}});
  const auto connected = stream.connect();
  ASSERT_TRUE(connected) << connected.error().toStdString();
  const auto control = audio::PulseControl::shared();
  ASSERT_TRUE(control) << control.error().toStdString();
  pauseServer();
  QString sourcesError;
  QString captureError;
  bool flushed = true;
  QThreadPool pool;
  pool.start([&] {
    const auto sources = (*control)->sources();
    sourcesError = sources ? QString() : sources.error();
  });
  pool.start([&] {
    PulseAudioCapture::Options options;
    options.streamName = QStringLiteral("Test");
    const auto opened = PulseAudioCapture::open(options, [](auto) {});
    captureError = opened ? QString() : opened.error().text;
  });
  pool.start([&] { flushed = stream.flush(); });
  const bool ended = pool.waitForDone(30'000);
  if (!ended) resumeServer();
  ASSERT_TRUE(ended) << "a call held its worker";
  EXPECT_EQ(sourcesError, audio::soundServerNotAvailableText());
  EXPECT_EQ(captureError, audio::soundServerNotAvailableText());
  EXPECT_FALSE(flushed);
  EXPECT_TRUE(stream.serverLost());
}

// A worker's connections (an output stream, the control connection) to a
// server that stopped mid-connect end on their own, so the pool they run on (the application's, waited for at a quit) is
// let go.
TEST_F(StoppedSoundServer, AWorkersConnectionToAStoppedServerLetsItsPoolGo) {
  pauseServer();
  SilentEngine engine;
  QString streamError;
  QString controlError;
  QThreadPool pool;
  pool.start([&] {
    AudioOutputStream stream(engine, AudioOutputStream::Options{AudioFormat{48'000, 2}});
    const auto connected = stream.connect();
    streamError = connected ? QString() : connected.error();
  });
  pool.start([&] {
    const auto control = audio::PulseControl::shared();
    controlError = control ? QString() : control.error();
  });
  const bool ended = pool.waitForDone(30'000);
  if (!ended) resumeServer();
  ASSERT_TRUE(ended) << "a connection held its worker";
  EXPECT_EQ(streamError, audio::soundServerNotAvailableText());
  EXPECT_EQ(controlError, audio::soundServerNotAvailableText());
}

// A phrase playing when the server stops holds its player inside libpulse:
// stopping it, or its owner going at a quit, waits no longer than a call to
// the server, and the player let go ends on its own once the server runs;
// the stop says whether it had to let the player go.
TEST_F(StoppedSoundServer, StoppingAPhraseOnAStoppedServerEndsWithinItsDeadline) {
  struct Case {
    const char* name;
    std::function<void(std::unique_ptr<SpeechSynthesizer>&)> end;
  };
  const Case cases[] = {
      {"stop", [](std::unique_ptr<SpeechSynthesizer>& speech) { speech->stopSpeaking(); }},
      {"quit", [](std::unique_ptr<SpeechSynthesizer>& speech) { speech.reset(); }},
  };
  for (const Case& tried : cases) {
    auto speech = std::make_unique<SpeechSynthesizer>();
    speech->speak(QStringLiteral("A long phrase, spoken slowly, so that it still plays when the sound server stops. "
                                 "It goes on for a good while, sentence after sentence, well past the stop."));
    ASSERT_TRUE(OrvantaTest::waitUntil([&] { return !playbackStreams().isEmpty(); }))
        << tried.name << ": the phrase never reached the server";
    const qint64 waited = millisecondsWhilePaused([&] { tried.end(speech); });
    EXPECT_LT(waited, 5'000) << tried.name << " waited for the player held by the stopped server";
    speech.reset();
    EXPECT_TRUE(OrvantaTest::waitUntil([&] { return playbackStreams().isEmpty(); }))
        << tried.name << ": the player let go never ended its stream: " << playbackStreams().join(u'|').toStdString();
  }

  // The stop says which: ended on a server that answers, let go (and then
  // again at a second stop) on one that stopped. Each stops once the tone
  // is heard, past the stream's start (the null sink takes its first writes
  // in one slow block).
  QByteArray recorded;
  OrvantaTest::ChildProcess recorder;
  recordTheSinkMonitor(recorder, recorded, 1);
  if (HasFatalFailure()) return;
  constexpr int rate = 22'050;
  QByteArray tone(10 * rate * 2, Qt::Uninitialized);
  auto* samples = reinterpret_cast<std::int16_t*>(tone.data());
  for (int i = 0; i < 10 * rate; ++i) samples[i] = static_cast<std::int16_t>(8'000 * std::sin(i * 2 * M_PI * 440 / rate));
  for (const bool stopped : {false, true}) {
    PulseAudioPlayback playback(tone, 1, rate, QStringLiteral("Test"));
    // Heard once its stream is there, so no sound of the last case counts.
    ASSERT_TRUE(OrvantaTest::waitUntil([&] { return !playbackStreams().isEmpty(); })) << "the tone never played";
    const auto heardFrom = static_cast<std::size_t>(recorded.size()) / sizeof(float);
    ASSERT_TRUE(OrvantaTest::waitUntil([&] {
      const auto* heard = reinterpret_cast<const float*>(recorded.constData());
      const auto count = static_cast<std::size_t>(recorded.size()) / sizeof(float);
      return std::any_of(heard + heardFrom, heard + count, [](float s) { return std::fabs(s) > 0.05f; });
    })) << "the tone never reached the sink";
    if (stopped) pauseServer(std::chrono::seconds(10));
    const auto expected = stopped ? PulseAudioPlayback::Stopped::letGo : PulseAudioPlayback::Stopped::ended;
    EXPECT_EQ(playback.stop(), expected) << "stopped server: " << stopped;
    EXPECT_EQ(playback.stop(), expected) << "stopped server: " << stopped;
    resumeServer();
    EXPECT_TRUE(OrvantaTest::waitUntil([&] { return playbackStreams().isEmpty(); })) << "stopped server: " << stopped;
  }
}

// A server gone with its socket left refuses the connection: the recorder's
// inputs and the assistant are told the sound server could not be reached,
// never the bare "Connection refused".
TEST_F(StoppedSoundServer, ARefusedConnectionIsNamedAsTheSoundServers) {
  server_.process.kill();
  ASSERT_TRUE(server_.process.waitForFinished(5'000));
  const QString refused = QStringLiteral("Orvanta could not connect to the sound server (sound server error: Connection refused).");
  const auto control = audio::PulseControl::shared();
  ASSERT_FALSE(control);
  EXPECT_EQ(control.error(), refused);
  const auto listed = listedInputDevices();
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error(), refused);
  AudioRecorderInputCapture capture;
  const auto started = capture.start(std::nullopt, false, {}, [](const auto&) {});
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().message(), refused);
}

}  // namespace

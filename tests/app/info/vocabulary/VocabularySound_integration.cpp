// The vocabulary study's sound on a private sound server: a word spoken by
// espeak-ng and a recorded MP3 clip, decoded from memory, both reach the
// null sink, where parec hears them; a clip the server cannot take fails.
#include <QFile>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "app/info/vocabulary/VocabularySpeaker.h"
#include "app/support/MediaFixtures.h"
#include "app/support/PrivateSoundServer.h"
#include "app/support/StepWatchdog.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

class VocabularySound : public PrivateSoundServerTest {
 protected:
  // Whether the sink carried sound louder than `level` within the wait.
  bool heard(float level) {
    return QTest::qWaitFor(
        [&] {
          const auto* samples = reinterpret_cast<const float*>(recorded_.constData());
          const auto count = static_cast<std::size_t>(recorded_.size()) / sizeof(float);
          return std::any_of(samples + scanned_, samples + count, [&](float s) { return std::fabs(s) > level; });
        },
        10000);
  }
  // Whether the sink fell quiet (its last 100 ms below `level`) within the
  // wait, so that what follows is heard on its own.
  bool quiet(float level) {
    constexpr std::size_t window = 4'800;
    return QTest::qWaitFor(
        [&] {
          const auto* samples = reinterpret_cast<const float*>(recorded_.constData());
          const auto count = static_cast<std::size_t>(recorded_.size()) / sizeof(float);
          if (count < scanned_ + window) return false;
          return std::none_of(samples + count - window, samples + count, [&](float s) { return std::fabs(s) > level; });
        },
        10000);
  }
  void startListening() {
    recordTheSinkMonitor(recorder_, recorded_, 1);
    scanned_ = static_cast<std::size_t>(recorded_.size()) / sizeof(float);
  }
  void listenAfresh() { scanned_ = static_cast<std::size_t>(recorded_.size()) / sizeof(float); }

  // In this order: the recorder stops before what it writes into goes.
  QByteArray recorded_;
  ChildProcess recorder_;
  std::size_t scanned_ = 0;
};

TEST_F(VocabularySound, SpeechAndARecordedClipReachTheSink) {
  MediaFixtures media;
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  const auto clipPath = media.make(QStringLiteral("word.mp3"), {"-f", "lavfi", "-i", "sine=frequency=440:duration=1.5",
                                                               "-c:a", "libmp3lame", "-b:a", "64k"});
  ASSERT_TRUE(clipPath.has_value()) << clipPath.error().toStdString();
  QFile file(*clipPath);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray clip = file.readAll();

  StepWatchdog watchdog(std::chrono::seconds(120), "listening to the sink");
  startListening();
  if (HasFatalFailure()) return;
  auto speaker = makeStandardVocabularySpeaker();
  watchdog.step("speaking a word");
  speaker->speak(QStringLiteral("borrow"), QStringLiteral("en-us"));
  ASSERT_TRUE(heard(0.05f)) << "the spoken word never reached the sink";
  watchdog.step("stopping the word");
  speaker->stop();
  listenAfresh();
  ASSERT_TRUE(quiet(0.01f)) << "the sink did not fall quiet after the word was stopped";
  listenAfresh();
  QString failure;
  watchdog.step("playing the clip");
  speaker->play(clip, [&](QString text) { failure = text; });
  EXPECT_TRUE(heard(0.05f)) << "the clip never reached the sink";
  EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
  watchdog.step("stopping the clip");
  speaker->stop();

  // Bytes that are no MP3 are refused with the study's own text.
  watchdog.step("refusing bytes that are no MP3");
  speaker->play(QByteArray("not an mp3 at all"), [&](QString text) { failure = text; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return !failure.isEmpty(); }, 10000)) << "no failure was reported";
  EXPECT_EQ(failure, QStringLiteral("Orvanta could not play the generated audio."));

  // A clip the sound server never takes (no server where it is looked for)
  // fails with the same text; the fixture puts the server's address back.
  failure.clear();
  watchdog.step("playing with no sound server");
  ::setenv("PULSE_SERVER", "unix:/nonexistent/orvanta-no-sound-server", 1);
  speaker->play(clip, [&](QString text) { failure = text; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return !failure.isEmpty(); }, 10000)) << "the refused stream was not reported";
  EXPECT_EQ(failure, QStringLiteral("Orvanta could not play the generated audio."));
  watchdog.step("done");
}

// A clip playing when the sound server stops holds its player inside
// libpulse: stopping it, or the study's speaker going at a quit, waits no
// longer than a call to the server, and no failure is reported for it.
TEST_F(VocabularySound, AClipPlayingWhenTheServerStopsEndsWithinItsDeadline) {
  MediaFixtures media;
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  const auto clipPath = media.make(QStringLiteral("long.mp3"), {"-f", "lavfi", "-i", "sine=frequency=440:duration=10",
                                                               "-c:a", "libmp3lame", "-b:a", "64k"});
  ASSERT_TRUE(clipPath.has_value()) << clipPath.error().toStdString();
  QFile file(*clipPath);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray clip = file.readAll();
  startListening();
  if (HasFatalFailure()) return;

  struct Case {
    const char* name;
    void (*end)(std::unique_ptr<VocabularySpeaker>&);
  };
  const Case cases[] = {
      {"stop", [](std::unique_ptr<VocabularySpeaker>& speaker) { speaker->stop(); }},
      {"quit", [](std::unique_ptr<VocabularySpeaker>& speaker) { speaker.reset(); }},
  };
  for (const Case& tried : cases) {
    auto speaker = makeStandardVocabularySpeaker();
    QString failure;
    speaker->play(clip, [&](QString text) { failure = text; });
    // Heard once its stream is there, so no sound of the last case counts.
    ASSERT_TRUE(waitUntil([&] { return !playbackStreams().isEmpty(); })) << tried.name << ": the clip never played";
    listenAfresh();
    ASSERT_TRUE(heard(0.05f)) << tried.name << ": the clip never reached the sink";
    const qint64 waited = millisecondsWhilePaused([&] { tried.end(speaker); });
    EXPECT_LT(waited, 5'000) << tried.name << " waited for the player held by the stopped server";
    EXPECT_TRUE(waitUntil([&] { return playbackStreams().isEmpty(); }))
        << tried.name << ": the player let go never ended its stream";
    EXPECT_TRUE(failure.isEmpty()) << tried.name << ": " << failure.toStdString();
  }
}

}  // namespace

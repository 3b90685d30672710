// The player against real outputs. Its sound on a private PulseAudio null
// sink, recorded from the sink's monitor with parec: a tone one second after
// a marker at the clip's start is heard one second after it. Its pictures on the
// two-screen dummy X server: a second run of this executable (on xcb) plays
// a red card then a blue one in a window, seeks and pauses; grabs of the
// window show the frame expected at the surface's centre, and a paused
// surface paints nothing new.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "app/platform/media/MediaOpenGLProbe.h"
#include "app/platform/media/MediaPlayer.h"
#include "app/platform/media/MediaVideoSurface.h"
#include "app/support/DominantFrequency.h"
#include "app/support/DummyTwoScreenServer.h"
#include "app/support/EventWait.h"
#include "app/support/PrivateSoundServer.h"
#include "app/support/SinkMonitorSamples.h"
#include "app/support/TestProcesses.h"
#include "tests/app/platform/media/mediaplayer/PlayerTestClips.h"

namespace {

using namespace Orvanta;
using namespace std::chrono_literals;

constexpr const char* playerScreenVariable = "ORVANTA_PLAYER_ON_SCREEN";
constexpr int playerRecordRate = 48'000;

// The first frame at or after `from` whose left sample is louder than `level`.
std::optional<std::size_t> firstLoudFrame(const std::vector<float>& stereo, std::size_t from, float level) {
  for (std::size_t frame = from; frame * 2 < stereo.size(); ++frame) {
    if (std::fabs(stereo[frame * 2]) > level) return frame;
  }
  return std::nullopt;
}

// The first frame at or after `from` that is quiet for a millisecond.
std::optional<std::size_t> firstQuietFrame(const std::vector<float>& stereo, std::size_t from, float level) {
  std::size_t quiet = 0;
  for (std::size_t frame = from; frame * 2 < stereo.size(); ++frame) {
    quiet = std::fabs(stereo[frame * 2]) > level ? 0 : quiet + 1;
    if (quiet == playerRecordRate / 1000) return frame + 1 - quiet;
  }
  return std::nullopt;
}

// The tone clip, parec recording the sink's monitor, and a player on the
// private server; members in that order, so the recorder stops before what
// it writes into goes.
class PlayerOnPrivateSoundServer : public OrvantaTest::PrivateSoundServerTest {
 protected:
  void SetUp() override {
    PrivateSoundServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ORVANTA_REQUIRE_MEDIA_TOOLS(media_);
    if (QStandardPaths::findExecutable("parec").isEmpty()) {
      if (OrvantaTest::runsInCI()) FAIL() << "parec is needed under CI";
      GTEST_SKIP() << "parec is not installed";
    }
    auto tone = OrvantaTest::makeMarkerThenTone(media_);
    ASSERT_TRUE(tone) << tone.error().toStdString();
    auto item = OrvantaTest::playerItemOf({*tone});
    ASSERT_TRUE(item) << item.error().toStdString();
    item_ = *item;

    recordTheSinkMonitor(recorder_, recorded_, 2);
    if (HasFatalFailure()) return;

    player_ = std::make_unique<MediaPlayer>();
    // The player connects on its own thread, made with its first item.
    player_->replaceItem(item_);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player_->hasSoundOutput(); }, 5000));
    auto atStart = player_->seek(MediaTime{});
    ASSERT_TRUE(QCoro::waitFor(atStart));
  }

  void TearDown() override {
    player_.reset();
    PrivateSoundServerTest::TearDown();
  }

  std::vector<float> recording() const {
    std::vector<float> stereo(static_cast<std::size_t>(recorded_.size()) / sizeof(float));
    std::memcpy(stereo.data(), recorded_.constData(), stereo.size() * sizeof(float));
    return stereo;
  }

  struct HeardClip {
    std::vector<float> stereo;
    // Frames of the recording: the marker's first loud frame, its first
    // quiet one, the tone's first loud one.
    std::size_t marker = 0;
    std::size_t markerEnd = 0;
    std::size_t toneStart = 0;
  };

  // Once the end is told, what the sink still held reaches the monitor:
  // waits for `seconds` of recording from the marker on, then finds the
  // marker's end and the tone's start in it.
  void hear(double seconds, HeardClip& heard) {
    std::optional<std::size_t> marker;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          heard.stereo = recording();
          marker = firstLoudFrame(heard.stereo, 0, 0.1F);
          return marker && heard.stereo.size() / 2 > *marker + static_cast<std::size_t>(playerRecordRate * seconds);
        },
        10000))
        << "the marker was not heard";
    heard.marker = *marker;
    const auto markerEnd = firstQuietFrame(heard.stereo, heard.marker, 0.1F);
    ASSERT_TRUE(markerEnd);
    heard.markerEnd = *markerEnd;
    const auto toneStart = firstLoudFrame(heard.stereo, heard.markerEnd, 0.1F);
    ASSERT_TRUE(toneStart) << "the tone was not heard";
    heard.toneStart = *toneStart;
  }

  // Once the clock has moved on from `from` after a play: where it stands.
  // The sound stream may start late on a loaded machine, so the first move
  // is awaited; a clock that stands fails here.
  std::optional<double> movedOn(double from) {
    double now = from;
    if (!OrvantaTest::waitUntil([&] { return (now = player_->currentTime().seconds()) > from; })) return std::nullopt;
    return now;
  }

  // The seconds the clock moves over `windowMs` of wall time, less the wall
  // time itself: near 0 for a clock that keeps time however late the loop
  // wakes.
  double clockDrift(int windowMs) {
    const double from = player_->currentTime().seconds();
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(windowMs);
    const double to = player_->currentTime().seconds();
    return (to - from) - static_cast<double>(wall.nsecsElapsed()) / 1e9;
  }

  // Paused 2 s at the start, then playing: the clock starts there, not as
  // far in as the wait, and keeps time.
  void playAfterAPausedWait() {
    QTest::qWait(2000);  // the pause before play is the case itself
    player_->play();
    const auto first = movedOn(0);
    ASSERT_TRUE(first) << "the clock stood after play";
    EXPECT_LT(*first, 0.8) << "the wait before play was counted";
    EXPECT_NEAR(clockDrift(400), 0, 0.15) << "the clock keeps time";
  }

  // A 1 kHz tone of `seconds`, long enough to outlast a server that is lost
  // under it.
  void makeTone(int seconds, std::shared_ptr<const MediaPlayerItem>& item) {
    const QString sine = QStringLiteral("sine=frequency=1000:sample_rate=48000:duration=%1").arg(seconds);
    auto tone = media_.make(QStringLiteral("tone-%1.wav").arg(seconds),
                            {"-f", "lavfi", "-i", sine, "-ac", "2", "-c:a", "pcm_f32le"});
    ASSERT_TRUE(tone) << tone.error().toStdString();
    auto made = OrvantaTest::playerItemOf({*tone});
    ASSERT_TRUE(made) << made.error().toStdString();
    item = *made;
  }

  OrvantaTest::MediaFixtures media_;
  std::shared_ptr<const MediaPlayerItem> item_;
  QByteArray recorded_;
  OrvantaTest::ChildProcess recorder_;
  std::unique_ptr<MediaPlayer> player_;
};

TEST_F(PlayerOnPrivateSoundServer, TheToneIsHeardOneSecondAfterTheStart) {
  QSignalSpy ended(player_.get(), &MediaPlayer::playbackEnded);
  player_->play();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !ended.isEmpty(); }, 15000)) << "the clip did not end";
  EXPECT_GE(player_->currentTime(), player_->duration());

  HeardClip heard;
  ASSERT_NO_FATAL_FAILURE(hear(1.5, heard));
  const double heardAfter = static_cast<double>(heard.toneStart - heard.marker) / playerRecordRate;
  EXPECT_NEAR(heardAfter, 1.0, 0.05);
  // From the marker's end the sound is continuous: nothing dropped, no
  // silence put in.
  EXPECT_NEAR(static_cast<double>(heard.toneStart - heard.markerEnd) / playerRecordRate, 0.9, 0.005);
  RecordProperty("toneHeardAfterSeconds", std::to_string(heardAfter));
  RecordProperty("underruns", std::to_string(player_->underrunCount()));
}

TEST_F(PlayerOnPrivateSoundServer, PlayAfterAPausedWaitStartsFromTheSeekAndKeepsTime) {
  // A player that sat paused a while after its seek plays from there.
  playAfterAPausedWait();
}

TEST_F(PlayerOnPrivateSoundServer, ANewPlayerThatWaitedPausedPlaysFromItsStartAndKeepsTimeOverAPause) {
  // A movie given at once, before the stream has connected, and never
  // sought: the sound server's own estimate of the played time ran on
  // through such a wait.
  auto card = OrvantaTest::makeColourCard(media_, QStringLiteral("red"), 4);
  ASSERT_TRUE(card) << card.error().toStdString();
  auto movie = OrvantaTest::playerItemOf({*card});
  ASSERT_TRUE(movie) << movie.error().toStdString();
  player_ = std::make_unique<MediaPlayer>();
  player_->replaceItem(*movie);
  ASSERT_NO_FATAL_FAILURE(playAfterAPausedWait());
  // Paused a while, it stands, then goes on from there.
  player_->pause();
  const double paused = player_->currentTime().seconds();
  QTest::qWait(1500);
  EXPECT_NEAR(player_->currentTime().seconds(), paused, 0.05) << "the clock ran while paused";
  player_->play();
  const auto resumed = movedOn(paused);
  ASSERT_TRUE(resumed) << "the clock stood after the pause";
  EXPECT_LT(*resumed - paused, 0.8) << "the pause was counted";
  EXPECT_NEAR(clockDrift(300), 0, 0.15) << "the clock keeps time after a pause";
}

// A server that answers too late for the player's first connection (a busy
// machine): the picture plays on the monotonic clock meanwhile, and the
// sound is heard once the server answers, from where the clock stands,
// without a seek or another play.
TEST_F(PlayerOnPrivateSoundServer, APlayerTheServerAnsweredTooLateIsHeardOnceItAnswers) {
  std::shared_ptr<const MediaPlayerItem> item;
  ASSERT_NO_FATAL_FAILURE(makeTone(12, item));
  player_.reset();
  pauseServer();
  player_ = std::make_unique<MediaPlayer>();
  player_->replaceItem(item);
  player_->play();
  const auto first = movedOn(0);
  ASSERT_TRUE(first) << "the clock stood without the server";
  EXPECT_FALSE(player_->hasSoundOutput());
  const std::size_t before = recording().size() / 2;
  resumeServer();
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return player_->hasSoundOutput(); })) << "the player never connected";
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return firstLoudFrame(recording(), before, 0.05F).has_value(); }))
      << "the tone was not heard once the server answered (" << recording().size() / 2 - before << " frames after)";
  EXPECT_TRUE(player_->isPlaying());
  EXPECT_NEAR(clockDrift(400), 0, 0.15) << "the clock keeps time with the sound";
}

// A stream lost after the play was heard: the server stopped answering (and
// went on later), or restarted. The picture keeps the clock meanwhile, and
// the tone is heard again once the server answers, without a seek or
// another play.
TEST_F(PlayerOnPrivateSoundServer, APlayerWhoseStreamWasLostIsHeardAgainOnceTheServerAnswers) {
  std::shared_ptr<const MediaPlayerItem> item;
  ASSERT_NO_FATAL_FAILURE(makeTone(40, item));
  // Stopped first: the fixture's recorder outlives a stop, not a restart.
  for (const bool restarts : {false, true}) {
    SCOPED_TRACE(restarts ? "the server restarted" : "the server stopped, then went on");
    ASSERT_TRUE(OrvantaTest::waitUntil([&] { return player_->hasSoundOutput(); }));
    player_->replaceItem(item);
    const std::size_t before = recording().size() / 2;
    player_->play();
    ASSERT_TRUE(OrvantaTest::waitUntil([&] { return firstLoudFrame(recording(), before, 0.05F).has_value(); }))
        << "the tone was not heard before the loss";
    if (restarts) {
      ASSERT_TRUE(restartServer());
    } else {
      pauseServer();
      ASSERT_TRUE(OrvantaTest::waitUntil([&] { return !player_->hasSoundOutput(); }))
          << "the player kept a stream whose server does not answer";
      const auto moved = movedOn(player_->currentTime().seconds());
      ASSERT_TRUE(moved) << "the clock stood without the server";
      resumeServer();
    }
    // Recorded from here: nothing the server held from before the loss.
    QByteArray heardAgain;
    OrvantaTest::ChildProcess listener;
    ASSERT_NO_FATAL_FAILURE(recordTheSinkMonitor(listener, heardAgain, 1));
    const auto samples = OrvantaTest::heardAfterOnset(heardAgain, 0, 0.05F, 2'400, 4'096, 20'000);
    ASSERT_TRUE(samples) << "the tone was not heard once the server answered";
    EXPECT_NEAR(OrvantaTest::dominantFrequency(*samples, playerRecordRate), 1000, 20);
    EXPECT_TRUE(player_->isPlaying());
    EXPECT_TRUE(player_->hasSoundOutput());
    EXPECT_NEAR(clockDrift(400), 0, 0.15) << "the clock keeps time with the sound";
  }
}

TEST_F(PlayerOnPrivateSoundServer, ASeekWhilePlayingDropsWhatWasQueuedAndPlaysOnFromTheNewTime) {
  QSignalSpy ended(player_.get(), &MediaPlayer::playbackEnded);
  player_->play();
  ASSERT_TRUE(QTest::qWaitFor([&] { return player_->currentTime() >= MediaTime::fromSeconds(0.3); }, 10000));
  // Into the tone's second half.
  auto seeking = player_->seek(MediaTime::fromSeconds(1.5));
  ASSERT_TRUE(QCoro::waitFor(seeking));
  EXPECT_TRUE(player_->isPlaying());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !ended.isEmpty(); }, 15000)) << "the clip did not end";

  HeardClip heard;
  ASSERT_NO_FATAL_FAILURE(hear(1.0, heard));
  // The sound before the seek was flushed: the tone follows soon after it,
  // not after the second of silence that had been queued.
  const double toneAfter = static_cast<double>(heard.toneStart - heard.marker) / playerRecordRate;
  EXPECT_GT(toneAfter, 0.25);
  EXPECT_LT(toneAfter, 0.8);
  // Half a second of tone, from 1.5 s to the end, and nothing after it. On
  // a loaded machine the stream may run dry for a moment and put silence
  // into the tone, so only its sound is counted. The null sink's monitor
  // does not see what a flush rewrites in the sink's own buffer (some 10 to
  // 30 ms of the new sound), so the tone may be heard that much shorter.
  std::size_t toneFrames = 0;
  for (std::size_t from = heard.toneStart; const auto loud = firstLoudFrame(heard.stereo, from, 0.1F);) {
    const std::size_t end = firstQuietFrame(heard.stereo, *loud, 0.1F).value_or(heard.stereo.size() / 2);
    toneFrames += end - *loud;
    from = end;
  }
  const double toneSeconds = static_cast<double>(toneFrames) / playerRecordRate;
  EXPECT_GT(toneSeconds, 0.465) << "underruns: " << player_->underrunCount();
  EXPECT_LT(toneSeconds, 0.51) << "underruns: " << player_->underrunCount();
  RecordProperty("toneAfterSeekSeconds", std::to_string(toneAfter));
}

// The second run: a window on the dummy server.
TEST(PlayerOnScreenChild, ShowsTheFrameOfTheClockAndHoldsItWhilePaused) {
  if (qEnvironmentVariableIsEmpty(playerScreenVariable)) GTEST_SKIP() << "started by PlayerOnDummyScreens";
  OrvantaTest::MediaFixtures media;
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  // The parent's private null sink gives the player its sound clock.
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("PULSE_SERVER"));
  auto red = OrvantaTest::makeColourCard(media, "red", 1);
  auto blue = OrvantaTest::makeColourCard(media, "blue", 1);
  ASSERT_TRUE(red && blue);
  auto item = OrvantaTest::playerItemOf({*red, *blue});
  ASSERT_TRUE(item) << item.error().toStdString();

  QWidget window;
  window.setWindowTitle("Orvanta player test");
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* surface = new MediaVideoSurface(&window);
  // The driver load is a worker's: the surface starts with the painter.
  EXPECT_FALSE(openGLProbeAnswer().has_value()) << "OpenGL was probed as the surface was made";
  layout->addWidget(surface);
  window.resize(320, 240);
  window.move(100, 100);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(QTest::qWaitFor([] { return openGLProbeAnswer().has_value(); }, 30'000));
  EXPECT_EQ(surface->usesOpenGL(), *openGLProbeAnswer());
  std::printf("OPENGL %d\n", surface->usesOpenGL() ? 1 : 0);
  std::fflush(stdout);

  const auto centreOnScreen = [&] {
    const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
    const QPoint centre = surface->mapTo(&window, surface->rect().center()) * shot.devicePixelRatio();
    return shot.isNull() ? QColor() : shot.pixelColor(centre);
  };
  MediaPlayer player;
  player.setVideoSurface(surface);
  player.replaceItem(*item);
  ASSERT_TRUE(QTest::qWaitFor([&] { return OrvantaTest::isMostlyRed(centreOnScreen()); }, 10000))
      << "the first frame is not on the screen";
  auto toBlue = player.seek(MediaTime::fromSeconds(1.5));
  ASSERT_TRUE(QCoro::waitFor(toBlue));
  ASSERT_TRUE(QTest::qWaitFor([&] { return OrvantaTest::isMostlyBlue(centreOnScreen()); }, 5000));
  auto toRed = player.seek(MediaTime::fromSeconds(0.2));
  ASSERT_TRUE(QCoro::waitFor(toRed));
  ASSERT_TRUE(QTest::qWaitFor([&] { return OrvantaTest::isMostlyRed(centreOnScreen()); }, 5000));

  // Played across the cut, then paused in the blue card.
  player.play();
  ASSERT_TRUE(QTest::qWaitFor([&] { return player.currentTime() >= MediaTime::fromSeconds(1.3); }, 10000));
  player.pause();
  ASSERT_TRUE(QTest::qWaitFor([&] { return OrvantaTest::isMostlyBlue(centreOnScreen()); }, 5000));
  ASSERT_TRUE(OrvantaTest::waitUntilSteady([&] { return surface->paintCount(); }, std::chrono::milliseconds(100)));
  const auto paints = surface->paintCount();
  QTest::qWait(500);
  EXPECT_EQ(surface->paintCount(), paints) << "the paused surface painted again";
  EXPECT_TRUE(OrvantaTest::isMostlyBlue(centreOnScreen()));
  EXPECT_TRUE(player.hasSoundOutput());
  // For a person to look at: the paused window on the dummy screens.
  if (const QString shot = qEnvironmentVariable("ORVANTA_MEDIA_PLAYER_SCREENSHOT"); !shot.isEmpty()) {
    EXPECT_TRUE(window.screen()->grabWindow(0).save(shot));
  }
}

class PlayerOnDummyScreens : public OrvantaTest::PrivateSoundServerTest {
 protected:
  void SetUp() override {
    if (!qEnvironmentVariableIsEmpty(playerScreenVariable)) GTEST_SKIP() << "the second run";
    PrivateSoundServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const QString missing = OrvantaTest::DummyTwoScreenServer::missingTool({});
    if (!missing.isEmpty()) {
      if (OrvantaTest::runsInCI()) FAIL() << missing.toStdString() << " is missing: scripts/setup installs it";
      GTEST_SKIP() << missing.toStdString() << " is missing; this test needs an Xorg dummy server";
    }
    ASSERT_TRUE(server_.start(171));
  }

  OrvantaTest::DummyTwoScreenServer server_;
};

TEST_F(PlayerOnDummyScreens, AWindowShowsTheFramesAPlayerPresents) {
  QProcessEnvironment sound;
  sound.insert("PULSE_SERVER", "unix:" + socketPath_);
  const auto run = server_.runChildTests(playerScreenVariable, "PlayerOnScreenChild.*", sound);
  ASSERT_TRUE(run);
  const QString& output = *run;
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
  EXPECT_FALSE(output.contains("AddressSanitizer")) << output.toStdString();
  EXPECT_FALSE(output.contains("runtime error")) << output.toStdString();
  RecordProperty("usesOpenGL", output.contains("OPENGL 1") ? "yes" : "no");
}

}  // namespace

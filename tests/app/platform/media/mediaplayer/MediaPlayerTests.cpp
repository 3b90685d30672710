// The player without a sound server (PULSE_SERVER at a dead socket): its
// clock is the monotonic clock, seeks settle once their frame is shown, a
// paused surface paints nothing new, and the end and read errors are told.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <map>
#include <tuple>

#include "app/platform/media/MediaPlayer.h"
#include "app/platform/media/MediaVideoSurface.h"
#include "app/support/EventWait.h"
#include "tests/app/platform/media/mediaplayer/PlayerTestClips.h"

namespace {

using namespace Orvanta;
using OrvantaTest::centreOf;
using OrvantaTest::isMostlyBlue;
using OrvantaTest::isMostlyRed;

MediaTime playerSeconds(double seconds) { return MediaTime::fromSeconds(seconds); }

// How often each of this process's threads called `name` has gone to sleep
// of its own accord (the kernel's count), by thread id.
std::map<QString, long long> playerThreadSleeps(const QString& name) {
  std::map<QString, long long> sleeps;
  for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm("/proc/self/task/" + task + "/comm");
    if (!comm.open(QIODevice::ReadOnly) || QString::fromUtf8(comm.readAll()).trimmed() != name) continue;
    QFile status("/proc/self/task/" + task + "/status");
    if (!status.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("voluntary_ctxt_switches:")) sleeps[task] = line.mid(24).trimmed().toLongLong();
    }
  }
  return sleeps;
}

// How many of this process's open files are `path`.
int playerOpenCount(const QString& path) {
  const QString target = QFileInfo(path).canonicalFilePath();
  int count = 0;
  for (const QString& fd : QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    if (QFileInfo("/proc/self/fd/" + fd).symLinkTarget() == target) ++count;
  }
  return count;
}

class PlayerWithoutSoundServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ORVANTA_REQUIRE_MEDIA_TOOLS(media_);
    noServer_.emplace(media_.path("no-server"));
    auto red = OrvantaTest::makeColourCard(media_, "red", 1);
    auto blue = OrvantaTest::makeColourCard(media_, "blue", 1);
    ASSERT_TRUE(red && blue) << (red ? blue.error() : red.error()).toStdString();
    auto item = OrvantaTest::playerItemOf({*red, *blue});
    ASSERT_TRUE(item) << item.error().toStdString();
    item_ = *item;
    redPath_ = *red;
    surface_.resize(160, 120);
    surface_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&surface_));
    player_ = std::make_unique<MediaPlayer>();
    player_->setVideoSurface(&surface_);
  }

  void TearDown() override { player_.reset(); }

  bool seekTo(double seconds) {
    auto seeking = player_->seek(playerSeconds(seconds));
    return QCoro::waitFor(seeking);
  }

  QColor shown() const { return centreOf(surface_.currentFrame()); }

  OrvantaTest::MediaFixtures media_;
  std::optional<OrvantaTest::NoSoundServer> noServer_;
  std::shared_ptr<const MediaPlayerItem> item_;
  QString redPath_;
  MediaVideoSurface surface_;
  std::unique_ptr<MediaPlayer> player_;
};

TEST_F(PlayerWithoutSoundServer, ShowsTheFirstFrameThenTheFrameOfEachSeek) {
  // Without an item the player runs no thread and asks no sound server.
  EXPECT_FALSE(player_->hasSoundOutput());
  EXPECT_TRUE(playerThreadSleeps("media-mix").empty());
  EXPECT_TRUE(playerThreadSleeps("media-picture").empty());
  player_->replaceItem(item_);
  // Each thread names itself once it runs.
  EXPECT_TRUE(QTest::qWaitFor([] { return playerThreadSleeps("media-mix").size() == 1; }, 5000));
  EXPECT_EQ(player_->itemGeneration(), 1U);
  EXPECT_EQ(player_->duration(), playerSeconds(2));
  EXPECT_FALSE(player_->isPlaying());
  ASSERT_TRUE(QTest::qWaitFor([&] { return isMostlyRed(shown()); }, 10000)) << "the item's first frame";

  QSignalSpy timeChanges(player_.get(), &MediaPlayer::currentTimeChanged);
  ASSERT_TRUE(seekTo(1.5));
  EXPECT_TRUE(isMostlyBlue(shown()));
  EXPECT_EQ(player_->currentTime(), playerSeconds(1.5));
  EXPECT_GE(timeChanges.count(), 1);
  ASSERT_TRUE(seekTo(0.5));
  EXPECT_TRUE(isMostlyRed(shown()));

  // A later seek, or a new item, settles the earlier one as false.
  auto overtaken = player_->seek(playerSeconds(1.2));
  auto latest = player_->seek(playerSeconds(1.7));
  EXPECT_FALSE(QCoro::waitFor(overtaken));
  EXPECT_TRUE(QCoro::waitFor(latest));
  EXPECT_TRUE(isMostlyBlue(shown()));
  auto replaced = player_->seek(playerSeconds(1.5));
  player_->replaceItem(item_);
  EXPECT_FALSE(QCoro::waitFor(replaced));
  EXPECT_EQ(player_->itemGeneration(), 2U);
  ASSERT_TRUE(QTest::qWaitFor([&] { return isMostlyRed(shown()); }, 10000));
  EXPECT_EQ(player_->currentTime(), MediaTime{});

  // A surface attached later shows the current frame at once.
  MediaVideoSurface late;
  player_->setVideoSurface(&late);
  EXPECT_TRUE(isMostlyRed(centreOf(late.currentFrame())));
  player_->setVideoSurface(&surface_);
}

TEST_F(PlayerWithoutSoundServer, TheClockIsMonotonicTimeWhilePlayingAndStopsWhenPaused) {
  player_->replaceItem(item_);
  ASSERT_TRUE(seekTo(0));
  QSignalSpy timeChanges(player_.get(), &MediaPlayer::currentTimeChanged);
  QSignalSpy ended(player_.get(), &MediaPlayer::playbackEnded);
  QElapsedTimer wall;
  wall.start();
  player_->play();
  EXPECT_TRUE(player_->isPlaying());
  ASSERT_TRUE(QTest::qWaitFor([&] { return player_->currentTime() >= playerSeconds(0.4); }, 10000));
  const double before = wall.nsecsElapsed() / 1e9;
  const double clock = player_->currentTime().seconds();
  const double after = wall.nsecsElapsed() / 1e9;
  EXPECT_LE(clock, after + 0.005);
  EXPECT_GE(clock, before - 0.1);
  // Playing, the pictures follow the clock.
  ASSERT_TRUE(QTest::qWaitFor([&] { return player_->currentTime() >= playerSeconds(1.2); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return isMostlyBlue(shown()); }, 5000));

  player_->pause();
  EXPECT_FALSE(player_->isPlaying());
  const double playedFor = wall.nsecsElapsed() / 1e9;
  const auto paused = player_->currentTime();
  // The repaint of the frame shown last before the pause lands, and the
  // threads finish what they held.
  ASSERT_TRUE(OrvantaTest::waitUntilSteady(
      [&] {
        return std::tuple(surface_.paintCount(), playerThreadSleeps("media-mix"), playerThreadSleeps("media-picture"));
      },
      std::chrono::milliseconds(100)));
  const auto paints = surface_.paintCount();
  // Paused with nothing pending, the player's threads (and the decoders'
  // threads they started, which take their names) sleep until asked.
  const auto mixSleeps = playerThreadSleeps("media-mix");
  const auto pictureSleeps = playerThreadSleeps("media-picture");
  ASSERT_FALSE(mixSleeps.empty());
  ASSERT_FALSE(pictureSleeps.empty());
  QTest::qWait(500);
  EXPECT_EQ(playerThreadSleeps("media-mix"), mixSleeps);
  EXPECT_EQ(playerThreadSleeps("media-picture"), pictureSleeps);
  EXPECT_EQ(player_->currentTime(), paused);
  EXPECT_EQ(surface_.paintCount(), paints) << "a paused surface painted again";
  EXPECT_TRUE(ended.isEmpty());
  // At most 30 a second while playing, none while paused.
  EXPECT_GE(timeChanges.count(), 5);
  EXPECT_LE(timeChanges.count(), 30 * playedFor + 2);
}

TEST_F(PlayerWithoutSoundServer, APausedPlayerClosesItsDecodersKeepingItsFrameUntilItSeeksOrPlays) {
  player_->replaceItem(item_);
  ASSERT_TRUE(seekTo(0.5));
  ASSERT_TRUE(isMostlyRed(shown()));
  const int open = playerOpenCount(redPath_);
  ASSERT_GE(open, 1) << "the picture thread reads the red card";
  player_->releaseDecoders();
  ASSERT_TRUE(QTest::qWaitFor([&] { return playerOpenCount(redPath_) < open; }, 5000))
      << "the red card's decoder stays open";
  // The frame shown stays, and a surface attached now gets it.
  EXPECT_TRUE(isMostlyRed(shown()));
  MediaVideoSurface late;
  player_->setVideoSurface(&late);
  EXPECT_TRUE(isMostlyRed(centreOf(late.currentFrame())));
  player_->setVideoSurface(&surface_);

  // A seek opens them again, and so does playing (through the red card's
  // frames to the blue card's and the end).
  ASSERT_TRUE(seekTo(0.2));
  EXPECT_TRUE(isMostlyRed(shown()));
  EXPECT_GE(playerOpenCount(redPath_), open);
  player_->releaseDecoders();
  ASSERT_TRUE(QTest::qWaitFor([&] { return playerOpenCount(redPath_) < open; }, 5000));
  QSignalSpy ended(player_.get(), &MediaPlayer::playbackEnded);
  player_->play();
  ASSERT_TRUE(QTest::qWaitFor([&] { return isMostlyBlue(shown()); }, 10000)) << "playing shows the blue card";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !ended.isEmpty(); }, 10000));
}

TEST_F(PlayerWithoutSoundServer, PlaysToTheEndAndSaysSo) {
  player_->replaceItem(item_);
  ASSERT_TRUE(seekTo(1.6));
  QSignalSpy ended(player_.get(), &MediaPlayer::playbackEnded);
  QSignalSpy playing(player_.get(), &MediaPlayer::playingChanged);
  player_->play();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !ended.isEmpty(); }, 10000));
  EXPECT_EQ(ended.count(), 1);
  EXPECT_FALSE(player_->isPlaying());
  EXPECT_EQ(playing.count(), 2);
  EXPECT_EQ(player_->currentTime(), player_->duration());
  EXPECT_TRUE(isMostlyBlue(shown()));
}

TEST_F(PlayerWithoutSoundServer, AFileThatCannotBeReadStopsPlaybackWithAnError) {
  ASSERT_TRUE(QFile::remove(redPath_));
  QSignalSpy failures(player_.get(), &MediaPlayer::failed);
  player_->replaceItem(item_);
  player_->play();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !failures.isEmpty(); }, 10000));
  EXPECT_FALSE(player_->isPlaying());
  // An empty player has nothing to seek or play.
  player_->replaceItem(nullptr);
  EXPECT_EQ(player_->currentItem(), nullptr);
  EXPECT_FALSE(QCoro::waitFor(player_->seek(playerSeconds(1))));
  player_->play();
  EXPECT_FALSE(player_->isPlaying());
}

}  // namespace

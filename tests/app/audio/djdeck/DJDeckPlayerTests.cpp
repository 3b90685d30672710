// The deck over decoded files, off the sound server: loads and their
// failures, the transport's clamps, scratches and the restart state.
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/audio/dj-deck/DJDeckPlayer.h"
#include "app/audio/dj-deck/DJDeckTrackDecoding.h"
#include "tests/app/audio/djdeck/DJDeckClickTracks.h"
#include "tests/app/audio/djdeck/DJDeckTestTracks.h"
#include "tests/app/support/MediaFixtures.h"

namespace {

using namespace Orvanta;

// Drives whole decks built with `false`, which keeps them off the sound server, so the transport
// is checked through what the deck reports and not through sound. Tests of loading use real files
// that ffmpeg or sox writes; tests of seeking, scratching and restarting install a one-second
// track from memory, whose end is quickly reached. Loads either return or come back later through
// the event loop, and the tests check that a refused or overtaken load leaves the deck in a known
// state. The source's location is kept apart from the track and outlives both a failed load and an
// unload.
class DJDeckPlayerTests : public OrvantaTest::MediaFixtureTest {
 protected:
  // A 3 s tone in `fileName`, made by ffmpeg.
  QUrl toneFile(const QString& fileName, int rate = 44'100) {
    // The sine source gives one channel; `-ac 2` makes it two, which the channel count checked
    // below relies on.
    return QUrl::fromLocalFile(make(fileName, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                               QStringLiteral("sine=frequency=440:duration=3:sample_rate=%1").arg(rate),
                                               QStringLiteral("-ac"), QStringLiteral("2")}));
  }

  // A deck with a 1 s track made in memory, so its end is near.
  static void installShortTrack(DJDeckPlayer& deck) {
    // The location is only a name here: the samples are passed in, and the title becomes "short".
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(deck.install(QUrl::fromLocalFile(QStringLiteral("/music/short.wav")),
                             OrvantaTest::sineTrack(440, 1)));
  }
};

TEST_F(DJDeckPlayerTests, Mp3AndFlacFilesLoadAtTheirOwnRatePausedAtTheStart) {
  struct Case {
    QString fileName;
    int rate;
  };
  const Case cases[] = {{QStringLiteral("Tone One.mp3"), 44'100}, {QStringLiteral("tone.flac"), 48'000}};
  DJDeckPlayer deck(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName.toStdString());
    const QUrl url = toneFile(c.fileName, c.rate);
    // Set before each load to show that a new track brings the rate back to 1.
    deck.setPlaybackRate(1.5);
    ASSERT_TRUE(deck.load(url));
    EXPECT_TRUE(deck.hasTrack());
    EXPECT_EQ(deck.trackTitle(), QFileInfo(c.fileName).completeBaseName());
    EXPECT_EQ(deck.sourceURL(), url);
    EXPECT_EQ(deck.renderer()->pcm().sampleRate, c.rate);
    EXPECT_EQ(deck.renderer()->pcm().channelCount(), 2);
    // The margin leaves room for the padding that MP3 coding adds to the 3 s.
    EXPECT_NEAR(deck.duration(), 3, 0.06);
    EXPECT_FALSE(deck.isPlaying());
    EXPECT_EQ(deck.currentTime(), 0);
    EXPECT_EQ(deck.playbackRate(), 1);
    EXPECT_EQ(deck.trackAnalysis().waveformPeaks.size(), 180U);
    EXPECT_FALSE(deck.errorMessage());
  }
}

TEST_F(DJDeckPlayerTests, AFailedLoadLeavesTheDeckEmptyWithTheMessage) {
  DJDeckPlayer deck(false);
  const QUrl first = toneFile(QStringLiteral("first.flac"));
  ASSERT_TRUE(deck.load(first));

  const QString text = media.path(QStringLiteral("notes.txt"));
  QFile file(text);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a sound");
  file.close();
  const QUrl notSound = QUrl::fromLocalFile(text);
  const QUrl remote(QStringLiteral("https://example.com/track.mp3"));
  // One location is a local file that does not decode, the other is not a local file at all. Both
  // must end the same way.
  for (const QUrl& url : {notSound, remote}) {
    SCOPED_TRACE(url.toString().toStdString());
    const auto loaded = deck.load(url);
    ASSERT_FALSE(loaded);
    EXPECT_TRUE(loaded.error().startsWith(QStringLiteral("Orvanta could not load that audio file: ")));
    EXPECT_EQ(deck.errorMessage(), loaded.error());
    EXPECT_FALSE(deck.hasTrack());
    EXPECT_EQ(deck.duration(), 0);
    // The location still names the last file that loaded, not the one that just failed.
    EXPECT_EQ(deck.sourceURL(), first);
  }
}

TEST_F(DJDeckPlayerTests, ABackgroundLoadIsDroppedByAnyLaterChangeOfTrack) {
  DJDeckPlayer deck(false);
  const QUrl first = toneFile(QStringLiteral("first.flac")), second = toneFile(QStringLiteral("second.mp3"));
  auto older = deck.loadOnThreadPool(first);
  auto newer = deck.loadOnThreadPool(second);
  EXPECT_FALSE(deck.hasTrack()) << "the decoding runs on the pool";
  // Waiting runs the event loop until the task ends. The first load was overtaken when the second
  // was asked for, so it reports that, whichever file decodes sooner.
  EXPECT_EQ(QCoro::waitFor(older), std::unexpected(DJDeckPlayer::supersededLoadText()));
  ASSERT_TRUE(QCoro::waitFor(newer));
  EXPECT_EQ(deck.trackTitle(), QStringLiteral("second"));

  // An unload, or an install from elsewhere, while a file decodes.
  for (const bool unloads : {true, false}) {
    SCOPED_TRACE(unloads ? "unload" : "install");
    auto pending = deck.loadOnThreadPool(first);
    if (unloads) {
      deck.unload();
    } else {
      installShortTrack(deck);
    }
    EXPECT_EQ(QCoro::waitFor(pending), std::unexpected(DJDeckPlayer::supersededLoadText()));
    // The late result must not replace what came after it: an unloaded deck stays without a title,
    // and an installed track keeps its own.
    EXPECT_EQ(deck.trackTitle(), unloads ? std::nullopt : std::optional(QStringLiteral("short")));
    // Being overtaken is reported to the caller of the load only; the deck shows no error for it.
    EXPECT_FALSE(deck.errorMessage());
  }
}

TEST_F(DJDeckPlayerTests, ATrackOverTheBudgetIsRefusedBeforeDecoding) {
  const QUrl url = toneFile(QStringLiteral("long.flac"));
  // 3 s of 44.1 kHz stereo floats are about 1 MiB.
  const auto refused = decodeDJTrack(url.toLocalFile(), 512 * 1024);
  // 3 * 44,100 frames * 2 channels * 4 bytes are 1,058,400 bytes, over the 524,288 allowed here
  // and under the 2,097,152 allowed below.
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), QStringLiteral("The track is too long: its decoded sound would pass 2 GiB."));
  EXPECT_TRUE(decodeDJTrack(url.toLocalFile(), 2 * 1024 * 1024));
}

TEST_F(DJDeckPlayerTests, SettersClampAndStoreWithoutATrack) {
  DJDeckPlayer deck(false);
  deck.setPlaybackRate(5);
  EXPECT_EQ(deck.playbackRate(), 2.0);
  deck.setPlaybackRate(0.1);
  EXPECT_EQ(deck.playbackRate(), 0.5);
  deck.setHighPassFilterAmount(0.0005);
  EXPECT_EQ(deck.highPassFilterAmount(), 0.0005);
  // The amount is stored as given, but one this small does not count as switched on.
  EXPECT_FALSE(deck.isHighPassFilterEnabled());
  deck.setOutputGain(-1);
  EXPECT_EQ(deck.outputGain(), 0);
  // With no track, play and seek have nothing to act on and leave the deck stopped at 0.
  deck.togglePlayback();
  deck.seek(2);
  EXPECT_FALSE(deck.isPlaying());
  EXPECT_EQ(deck.currentTime(), 0);
  EXPECT_FALSE(deck.restartState());
  EXPECT_FALSE(currentBPM(deck));
}

TEST_F(DJDeckPlayerTests, SeeksClampAndAPlayAtTheEndStartsAgain) {
  DJDeckPlayer deck(false);
  installShortTrack(deck);
  deck.seek(-3);
  EXPECT_EQ(deck.currentTime(), 0);
  deck.seek(50);
  EXPECT_EQ(deck.currentTime(), deck.duration());
  // The two times differ at the end: currentTime() gives the full second, while the live time
  // stops at the last of the 48,000 frames, number 47,999.
  EXPECT_EQ(deck.livePlaybackTime(), (48'000 - 1) / 48'000.0);
  deck.togglePlayback();
  EXPECT_TRUE(deck.isPlaying());
  EXPECT_EQ(deck.livePlaybackTime(), 0);
  deck.pause();
  EXPECT_FALSE(deck.isPlaying());
}

TEST_F(DJDeckPlayerTests, ScratchesMoveTheTargetAndRestoreWhatWasBefore) {
  DJDeckPlayer deck(false);
  installShortTrack(deck);
  // An update without a scratch begun moves nothing.
  deck.updateScratch(1, 10, 1);
  EXPECT_EQ(deck.currentTime(), 0);

  deck.seek(0.5);
  deck.beginScratch(10);
  EXPECT_TRUE(deck.isScratching());
  EXPECT_TRUE(deck.isPlaying());
  // A sensitivity of 3 acts as 1.4: 10 units are 0.28 s.
  deck.updateScratch(10, 10, 3);
  EXPECT_NEAR(deck.currentTime(), 0.78, 1e-9);
  // A unit is 0.02 s at sensitivity 1, so this asks for 2 s back from 0.78 and stops at 0.
  deck.updateScratch(10.1, -100, 1);
  EXPECT_EQ(deck.currentTime(), 0);
  const auto scratching = deck.restartState();
  ASSERT_TRUE(scratching);
  // isPlaying() is true while a scratch runs, but the restart state holds what the deck did before
  // it, which was to stand paused.
  EXPECT_FALSE(scratching->wasPlaying);
  deck.endScratch();
  EXPECT_FALSE(deck.isScratching());
  EXPECT_FALSE(deck.isPlaying());

  deck.togglePlayback();
  deck.beginScratch(20);
  // A pause during a scratch does not end it, nor does it change what the scratch will restore.
  // The deck was playing at the start, so it plays again after the end.
  deck.pause();
  EXPECT_FALSE(deck.isPlaying());
  EXPECT_TRUE(deck.isScratching());
  deck.endScratch();
  EXPECT_TRUE(deck.isPlaying());
}

TEST_F(DJDeckPlayerTests, TheRestartStateKeepsTheTransportAndAnUnloadForgetsIt) {
  DJDeckPlayer deck(false);
  installShortTrack(deck);
  deck.setPlaybackRate(1.25);
  deck.setOutputGain(0.5);
  deck.setHighPassFilterAmount(0.3);
  deck.setLowPassEnabled(true);
  deck.seek(0.25);
  deck.togglePlayback();
  // Taken while the deck plays. Off the sound server nothing moves the playhead, so the time is
  // still exactly 0.25.
  const auto state = deck.restartState();
  ASSERT_TRUE(state);
  EXPECT_EQ(*state, (DJDeckRestartState{QUrl::fromLocalFile(QStringLiteral("/music/short.wav")), 0.25, 1.25, 0.5,
                                        0.3, true, true}));
  deck.unload();
  EXPECT_FALSE(deck.hasTrack());
  EXPECT_FALSE(deck.isPlaying());
  EXPECT_EQ(deck.playbackRate(), 1);
  EXPECT_EQ(deck.outputGain(), 1);
  EXPECT_FALSE(deck.isLowPassEnabled());
  EXPECT_EQ(deck.trackAnalysis(), DJDeckTrackAnalysis{});
  // Unloading resets the rate, gain, filter and analysis but keeps the location.
  EXPECT_TRUE(deck.sourceURL());
}

TEST_F(DJDeckPlayerTests, AClickTrackLoadsWithItsTempo) {
  OrvantaTest::ClickTracks tracks;
  ORVANTA_REQUIRE_SOX(tracks);
  DJDeckPlayer deck(false);
  // 16 beats at 120 BPM make 8 s.
  ASSERT_TRUE(deck.load(QUrl::fromLocalFile(tracks.make(QStringLiteral("beat.wav"), 120, 16, 48'000))));
  EXPECT_EQ(deck.detectedBPM(), 120.0);
  deck.setPlaybackRate(0.5);
  // The tempo heard is the detected one times the rate: 120 * 0.5 = 60.
  EXPECT_EQ(currentBPM(deck), 60.0);
  EXPECT_FALSE(deck.snareTimes().empty());
}

}  // namespace

// The transport against a fake preview player: one seek in flight with the
// newest waiting, frame-snapped tolerant seeks while scrubbing, play resuming
// once a seek settles, the timeline's end, the idle preview's release, and
// the paused frame drawn again after colour and crop edits.
#include <QDir>
#include <QFile>

#include <deque>

#include "app/platform/media/MediaComposition.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"

namespace {

using namespace Orvanta;

// Seeks wait until the test completes them, oldest first.
struct FakePreview {
  bool hasItem = true;
  bool playing = false;
  double time = 0;
  int loads = 0;
  int redraws = 0;
  QUrl source;
  std::uint64_t item = 1;
  std::deque<std::pair<VideoEditorPlaybackSeek::Request, std::function<void()>>> seeks;

  VideoEditorPreviewPlayer player() {
    VideoEditorPreviewPlayer player;
    player.hasItem = [this] { return hasItem; };
    player.loadComposition = [this] {
      hasItem = true;
      ++item;
      ++loads;
    };
    player.loadSource = [this](const QUrl& url) {
      source = url;
      ++item;
    };
    player.releaseItem = [this] {
      hasItem = false;
      ++item;
    };
    player.play = [this] { playing = true; };
    player.pause = [this] { playing = false; };
    player.currentTime = [this] { return time; };
    player.redrawFrame = [this] { ++redraws; };
    player.seeking.currentItem = [this] { return item; };
    player.seeking.seek = [this](const VideoEditorPlaybackSeek::Request& request, std::function<void()> done) {
      seeks.emplace_back(request, std::move(done));
    };
    return player;
  }
  VideoEditorPlaybackSeek::Request complete() {
    if (seeks.empty()) {
      ADD_FAILURE() << "no seek in flight";
      return {};
    }
    auto [request, done] = std::move(seeks.front());
    seeks.pop_front();
    time = request.time;
    done();
    return request;
  }
};

class TransportTest : public OrvantaTest::ClipEditFixture {
 protected:
  // A model with a built 10 s timeline, its rebuild settled.
  std::unique_ptr<VideoEditorModel> startPlaying(const VideoEditorSavedProject& seed) {
    auto model = start(seed);
    model->setPreviewPlayer(preview.player());
    clock->advance(1);
    // The opening rebuild installs its item and seeks it to the playhead.
    while (!preview.seeks.empty()) preview.complete();
    preview.loads = 0;
    MediaComposition composition;
    composition.addTrack(MediaTrackKind::video, 1);
    composition.insertEmptyTimeRange({MediaTime::fromSeconds(0), MediaTime::fromSeconds(10)});
    model->adoptComposition(composition, {});
    model->setPreviewPresented(true);
    return model;
  }
  std::unique_ptr<VideoEditorModel> startPlaying() { return startPlaying(project()); }
  // The first clip zoomed 3x and panned from x -1 at source 0 s to 1 at 4 s, selected.
  std::unique_ptr<VideoEditorModel> startPanned() {
    auto seed = project();
    seed.clips[0].cropScale = 3;
    VideoEditorClipAnimation animation;
    animation.pan = {{QUuid::createUuid(), 0, -1, 0, defaultKeyframeCurve()},
                     {QUuid::createUuid(), 4, 1, 0, defaultKeyframeCurve()}};
    seed.clips[0].animation = animation;
    auto model = startPlaying(seed);
    model->selectClip(id(*model, 0));
    return model;
  }
  FakePreview preview;
};

TEST_F(TransportTest, ScrubSeeksAreFrameSnappedAndTheNewestWins) {
  auto model = startPlaying();
  ASSERT_EQ(model->duration(), 10);
  model->setFrameRate(VideoEditorFrameRate::fps2997);
  const double frame = 1001.0 / 30000;
  model->beginScrubbing();
  model->seek(1.0);
  EXPECT_EQ(model->currentTime(), 1.0) << "the playhead keeps the unsnapped time";
  ASSERT_EQ(preview.seeks.size(), 1u);
  EXPECT_NEAR(preview.seeks.front().first.time, 29 * frame, 1e-12);
  EXPECT_NEAR(preview.seeks.front().first.tolerance, frame, 1e-12);
  model->seek(2.0);
  model->seek(3.0);
  EXPECT_EQ(preview.seeks.size(), 1u) << "one seek in flight";
  preview.complete();
  EXPECT_TRUE(preview.seeks.empty()) << "tolerant seeks wait 1/30 s after the last start";
  clock->advance(0.04);
  ASSERT_EQ(preview.seeks.size(), 1u);
  EXPECT_NEAR(preview.seeks.front().first.time, 89 * frame, 1e-12) << "the newest request, not 2.0";

  // The scrub's end is exact and follows the seek in flight at once.
  model->endScrubbing();
  preview.complete();
  ASSERT_EQ(preview.seeks.size(), 1u);
  EXPECT_EQ(preview.seeks.front().first.time, 3.0);
  EXPECT_EQ(preview.seeks.front().first.tolerance, 0);
  EXPECT_TRUE(model->playbackSeekPending());
  preview.complete();
  EXPECT_FALSE(model->playbackSeekPending());

  for (double time : {-1.0, 25.0, std::nan("")}) model->seek(time);
  EXPECT_EQ(model->currentTime(), 10);
}

// Played on from a settled seek, the player is elsewhere: a seek to the
// same time again is made again.
TEST_F(TransportTest, ASeekToTheLastSettledTimeIsMadeAgainAfterPlaying) {
  auto model = startPlaying();
  model->seek(2);
  ASSERT_EQ(preview.seeks.size(), 1u);
  preview.complete();
  EXPECT_FALSE(model->playbackSeekPending());
  model->play();
  while (!preview.seeks.empty()) preview.complete();
  preview.time = 5;
  clock->advance(0.1);
  model->pause();
  EXPECT_EQ(model->currentTime(), 5);
  model->seek(2);
  ASSERT_EQ(preview.seeks.size(), 1u);
  EXPECT_EQ(preview.seeks.front().first.time, 2);
  preview.complete();
  EXPECT_EQ(preview.time, 2);
}

TEST_F(TransportTest, EachScrubSeekBringsThePannedCropToItsTime) {
  auto model = startPanned();
  ASSERT_DOUBLE_EQ(model->previewOffset().x, -1);
  model->beginScrubbing();
  model->seek(1.0);
  ASSERT_EQ(preview.seeks.size(), 1u);
  const double first = model->previewOffset().x;
  EXPECT_GT(first, -1) << "the crop stayed where the scrub began";
  model->seek(3.0);
  preview.complete();
  clock->advance(0.04);
  ASSERT_EQ(preview.seeks.size(), 1u);
  EXPECT_GT(model->previewOffset().x, first);
  EXPECT_LT(model->previewOffset().x, 1);
}

// A seek during a trim drag reads the pan through the clip as trimmed so
// far: with 2 s cut from its start, 1 s into the clip is source second 3.
TEST_F(TransportTest, ASeekDuringATrimReadsThePanOfTheTrimmedClip) {
  auto model = startPanned();
  const auto offsetAt = [&](double time) {
    model->seek(time);
    while (!preview.seeks.empty()) preview.complete();
    return model->previewOffset().x;
  };
  const double untrimmedOne = offsetAt(1), untrimmedThree = offsetAt(3);
  ASSERT_NE(untrimmedOne, untrimmedThree);
  ASSERT_TRUE(model->updateTrim(id(*model, 0), true, 2, 100));
  EXPECT_DOUBLE_EQ(offsetAt(1), untrimmedThree);
  model->endTrim();
}

TEST_F(TransportTest, PlayWaitsForTheSeekThenRunsToTheEnd) {
  auto model = startPlaying();
  model->seek(9.99);
  model->play();
  EXPECT_TRUE(model->isPlaying());
  EXPECT_FALSE(preview.playing) << "a play during a seek waits for it";
  preview.complete();
  // Within 0.02 s of the end, play starts over from 0.
  EXPECT_EQ(model->currentTime(), 0);
  EXPECT_FALSE(preview.playing);
  preview.complete();
  EXPECT_TRUE(preview.playing);
  preview.time = 4.2;
  clock->advance(0.1);
  EXPECT_EQ(model->currentTime(), 4.2);
  preview.time = 9.99;
  clock->advance(0.1);
  EXPECT_FALSE(model->isPlaying());
  EXPECT_FALSE(preview.playing);
  EXPECT_EQ(model->currentTime(), 10);

  // Nothing plays while a rebuild is pending.
  model->setClipSpeed(id(*model, 0), 2);
  ASSERT_TRUE(model->isRebuilding());
  model->play();
  EXPECT_FALSE(model->isPlaying());
}

TEST_F(TransportTest, ALoopRewindsToItsStartAndKeepsPlaying) {
  auto model = startPlaying();
  model->selectClip(id(*model, 1));
  model->loopSelection();
  model->play();
  // Before the loop: play starts at its start (4 s) once the seek settles.
  EXPECT_EQ(model->currentTime(), 4);
  preview.complete();
  EXPECT_TRUE(preview.playing);
  preview.time = 8;
  clock->advance(0.1);
  EXPECT_EQ(model->currentTime(), 4);
  EXPECT_TRUE(model->isPlaying());
  // The player played on from its settled seek: the rewind seeks it again.
  ASSERT_EQ(preview.seeks.size(), 1u);
  EXPECT_EQ(preview.complete().time, 4);
  model->playbackEnded();
  EXPECT_TRUE(model->isPlaying());
  EXPECT_EQ(model->currentTime(), 4);

  // With the loop off, the item's end stops playback there.
  model->toggleLoop();
  model->play();
  model->playbackEnded();
  EXPECT_FALSE(model->isPlaying());
  EXPECT_EQ(model->currentTime(), 10);
}

TEST_F(TransportTest, AHiddenIdlePreviewReleasesItsItemAfterFifteenSeconds) {
  auto model = startPlaying();
  model->setPreviewPresented(false);
  model->pause();
  clock->advance(14.9);
  EXPECT_TRUE(preview.hasItem);
  clock->advance(0.2);
  EXPECT_FALSE(preview.hasItem);
  EXPECT_TRUE(model->isPreviewSuspended());

  // A seek brings the item back, and, left idle, it goes again.
  model->seek(3);
  EXPECT_EQ(preview.loads, 1);
  while (!preview.seeks.empty()) preview.complete();
  clock->advance(15.1);
  EXPECT_FALSE(preview.hasItem);

  // Play builds a new item and seeks it exactly before it starts.
  model->seek(3);
  EXPECT_EQ(preview.loads, 2);
  model->play();
  EXPECT_TRUE(model->isPlaying());
  ASSERT_FALSE(preview.seeks.empty());
  while (!preview.seeks.empty()) preview.complete();
  EXPECT_TRUE(preview.playing);

  // Shown again before the 15 s run out, the item stays.
  model->pause();
  clock->advance(10);
  model->setPreviewPresented(true);
  clock->advance(10);
  EXPECT_TRUE(preview.hasItem);
}

// An import holds the item while it runs; one that added nothing, so
// rebuilds nothing, still lets the idle preview go afterwards.
TEST_F(TransportTest, AnImportThatAddedNothingStillLetsTheHiddenPreviewGo) {
  auto model = startPlaying();
  model->setPreviewPresented(false);
  model->pause();
  const QString junk = temporary.filePath(QStringLiteral("junk.mov"));
  {
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
  }
  const std::size_t clips = model->clips().size();
  model->importMedia({QUrl::fromLocalFile(junk)});
  ASSERT_TRUE(model->isImporting());
  clock->advance(16);
  EXPECT_TRUE(preview.hasItem) << "kept while importing";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isImporting(); }, 20000));
  EXPECT_EQ(model->clips().size(), clips) << "nothing added";
  clock->advance(15.1);
  EXPECT_FALSE(preview.hasItem);
}

TEST_F(TransportTest, AVideoTrimShowsItsSourceWithOneExactSeekInFlight) {
  auto model = startPlaying();
  model->setModifierSource([] { return Qt::AltModifier; });
  model->seek(5);
  preview.complete();
  const QUuid trimmed = id(*model, 1);
  model->updateTrim(trimmed, true, 1, 1000);
  EXPECT_EQ(preview.source, clip(*model, 1).url);
  ASSERT_EQ(preview.seeks.size(), 1u);
  EXPECT_EQ(preview.seeks.front().first, (VideoEditorPlaybackSeek::Request{1, 0}));
  model->updateTrim(trimmed, true, 2, 1000);
  model->updateTrim(trimmed, true, 1.5, 1000);
  EXPECT_EQ(model->trimPreviewSourceTime(), 1.5);
  EXPECT_EQ(preview.seeks.size(), 1u);
  preview.complete();
  ASSERT_EQ(preview.seeks.size(), 1u);
  EXPECT_EQ(preview.seeks.front().first.time, 1.5) << "the newest target, not 2";
  // The end edge shows the last frame before the end point.
  model->updateTrim(trimmed, false, 1, 1000);
  EXPECT_DOUBLE_EQ(*model->trimPreviewSourceTime(), 3 - 1.0 / 600);
  preview.complete();
  preview.complete();
  EXPECT_TRUE(preview.seeks.empty());
  model->updateTrim(trimmed, false, 1, 1000);
  EXPECT_TRUE(preview.seeks.empty()) << "that frame is shown already";

  // The end brings the timeline back at the playhead.
  const int loads = preview.loads;
  model->endTrim();
  EXPECT_FALSE(model->trimPreviewSourceTime());
  EXPECT_EQ(preview.loads, loads + 1);
  ASSERT_EQ(preview.seeks.size(), 1u);
  EXPECT_EQ(preview.seeks.front().first, (VideoEditorPlaybackSeek::Request{5, 0}));
  // An audio clip's trim keeps the timeline in the viewer.
  model->updateTrim(id(*model, 4), true, 1, 1000);
  EXPECT_FALSE(model->trimPreviewSourceTime());
  model->endTrim();
}

// A reversed clip's edges are times of its reversed copy, so the viewer
// shows that copy once it exists, and the working media until then.
TEST_F(TransportTest, AReversedClipsTrimShowsItsReversedCopy) {
  const QString copyPath = QDir(temporary.path()).filePath(QStringLiteral("reversed.mov"));
  const auto copy = std::make_shared<const VideoEditorPreparedAudio>(QUrl::fromLocalFile(copyPath), false);
  struct Case {
    const char* name;
    bool hasCopy;
  };
  for (const auto& c : {Case{"with its copy", true}, Case{"before its copy", false}}) {
    SCOPED_TRACE(c.name);
    preview.source = QUrl();
    auto model = startPlaying();
    model->setModifierSource([] { return Qt::AltModifier; });
    auto clips = model->clips();
    clips[1].isReversed = true;
    if (c.hasCopy) clips[1].reversedMedia = clipMedia(copy);
    model->setClips(std::move(clips));
    model->updateTrim(id(*model, 1), true, 1, 1000);
    EXPECT_EQ(preview.source, c.hasCopy ? QUrl::fromLocalFile(copyPath) : clip(*model, 1).url);
    model->endTrim();
  }
}

TEST_F(TransportTest, ColourEditsWhilePausedRedrawTheFrameOnceAfterTheirBurst) {
  auto model = startPlaying();
  const QUuid clipID = id(*model, 0);
  // Ten slider steps within 30 ms: one redraw 33 ms after the first, showing the last.
  for (int step = 1; step <= 10; ++step) {
    model->setClipBrightness(clipID, step * 0.05);
    clock->advance(0.003);
  }
  EXPECT_EQ(preview.redraws, 0);
  clock->advance(0.004);
  EXPECT_EQ(preview.redraws, 1);
  EXPECT_DOUBLE_EQ(model->previewColorState()->find(clipID)->brightness, 0.5);
  clock->advance(1);
  EXPECT_EQ(preview.redraws, 1);

  // While playing every frame reads the table, so nothing is scheduled.
  model->play();
  ASSERT_TRUE(model->isPlaying());
  model->setClipSaturation(clipID, 1.5);
  EXPECT_FALSE(model->isColorPreviewRefreshPending());
  clock->advance(0.05);
  model->pause();
  EXPECT_EQ(preview.redraws, 1);
  model->setClipExposure(clipID, 0.5);
  clock->advance(0.034);
  EXPECT_EQ(preview.redraws, 2);

  // A crop gesture redraws at once; a seek in flight composes from the tables itself.
  model->updatePreviewCropScale(2);
  EXPECT_EQ(preview.redraws, 3);
  model->seek(4);
  model->setClipExposure(clipID, 0.25);
  clock->advance(0.034);
  EXPECT_EQ(preview.redraws, 3);
}

}  // namespace

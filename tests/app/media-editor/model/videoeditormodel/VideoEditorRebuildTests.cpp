// The timeline rebuild with the real engine on small ffmpeg files: what a
// rebuild publishes and hands the player, a superseded run publishing
// nothing, the empty timeline, and the failure line with its retry.
#include <QFile>
#include <QThreadPool>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"
#include "tests/app/support/EventWait.h"
#include "tests/app/support/MediaFixtures.h"

namespace {

using namespace Orvanta;

// Runs the timeline rebuild on real media files and watches its outcome through a counting player
// and the model's public state. A test seeds a project, attaches the player, then moves the
// hand-driven clock past the rebuild's delay and waits in real time for the engine to end. The
// player's callbacks share the load and release counters with the test body, so the counts tell
// which runs reached the player. Failed builds are expected to end as well, leaving a feedback
// line and blocking export until a later build succeeds.
class RebuildTest : public OrvantaTest::ClipEditFixture {
 protected:
  OrvantaTest::MediaFixtures media;
  QString movie;
  int loads = 0, releases = 0;
  bool hasItem = false;

  void SetUp() override {
    ORVANTA_REQUIRE_MEDIA_TOOLS(media);
    // Two seconds of picture with a tone. Both streams matter, since the tests look at the picture
    // composition as well as the audio mix.
    auto made = media.make("movie.mp4", {"-f", "lavfi", "-i", "testsrc2=duration=2:size=160x90:rate=30", "-f",
                                         "lavfi", "-i", "sine=frequency=440:duration=2", "-c:v", "libx264", "-c:a",
                                         "aac", "-shortest"});
    ASSERT_TRUE(made) << made.error().toStdString();
    movie = *made;
  }

  // V1 holds one clip of `path`, A1 nothing.
  std::unique_ptr<VideoEditorModel> startWith(const QString& path) {
    auto seed = project();
    seed.clips = {OrvantaTest::clipEditSavedClip(v1, VideoEditorMediaKind::video, 2)};
    seed.clips[0].sourcePath = path;
    // Without this the clip's sound would stay out of the timeline, and the tests that read the
    // audio mix would have no input to look at.
    seed.clips[0].includesAudio = true;
    // A whole waveform already, so no waveform work outlives the test.
    seed.clips[0].waveformPeaks = std::vector<float>(180, 0.5f);
    return startWithPlayer(seed);
  }

  std::unique_ptr<VideoEditorModel> startWithPlayer(const VideoEditorSavedProject& seed) {
    auto model = start(seed);
    VideoEditorPreviewPlayer player;
    // The callbacks point at the fixture, which outlives the models because the tests hold those
    // as locals.
    player.hasItem = [this] { return hasItem; };
    player.loadComposition = [this] {
      hasItem = true;
      ++loads;
    };
    player.loadSource = [](const QUrl&) {};
    player.releaseItem = [this] {
      hasItem = false;
      ++releases;
    };
    player.play = [] {};
    player.pause = [] {};
    player.currentTime = [] { return 0.0; };
    // The load count doubles as the item's identity, so a newly loaded item differs from the one
    // before it.
    player.seeking.currentItem = [this] { return std::uint64_t(loads); };
    player.seeking.seek = [](const VideoEditorPlaybackSeek::Request&, std::function<void()> done) { done(); };
    model->setPreviewPlayer(std::move(player));
    return model;
  }

  // Two kinds of time meet here. The step on the fixture's clock gets past the delay before a
  // rebuild starts; the engine then works in real time, so the event loop runs for up to ten
  // seconds. A failed build also counts as settled, so callers must check the outcome themselves.
  bool settle(VideoEditorModel& model) {
    clock->advance(0.06);
    return QTest::qWaitFor([&] { return !model.isRebuilding(); }, 10000);
  }
};

TEST_F(RebuildTest, APublishedRebuildGivesThePlayerItsItemAndAllowsExport) {
  auto model = startWith(movie);
  EXPECT_TRUE(model->isRebuilding()) << "opening a project asks for a rebuild";
  EXPECT_FALSE(model->canExport());
  ASSERT_TRUE(settle(*model));
  ASSERT_TRUE(model->hasComposition());
  EXPECT_EQ(loads, 1);
  EXPECT_NEAR(model->duration(), 2, 1e-6);
  // Equal numbers mean that what the player holds matches the latest request.
  EXPECT_EQ(model->builtGeneration(), model->rebuildGeneration());
  EXPECT_TRUE(model->canExport());
  EXPECT_FALSE(model->preparationStatus().has_value());
  const auto item = model->makePlayerItem();
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->composition.track(100), nullptr);
  EXPECT_EQ(item->audioMix.inputs.size(), 1u) << "the clip's sound has its lane";
}

TEST_F(RebuildTest, ASupersededRunPublishesNothing) {
  auto model = startWith(movie);
  clock->advance(0.06);  // the first run starts and waits for its probe
  // A change made while the first run is under way asks for a second one. Both could finish, but
  // only the second knows the new volume.
  model->setClipVolume(id(*model, 0), 0.5);
  ASSERT_TRUE(settle(*model));
  EXPECT_EQ(loads, 1) << "only the newer run installs an item";
  // 0.5 has an exact float value, so plain equality is enough to tell the newer run's mix from the
  // older one's.
  EXPECT_EQ(model->makePlayerItem()->audioMix.inputs.at(0).volumePoints.at(0).volume, 0.5f);
  EXPECT_TRUE(model->canExport());
}

TEST_F(RebuildTest, AFailedRebuildSaysWhyKeepsTheOldItemAndCanBeRetried) {
  const QString broken = media.path("broken.mp4");
  {
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The inner scope closes the file, so these bytes are on disk before the model reads them.
    file.write("not a movie at all");
  }
  auto model = startWith(broken);
  ASSERT_TRUE(settle(*model));
  EXPECT_TRUE(model->rebuildFailed());
  ASSERT_TRUE(model->feedback().has_value());
  EXPECT_TRUE(model->feedback()->startsWith(QStringLiteral("Timeline update failed: "))) << model->feedback()->toStdString();
  EXPECT_FALSE(model->canExport());
  EXPECT_EQ(loads, 0);
  EXPECT_FALSE(model->clips()[0].isOffline) << "the file is there, only unreadable";

  // QFile::copy does not overwrite, so the broken file has to go first. The good movie then takes
  // the same path, and the clip needs no change before the retry.
  ASSERT_TRUE(QFile::remove(broken));
  ASSERT_TRUE(QFile::copy(movie, broken));
  model->retryTimelineRebuild();
  EXPECT_FALSE(model->feedback().has_value()) << "a new request clears the line";
  ASSERT_TRUE(settle(*model));
  EXPECT_FALSE(model->rebuildFailed());
  EXPECT_EQ(loads, 1);
  EXPECT_TRUE(model->canExport());
}

TEST_F(RebuildTest, AnMP3ThatCannotBeDecodedFailsTheBuildAndTakesNoClipOffline) {
  const QString broken = media.path("broken.mp3");
  {
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a song at all");
  }
  auto seed = project();
  // A video clip and an audio clip share the one unreadable file, so both kinds are checked for
  // staying online.
  seed.clips = {OrvantaTest::clipEditSavedClip(v1, VideoEditorMediaKind::video, 2),
                OrvantaTest::clipEditSavedClip(a1, VideoEditorMediaKind::audio, 2)};
  for (auto& clip : seed.clips) {
    clip.sourcePath = broken;
    clip.hasAudio = true;
    clip.includesAudio = true;
    clip.waveformPeaks = std::vector<float>(180, 0.5f);
  }
  auto model = startWithPlayer(seed);
  ASSERT_TRUE(settle(*model));
  EXPECT_TRUE(model->rebuildFailed());
  ASSERT_TRUE(model->feedback().has_value());
  EXPECT_TRUE(model->feedback()->startsWith(QStringLiteral("Timeline update failed: "))) << model->feedback()->toStdString();
  EXPECT_TRUE(std::ranges::none_of(model->clips(), [](const auto& clip) { return clip.isOffline; }));
  model->exportMovie(QUrl::fromLocalFile(media.path("out.mp4")), VideoEditorExportResolution::hd);
  // The refusal replaces the failure line, and it is compared in full because it is the only sign
  // that the export did not start.
  EXPECT_EQ(model->feedback(), QStringLiteral("Wait for a successful timeline rebuild before exporting."));
}

// A reversal that fails (here: a "video" clip whose file holds only sound)
// fails the build: the line still names the clip, which stays online
// without a reversed copy, and export waits for a good rebuild.
TEST_F(RebuildTest, AReversalThatFailsFailsTheBuildAndTakesNoClipOffline) {
  auto made = media.make("tone.wav", {"-f", "lavfi", "-i", "sine=frequency=440:duration=2"});
  ASSERT_TRUE(made) << made.error().toStdString();
  auto seed = project();
  seed.clips = {OrvantaTest::clipEditSavedClip(v1, VideoEditorMediaKind::video, 2)};
  seed.clips[0].sourcePath = *made;
  // The reversal needs pictures, and this file has none.
  seed.clips[0].isReversed = true;
  seed.clips[0].waveformPeaks = std::vector<float>(180, 0.5f);
  auto model = startWithPlayer(seed);
  ASSERT_TRUE(settle(*model));
  EXPECT_TRUE(model->rebuildFailed());
  ASSERT_TRUE(model->feedback().has_value());
  EXPECT_TRUE(model->feedback()->startsWith(QStringLiteral("Timeline update failed: "))) << model->feedback()->toStdString();
  // The status stays after the failure, which is how the user can still see the clip concerned,
  // here titled "Clip".
  EXPECT_EQ(model->preparationStatus(), QStringLiteral("Reversing clip: Clip\u2026"));
  EXPECT_FALSE(model->clips()[0].isOffline);
  EXPECT_EQ(model->reversedMedia(model->clips()[0].id), nullptr);
  EXPECT_EQ(loads, 0);
  model->exportMovie(QUrl::fromLocalFile(media.path("out.mp4")), VideoEditorExportResolution::hd);
  EXPECT_EQ(model->feedback(), QStringLiteral("Wait for a successful timeline rebuild before exporting."));
}

TEST_F(RebuildTest, AnEmptiedTimelineTakesThePlayersItem) {
  auto model = startWith(movie);
  ASSERT_TRUE(settle(*model));
  ASSERT_TRUE(model->videoComposition().has_value());
  // Moves away from zero first, so that the position of 0 checked below can only come from a
  // reset.
  model->seek(1.5);
  model->setClips({});
  model->requestTimelineRebuild();
  ASSERT_TRUE(settle(*model));
  EXPECT_EQ(releases, 1);
  EXPECT_FALSE(model->hasComposition());
  EXPECT_FALSE(model->videoComposition().has_value()) << "no pictures of the old timeline stay behind";
  EXPECT_EQ(model->duration(), 0);
  EXPECT_EQ(model->currentTime(), 0);
  // An empty timeline counts as a finished build, although no item was loaded for it.
  EXPECT_EQ(model->builtGeneration(), model->rebuildGeneration());
}

TEST_F(RebuildTest, ARedrawBegunBeforeAPublishedRebuildLeavesTheNewItemsPictures) {
  // A copy under its own path, so it can be replaced later without touching the first clip's file.
  const QString second = media.path("second.mp4");
  ASSERT_TRUE(QFile::copy(movie, second));
  auto seed = project();
  seed.clips = {OrvantaTest::clipEditSavedClip(v1, VideoEditorMediaKind::video, 2),
                OrvantaTest::clipEditSavedClip(v1, VideoEditorMediaKind::video, 2)};
  // The pairs hold pointers to the clips, so the loop edits the seed itself and not copies.
  for (auto& [clip, path] : {std::pair{&seed.clips[0], movie}, std::pair{&seed.clips[1], second}}) {
    clip->sourcePath = path;
    clip->includesAudio = true;
    clip->waveformPeaks = std::vector<float>(180, 0.5f);
  }
  auto model = startWithPlayer(seed);
  ASSERT_TRUE(settle(*model));
  ASSERT_TRUE(model->videoComposition().has_value());

  // The second file becomes a pipe, so the redraw that reads it waits on it
  // while the timeline is rebuilt without that clip.
  ASSERT_TRUE(QFile::remove(second));
  ASSERT_EQ(::mkfifo(second.toLocal8Bit().constData(), 0600), 0);
  model->setClipOpacity(id(*model, 0), 0.5);
  // Lets the redraw asked for by the opacity change begin; it then reaches for the second clip's
  // file.
  clock->advance(0.03);
  int writer = -1;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return (writer = ::open(second.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK)) >= 0; }, 10000))
      << "the redraw reads the second clip's file";
  model->removeClip(id(*model, 1));
  // The results are stored and asserted only after the readers have been answered. An assertion
  // here would leave the test early with a pool thread still stuck on the pipe.
  const bool published = settle(*model);
  const bool pictured = model->videoComposition().has_value();

  // The redraw now finds no movie there and ends; every reader the probe
  // opens is answered until the pool is idle.
  const auto answer = [&](int fd) {
    // Writes the eleven bytes of the text; the close that follows gives the reader its end of
    // file.
    [[maybe_unused]] const auto written = ::write(fd, "not a movie", 11);
    ::close(fd);
  };
  answer(writer);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        if (const int fd = ::open(second.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK); fd >= 0) answer(fd);
        // Waits 20 ms per round and reports whether the pool is idle. If not, the next round looks
        // for another reader to answer.
        return QThreadPool::globalInstance()->waitForDone(20);
      },
      10000));
  ASSERT_TRUE(published);
  ASSERT_TRUE(pictured);
  // Results come back to the model as posted events, so these must be delivered before the last
  // check means something.
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
  EXPECT_TRUE(model->videoComposition().has_value()) << "the older redraw's failure reached the new item";
}

}  // namespace

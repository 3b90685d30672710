// The editor's preview through the engine's player on a private null sink,
// recorded from its monitor with parec: a 2 s 1 kHz clip at level 0.5 is
// 6 dB below level 1, a muted track is silent, a +12 dB band at 1 kHz is
// 12 dB louder. A movie that stood paused plays from its start and keeps
// time with the server, without one and with one that does not answer; a
// play asked for while the preview's item is remade under a seek starts.
#include <QElapsedTimer>
#include <QStandardPaths>

#include <cmath>
#include <optional>
#include <utility>

#include "app/support/EventWait.h"
#include "app/support/NoSoundServer.h"
#include "app/support/PrivateSoundServer.h"
#include "app/support/SinkMonitorSamples.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"
#include "tests/app/support/MediaFixtures.h"
#include "tests/app/support/LoadedVideoEditor.h"

namespace {

using namespace Orvanta;

constexpr int rate = 48'000;

class EditorPlayback : public OrvantaTest::PrivateSoundServerTest {
 protected:
  void SetUp() override {
    PrivateSoundServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ORVANTA_REQUIRE_MEDIA_TOOLS(media_);
    if (QStandardPaths::findExecutable("parec").isEmpty()) {
      if (OrvantaTest::runsInCI()) FAIL() << "parec is needed under CI";
      GTEST_SKIP() << "parec is not installed";
    }
    auto tone = media_.make("tone.wav", {"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000:duration=2"});
    ASSERT_TRUE(tone) << tone.error().toStdString();
    tone_ = *tone;
    recordTheSinkMonitor(recorder_, recorded_, 1);
  }

  void TearDown() override {
    recorder_.process.kill();
    recorder_.process.waitForFinished(5000);
    PrivateSoundServerTest::TearDown();
  }

  // Plays the one-clip project through the editor and answers the RMS of
  // 0.8 s from its middle as heard.
  // The project of one clip of `path` on one track, stored in `folder`, then
  // a model over it with its player, once its composition is built.
  static std::unique_ptr<VideoEditorModel> oneClipModel(const QTemporaryDir& folder, VideoEditorMediaKind kind,
                                                        const QString& path, double seconds,
                                                        const std::function<void(VideoEditorSavedProject&)>& shape) {
    const std::filesystem::path root = std::filesystem::path(folder.path().toStdString()) / "Video Editor";
    const QUuid track = QUuid::createUuid();
    VideoEditorSavedProject project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Clip");
    project.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    project.updatedAt = project.createdAt;
    const auto trackName = kind == VideoEditorMediaKind::audio ? "A1" : "V1";
    project.tracks = std::vector<VideoEditorTrack>{{track, kind, trackName, {}, {}, {}}};
    auto clip = OrvantaTest::clipEditSavedClip(track, kind, seconds);
    clip.sourcePath = path;
    project.clips = {clip};
    shape(project);
    std::filesystem::create_directories(root);
    std::ofstream(root / "projects.json", std::ios::binary) << *encodeArchive({1, project.id, {project}});
    // As the application does: the player is attached before the archive
    // is read, so the first composition becomes its item.
    auto model = std::make_unique<VideoEditorModel>(root);
    model->attachMediaPlayer();
    OrvantaTest::waitForProjectsLoad(*model);
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->hasComposition() && !model->isRebuilding(); }, 30'000));
    return model;
  }

  double playedRMS(const std::function<void(VideoEditorSavedProject&)>& shape) {
    QTemporaryDir folder;
    auto held = oneClipModel(folder, VideoEditorMediaKind::audio, tone_, 2, [&](VideoEditorSavedProject& project) {
      project.clips[0].waveformPeaks = std::vector<float>(180, 0.5f);
      shape(project);
    });
    VideoEditorModel& model = *held;
    EXPECT_TRUE(OrvantaTest::waitUntil([&] { return !model.playbackSeekPending(); })) << "the first seek settles";
    const auto from = static_cast<std::size_t>(recorded_.size()) / sizeof(float);
    model.play();
    EXPECT_TRUE(model.isPlaying());
    const std::size_t wanted = from + std::size_t(1.6 * rate);
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::size_t(recorded_.size()) / sizeof(float) >= wanted; }, 10'000));
    model.pause();
    EXPECT_FALSE(model.isPlaying());
    const auto samples = OrvantaTest::recordedSamples(recorded_);
    double sum = 0;
    const std::size_t begin = from + std::size_t(0.6 * rate), end = from + std::size_t(1.4 * rate);
    for (std::size_t i = begin; i < end && i < samples.size(); ++i) sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(end - begin));
  }

  // 6 s of a moving test pattern with a tone.
  std::expected<QString, QString> patternMovie() const {
    return media_.make("pattern.mp4", {"-f", "lavfi", "-i", "testsrc2=duration=6:size=640x360:rate=30", "-f", "lavfi",
                                       "-i", "sine=frequency=440:sample_rate=48000:duration=6", "-pix_fmt", "yuv420p",
                                       "-c:a", "aac", "-shortest"});
  }

  OrvantaTest::MediaFixtures media_;
  QString tone_;
  // In this order: the recorder stops before what it writes into goes.
  QByteArray recorded_;
  OrvantaTest::ChildProcess recorder_;
};

TEST_F(EditorPlayback, LevelMuteAndABandSoundAsSet) {
  const double reference = playedRMS([](VideoEditorSavedProject&) {});
  ASSERT_GT(reference, 0.02) << "the tone is heard";
  const double half = playedRMS([](VideoEditorSavedProject& p) { p.clips[0].volume = 0.5; });
  EXPECT_NEAR(20 * std::log10(half / reference), -6.02, 0.3);
  const double muted = playedRMS([](VideoEditorSavedProject& p) { (*p.tracks)[0].muted = true; });
  EXPECT_LT(muted, reference * 0.01);
  const double band = playedRMS([](VideoEditorSavedProject& p) {
    VideoEditorEqualizer equalizer;
    equalizer.gains = std::vector<double>(31, 0);
    equalizer.gains[17] = 12;  // 1 kHz
    p.clips[0].equalizer = equalizer;
  });
  EXPECT_NEAR(20 * std::log10(band / reference), 12, 0.5);
}

}  // namespace

namespace {

// How a movie that stood paused plays: the playhead moves within a deadline,
// from the movie's start (never ahead of the time since play, which it would
// be if the paused wait were counted), and then keeps the wall clock's time.
void playsFromItsStartAndKeepsTime(VideoEditorModel& model) {
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return !model.playbackSeekPending(); })) << "the first seek settles";
  // Stood paused: this time must not be counted once it plays.
  QTest::qWait(2000);
  QElapsedTimer sincePlay;
  sincePlay.start();
  model.play();
  ASSERT_TRUE(model.isPlaying());
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return model.currentTime() > 0; })) << "the playhead stood at the start";
  const double first = model.currentTime();
  EXPECT_LE(first, double(sincePlay.elapsed()) / 1000 + 0.15) << "the paused wait was counted";
  // A window of a second and a half of movie, against the wall clock.
  QElapsedTimer window;
  window.start();
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return model.currentTime() >= first + 1.5; }))
      << "the playhead stopped at " << model.currentTime();
  const double rate = (model.currentTime() - first) / (double(window.elapsed()) / 1000);
  EXPECT_NEAR(rate, 1, 0.2) << "the playhead keeps time";
  model.pause();
}

// With the sound server, without one, with one that never answers and with
// one that stops answering once the movie is loaded: without its answers the
// picture plays on the monotonic clock.
TEST_F(EditorPlayback, AMoviePausedAWhilePlaysFromItsStartAndKeepsTime) {
  auto movie = patternMovie();
  ASSERT_TRUE(movie) << movie.error().toStdString();
  enum class Server { answering, none, stopsAnswering, neverAnswers };
  const std::pair<Server, const char*> servers[] = {{Server::answering, "answering"},
                                                    {Server::none, "none"},
                                                    {Server::stopsAnswering, "stops answering"},
                                                    {Server::neverAnswers, "never answers"}};
  for (const auto& [server, name] : servers) {
    SCOPED_TRACE(name);
    std::optional<OrvantaTest::NoSoundServer> none;
    if (server == Server::none) none.emplace(runtime_.filePath("no-server"));
    // Last: the server does not come back.
    if (server == Server::neverAnswers) ASSERT_TRUE(hangServer());
    QTemporaryDir folder;
    auto held = oneClipModel(folder, VideoEditorMediaKind::video, *movie, 6, [](VideoEditorSavedProject&) {});
    ASSERT_TRUE(held->hasComposition());
    if (server == Server::stopsAnswering) pauseServer();
    playsFromItsStartAndKeepsTime(*held);
    held.reset();
    resumeServer();
  }
}

// The preview's item is made again (a meter starts to listen, as the
// editor's output meters do) while a seek runs: the play asked for meanwhile
// starts once the seek is done on the new item, from where it went.
TEST_F(EditorPlayback, APlayAskedForWhileTheItemIsRemadeUnderASeekStartsFromTheSeek) {
  auto movie = patternMovie();
  ASSERT_TRUE(movie) << movie.error().toStdString();
  QTemporaryDir folder;
  auto held = oneClipModel(folder, VideoEditorMediaKind::video, *movie, 6, [](VideoEditorSavedProject&) {});
  VideoEditorModel& model = *held;
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return !model.playbackSeekPending(); })) << "the first seek settles";
  model.seek(2);
  ASSERT_TRUE(model.playbackSeekPending());
  model.addMeterUser();
  model.play();
  EXPECT_TRUE(model.isPlaying());
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return model.currentTime() > 2.2; }))
      << "the playhead stood at " << model.currentTime();
  EXPECT_LT(model.currentTime(), 4) << "it played from the seek";
  model.pause();
  model.removeMeterUser();
}

}  // namespace

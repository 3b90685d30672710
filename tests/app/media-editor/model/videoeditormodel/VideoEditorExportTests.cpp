// The export with the real engine on small ffmpeg files, every output read
// back with ffprobe: movie sizes per aspect, the range, sound, the index
// first; M4A with silence to the timeline's end; MP3's rate, channels and
// exact length; separate tracks; and the ends of a run: cancellation, a
// project switch, a destination that is a source, an old file kept.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

#include "app/platform/threads/SeparateArenaWorker.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"
#include "tests/app/support/MediaFixtures.h"

namespace {

using namespace Orvanta;

// Each test has the same course: startWith() opens a seeded project over real media,
// exportTimeline() starts or refuses a run, finish() turns the event loop until the run is over,
// and the result message and the files on disk are then compared. The media, the output folder and
// the working folder are fresh for each test.
class ExportTest : public OrvantaTest::ClipEditFixture {
 protected:
  OrvantaTest::MediaFixtures media;
  QString movie;
  QString voice;
  // Exports go here and leftovers() scans it. It is kept apart from the working folder so that a
  // file found in either one shows which stage left it.
  QTemporaryDir output;
  QTemporaryDir working;

  void SetUp() override {
    ORVANTA_REQUIRE_MEDIA_TOOLS(media);
    // Both inputs last 2 s and -shortest ends the file with the shorter one. The source is
    // 320x180, so the larger sizes the tests expect have to come from the export's settings.
    auto made = media.make("movie.mp4", {"-f", "lavfi", "-i", "testsrc2=duration=2:size=320x180:rate=30", "-f",
                                         "lavfi", "-i", "sine=frequency=440:duration=2", "-c:v", "libx264", "-c:a",
                                         "aac", "-shortest"});
    ASSERT_TRUE(made) << made.error().toStdString();
    movie = *made;
    auto sine = media.make("voice.m4a", {"-f", "lavfi", "-i", "sine=frequency=660:duration=2", "-c:a", "aac"});
    ASSERT_TRUE(sine) << sine.error().toStdString();
    voice = *sine;
  }

  // V1 holds the movie; with `voiceTrack`, A1 (named "Dialogue") holds the
  // voice too; `titleEnd` adds a title that carries the timeline past the media.
  std::unique_ptr<VideoEditorModel> startWith(VideoEditorCropAspect aspect, bool voiceTrack = false,
                                              std::optional<double> titleEnd = std::nullopt, bool movieSound = true) {
    auto seed = project();
    (*seed.tracks)[2].name = QStringLiteral("Dialogue");
    seed.cropAspect = aspect;
    seed.clips = {OrvantaTest::clipEditSavedClip(v1, VideoEditorMediaKind::video, 2)};
    seed.clips[0].sourcePath = movie;
    seed.clips[0].includesAudio = movieSound;
    // A full set of 180 peaks means that opening the project starts no waveform extraction for
    // this clip, so no such work runs beside the export.
    seed.clips[0].waveformPeaks = std::vector<float>(180, 0.5f);
    if (voiceTrack) {
      auto sound = OrvantaTest::clipEditSavedClip(a1, VideoEditorMediaKind::audio, 2);
      sound.sourcePath = voice;
      sound.includesAudio = true;
      sound.waveformPeaks = std::vector<float>(180, 0.5f);
      seed.clips.push_back(sound);
    }
    // The title starts at 0, so titleEnd is also its length: 3.5 makes the timeline 3.5 s long
    // over 2 s of media.
    if (titleEnd) seed.textClips = {OrvantaTest::clipEditTitle(0, *titleEnd)};
    auto model = start(seed);
    model->setExportWorkingFolder(std::filesystem::path(working.path().toStdString()));
    // The pending rebuild waits on the fixture's clock, which is moved by hand. Without this step
    // the wait below would run into its 20 s limit, as real time alone does not start the rebuild.
    clock->advance(0.06);
    // These are EXPECT and not ASSERT because gtest's fatal checks need a function that returns
    // void, and this one returns the model.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model->isRebuilding(); }, 20000));
    EXPECT_TRUE(model->canExport());
    return model;
  }

  QString target(const QString& name) const { return QDir(output.path()).filePath(name); }

  // True means the run has ended, not that it succeeded: a cancelled or failed export also ends
  // with isExporting() false. Callers therefore check exportResultMessage() next.
  static bool finish(VideoEditorModel& model) {
    return QTest::qWaitFor([&] { return !model.isExporting(); }, 120000);
  }

  nlohmann::json probe(const QString& file) {
    auto info = media.ffprobeJSON(file);
    EXPECT_TRUE(info) << info.error().toStdString();
    return info.value_or(nlohmann::json::object());
  }

  // Gives the first stream of the type, or null when there is none. The pointer leads into the
  // caller's JSON, so the probe result has to be kept in a variable for as long as the stream is
  // read.
  static const nlohmann::json* stream(const nlohmann::json& info, const char* type) {
    for (const auto& entry : info["streams"]) {
      if (entry.value("codec_type", "") == type) return &entry;
    }
    return nullptr;
  }

  // Hidden staging files or folders the export left in the output folder.
  QStringList leftovers() const {
    // QDir leaves dot names out unless Hidden is set. The filter matches part of a name, and its
    // leading dot keeps a finished Orvanta-Tracks- folder from counting as a leftover.
    return QDir(output.path()).entryList(QDir::Hidden | QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)
        .filter(QStringLiteral(".Orvanta-"));
  }
};

TEST_F(ExportTest, AMovieHasTheAspectsEvenSizeTheRangeSoundAndItsIndexFirst) {
  struct Case {
    VideoEditorCropAspect aspect;
    int width, height;
  };
  // At fullHD the cinema shape keeps 1920 as its width and gets an even height of 822, while the
  // vertical shape has 1920 as its height and 1080 across.
  for (const Case& c : {Case{VideoEditorCropAspect::cinema, 1920, 822}, Case{VideoEditorCropAspect::vertical, 1080, 1920}}) {
    SCOPED_TRACE(c.width);
    auto model = startWith(c.aspect);
    const QString file = target(QStringLiteral("movie-%1.mp4").arg(c.width));
    // After the resolution come the audio-only flag, the MP3 settings, the range and the
    // separate-tracks flag. No MP3 settings means AAC sound, and no range means the export is not
    // limited to a part of the timeline.
    model->exportTimeline(QUrl::fromLocalFile(file), VideoEditorExportResolution::fullHD, false, std::nullopt,
                          VideoEditorModel::ExportRange{0.5, 1.5}, false);
    // A refused export leaves this false straight after the call, so the check tells a refusal
    // from a run that fails later.
    ASSERT_TRUE(model->isExporting());
    // The count is read before finish(), since the memory may already be returned while finish()
    // is turning the event loop. Read later, it could include that return and the wait below would
    // see no rise.
    const auto trims = freedMemoryReturns();
    ASSERT_TRUE(finish(*model));
    // What the encoder freed goes back to the system once the run is over.
    EXPECT_TRUE(QTest::qWaitFor([&] { return freedMemoryReturns() > trims; }, 10000));
    ASSERT_EQ(model->exportResultMessage(), QStringLiteral("Video exported.")) << model->feedback()->toStdString();
    EXPECT_EQ(model->feedback(), model->exportResultMessage());
    EXPECT_EQ(model->lastExportURL(), QUrl::fromLocalFile(file));
    EXPECT_EQ(model->exportProgress(), 1);
    const auto info = probe(file);
    const auto* video = stream(info, "video");
    const auto* sound = stream(info, "audio");
    ASSERT_TRUE(video && sound);
    EXPECT_EQ((*video)["codec_name"], "h264");
    EXPECT_EQ((*video)["width"], c.width);
    EXPECT_EQ((*video)["height"], c.height);
    EXPECT_EQ((*sound)["codec_name"], "aac");
    EXPECT_EQ((*sound)["sample_rate"], "48000");
    // The range 0.5 to 1.5 gives 1.0 s. The tolerance is one picture at 30 a second, about 0.033
    // s, plus 0.03 s, which leaves room for a last AAC packet of 1024 / 48,000, about 0.021 s.
    EXPECT_NEAR(std::stod(info["format"]["duration"].get<std::string>()), 1.0, 1.0 / 30 + 0.03);
    QFile read(file);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    const QByteArray bytes = read.readAll();
    // In an MP4 the moov box holds the tables that locate the samples and mdat holds the samples.
    // With moov in front, a player can start before it has the whole file.
    EXPECT_LT(bytes.indexOf("moov"), bytes.indexOf("mdat")) << "the index comes first";
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
  }
}

// With no sound anywhere on the timeline the movie is its pictures alone,
// finished at the range's length: the run once went on waiting for sound.
TEST_F(ExportTest, AMovieWithoutSoundIsItsPicturesAloneAndFinishes) {
  // The last argument clears the clip's includesAudio. The source file still has its sine track,
  // so it is the clip's setting, not the file, that makes this timeline silent.
  auto model = startWith(VideoEditorCropAspect::widescreen, false, std::nullopt, false);
  const QString file = target(QStringLiteral("silent.mp4"));
  model->exportTimeline(QUrl::fromLocalFile(file), VideoEditorExportResolution::hd, false, std::nullopt,
                        VideoEditorModel::ExportRange{0.5, 1.5}, false);
  ASSERT_TRUE(model->isExporting());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isExporting(); }, 60000)) << "the export never ended";
  ASSERT_EQ(model->exportResultMessage(), QStringLiteral("Video exported.")) << model->feedback()->toStdString();
  const auto info = probe(file);
  EXPECT_EQ(stream(info, "audio"), nullptr);
  ASSERT_NE(stream(info, "video"), nullptr);
  EXPECT_EQ((*stream(info, "video"))["height"], 720);
  EXPECT_NEAR(std::stod(info["format"]["duration"].get<std::string>()), 1.0, 1.0 / 30 + 0.03);
  EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

// The export pauses the preview and decodes the sources itself: the
// preview's decoders close while it runs, again after each pause, and the
// frame shown stays.
TEST_F(ExportTest, ThePausedPreviewClosesItsDecodersWhileTheMovieIsWritten) {
  auto model = startWith(VideoEditorCropAspect::widescreen);
  int releases = 0;
  bool playing = false;
  VideoEditorPreviewPlayer player;
  player.hasItem = [] { return true; };
  player.play = [&] { playing = true; };
  player.pause = [&] { playing = false; };
  player.currentTime = [] { return 0.0; };
  player.seeking.currentItem = [] { return std::uint64_t{1}; };
  player.seeking.seek = [](const VideoEditorPlaybackSeek::Request&, std::function<void()> done) { done(); };
  // The order is checked inside the callback, because afterwards the final state could not show
  // whether the pause came before the release.
  player.releaseDecoders = [&] {
    EXPECT_FALSE(playing) << "released under a playing preview";
    ++releases;
  };
  model->setPreviewPlayer(std::move(player));
  model->play();
  ASSERT_TRUE(playing);
  model->exportTimeline(QUrl::fromLocalFile(target(QStringLiteral("edit.mp4"))), VideoEditorExportResolution::hd,
                        false, std::nullopt, std::nullopt, false);
  ASSERT_TRUE(model->isExporting());
  EXPECT_FALSE(playing);
  EXPECT_EQ(releases, 1);
  // The count follows the pauses: starting the export pauses and releases once, playing during the
  // run releases nothing, and pausing again makes it 2. Once the export is over, another play and
  // pause leaves it at 2.
  model->play();
  ASSERT_TRUE(playing);
  EXPECT_EQ(releases, 1);
  model->pause();
  EXPECT_EQ(releases, 2) << "paused again while exporting";
  ASSERT_TRUE(finish(*model));
  EXPECT_EQ(model->exportResultMessage(), QStringLiteral("Video exported."));
  model->play();
  model->pause();
  EXPECT_EQ(releases, 2) << "a pause after the export keeps them";
}

TEST_F(ExportTest, AVarispeedClipIsEncodedWholeThenCutWithoutAFolderLeft) {
  auto model = startWith(VideoEditorCropAspect::widescreen);
  // At double speed the 2 s clip takes 1 s of the timeline. The range 0.25 to 1.0 is measured on
  // that shortened timeline, so the file should last 0.75 s.
  model->setClipSpeed(id(*model, 0), 2.0, false);
  clock->advance(0.06);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->canExport(); }, 20000));
  EXPECT_NEAR(model->duration(), 1.0, 1e-6);
  const QString file = target(QStringLiteral("fast.mp4"));
  model->exportTimeline(QUrl::fromLocalFile(file), VideoEditorExportResolution::hd, false, std::nullopt,
                        VideoEditorModel::ExportRange{0.25, 1.0}, false);
  ASSERT_TRUE(finish(*model));
  ASSERT_EQ(model->exportResultMessage(), QStringLiteral("Video exported.")) << model->feedback()->toStdString();
  const auto info = probe(file);
  ASSERT_NE(stream(info, "audio"), nullptr);
  // Each stream's own duration is read, because the container's single length could hide a sound
  // or picture track that was cut wrongly.
  EXPECT_NEAR(std::stod((*stream(info, "audio"))["duration"].get<std::string>()), 0.75, 0.03)
      << "the cut keeps the range, not the tail";
  ASSERT_NE(stream(info, "video"), nullptr);
  // The tolerance of 0.02 s is smaller than one picture at 30 a second, about 0.033 s, so a whole
  // picture too many fails the test.
  EXPECT_NEAR(std::stod((*stream(info, "video"))["duration"].get<std::string>()), 0.75, 0.02)
      << "no frame past the range's end is shown";
  QFile kept(file);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  const QByteArray bytes = kept.readAll();
  EXPECT_LT(bytes.indexOf("moov"), bytes.indexOf("mdat")) << "the kept file has its index first";
  EXPECT_TRUE(QDir(working.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).filter("Tessarine-Export-").isEmpty());
}

// A range past the sound's end goes on in silence to the timeline's end
// (the titles'); without a range the sound alone ends where the media's
// sound does, not at the titles' end.
TEST_F(ExportTest, AudioOnlyRunsToTheTimelinesEndOnlyForARange) {
  // The timeline is 3.5 s long and its sound 2 s. The range 0 to 100 is cut back to the timeline's
  // end and gives 3.5 s, with silence after the first 2 s; no range gives 2.0 s.
  for (const auto& [range, length] : {std::pair(std::optional(VideoEditorModel::ExportRange{0, 100}), 3.5),
                                      std::pair(std::optional<VideoEditorModel::ExportRange>(), 2.0)}) {
    SCOPED_TRACE(range ? "a range past the end" : "no range");
    auto model = startWith(VideoEditorCropAspect::widescreen, false, 3.5);
    EXPECT_NEAR(model->duration(), 3.5, 1e-6);
    // The output folder outlives both passes, so each pass has its own file name and cannot read
    // the other's result.
    const QString file = target(range ? QStringLiteral("sound.m4a") : QStringLiteral("whole.m4a"));
    model->exportTimeline(QUrl::fromLocalFile(file), VideoEditorExportResolution::fullHD, true, std::nullopt, range,
                          false);
    ASSERT_TRUE(finish(*model));
    ASSERT_EQ(model->exportResultMessage(), QStringLiteral("Audio exported.")) << model->feedback()->toStdString();
    const auto info = probe(file);
    EXPECT_EQ(stream(info, "video"), nullptr);
    ASSERT_NE(stream(info, "audio"), nullptr);
    EXPECT_EQ((*stream(info, "audio"))["codec_name"], "aac");
    EXPECT_NEAR(std::stod(info["format"]["duration"].get<std::string>()), length, 0.05);
    EXPECT_TRUE(
        QDir(working.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("Tessarine-PCM-")).isEmpty())
        << "the silence file goes with the run";
  }
}

TEST_F(ExportTest, AnMP3HasItsRateChannelsAndExactlyTheRangesSamples) {
  auto model = startWith(VideoEditorCropAspect::widescreen);
  struct Case {
    MP3ExportSettings::Bitrate bitrate;
    MP3ExportSettings::Channels channels;
  };
  for (const Case& c : {Case{MP3ExportSettings::Bitrate::kb192, MP3ExportSettings::Channels::stereo},
                        Case{MP3ExportSettings::Bitrate::kb64, MP3ExportSettings::Channels::mono}}) {
    // The enum values are the numbers themselves, kilobits per second and channel count, so the
    // expected values below come straight from the case.
    const int kilobits = static_cast<int>(c.bitrate);
    const int channels = static_cast<int>(c.channels);
    SCOPED_TRACE(kilobits);
    const QString file = target(QStringLiteral("sound-%1.mp3").arg(kilobits));
    model->exportTimeline(QUrl::fromLocalFile(file), VideoEditorExportResolution::fullHD, true,
                          MP3ExportSettings{c.bitrate, c.channels}, VideoEditorModel::ExportRange{0.25, 1.75}, false);
    ASSERT_TRUE(finish(*model));
    ASSERT_EQ(model->exportResultMessage(), QStringLiteral("Audio exported.")) << model->feedback()->toStdString();
    const auto info = probe(file);
    const auto* sound = stream(info, "audio");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ((*sound)["codec_name"], "mp3");
    EXPECT_EQ((*sound)["channels"], channels);
    EXPECT_EQ((*sound)["sample_rate"], "44100");
    // ffprobe gives the rate as text in bits per second, so 192 kilobits is compared as "192000".
    EXPECT_EQ((*sound)["bit_rate"], std::to_string(kilobits * 1000));
    // ffmpeg's decoder drops the encoder's delay and padding by the tag.
    auto decoded = media.ffmpeg({"-i", file, "-f", "s16le", "-acodec", "pcm_s16le", "-"});
    ASSERT_TRUE(decoded) << decoded.error().toStdString();
    // Each sample takes 2 bytes per channel: 66,150 × 2 × 2 = 264,600 bytes for stereo and 132,300
    // for mono.
    EXPECT_EQ(decoded->size(), 66150 * 2 * channels) << "round(1.5 s × 44,100) frames";
  }
}

// LAME is loaded once a process, so the export without it runs in a child:
// this test again, its library path finding a libmp3lame.so.0 without the
// entries the export needs.
TEST_F(ExportTest, WithoutLAMEAnMP3ExportGivesTheLoadErrorAndWritesNothing) {
  // The variable is set just for the child process. The child runs this branch and returns at its
  // end, so it does not start a further child.
  if (qEnvironmentVariableIsSet("ORVANTA_TEST_WITHOUT_LAME")) {
    auto model = startWith(VideoEditorCropAspect::widescreen);
    const QString file = target(QStringLiteral("sound.mp3"));
    {
      // An earlier export is put at the destination first, so the checks below can show that the
      // failed run neither replaced nor emptied it.
      QFile old(file);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("an earlier export");
    }
    model->exportTimeline(QUrl::fromLocalFile(file), VideoEditorExportResolution::fullHD, true,
                          MP3ExportSettings{MP3ExportSettings::Bitrate::kb192, MP3ExportSettings::Channels::stereo},
                          std::nullopt, false);
    ASSERT_TRUE(finish(*model));
    const QString message = model->exportResultMessage().value_or(QString());
    EXPECT_TRUE(message.contains(QStringLiteral("The MP3 encoder (LAME) could not be loaded."))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("lame_"))) << "names the missing entry: " << message.toStdString();
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "an earlier export");
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
    EXPECT_EQ(QDir(output.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("sound.mp3")});
    return;
  }
  QProcess child;
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("ORVANTA_TEST_WITHOUT_LAME"), QStringLiteral("1"));
  // The dynamic loader reads LD_LIBRARY_PATH when a process starts, so changing it in this process
  // would come too late. The insert also replaces an inherited value, which puts the substitute
  // library's folder first.
  environment.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(ORVANTA_FAKE_LAME_FOLDER));
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // The link behind /proc/self/exe is this test program, and the filter is the running test's full
  // name, so the child runs this one test.
  child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
              {QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromLatin1(test->test_suite_name()),
                                                        QString::fromLatin1(test->name()))});
  // The 180 s exceed the child's own longest waits, 20 s for the rebuild plus 120 s for the
  // export. A stuck export is thus reported by the child, with its output, before this wait gives
  // up.
  ASSERT_TRUE(child.waitForFinished(180'000));
  const QString printed = QString::fromLocal8Bit(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << printed.toStdString();
  // The exit code is not enough: gtest can also end with 0 when the filter matches nothing or the
  // test was skipped. The printed count shows that the test ran and passed.
  EXPECT_TRUE(printed.contains(QStringLiteral("[  PASSED  ] 1 test"))) << printed.toStdString();
}

TEST_F(ExportTest, SeparateTracksGoIntoANewFolderOneFilePerAudibleTrack) {
  auto model = startWith(VideoEditorCropAspect::widescreen, true);
  // With the last flag set, the URL names a folder. The run makes a new folder inside it, and
  // lastExportURL() gives that new folder instead of the one passed in.
  model->exportTimeline(QUrl::fromLocalFile(output.path()), VideoEditorExportResolution::fullHD, true, std::nullopt,
                        std::nullopt, true);
  ASSERT_TRUE(finish(*model));
  ASSERT_EQ(model->exportResultMessage(), QStringLiteral("Exported 2 separate audio tracks."))
      << model->feedback()->toStdString();
  const QStringList folders = QDir(output.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
  ASSERT_EQ(folders.size(), 1) << folders.join(u' ').toStdString();
  EXPECT_TRUE(folders[0].startsWith(QStringLiteral("Orvanta-Tracks-")));
  const QDir tracks(QDir(output.path()).filePath(folders[0]));
  EXPECT_EQ(model->lastExportURL(), QUrl::fromLocalFile(tracks.path()));
  // The number counts the files written, not the place in the track list: Dialogue is the third
  // track but the second with sound, so it gets 02.
  EXPECT_EQ(tracks.entryList(QDir::Files), (QStringList{"01-V1.m4a", "02-Dialogue.m4a"}));
  for (const QString& name : tracks.entryList(QDir::Files)) {
    EXPECT_NEAR(std::stod(probe(tracks.filePath(name))["format"]["duration"].get<std::string>()), 2.0, 0.05) << name.toStdString();
  }

  model->toggleTrackFlag(v1, QStringLiteral("mute"));
  model->toggleTrackFlag(a1, QStringLiteral("mute"));
  clock->advance(0.06);
  // A timeline with both sound tracks muted still rebuilds and can be exported. The refusal comes
  // from exportTimeline(), which finds no track to write, so the message is there without any
  // wait.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->canExport(); }, 20000));
  model->exportTimeline(QUrl::fromLocalFile(output.path()), VideoEditorExportResolution::fullHD, true, std::nullopt,
                        std::nullopt, true);
  EXPECT_EQ(model->feedback(), QStringLiteral("No audible audio tracks to export."));
  EXPECT_FALSE(model->isExporting());
}

TEST_F(ExportTest, CancellingLeavesTheOldFileAndNoStagingFile) {
  auto model = startWith(VideoEditorCropAspect::widescreen);
  const QString file = target(QStringLiteral("kept.mp4"));
  {
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an earlier export");
  }
  // While the pictures are being built, then once the encoder runs.
  for (const bool whileEncoding : {false, true}) {
    SCOPED_TRACE(whileEncoding);
    model->exportTimeline(QUrl::fromLocalFile(file), VideoEditorExportResolution::fullHD, false, std::nullopt,
                          std::nullopt, false);
    ASSERT_TRUE(model->isExporting());
    if (whileEncoding) {
      // Progress above 0 is the sign that encoding has begun. The first pass skips this wait and
      // so cancels at the earliest point.
      ASSERT_TRUE(QTest::qWaitFor([&] { return model->exportProgress() > 0; }, 60000));
    }
    // Cancelling is a request: the feedback changes at once, but the run is still winding down,
    // and the final message, the progress of 0 and the cleared URL are checked after finish().
    model->cancelExport();
    EXPECT_EQ(model->feedback(), QStringLiteral("Cancelling export\u2026"));
    ASSERT_TRUE(finish(*model));
    EXPECT_EQ(model->exportResultMessage(), QStringLiteral("Export cancelled."));
    EXPECT_EQ(model->exportProgress(), 0);
    EXPECT_FALSE(model->lastExportURL().has_value());
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "an earlier export");
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
  }
  model->cancelExport();
  EXPECT_EQ(model->exportResultMessage(), QStringLiteral("Export cancelled.")) << "no export, nothing changes";
}

TEST_F(ExportTest, AProjectSwitchEndsTheRunWithoutAWord) {
  auto model = startWith(VideoEditorCropAspect::widescreen);
  const QString file = target(QStringLiteral("switched.mp4"));
  model->exportTimeline(QUrl::fromLocalFile(file), VideoEditorExportResolution::fullHD, false, std::nullopt,
                        std::nullopt, false);
  ASSERT_TRUE(model->isExporting());
  OrvantaTest::startNewProject(*model);
  // The model stops counting as exporting at once, although the old run may still be stopping in
  // the background. That is why the staging file gets a wait of its own at the end.
  EXPECT_FALSE(model->isExporting());
  // This gives a late ending of the old run time to arrive. Without the pause, a message or file
  // delivered a moment later would go unnoticed.
  QTest::qWait(1500);
  EXPECT_FALSE(model->exportResultMessage().has_value());
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_TRUE(QTest::qWaitFor([&] { return leftovers().isEmpty(); }, 30000)) << leftovers().join(u' ').toStdString();
}

// The clip's prepared stereo sound is one of its sources too.
TEST_F(ExportTest, ASourceOrAHardLinkToOneIsNoDestination) {
  auto model = startWith(VideoEditorCropAspect::widescreen);
  const QString link = target(QStringLiteral("linked.mp4"));
  // A hard link is a second name for the same file, so comparing paths would not find it. Both
  // folders have to be on one file system, or the link call fails and the test stops here.
  ASSERT_EQ(::link(QFile::encodeName(movie).constData(), QFile::encodeName(link).constData()), 0);
  const QString stereo = target(QStringLiteral("stereo.m4a"));
  {
    QFile file(stereo);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("prepared stereo sound");
  }
  auto clips = model->clips();
  clips[0].stereoAudio =
      clipMedia(std::make_shared<const VideoEditorPreparedAudio>(QUrl::fromLocalFile(stereo), false));
  model->setClips(std::move(clips));
  clock->advance(0.06);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isRebuilding(); }, 20000));
  ASSERT_TRUE(model->canExport());
  // Size and modification time are recorded before the attempts, so the end of the test can show
  // that the refusals left the movie as it was.
  struct stat before {};
  ASSERT_EQ(::stat(QFile::encodeName(movie).constData(), &before), 0);
  for (const QString& destination : {movie, link, stereo}) {
    SCOPED_TRACE(destination.toStdString());
    model->exportTimeline(QUrl::fromLocalFile(destination), VideoEditorExportResolution::fullHD, false, std::nullopt,
                          std::nullopt, false);
    // The refusal is decided inside the call, so the loop needs no finish() and can try the next
    // destination on the same model.
    EXPECT_FALSE(model->isExporting());
    EXPECT_EQ(model->exportResultMessage(),
              QStringLiteral("Choose an export destination different from the source media files."));
  }
  struct stat after {};
  ASSERT_EQ(::stat(QFile::encodeName(movie).constData(), &after), 0);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_mtime, before.st_mtime);
  QFile kept(stereo);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "prepared stereo sound");
  EXPECT_TRUE(leftovers().isEmpty());
}

// After an archive that did not load, the feedback line leads with that
// failure; the export's result is its own outcome alone.
TEST_F(ExportTest, TheResultAfterAFailedLoadIsTheOutcomeAlone) {
  // The seed is a copy that outlives the first model. The inner scope ends that model before the
  // archive is overwritten, so it cannot save over the damaged text.
  VideoEditorSavedProject seed;
  {
    auto loaded = startWith(VideoEditorCropAspect::widescreen);
    seed = *loaded->savedProjects().front();
  }
  // The unnamed stream closes at the end of this statement, so the damaged text is on disk before
  // restart() reads it.
  std::ofstream(root / "projects.json", std::ios::binary | std::ios::trunc) << "{ garbage";
  auto model = restart();
  ASSERT_TRUE(model->projectLoadError().has_value());
  model->restoreProject(seed);
  model->setExportWorkingFolder(std::filesystem::path(working.path().toStdString()));
  clock->advance(0.06);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isRebuilding(); }, 20000));
  ASSERT_TRUE(model->canExport());
  // The movie itself as destination gives an outcome within the call, so the two messages can be
  // compared without waiting for an encode.
  model->exportTimeline(QUrl::fromLocalFile(movie), VideoEditorExportResolution::fullHD, false, std::nullopt,
                        std::nullopt, false);
  EXPECT_EQ(model->exportResultMessage(),
            QStringLiteral("Choose an export destination different from the source media files."));
  ASSERT_TRUE(model->feedback());
  EXPECT_TRUE(model->feedback()->startsWith(QStringLiteral("Saved video projects could not be loaded: ")));
}

TEST_F(ExportTest, ARefusedStartSaysWhy) {
  auto model = startWith(VideoEditorCropAspect::widescreen);
  const QUrl file = QUrl::fromLocalFile(target(QStringLiteral("never.mp4")));
  // The timeline is 2 s long, so nothing of the range 5 to 9 lies on it. The next call's NaN end
  // gets the same answer, as it cannot bound a range either.
  model->exportTimeline(file, VideoEditorExportResolution::fullHD, false, std::nullopt,
                        VideoEditorModel::ExportRange{5, 9}, false);
  EXPECT_EQ(model->feedback(), QStringLiteral("Select a nonempty export range."));
  model->exportTimeline(file, VideoEditorExportResolution::fullHD, false, std::nullopt,
                        VideoEditorModel::ExportRange{0, std::nan("")}, false);
  EXPECT_EQ(model->feedback(), QStringLiteral("Select a nonempty export range."));
  // The trim makes the built timeline out of date, and the clock is deliberately not advanced
  // afterwards. The rebuild is therefore still pending when the export is asked for.
  model->setClipTrimStart(id(*model, 0), 0.1);
  model->exportTimeline(file, VideoEditorExportResolution::fullHD, false, std::nullopt, std::nullopt, false);
  EXPECT_EQ(model->feedback(), QStringLiteral("Wait for a successful timeline rebuild before exporting."));
  EXPECT_FALSE(model->isExporting());
  EXPECT_FALSE(QFile::exists(file.toLocalFile()));
}

}  // namespace

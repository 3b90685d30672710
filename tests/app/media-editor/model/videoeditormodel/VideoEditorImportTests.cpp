// The media import over ffmpeg-made files: what each kind of file becomes,
// where it lands, the failure lines, undo merging and the save; then the
// MP3's PCM working copy and the waveforms.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <fstream>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"
#include "app/support/MediaFixtures.h"
#include "tests/app/support/ManualClock.h"
#include "tests/app/support/LoadedVideoEditor.h"
#include "app/support/PoolWorkDrain.h"

// libx265 3.5 keeps one block of its own past closing its encoder.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }

namespace {

using namespace Orvanta;
namespace fs = std::filesystem;

class VideoEditorImportTest : public OrvantaTest::MediaFixtureTest {
 protected:
  void SetUp() override {
    OrvantaTest::MediaFixtureTest::SetUp();
    if (IsSkipped()) return;
    previousCache_ = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
  }
  void TearDown() override {
    // Waveforms go on loading on the pool after an import ends; their tasks
    // finish here, on this thread, once the pool has done.
    OrvantaTest::finishPoolWork();
    qputenv("XDG_CACHE_HOME", previousCache_);
  }

  std::unique_ptr<VideoEditorModel> start() {
    return OrvantaTest::loadedVideoEditor(std::make_unique<VideoEditorModel>(root, clock));
  }

  void waitForImport(VideoEditorModel& model) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isImporting(); }, 60000));
  }

  QUrl file(const QString& name) const { return QUrl::fromLocalFile(media.path(name)); }

  QString movie() {
    return make("movie.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30:duration=2", "-f", "lavfi", "-i",
                              "sine=frequency=440:sample_rate=48000:duration=2", "-c:v", "libx264", "-pix_fmt",
                              "yuv420p", "-c:a", "aac", "-shortest"});
  }
  QString song() {
    const QString cover = make("cover.jpg", {"-f", "lavfi", "-i", "color=c=red:size=64x64", "-frames:v", "1"});
    return make("song.mp3", {"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=44100:duration=1.5", "-i", cover,
                             "-map", "0", "-map", "1", "-c:a", "libmp3lame", "-c:v", "mjpeg", "-disposition:v",
                             "attached_pic", "-ac", "2"});
  }
  QString wave() {
    return make("tone.wav", {"-f", "lavfi", "-i", "sine=frequency=550:sample_rate=22050:duration=1", "-c:a", "pcm_s16le"});
  }
  // A landscape picture whose EXIF orientation turns it upright as portrait.
  QString exifPhoto() {
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QImageWriter writer(media.path(QStringLiteral("photo.jpg")), "jpeg");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    EXPECT_TRUE(writer.write(image));
    return writer.fileName();
  }
  QString picture() {
    QImage image(48, 40, QImage::Format_RGB32);
    image.fill(Qt::green);
    const QString path = media.path(QStringLiteral("picture.png"));
    EXPECT_TRUE(image.save(path));
    return path;
  }

  nlohmann::json savedProject() {
    std::ifstream in(root / "projects.json", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto parsed = KestrelwoodCore::parseJSON(text);
    return parsed ? (*parsed)["projects"][0] : nlohmann::json();
  }

  QTemporaryDir temporary;
  QTemporaryDir cache;
  fs::path root = fs::path(temporary.path().toStdString()) / "Video Editor";
  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();
  QByteArray previousCache_;
};

const VideoEditorClip* clipTitled(const VideoEditorModel& model, const QString& title) {
  for (const auto& clip : model.clips()) {
    if (clip.title == title) return &clip;
  }
  return nullptr;
}

TEST_F(VideoEditorImportTest, EachKindOfFileBecomesItsClipOrItsFailureLine) {
  const QList<QUrl> files{QUrl::fromLocalFile(movie()),   QUrl::fromLocalFile(song()),
                          QUrl::fromLocalFile(wave()),    QUrl::fromLocalFile(picture()),
                          QUrl::fromLocalFile(exifPhoto()), QUrl::fromLocalFile(writeFile("notes.txt", "plain words\n")),
                          file(QStringLiteral("missing.mov")), QUrl(QStringLiteral("https://example.invalid/a.mp4"))};
  auto model = start();
  const QUuid video = model->tracks()[0].id;
  const QUuid audio = model->tracks()[1].id;
  model->importMedia(files + QList<QUrl>{files[0]});
  EXPECT_TRUE(model->isImporting());
  waitForImport(*model);

  struct Expected {
    const char* title;
    VideoEditorMediaKind kind;
    QUuid track;
    double duration;
    bool hasAudio;
    bool rendered;
  };
  const Expected expected[] = {
      {"movie", VideoEditorMediaKind::video, video, 2.0, true, false},
      {"song", VideoEditorMediaKind::audio, audio, 1.5, true, false},
      {"tone", VideoEditorMediaKind::audio, audio, 1.0, true, false},
      {"picture", VideoEditorMediaKind::video, video, 5.0, false, true},
      {"photo", VideoEditorMediaKind::video, video, 5.0, false, true},
  };
  // The duplicate in the call and the web address were dropped.
  ASSERT_EQ(model->clips().size(), std::size(expected));
  for (const auto& want : expected) {
    const auto* clip = clipTitled(*model, QString::fromLatin1(want.title));
    ASSERT_NE(clip, nullptr) << want.title;
    EXPECT_EQ(clip->kind, want.kind) << want.title;
    EXPECT_EQ(clip->trackID, want.track) << want.title;
    EXPECT_NEAR(clip->sourceDuration, want.duration, 0.05) << want.title;
    EXPECT_EQ(clip->hasAudio, want.hasAudio) << want.title;
    EXPECT_EQ(clip->includesAudio, want.hasAudio) << want.title;
    EXPECT_EQ(clip->renderedURL.has_value(), want.rendered) << want.title;
    EXPECT_FALSE(clip->timelineStart) << want.title;
    if (clip->renderedURL) {
      EXPECT_EQ(QFileInfo(clip->renderedURL->toLocalFile()).absolutePath(),
                QString::fromStdString((root / "Stills-v2").string()));
    }
  }
  // Without a start each clip follows the last of its track.
  const auto positions = model->timelineIndex().positions;
  EXPECT_DOUBLE_EQ(positions.value(clipTitled(*model, "picture")->id), 2.0);
  EXPECT_DOUBLE_EQ(positions.value(clipTitled(*model, "photo")->id), 7.0);
  EXPECT_NEAR(positions.value(clipTitled(*model, "tone")->id), 1.5, 0.05);
  EXPECT_DOUBLE_EQ(model->timelineExtent(), 12.0);

  // The picture turned by its EXIF orientation: a portrait still.
  auto still = media.ffprobeJSON(clipTitled(*model, "photo")->renderedURL->toLocalFile());
  ASSERT_TRUE(still);
  const auto& stream = (*still)["streams"][0];
  EXPECT_LT(stream.value("width", 0), stream.value("height", 0));

  // The last failure stays in the feedback line; the run cleared its status.
  ASSERT_TRUE(model->feedback());
  EXPECT_TRUE(model->feedback()->startsWith(QStringLiteral("Could not add missing.mov: "))) << model->feedback()->toStdString();
  EXPECT_FALSE(model->isImporting());
  EXPECT_EQ(model->status().selectedClipIDs, std::vector<QUuid>{clipTitled(*model, "photo")->id});

  // The files of one quick run undo as one step.
  EXPECT_EQ(model->undoDepth(), 1u);
  model->undo();
  EXPECT_TRUE(model->clips().empty());
}

// The editor's folder replaced by a link to someone else's: an imported
// picture still becomes its clip, and its still is not written there.
TEST_F(VideoEditorImportTest, APictureImportedWhileTheFolderIsALinkWritesNothingThere) {
  const fs::path theirs = fs::path(temporary.path().toStdString()) / "theirs";
  fs::create_directories(theirs);
  fs::create_directory_symlink(theirs, root);
  auto model = start();
  model->importMedia({QUrl::fromLocalFile(picture())});
  waitForImport(*model);
  const auto* clip = clipTitled(*model, QStringLiteral("picture"));
  ASSERT_NE(clip, nullptr);
  ASSERT_TRUE(clip->renderedURL.has_value());
  EXPECT_TRUE(fs::is_empty(theirs)) << "the still went through the link";
}

TEST_F(VideoEditorImportTest, FailureLinesForTextAndLockedTracks) {
  const QUrl text = QUrl::fromLocalFile(writeFile("notes.txt", "plain words\n"));
  const QUrl tone = QUrl::fromLocalFile(wave());
  auto model = start();
  model->importMedia({text});
  waitForImport(*model);
  ASSERT_TRUE(model->feedback());
  EXPECT_TRUE(model->feedback()->startsWith(QStringLiteral("Could not add notes.txt: ")));

  // Only the audio track is locked: the sound has nowhere to go.
  std::vector<VideoEditorTrack> tracks = model->tracks();
  tracks[1].locked = true;
  VideoEditorSavedProject locked = *model->savedProjects().front();
  locked.tracks = tracks;
  model->restoreProject(locked);
  model->importMedia({tone});
  waitForImport(*model);
  EXPECT_TRUE(model->clips().empty());
  EXPECT_EQ(model->feedback(), QStringLiteral("Add or unlock a matching track, then import the file again."));
}

// A batch dropped at a time lands on the frame grid, each file behind the
// previous one; a later run is its own undo step once the merge window passed.
TEST_F(VideoEditorImportTest, PlacedBatchesFollowOnTheGridAndLaterRunsAreTheirOwnStep) {
  const QUrl first = QUrl::fromLocalFile(picture());
  const QUrl second = QUrl::fromLocalFile(exifPhoto());
  auto model = start();
  const QUuid video = model->tracks()[0].id;
  model->importMedia({first, second}, video, 3.02);
  waitForImport(*model);
  ASSERT_EQ(model->clips().size(), 2u);
  EXPECT_DOUBLE_EQ(*model->clips()[0].timelineStart, 91.0 / 30.0);
  EXPECT_DOUBLE_EQ(*model->clips()[1].timelineStart, 91.0 / 30.0 + 5.0);
  // The same picture again reuses its still.
  clock->advance(1.0);
  model->importMedia({first}, video, 0.0);
  waitForImport(*model);
  ASSERT_EQ(model->clips().size(), 3u);
  // Nothing free at 0 long enough before the others: it goes behind them.
  EXPECT_EQ(model->clips()[0].renderedURL, model->clips()[2].renderedURL);
  EXPECT_DOUBLE_EQ(*model->clips()[2].timelineStart, 91.0 / 30.0 + 10.0);
  EXPECT_EQ(model->undoDepth(), 2u);

  // One debounced save holds every clip.
  clock->advance(VideoEditorModel::saveDelaySeconds);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->saveStatus() == QStringLiteral("Saved"); }, 5000));
  EXPECT_EQ(savedProject()["clips"].size(), 3u);
}

TEST_F(VideoEditorImportTest, AProjectSwitchDuringARunAddsNothing) {
  const QUrl still = QUrl::fromLocalFile(picture());
  auto model = start();
  model->importMedia({still});
  OrvantaTest::startNewProject(*model);
  EXPECT_FALSE(model->isImporting());
  // The run notices at its next check and leaves no still behind.
  QTest::qWait(0);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !fs::exists(root / "Stills-v2") || fs::is_empty(root / "Stills-v2"); }, 20000));
  EXPECT_TRUE(model->clips().empty());
  EXPECT_FALSE(model->feedback().has_value());
}

TEST_F(VideoEditorImportTest, AFileThatFailsWhileTheProjectSwitchesStillSaysSo) {
  const QUrl text = QUrl::fromLocalFile(writeFile("notes.txt", "plain words\n"));
  auto model = start();
  model->importMedia({text});
  // The probe is under way once the file is named; deleting the open
  // project opens another at once, before the probe's answer is taken.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return model->preparationStatus() == QStringLiteral("Importing notes.txt\u2026"); }, 10000));
  model->deleteProject(model->currentProjectID());
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->feedback().has_value(); }, 10000));
  EXPECT_TRUE(model->feedback()->startsWith(QStringLiteral("Could not add notes.txt: "))) << model->feedback()->toStdString();
  EXPECT_TRUE(model->clips().empty());
}

// Without a projects folder a picture's still is a temporary file: the undo
// history and the clipboard keep it while they can bring its clip back.
TEST_F(VideoEditorImportTest, UndoAndTheClipboardKeepADeletedClipsStill) {
  VideoEditorModel model(std::nullopt, clock);
  model.importMedia({QUrl::fromLocalFile(picture())});
  waitForImport(model);
  ASSERT_EQ(model.clips().size(), 1u);
  ASSERT_TRUE(model.clips()[0].renderedURL);
  const QString still = model.clips()[0].renderedURL->toLocalFile();
  const QUuid clipID = model.clips()[0].id;
  model.copyClip(clipID);
  model.removeClip(clipID);
  EXPECT_TRUE(QFileInfo::exists(still));
  model.undo();
  ASSERT_EQ(model.clips().size(), 1u);
  EXPECT_TRUE(QFileInfo::exists(still));
  model.removeClip(clipID);
  model.clearUndoHistory();
  EXPECT_TRUE(QFileInfo::exists(still)) << "the copied clip still holds it";
  ASSERT_TRUE(model.pasteClips());
  EXPECT_EQ(model.clips()[0].renderedURL->toLocalFile(), still);
  model.removeClip(model.clips()[0].id);
  model.clearUndoHistory();
  model.shutdown();
  EXPECT_FALSE(QFileInfo::exists(still)) << "the last holder let it go";
}

// The MP3 plays from a float PCM copy at its own rate and channels; the
// WAV and the copy get their waveforms, saved with the project.
TEST_F(VideoEditorImportTest, MP3GetsAPCMCopyAndSoundsGetWaveforms) {
  const QUrl mp3 = QUrl::fromLocalFile(song());
  const QUrl tone = QUrl::fromLocalFile(wave());
  auto model = start();
  model->importMedia({mp3, tone});
  waitForImport(*model);
  ASSERT_EQ(model->clips().size(), 2u);
  const QUuid songID = model->clips()[0].id;
  clock->advance(VideoEditorModel::rebuildDelaySeconds);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->preparedAudio(songID) != nullptr; }, 30000));
  const QString copy = model->preparedAudio(songID)->url().toLocalFile();
  EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(QStringLiteral("Tessarine-PCM-")));
  auto probed = media.ffprobeJSON(copy);
  ASSERT_TRUE(probed);
  const auto& stream = (*probed)["streams"][0];
  EXPECT_EQ(stream.value("codec_name", ""), "pcm_f32le");
  EXPECT_EQ(stream.value("sample_rate", ""), "44100");
  EXPECT_EQ(stream.value("channels", 0), 2);
  EXPECT_EQ(model->playbackURL(model->clips()[0]).toLocalFile(), copy);

  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return model->clips()[0].waveformPeaks.size() == 180 && model->clips()[1].waveformPeaks.size() == 180;
      },
      30000));
  clock->advance(VideoEditorModel::saveDelaySeconds);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->saveStatus() == QStringLiteral("Saved"); }, 5000));
  const nlohmann::json saved = savedProject();
  for (const auto& clip : saved["clips"]) EXPECT_EQ(clip["waveformPeaks"].size(), 180u);

  // The copy goes with the project that held it.
  OrvantaTest::startNewProject(*model);
  EXPECT_FALSE(QFileInfo::exists(copy));
}

// A moved source leaves its clip offline; a file that fits it brings it
// back as one undo step, one that does not is refused with the reason.
TEST_F(VideoEditorImportTest, RelinkingTakesOnlyAFileThatFitsTheOfflineClip) {
  const QString original = movie();
  auto model = start();
  model->importMedia({QUrl::fromLocalFile(original)});
  waitForImport(*model);
  ASSERT_EQ(model->clips().size(), 1u);
  const QUuid clipID = model->clips()[0].id;
  const QString moved = media.path(QStringLiteral("moved.mp4"));
  ASSERT_TRUE(QFile::rename(original, moved));
  model->captureCurrentProject();
  model->restoreProject(*model->savedProjects().front());
  ASSERT_TRUE(model->clips()[0].isOffline);

  const QString soundOnly = wave();
  const QString shorter = make("shorter.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30:duration=1.9", "-f",
                                               "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1.9",
                                               "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
  for (const QString& unfit : {soundOnly, shorter, writeFile("notes.txt", "words\n")}) {
    auto relinking = model->relinkMedia(clipID, QUrl::fromLocalFile(unfit));
    QCoro::waitFor(relinking);
    EXPECT_TRUE(model->clips()[0].isOffline) << unfit.toStdString();
    ASSERT_TRUE(model->feedback()) << unfit.toStdString();
    EXPECT_TRUE(model->feedback()->startsWith(QStringLiteral("Could not relink media: "))) << unfit.toStdString();
    EXPECT_FALSE(model->isImporting());
  }

  // Copies made from the old file, a reversed one among them.
  const auto copy = std::make_shared<const VideoEditorPreparedAudio>(QUrl::fromLocalFile(wave()), false);
  auto prepared = model->clips();
  prepared[0].isReversed = true;
  prepared[0].preparedAudio = prepared[0].stereoAudio = prepared[0].reversedMedia = clipMedia(copy);
  model->setClips(std::move(prepared));
  auto relinking = model->relinkMedia(clipID, QUrl::fromLocalFile(moved));
  QCoro::waitFor(relinking);
  EXPECT_FALSE(model->clips()[0].isOffline);
  EXPECT_FALSE(model->clips()[0].preparedAudio);
  EXPECT_FALSE(model->clips()[0].stereoAudio);
  EXPECT_FALSE(model->clips()[0].reversedMedia) << "prepared again from the new file";
  EXPECT_EQ(model->clips()[0].url, QUrl::fromLocalFile(moved));
  EXPECT_FALSE(model->feedback());
  model->undo();
  EXPECT_TRUE(model->clips()[0].isOffline);
  EXPECT_EQ(model->clips()[0].url, QUrl::fromLocalFile(original));

  // Once its file is readable again at the old place, a retry brings it back.
  ASSERT_TRUE(QFile::rename(moved, original));
  model->retryTimelineRebuild();
  EXPECT_FALSE(model->clips()[0].isOffline);
}

TEST_F(VideoEditorImportTest, CancellingPreparationDropsTheQueueAndSaysHowToGoOn) {
  const QUrl still = QUrl::fromLocalFile(picture());
  const QUrl tone = QUrl::fromLocalFile(wave());
  auto model = start();
  model->importMedia({still, tone});
  model->cancelMediaPreparation();
  EXPECT_FALSE(model->isImporting());
  EXPECT_TRUE(model->pendingImports().empty());
  EXPECT_FALSE(model->rebuildFailed());
  const QString message = QStringLiteral("Media preparation cancelled. Retry Timeline to continue.");
  EXPECT_EQ(model->feedback(), message);
  // The run in flight writes nothing when it comes back.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !fs::exists(root / "Stills-v2") || fs::is_empty(root / "Stills-v2"); }, 20000));
  EXPECT_TRUE(model->clips().empty());
  EXPECT_EQ(model->feedback(), message);
  // A retry asks for a rebuild, which clears the message.
  model->importMedia({tone});
  waitForImport(*model);
  model->cancelMediaPreparation();
  EXPECT_TRUE(model->rebuildFailed());
  model->retryTimelineRebuild();
  EXPECT_FALSE(model->rebuildFailed());
  EXPECT_FALSE(model->feedback());
}

// The rebuild gives a picture whose still went missing a new one; a picture
// that no longer renders fails the rebuild, and the pictures after it wait
// for a later one. A run overtaken by a newer rebuild keeps the still it made.
TEST_F(VideoEditorImportTest, TheRebuildRepairsMissingStillsAndFailsOnAPictureThatNoLongerRenders) {
  const QString good = picture();
  QImage other(30, 20, QImage::Format_RGB32);
  other.fill(Qt::red);
  const QString broken = media.path(QStringLiteral("broken.png"));
  ASSERT_TRUE(other.save(broken));
  auto model = start();
  // The broken picture first: the one after it is not reached.
  model->importMedia({QUrl::fromLocalFile(broken), QUrl::fromLocalFile(good)});
  waitForImport(*model);
  ASSERT_EQ(model->clips().size(), 2u);
  for (const auto& clip : model->clips()) ASSERT_TRUE(QFile::remove(clip.renderedURL->toLocalFile()));
  const QUrl goneStill = *clipTitled(*model, "picture")->renderedURL;
  QFile damaged(broken);
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
  damaged.write("no longer a picture");
  damaged.close();

  model->requestTimelineRebuild();
  clock->advance(VideoEditorModel::rebuildDelaySeconds);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isRebuilding(); }, 30000));
  EXPECT_TRUE(model->rebuildFailed());
  ASSERT_TRUE(model->feedback());
  EXPECT_TRUE(model->feedback()->startsWith(QStringLiteral("Timeline update failed: "))) << model->feedback()->toStdString();
  EXPECT_EQ(model->preparationStatus(), QStringLiteral("Repairing image: broken.png\u2026"));
  for (const auto& clip : model->clips()) EXPECT_FALSE(clip.isOffline) << clip.title.toStdString();
  EXPECT_EQ(clipTitled(*model, "picture")->renderedURL, goneStill);

  // Readable again: a retry repairs both.
  ASSERT_TRUE(other.save(broken));
  model->retryTimelineRebuild();
  clock->advance(VideoEditorModel::rebuildDelaySeconds);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isRebuilding(); }, 30000));
  EXPECT_FALSE(model->rebuildFailed());
  for (const auto& clip : model->clips()) {
    ASSERT_TRUE(clip.renderedURL) << clip.title.toStdString();
    EXPECT_TRUE(QFileInfo(clip.renderedURL->toLocalFile()).isFile()) << clip.title.toStdString();
    EXPECT_FALSE(clip.isOffline);
  }
}

TEST_F(VideoEditorImportTest, ARepairOvertakenByANewerRebuildIsStoppedAndChangesNoClip) {
  auto model = start();
  model->importMedia({QUrl::fromLocalFile(picture())});
  waitForImport(*model);
  ASSERT_EQ(model->clips().size(), 1u);
  const QString folder = QFileInfo(model->clips()[0].renderedURL->toLocalFile()).absolutePath();
  ASSERT_TRUE(QFile::remove(model->clips()[0].renderedURL->toLocalFile()));
  const auto stills = [&] { return QDir(folder).entryList(QDir::Files).size(); };
  ASSERT_EQ(stills(), 0);

  // An edit as the first still begins: that run is stopped.
  auto overtake = std::make_shared<QMetaObject::Connection>();
  *overtake = QObject::connect(model.get(), &VideoEditorModel::preparationStatusChanged, [&, overtake] {
    if (!model->preparationStatus() || !model->preparationStatus()->startsWith(QStringLiteral("Repairing image"))) return;
    QObject::disconnect(*overtake);
    model->requestTimelineRebuild();
  });
  model->requestTimelineRebuild();
  clock->advance(VideoEditorModel::rebuildDelaySeconds);
  const QUrl before = *model->clips()[0].renderedURL;

  clock->advance(VideoEditorModel::rebuildDelaySeconds);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isRebuilding(); }, 30000));
  // The stopped run rendered nothing and changed no clip; the newer one
  // renders the clip's still.
  EXPECT_EQ(stills(), 1);
  const auto& clip = model->clips()[0];
  EXPECT_NE(clip.renderedURL, before);
  ASSERT_TRUE(clip.renderedURL);
  EXPECT_TRUE(QFileInfo(clip.renderedURL->toLocalFile()).isFile());
  EXPECT_FALSE(clip.isOffline);
  EXPECT_FALSE(model->rebuildFailed());
}

// A gap selected while a still is repaired is let go when the repair lands,
// and the views hear of it, so none draws a selection the model no longer holds.
TEST_F(VideoEditorImportTest, ARepairedStillLetsGoOfTheSelectedGapAndSaysSo) {
  auto model = start();
  model->importMedia({QUrl::fromLocalFile(picture())}, std::nullopt, 3.0);
  waitForImport(*model);
  ASSERT_EQ(model->clips().size(), 1u);
  const QUuid clipID = model->clips()[0].id;
  ASSERT_GT(model->gapBefore(clipID), 0);
  ASSERT_TRUE(QFile::remove(model->clips()[0].renderedURL->toLocalFile()));

  int changesAfterSelecting = -1;
  QObject::connect(model.get(), &VideoEditorModel::selectionChanged, model.get(), [&] {
    if (changesAfterSelecting >= 0) ++changesAfterSelecting;
  });
  auto select = std::make_shared<QMetaObject::Connection>();
  *select = QObject::connect(model.get(), &VideoEditorModel::preparationStatusChanged, model.get(), [&, select] {
    if (!model->preparationStatus() || !model->preparationStatus()->startsWith(QStringLiteral("Repairing image"))) return;
    QObject::disconnect(*select);
    model->selectGap(clipID);
    ASSERT_EQ(model->selectedGapBeforeClipID(), clipID);
    changesAfterSelecting = 0;
  });
  model->requestTimelineRebuild();
  clock->advance(VideoEditorModel::rebuildDelaySeconds);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isRebuilding(); }, 30000));
  ASSERT_FALSE(model->rebuildFailed());
  ASSERT_TRUE(QFileInfo(model->clips()[0].renderedURL->toLocalFile()).isFile());
  EXPECT_FALSE(model->selectedGapBeforeClipID());
  EXPECT_EQ(changesAfterSelecting, 1);
}

// An edit while the clip is being reversed stops that reversal: the newer
// rebuild reverses the clip again and publishes it playing its one copy.
TEST_F(VideoEditorImportTest, AnEditDuringAReversalIsReversedAgainByTheNewerRebuild) {
  auto model = start();
  model->importMedia({QUrl::fromLocalFile(movie())});
  waitForImport(*model);
  model->captureCurrentProject();
  VideoEditorSavedProject project = *model->savedProjects().front();
  project.clips[0].isReversed = true;
  model->restoreProject(project);
  ASSERT_TRUE(model->clips()[0].isReversed);
  const QUuid clipID = model->clips()[0].id;
  const QString reversing = QStringLiteral("Reversing clip: movie\u2026");
  int reversals = 0;
  QObject::connect(model.get(), &VideoEditorModel::preparationStatusChanged, [&] {
    if (model->preparationStatus() == reversing) ++reversals;
  });

  model->requestTimelineRebuild();
  clock->advance(VideoEditorModel::rebuildDelaySeconds);
  ASSERT_TRUE(QTest::qWaitFor([&] { return reversals == 1; }, 10000));
  model->setClipTrimEnd(clipID, 0.2);
  clock->advance(VideoEditorModel::rebuildDelaySeconds);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isRebuilding(); }, 60000));
  EXPECT_EQ(reversals, 2);
  EXPECT_FALSE(model->rebuildFailed());
  ASSERT_NE(model->reversedMedia(clipID), nullptr);
  const QString reversed = model->reversedMedia(clipID)->url().toLocalFile();
  EXPECT_EQ(model->playbackURL(model->clips()[0]).toLocalFile(), reversed);
  // The published timeline plays the reversed copy, not the source.
  ASSERT_TRUE(model->composition());
  const auto* pictures = model->composition()->track(100);
  ASSERT_NE(pictures, nullptr);
  ASSERT_FALSE(pictures->segments.empty());
  EXPECT_EQ(pictures->segments.front().sourcePath, reversed);
  // The stopped reversal left nothing behind.
  const auto made = [] {
    return QDir(QString::fromStdString(defaultWorkingFolder().string()))
        .entryList({QStringLiteral("Tessarine-Reverse-*")}, QDir::Files);
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return made() == QStringList{QFileInfo(reversed).fileName()}; }, 10000))
      << made().join(u' ').toStdString();
  auto probed = media.ffprobeJSON(reversed);
  ASSERT_TRUE(probed);
  EXPECT_EQ((*probed)["streams"][0].value("codec_name", ""), "hevc");

  // Back to forwards: a running extraction stops, the reversed copy goes.
  model->scheduleWaveform(clipID, QUrl::fromLocalFile(reversed), std::nullopt);
  ASSERT_TRUE(model->hasWaveformTask(clipID));
  model->reverseClip(clipID);
  EXPECT_FALSE(model->clips()[0].isReversed);
  EXPECT_FALSE(model->hasWaveformTask(clipID));
  EXPECT_EQ(model->reversedMedia(clipID), nullptr);
  EXPECT_NE(model->playbackURL(model->clips()[0]).toLocalFile(), reversed);
}

// Opening a project asks for the peaks of every readable sound clip that
// lacks them at once, so a rebuild that fails (a picture that no longer
// renders) does not leave them without. MP3 clips wait for their PCM copy,
// reversed ones for their reversed copy; missing files and full peaks ask
// for nothing.
TEST_F(VideoEditorImportTest, ARestoredProjectAsksForItsWaveformsEvenWhenTheRebuildFails) {
  const QString tone = wave();
  const QString mp3 = song();
  const QString broken = media.path(QStringLiteral("broken.png"));
  QFile damaged(broken);
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("not a picture");
  damaged.close();
  auto model = start();
  auto project = *model->savedProjects().front();
  const QUuid videoTrack = model->tracks()[0].id, audioTrack = model->tracks()[1].id;
  struct Case {
    const char* title;
    QString path;
    VideoEditorMediaKind kind;
    bool hasAudio;
    std::size_t peaks;
    bool reversed;
    bool asks;
  } cases[] = {
      {"picture", broken, VideoEditorMediaKind::video, false, 0, false, false},
      {"tone", tone, VideoEditorMediaKind::audio, true, 0, false, true},
      {"song", mp3, VideoEditorMediaKind::audio, true, 0, false, false},
      {"gone", media.path(QStringLiteral("gone.wav")), VideoEditorMediaKind::audio, true, 0, false, false},
      {"full", tone, VideoEditorMediaKind::audio, true, 180, false, false},
      {"reversed", tone, VideoEditorMediaKind::audio, true, 0, true, false},
  };
  project.clips.clear();
  for (const auto& c : cases) {
    VideoEditorSavedClip clip;
    clip.id = QUuid::createUuid();
    clip.sourcePath = c.path;
    clip.title = QString::fromUtf8(c.title);
    clip.kind = c.kind;
    clip.hasAudio = c.hasAudio;
    clip.sourceDuration = 1;
    clip.trackID = c.kind == VideoEditorMediaKind::video ? videoTrack : audioTrack;
    if (c.peaks) clip.waveformPeaks = std::vector<float>(c.peaks, 0.5F);
    if (c.reversed) clip.isReversed = true;
    project.clips.push_back(clip);
  }
  model->restoreProject(project);
  for (const auto& c : cases) {
    const auto* clip = clipTitled(*model, QString::fromUtf8(c.title));
    ASSERT_NE(clip, nullptr) << c.title;
    EXPECT_EQ(model->hasWaveformTask(clip->id), c.asks) << c.title;
  }

  clock->advance(VideoEditorModel::rebuildDelaySeconds);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isRebuilding(); }, 30000));
  EXPECT_TRUE(model->rebuildFailed());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !clipTitled(*model, "tone")->waveformPeaks.empty(); }, 30000));
  EXPECT_FALSE(model->hasWaveformTask(clipTitled(*model, "tone")->id));
  EXPECT_EQ(clipTitled(*model, "full")->waveformPeaks, std::vector<float>(180, 0.5F)) << "full peaks stay";
  EXPECT_TRUE(clipTitled(*model, "reversed")->waveformPeaks.empty()) << "the source's peaks run forwards";
}

}  // namespace

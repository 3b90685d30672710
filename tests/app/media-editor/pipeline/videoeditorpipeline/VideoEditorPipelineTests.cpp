// The media workers on ffmpeg-made files: the waveform cache's keys and
// eviction, PCM working copies read back by ffprobe, the budget's refusal,
// cancellation, and the shared table that lets a file go with its last holder.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <stop_token>

#include "app/media-editor/pipeline/VideoEditorPreparedAudio.h"
#include "app/media-editor/pipeline/VideoEditorWaveformCache.h"
#include "app/support/MediaFixtures.h"

namespace {

using namespace Orvanta;
namespace fs = std::filesystem;

// Sources are made through the base fixture's make, while working copies go to a folder of their
// own, so anything listed in that folder was put there by the code under test.
class VideoEditorPipelineTest : public OrvantaTest::MediaFixtureTest {
 protected:
  // A sine at a fixed 32,000 Hz in 16-bit PCM, mono unless told otherwise. The rate is one the
  // working-copy test reads back, so changing it here breaks that test.
  QString tone(const QString& name, double seconds, int channels = 1) {
    return make(name, {"-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:sample_rate=32000:duration=%1").arg(seconds),
                       "-ac", QString::number(channels), "-c:a", "pcm_s16le"});
  }
  // Hidden files are listed too, so a leftover whose name starts with a dot also fails the
  // emptiness checks.
  QStringList workingFiles() const { return QDir(work.path()).entryList(QDir::Files | QDir::Hidden); }

  QTemporaryDir work;
};

TEST_F(VideoEditorPipelineTest, WaveformCacheComputesOncePerKeyAndEvictsTheOldestInsertion) {
  VideoEditorWaveformCache cache;
  const QUrl first = QUrl::fromLocalFile(tone(QStringLiteral("first.wav"), 1));
  auto peaks = cache.peaks(first, std::nullopt);
  ASSERT_TRUE(peaks) << peaks.error().description().toStdString();
  EXPECT_EQ(peaks->size(), 180u);
  EXPECT_TRUE(cache.contains(VideoEditorWaveformCache::key(first, std::nullopt)));
  // The second argument is part of the key: peaks computed for nullopt do not answer for 1.0.
  EXPECT_FALSE(cache.contains(VideoEditorWaveformCache::key(first, 1.0)));

  // 32 more sources push the first one out, hit or not.
  for (int index = 0; index < 32; ++index) {
    // The copies hold the same bytes under different paths. Each has to count as an entry of its
    // own, or the first would not be pushed out.
    const QString other = media.path(QStringLiteral("copy%1.wav").arg(index));
    ASSERT_TRUE(QFile::copy(first.toLocalFile(), other));
    ASSERT_TRUE(cache.peaks(QUrl::fromLocalFile(other), std::nullopt));
    // This hit tells insertion order from order of use. By last use, copy0 would be the oldest of
    // the 33 entries when copy31 arrives, and the first source would survive the check after the
    // loop.
    if (index == 0) ASSERT_TRUE(cache.peaks(first, std::nullopt));
  }
  EXPECT_FALSE(cache.contains(VideoEditorWaveformCache::key(first, std::nullopt)));

  // A file that is no audio fails and leaves nothing behind.
  const QUrl text = QUrl::fromLocalFile(writeFile(QStringLiteral("notes.wav"), "words\n"));
  EXPECT_FALSE(cache.peaks(text, std::nullopt));
  EXPECT_FALSE(cache.contains(VideoEditorWaveformCache::key(text, std::nullopt)));
  std::stop_source stop;
  stop.request_stop();
  // The source is readable and 2.0 is a key not asked for before, so neither a bad file nor a kept
  // result can explain the outcome; the stop was requested before the call.
  auto cancelled = cache.peaks(first, 2.0, stop.get_token());
  ASSERT_FALSE(cancelled);
  EXPECT_TRUE(cancelled.error().isCancellation());
  EXPECT_FALSE(cache.contains(VideoEditorWaveformCache::key(first, 2.0)));
}

TEST_F(VideoEditorPipelineTest, WorkingCopiesKeepRateAndChannelsOrMixToStereo) {
  const QString mono = tone(QStringLiteral("mono.wav"), 1.5);
  VideoEditorWorkingAudio budget;
  std::vector<double> progress;
  for (const bool stereo : {false, true}) {
    // The checks on the last value and on those before it are for one copy, so values from the
    // mono pass must not carry over into the stereo one.
    progress.clear();
    auto copy = writeWorkingCopy({QUrl::fromLocalFile(mono), stereo, work.path().toStdString(), &budget},
                                 [&](double value) { progress.push_back(value); });
    ASSERT_TRUE(copy) << copy.error().description().toStdString();
    EXPECT_TRUE(QFileInfo(copy->toLocalFile()).fileName().startsWith(QStringLiteral("Tessarine-PCM-")));
    auto probed = media.ffprobeJSON(copy->toLocalFile());
    ASSERT_TRUE(probed);
    const auto& stream = (*probed)["streams"][0];
    EXPECT_EQ(stream.value("codec_name", ""), "pcm_f32le");
    EXPECT_EQ(stream.value("sample_rate", ""), "32000");
    EXPECT_EQ(stream.value("channels", 0), stereo ? 2 : 1);
    EXPECT_NEAR(std::stod(stream.value("duration", "0")), 1.5, 0.01);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.0);
    // Values before the last stay at or below 0.99, so 1.0 is reported once, at the end. Writing
    // index + 1 < size avoids subtracting from an unsigned size.
    for (std::size_t index = 0; index + 1 < progress.size(); ++index) EXPECT_LE(progress[index], 0.99);
    // The reservation is given back once the copy is written, although the file itself still
    // exists.
    EXPECT_EQ(budget.reserved(), 0);
  }
}

TEST_F(VideoEditorPipelineTest, RefusalsAndCancellationLeaveNoFileNorReservation) {
  VideoEditorWorkingAudio budget;
  // A movie with a picture track and no audio stream: the file is readable, yet asking for its
  // sound is reported as a corrupt file.
  const QString silentMovie = make("picture.mp4", {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:duration=1",
                                                   "-c:v", "libx264", "-pix_fmt", "yuv420p"});
  auto noSound = writeWorkingCopy({QUrl::fromLocalFile(silentMovie), false, work.path().toStdString(), &budget});
  ASSERT_FALSE(noSound);
  EXPECT_EQ(noSound.error().kind, MediaErrorKind::fileReadCorruptFile);

  // A copy over what is left of the budget (a sparse working file holds
  // nearly all of it) is refused with its message.
  const QString sound = tone(QStringLiteral("sound.wav"), 1);
  {
    auto big = createWorkingFile(work.path().toStdString(), pcmWorkingPrefix, "caf");
    ASSERT_TRUE(big);
    // ftruncate sets the length without writing the data, leaving 500 bytes of the total. One
    // second of mono float sound at 32,000 Hz needs 128,000 bytes, so the next copy cannot fit.
    // Nothing is reserved through the budget object here; the file's size alone takes up the room.
    ASSERT_EQ(::ftruncate(big->descriptor, VideoEditorWorkingAudio::largestTotal - 500), 0);
    ::close(big->descriptor);
    auto over = writeWorkingCopy({QUrl::fromLocalFile(sound), false, work.path().toStdString(), &budget});
    ASSERT_FALSE(over);
    EXPECT_TRUE(over.error().description().startsWith(VideoEditorWorkingAudio::workingSpaceError().description))
        << over.error().description().toStdString();
    // Removed by hand because no handle owns it. Left in place, it would use up the budget for the
    // next case and fail the check for an empty folder.
    fs::remove(big->path);
  }
  // Eight channels at 192,000 Hz for 18 hours come to about 398 GB at four bytes a sample. Only
  // the arithmetic is checked; no file is made.
  EXPECT_GT(workingCopyEstimate(8, 192000, 18 * 3600), double(VideoEditorWorkingAudio::largestFile));

  // A Matroska file whose header says one second of the three it holds:
  // what it decodes to is past the estimate.
  const QString understated = tone(QStringLiteral("understated.mka"), 3);
  {
    QFile file(understated);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The segment's Duration element: an 8-byte float of milliseconds.
    const auto at = bytes.indexOf(QByteArray::fromHex("448988"));
    // Without this check, a missing element would give -1 and the patch would land at the wrong
    // offset.
    ASSERT_GE(at, 0);
    const double oneSecond = 1000;
    quint64 raw = 0;
    std::memcpy(&raw, &oneSecond, sizeof raw);
    // The value starts three bytes in, after the two ID bytes 44 89 and the size byte 88, which
    // stands for eight bytes. Matroska stores floats big-endian, hence the copy of the bits into
    // an integer and the swap.
    qToBigEndian(raw, bytes.data() + at + 3);
    // readAll left the position at the end, so without the seek the write would append a second
    // copy instead of replacing the bytes in place.
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }
  // The header promises one second, 128,000 bytes of float samples, but decoding gives three,
  // 384,000 bytes. The refusal must also clear away what was written up to then.
  auto past = writeWorkingCopy({QUrl::fromLocalFile(understated), false, work.path().toStdString(), &budget});
  ASSERT_FALSE(past);
  EXPECT_TRUE(past.error().description().startsWith(VideoEditorWorkingAudio::workingSpaceError().description))
      << past.error().description().toStdString();
  EXPECT_TRUE(workingFiles().isEmpty()) << workingFiles().join(u' ').toStdString();
  EXPECT_EQ(budget.reserved(), 0);

  std::stop_source stop;
  stop.request_stop();
  auto cancelled = writeWorkingCopy({QUrl::fromLocalFile(sound), false, work.path().toStdString(), &budget}, {},
                                    stop.get_token());
  ASSERT_FALSE(cancelled);
  EXPECT_TRUE(cancelled.error().isCancellation());
  EXPECT_TRUE(workingFiles().isEmpty()) << workingFiles().join(u' ').toStdString();
  EXPECT_EQ(budget.reserved(), 0);
}

TEST_F(VideoEditorPipelineTest, SharedFilesGoWithTheirLastHolder) {
  auto copy = writeWorkingCopy({QUrl::fromLocalFile(tone(QStringLiteral("shared.wav"), 0.5)), false,
                                work.path().toStdString()});
  ASSERT_TRUE(copy);
  VideoEditorMediaTable table;
  // The handle gets the URL, and copy keeps its own, so the path can still be checked after the
  // handles are gone.
  auto first = std::make_shared<const VideoEditorPreparedAudio>(*copy);
  table.store(QStringLiteral("pcm|shared"), first);
  auto second = table.find(QStringLiteral("pcm|shared"));
  EXPECT_EQ(second, first);
  first.reset();
  EXPECT_TRUE(QFileInfo::exists(copy->toLocalFile()));
  second.reset();
  // The table never kept it alive.
  EXPECT_FALSE(QFileInfo::exists(copy->toLocalFile()));
  EXPECT_EQ(table.find(QStringLiteral("pcm|shared")), nullptr);

  // Two handles made separately on one path count together; a permanent
  // handle never deletes its file.
  const QString path = work.filePath(QStringLiteral("derived.mov"));
  QFile(path).open(QIODevice::WriteOnly);
  // Each make_shared has its own reference count, so the two pointers know nothing of each other.
  // The file outlives the first reset only because handles are also counted by path.
  auto one = std::make_shared<const VideoEditorPreparedAudio>(QUrl::fromLocalFile(path));
  auto other = std::make_shared<const VideoEditorPreparedAudio>(QUrl::fromLocalFile(path));
  one.reset();
  EXPECT_TRUE(QFileInfo::exists(path));
  other.reset();
  EXPECT_FALSE(QFileInfo::exists(path));
  QFile(path).open(QIODevice::WriteOnly);
  std::make_shared<const VideoEditorPreparedAudio>(QUrl::fromLocalFile(path), false).reset();
  EXPECT_TRUE(QFileInfo::exists(path));
}

}  // namespace

#include <QImageWriter>

#include "app/media-editor/pipeline/VideoEditorStillFrames.h"

namespace {

using namespace Orvanta;

TEST(VideoEditorStillFramesCache, KeepsFourPicturesAndTurnsThumbnailsUpright) {
  QTemporaryDir folder;
  // The turn is stored as JPEG orientation metadata and the pixels stay as given, so a reader has
  // to apply it to get the upright size.
  const auto write = [&](const QString& name, QSize size, QImageIOHandler::Transformation turn) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::magenta);
    QImageWriter writer(QDir(folder.path()).filePath(name), "jpeg");
    writer.setTransformation(turn);
    EXPECT_TRUE(writer.write(picture));
    return QUrl::fromLocalFile(writer.fileName());
  };
  // A landscape file shown as portrait, above the thumbnail limit.
  const QUrl portrait = write(QStringLiteral("portrait.jpg"), {2400, 1200}, QImageIOHandler::TransformationRotate90);
  VideoEditorStillFrames thumbnails(true);
  // Upright, the picture is 1200 by 2400. The longer side is brought down to 1920, and 1200 * 1920
  // / 2400 gives 960.
  EXPECT_EQ(thumbnails.image(portrait).size(), QSize(960, 1920));
  VideoEditorStillFrames full(false);
  EXPECT_EQ(full.image(portrait).size(), QSize(1200, 2400));

  // A kept picture answers after its file went; a fifth one pushes the first out.
  ASSERT_TRUE(QFile::remove(portrait.toLocalFile()));
  EXPECT_FALSE(thumbnails.image(portrait).isNull());
  // The portrait and the first three of these fill the four places; the last one pushes the
  // portrait out. With its file gone it cannot be read again, so a null image proves the eviction.
  for (int index = 0; index < 4; ++index) {
    const QUrl other = write(QStringLiteral("other%1.jpg").arg(index), {64, 48}, QImageIOHandler::TransformationNone);
    EXPECT_FALSE(thumbnails.image(other).isNull());
  }
  EXPECT_TRUE(thumbnails.image(portrait).isNull());
  EXPECT_TRUE(thumbnails.image(QUrl::fromLocalFile(QDir(folder.path()).filePath(QStringLiteral("none.png")))).isNull());
}

}  // namespace

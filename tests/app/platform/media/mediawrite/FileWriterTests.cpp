/*
 * Encodes short movies with MediaFileWriter, cuts and copies movies with MediaRemuxer, and judges
 * the results from the files on disk. A writer is made by create, fed through appendVideo and
 * appendAudio, and closed by finish, which publishes the movie at its path. The reading back goes
 * through ffprobe, ffmpeg's per-picture digests, MediaAsset::probe and a scan of top-level boxes.
 * The fixture's media folder is shared evidence: its listing includes hidden files, so a partial
 * file left behind by a refusal, cancel or failure shows up there.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTransform>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <vector>

#include "app/platform/media/MediaAsset.h"
#include "app/platform/media/MediaFileWriter.h"
#include "app/platform/media/mediawrite/MediaWriteChecks.h"

using namespace Orvanta;
using OrvantaTest::MediaFixtures;

namespace {

// The length of one frame, and also the step between frames: picture n is stamped 20,000 * n, and
// 30 of them fill the one second the probes expect.
constexpr MediaTime writerTestFrame{20'000, mediaTimescale};

// Settings chosen for speed, not looks. The encoder and transform keep their defaults, and tests
// override them on the returned value. The default size has even sides, because an odd one is
// refused by create.
MediaVideoEncoding smallVideo(QSize size = {64, 48}) {
  MediaVideoEncoding video;
  video.size = size;
  video.crf = 30;
  video.preset = QStringLiteral("ultrafast");
  return video;
}

// The hue moves 12 degrees per index, so indexes 0 to 29 give 30 different colours (0 to 348) and
// index 30 would repeat the first.
QImage testPicture(int index, QSize size) {
  QImage picture(size, QImage::Format_ARGB32_Premultiplied);
  picture.fill(QColor::fromHsv((index * 12) % 360, 200, 200));
  return picture;
}

// One second: 30 frames and a 440 Hz tone, as each track the options ask for.
std::expected<void, MediaError> writeSecond(MediaFileWriter& writer, const MediaFileWriter::Options& options) {
  // Pass the same options that were given to create: picture size, sample rate and channel count
  // are taken from here and not from the writer. All pictures go in before any sound, so the
  // writer gets the two tracks one after the other. The first failed append is returned at once,
  // and finish is then not called.
  if (options.video) {
    for (int index = 0; index < 30; ++index) {
      auto appended = writer.appendVideo(testPicture(index, options.video->size),
                                         MediaTime{writerTestFrame.value * index, mediaTimescale});
      if (!appended) return appended;
    }
  }
  if (options.audio) {
    const int rate = options.audio->sampleRate;
    const int channels = options.audio->channels;
    // Interleaved samples for 1000 frames: with two channels the block holds 2000 floats. At
    // 48,000 Hz the loop below sends 48 such blocks, exactly one second. A rate that is not a
    // multiple of 1000 would run a little over.
    std::vector<float> block(1000 * static_cast<std::size_t>(channels));
    for (int start = 0; start < rate; start += 1000) {
      for (int frame = 0; frame < 1000; ++frame) {
        for (int channel = 0; channel < channels; ++channel) {
          // The phase comes from start + frame, not frame alone, so the tone runs on without a
          // jump from one block to the next.
          block[frame * channels + channel] = 0.25f * std::sin(2 * M_PI * 440 * (start + frame) / rate);
        }
      }
      auto appended = writer.appendAudio(block);
      if (!appended) return appended;
    }
  }
  return writer.finish();
}

// The digest of every picture ffmpeg shows from the file, in order.
QStringList shownPictures(MediaFixtures& media, const QString& file) {
  // framemd5 prints one line per decoded picture, with the stream index first and the hash last,
  // among header lines that start with '#'. Mapping only the video makes its index 0, which the
  // "0," test relies on. If ffmpeg fails the list is empty, and the callers' size checks catch it.
  auto lines = media.ffmpeg({"-i", file, "-map", "0:v", "-f", "framemd5", "-"});
  QStringList digests;
  for (const QByteArray& line : lines.value_or(QByteArray()).split('\n')) {
    if (line.startsWith("0,")) digests << QString::fromLatin1(line.split(',').last().trimmed());
  }
  return digests;
}

// One row of the container test. The name serves as both file extension and test name, so it must
// be unique and made of letters, digits or underscores. The encoder asked for and the codec
// ffprobe reports are separate fields because they are different names, even where they match.
struct ContainerCase {
  const char* name;
  MediaContainer container;
  bool video;
  const char* audioEncoder;
  const char* formatName;
  const char* audioCodec;
};

class WriterTest : public OrvantaTest::MediaFixtureTest {};
class WriterContainers : public OrvantaTest::MediaFixtureTest, public ::testing::WithParamInterface<ContainerCase> {};

TEST_P(WriterContainers, WritesWhatFFprobeReadsBack) {
  const ContainerCase& test = GetParam();
  MediaFileWriter::Options options;
  options.container = test.container;
  if (test.video) options.video = smallVideo();
  // Only the encoder is set. The 48,000 Hz and two channels expected below are therefore the
  // defaults of MediaAudioEncoding, and changing those breaks this test.
  MediaAudioEncoding audio;
  audio.encoder = QString::fromLatin1(test.audioEncoder);
  options.audio = audio;
  // The "movpcm" row gives out.movpcm, an extension that names no container, so the format has to
  // come from options.container.
  const QString path = media.path(QStringLiteral("out.%1").arg(QString::fromLatin1(test.name)));
  auto writer = MediaFileWriter::create(path, options);
  ASSERT_TRUE(writer) << writer.error().description().toStdString();
  auto written = writeSecond(**writer, options);
  ASSERT_TRUE(written) << written.error().description().toStdString();
  // The finished movie must be the only file, hidden ones included, so the partial file has to be
  // gone after finish.
  EXPECT_EQ(OrvantaTest::filesIn(media.folder()), QStringList{QFileInfo(path).fileName()});

  auto probe = media.ffprobeJSON(path);
  ASSERT_TRUE(probe) << probe.error().toStdString();
  EXPECT_EQ((*probe)["format"].value("format_name", ""), test.formatName);
  const auto sound = OrvantaTest::probedStream(*probe, "audio");
  EXPECT_EQ(sound.value("codec_name", ""), test.audioCodec);
  // ffprobe writes sample_rate and nb_frames as strings but channels as a number. The default
  // passed to value() must have the matching type, or the JSON library throws.
  EXPECT_EQ(sound.value("sample_rate", ""), "48000");
  EXPECT_EQ(sound.value("channels", 0), 2);
  // AAC codes sound in packets of 1024 samples, about 21 ms at 48 kHz, so the length need not land
  // on the second exactly.
  EXPECT_NEAR(OrvantaTest::probedSeconds((*probe)["format"]), 1.0, 0.05);
  if (test.video) {
    const auto video = OrvantaTest::probedStream(*probe, "video");
    EXPECT_EQ(video.value("codec_name", ""), "h264");
    EXPECT_EQ(video.value("nb_frames", ""), "30");
    EXPECT_EQ(video.value("r_frame_rate", ""), "30/1");
    EXPECT_EQ(video.value("color_space", ""), "bt709");
  }
  // CAF is built from chunks of its own and has no moov or mdat boxes to compare. For the rest,
  // fastStart was left at its default, which must put moov first.
  if (test.container != MediaContainer::caf) {
    const auto boxes = OrvantaTest::topLevelBoxes(path);
    ASSERT_GE(OrvantaTest::boxIndex(boxes, "mdat"), 0);
    EXPECT_LT(OrvantaTest::boxIndex(boxes, "moov"), OrvantaTest::boxIndex(boxes, "mdat")) << "index not first";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Containers, WriterContainers,
    ::testing::Values(ContainerCase{"mov", MediaContainer::mov, true, "aac", "mov,mp4,m4a,3gp,3g2,mj2", "aac"},
                      ContainerCase{"mp4", MediaContainer::mp4, true, "aac", "mov,mp4,m4a,3gp,3g2,mj2", "aac"},
                      ContainerCase{"m4a", MediaContainer::ipod, false, "aac", "mov,mp4,m4a,3gp,3g2,mj2", "aac"},
                      ContainerCase{"caf", MediaContainer::caf, false, "pcm_f32le", "caf", "pcm_f32le"},
                      ContainerCase{"movpcm", MediaContainer::mov, false, "pcm_s16le", "mov,mp4,m4a,3gp,3g2,mj2",
                                    "pcm_s16le"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WriterTest, FileWriterWithoutFastStartTheIndexFollowsTheMedia) {
  MediaFileWriter::Options options;
  options.container = MediaContainer::mp4;
  options.video = smallVideo();
  options.fastStart = false;
  const QString path = media.path(QStringLiteral("late.mp4"));
  auto writer = MediaFileWriter::create(path, options);
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writeSecond(**writer, options));
  const auto boxes = OrvantaTest::topLevelBoxes(path);
  EXPECT_GT(OrvantaTest::boxIndex(boxes, "moov"), OrvantaTest::boxIndex(boxes, "mdat"));
}

// Each row is wrong in one way: an unknown video encoder, video in a sound-only container, an odd
// width, an unknown audio encoder. The refusal must come from create itself, before any file
// exists, and its detail must name the culprit.
TEST_F(WriterTest, FileWriterRefusesWhatTheBuildOrContainerCannotMake) {
  struct Refusal {
    MediaContainer container;
    QString videoEncoder;
    QSize size;
    QString audioEncoder;
    QString mentions;
  };
  const Refusal refusals[] = {
      {MediaContainer::mov, QStringLiteral("libnothing"), {64, 48}, {}, QStringLiteral("libnothing")},
      {MediaContainer::caf, QStringLiteral("libx264"), {64, 48}, {}, QStringLiteral("libx264")},
      {MediaContainer::mov, QStringLiteral("libx264"), {63, 48}, {}, QStringLiteral("63")},
      {MediaContainer::mov, {}, {}, QStringLiteral("nothingaac"), QStringLiteral("nothingaac")},
  };
  for (const Refusal& refusal : refusals) {
    MediaFileWriter::Options options;
    options.container = refusal.container;
    // An empty encoder name means the row asks for no such track, so options.video or
    // options.audio stays unset.
    if (!refusal.videoEncoder.isEmpty()) {
      options.video = smallVideo(refusal.size);
      options.video->encoder = refusal.videoEncoder;
    }
    if (!refusal.audioEncoder.isEmpty()) options.audio = MediaAudioEncoding{refusal.audioEncoder};
    auto writer = MediaFileWriter::create(media.path(QStringLiteral("refused.mov")), options);
    // This has to stop the test, since reading error() from a result that holds a writer is
    // undefined.
    ASSERT_FALSE(writer) << refusal.mentions.toStdString();
    EXPECT_EQ(writer.error().kind, MediaErrorKind::featureUnsupported);
    EXPECT_TRUE(writer.error().detail.contains(refusal.mentions)) << writer.error().detail.toStdString();
    EXPECT_TRUE(OrvantaTest::filesIn(media.folder()).isEmpty());
  }
}

// Cancelled, or dropped before finish: nothing stays, not even the partial file.
TEST_F(WriterTest, FileWriterCancelOrDestroyBeforeFinishRemovesTheFile) {
  MediaFileWriter::Options options;
  options.video = smallVideo();
  options.audio = MediaAudioEncoding{};
  for (const bool cancels : {true, false}) {
    auto writer = MediaFileWriter::create(media.path(QStringLiteral("dropped.mov")), options);
    ASSERT_TRUE(writer);
    for (int index = 0; index < 10; ++index) {
      ASSERT_TRUE((*writer)->appendVideo(testPicture(index, options.video->size),
                                         MediaTime{writerTestFrame.value * index, mediaTimescale}));
    }
    // Shows that a partial file does exist by now. Without this, the empty folder checked later
    // would prove nothing.
    EXPECT_FALSE(OrvantaTest::filesIn(media.folder()).isEmpty());
    if (cancels) {
      (*writer)->cancel();
      EXPECT_TRUE(OrvantaTest::filesIn(media.folder()).isEmpty());
      // A cancelled writer must answer finish with the cancelled error and not publish what it
      // has.
      auto late = (*writer)->finish();
      ASSERT_FALSE(late);
      EXPECT_EQ(late.error().kind, MediaErrorKind::cancelled);
    }
    // The arrow reaches the smart pointer inside the result, so this destroys the writer. In the
    // first pass it destroys one already cancelled, which must also leave the folder empty.
    writer->reset();
    EXPECT_TRUE(OrvantaTest::filesIn(media.folder()).isEmpty()) << (cancels ? "cancelled" : "destroyed");
  }
}

// A movie being written is the user's alone whatever the umask: the
// partial file, as the engine writes it, and the published one.
TEST_F(WriterTest, FileWriterKeepsThePartialFileOwnerOnly) {
  // Under 022 a file created with the usual 0666 would come out as 0644, so 0600 can only come
  // from the writer's own choice of mode.
  const mode_t previous = ::umask(022);
  MediaFileWriter::Options options;
  options.video = smallVideo();
  const QString path = media.path(QStringLiteral("private.mov"));
  auto writer = MediaFileWriter::create(path, options);
  ASSERT_TRUE(writer);
  for (int index = 0; index < 10; ++index) {
    ASSERT_TRUE((*writer)->appendVideo(testPicture(index, options.video->size),
                                       MediaTime{writerTestFrame.value * index, mediaTimescale}));
  }
  // The partial file's name is the writer's own business, so it is found by listing the folder.
  // The list holds bare names, hence the join with the folder below.
  const QStringList partial = OrvantaTest::filesIn(media.folder());
  ASSERT_EQ(partial.size(), 1);
  const auto modeOf = [](const QString& file) {
    struct stat info {};
    // lstat looks at the entry itself and would not follow a link. EXPECT is used because ASSERT
    // cannot stand in a function that returns a value; on failure the zeroed struct gives mode 0,
    // which fails the comparison too.
    EXPECT_EQ(::lstat(QFile::encodeName(file).constData(), &info), 0) << file.toStdString();
    return info.st_mode & 0777;
  };
  EXPECT_EQ(modeOf(QDir(media.folder()).filePath(partial.front())), 0600u) << partial.front().toStdString();
  ASSERT_TRUE((*writer)->finish());
  EXPECT_EQ(modeOf(path), 0600u);
  ::umask(previous);
}

TEST_F(WriterTest, FileWriterTimesMustIncrease) {
  MediaFileWriter::Options options;
  options.video = smallVideo();
  auto writer = MediaFileWriter::create(media.path(QStringLiteral("times.mov")), options);
  ASSERT_TRUE(writer);
  ASSERT_TRUE((*writer)->appendVideo(testPicture(0, {64, 48}), writerTestFrame));
  // An equal time is enough to be refused: times must strictly increase.
  EXPECT_FALSE((*writer)->appendVideo(testPicture(1, {64, 48}), writerTestFrame));
}

// A 90° turn written as the display matrix, read back by the probe, and kept by a remux.
TEST_F(WriterTest, FileWriterDisplayMatrixSurvivesWritingAndRemuxing) {
  // Qt applies the left factor first: (x, y) turns to (-y, x), and moving by the picture height,
  // 48, gives (48 - y, x). The corner (64, 48) lands on (0, 64), so the turned picture fills 48x64
  // from the origin.
  const QTransform turned = QTransform(0, 1, -1, 0, 0, 0) * QTransform::fromTranslate(48, 0);
  MediaFileWriter::Options options;
  options.video = smallVideo();
  options.video->preferredTransform = turned;
  const QString path = media.path(QStringLiteral("turned.mov"));
  auto writer = MediaFileWriter::create(path, options);
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writeSecond(**writer, options));

  const QString copy = media.path(QStringLiteral("copy.mp4"));
  MediaRemuxer::Options copying;
  copying.container = MediaContainer::mp4;
  auto remuxed = MediaRemuxer::remux(path, copy, copying);
  ASSERT_TRUE(remuxed) << remuxed.error().description().toStdString();
  for (const QString& file : {path, copy}) {
    auto asset = MediaAsset::probe(file);
    ASSERT_TRUE(asset) << asset.error().description().toStdString();
    const MediaTrack* video = asset->firstTrack(MediaTrackKind::video);
    ASSERT_NE(video, nullptr);
    // Exact comparison works because 0, 1, -1 and 48 all fit the fixed-point numbers of a display
    // matrix without rounding.
    EXPECT_EQ(video->preferredTransform, turned) << file.toStdString();
    EXPECT_EQ(video->presentationSize(), QSize(48, 64));
  }
}

// A cut from 1.3 s for 1.5 s of a 4 s movie with B-frames and sound.
TEST_F(WriterTest, RemuxerCutPlaysExactlyItsRange) {
  auto source = media.make(QStringLiteral("source.mp4"),
                           {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30:duration=4", "-f", "lavfi", "-i",
                            "sine=frequency=440:duration=4", "-c:v", "libx264", "-preset", "ultrafast", "-bf", "2",
                            "-g", "30", "-c:a", "aac", "-shortest"});
  ASSERT_TRUE(source) << source.error().toStdString();
  // Start and duration, not start and end: the cut runs from 1.3 s to 2.8 s.
  const MediaTimeRange cut{MediaTime::fromSeconds(1.3), MediaTime::fromSeconds(1.5)};
  const QString path = media.path(QStringLiteral("cut.mov"));
  MediaRemuxer::Options cutting;
  cutting.cut = cut;
  auto remuxed = MediaRemuxer::remux(*source, path, cutting);
  ASSERT_TRUE(remuxed) << remuxed.error().description().toStdString();

  auto probe = media.ffprobeJSON(path);
  ASSERT_TRUE(probe);
  // The 2 ms tolerance is far below one frame (33 ms) or one AAC packet (over 20 ms), so a single
  // extra one on either track fails.
  EXPECT_NEAR(OrvantaTest::probedSeconds((*probe)["format"]), 1.5, 0.002);
  EXPECT_NEAR(OrvantaTest::probedSeconds(OrvantaTest::probedStream(*probe, "video")), 1.5, 0.002);
  EXPECT_NEAR(OrvantaTest::probedSeconds(OrvantaTest::probedStream(*probe, "audio")), 1.5, 0.002);
  // The lead-in from the keyframe at 1.0 s is in the file but hidden: the
  // first frame shown is the source's frame at 1.3 s.
  const QStringList original = shownPictures(media, *source);
  // Remuxing copies the coded pictures, so equal frames decode to equal digests and can be matched
  // by position. 1.3 s is frame 39 at 30 frames a second, and 45 frames on from there end at 83.
  const QStringList cutPictures = shownPictures(media, path);
  ASSERT_EQ(original.size(), 120);
  ASSERT_EQ(cutPictures.size(), 45);
  EXPECT_EQ(cutPictures.first(), original[39]);
  EXPECT_EQ(cutPictures[44], original[83]);
}

TEST_F(WriterTest, RemuxerCutEndsAtItsEndWhereReferenceFramesReachPastIt) {
  // Every fourth frame a P frame, the B frames between them shown before it
  // but decoded after it: a cut ending among them keeps the P frame past the
  // end as their reference, which must not be shown or lengthen the track.
  auto source = media.make(QStringLiteral("source.mp4"),
                           {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30:duration=3", "-c:v", "libx264",
                            "-preset", "fast", "-bf", "3", "-x264-params", "b-adapt=0:b-pyramid=normal:scenecut=0",
                            "-g", "30"});
  ASSERT_TRUE(source) << source.error().toStdString();
  const QStringList original = shownPictures(media, *source);
  ASSERT_EQ(original.size(), 90);
  // Four lengths in a row cover each place in the four-frame pattern. Counted from the keyframe at
  // 30, the last frame shown is 54, a P frame, or 55, 56 or 57, B frames that need the P frame at
  // 58.
  for (const int frames : {20, 21, 22, 23}) {
    SCOPED_TRACE(frames);
    // The start, frame 35, is five frames after a keyframe, so these cuts have a hidden lead-in as
    // well as a hidden tail.
    const MediaTimeRange cut{MediaTime{20'000 * 35, mediaTimescale}, MediaTime{20'000 * frames, mediaTimescale}};
    const QString path = media.path(QStringLiteral("cut%1.mp4").arg(frames));
    MediaRemuxer::Options cutting;
    cutting.container = MediaContainer::mp4;
    cutting.cut = cut;
    auto remuxed = MediaRemuxer::remux(*source, path, cutting);
    ASSERT_TRUE(remuxed) << remuxed.error().description().toStdString();
    auto probe = media.ffprobeJSON(path);
    ASSERT_TRUE(probe);
    EXPECT_NEAR(OrvantaTest::probedSeconds(OrvantaTest::probedStream(*probe, "video")), frames / 30.0, 0.002);
    EXPECT_NEAR(OrvantaTest::probedSeconds((*probe)["format"]), frames / 30.0, 0.002);
    const QStringList shown = shownPictures(media, path);
    // A reference frame shown by mistake would make the count one too many. With 20 frames the
    // last is original[54].
    ASSERT_EQ(shown.size(), frames);
    EXPECT_EQ(shown.first(), original[35]);
    EXPECT_EQ(shown.last(), original[35 + frames - 1]);
  }
}

TEST_F(WriterTest, RemuxerFailureOrCancelLeavesNoOutput) {
  auto source = media.make(QStringLiteral("source.mov"),
                           {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30:duration=1", "-c:v", "libx264",
                            "-preset", "ultrafast"});
  ASSERT_TRUE(source);
  const QString notMedia = writeFile(QStringLiteral("words.mov"), "no media here");
  // Taken after both inputs are written, so any difference at the end comes from the remuxer.
  const QStringList before = OrvantaTest::filesIn(media.folder());

  EXPECT_FALSE(MediaRemuxer::remux(notMedia, media.path(QStringLiteral("a.mov")), {}));
  // The flag is already set when remux starts, so the outcome does not depend on timing.
  const std::atomic<bool> cancelled{true};
  auto stopped = MediaRemuxer::remux(*source, media.path(QStringLiteral("b.mov")), {}, &cancelled);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().kind, MediaErrorKind::cancelled);
  EXPECT_EQ(OrvantaTest::filesIn(media.folder()), before);
}

}  // namespace

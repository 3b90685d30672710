// The decoder against ffmpeg's own decode of the same files: frame times,
// frame-accurate and sample-exact seeks, upright pictures, budgets.
#include <QCoroTask>
#include <QFile>

#include <cmath>
#include <cstring>
#include <stop_token>
#include <vector>

#include <gtest/gtest.h>

#include "app/platform/media/MediaReaders.h"
#include "app/support/MediaFixtures.h"

namespace Orvanta {
namespace {

using OrvantaTest::MediaFixtures;

// Adds to the media fixture a reference picture decoded by ffmpeg, which tests compare with the
// reader's picture through readersPictureDifference().
class MediaReadersTest : public OrvantaTest::MediaFixtureTest {
 protected:
  // ffmpeg's own picture of `file` at `seconds` (its -ss keeps the first
  // frame starting at or after the time), as BGRA bytes, converted as the
  // readers convert.
  QByteArray ffmpegFrame(const QString& file, const QString& seconds) {
    // Placed before -i, -ss seeks in the input, and ffmpeg drops the decoded frames before that
    // time. The scaler flags have to stay in step with the readers' conversion, or rounding
    // differences would add to every comparison.
    auto raw = media.ffmpeg({"-ss", seconds, "-i", file, "-frames:v", "1", "-sws_flags", "bicubic+full_chroma_int",
                             "-f", "rawvideo", "-pix_fmt", "bgra", "-"});
    EXPECT_TRUE(raw) << raw.error().toStdString();
    // A failed run gives an empty array, which readersPictureDifference() turns into 255, so the
    // comparison fails as well.
    return raw.value_or(QByteArray());
  }
};

// Mean absolute difference per colour channel between a picture and raw BGRA
// bytes of the same size; 255 when the sizes differ.
double readersPictureDifference(const QImage& picture, const QByteArray& bgra) {
  // On a little-endian machine this format lies in memory as blue, green, red, alpha, the order of
  // ffmpeg's bgra. The conversion also undoes the premultiplication of the readers' pictures.
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  // The width is widened before multiplying, so the byte count is not computed in int.
  if (qsizetype(image.width()) * image.height() * 4 != bgra.size()) return 255;
  double total = 0;
  const auto* other = reinterpret_cast<const std::uint8_t*>(bgra.constData());
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = image.constScanLine(y);
    for (int x = 0; x < image.width() * 4; ++x) {
      // The fourth byte of a pixel is alpha and is left out, which is why the mean below divides
      // by three channels.
      if (x % 4 == 3) continue;
      total += std::abs(int(row[x]) - int(other[(qsizetype(y) * image.width() * 4) + x]));
    }
  }
  return total / (double(image.width()) * image.height() * 3);
}

TEST_F(MediaReadersTest, FrameTimesFollowTheStreamsTimestampsAtNtscRate) {
  const QString movie = make("ntsc.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30000/1001:duration=1",
                                          "-c:v", "libx264", "-pix_fmt", "yuv420p"});
  auto reader = VideoFrameReader::open(movie, {});
  ASSERT_TRUE(reader) << reader.error().description().toStdString();
  EXPECT_NEAR((*reader)->track().nominalFrameRate, 29.97, 0.01);
  int count = 0;
  while (true) {
    auto frame = (*reader)->next();
    ASSERT_TRUE(frame) << frame.error().description().toStdString();
    // An empty frame without an error marks the end of the track.
    if (!*frame) break;
    // Exact: 1001/30000 s is 20020 ticks of 1/600000.
    EXPECT_EQ((*frame)->time, (MediaTime{count * 20020LL, mediaTimescale})) << "frame " << count;
    EXPECT_EQ((*frame)->duration, (MediaTime{20020, mediaTimescale}));
    EXPECT_EQ((*frame)->image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ((*frame)->image.size(), QSize(160, 120));
    ++count;
  }
  // Frame 29 starts at about 0.968 s and a 31st would start at 1.001 s, past the one second
  // generated.
  EXPECT_EQ(count, 30);
}

TEST_F(MediaReadersTest, SeekShowsTheFrameStartingAtOrBeforeTheTimeAsFfmpegDecodesIt) {
  // Keyframes a second apart with B-frames, so a seek decodes forward.
  const QString movie = make("gop.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=3", "-c:v",
                                         "libx264", "-pix_fmt", "yuv420p", "-g", "25", "-bf", "2"});
  auto reader = VideoFrameReader::open(movie, {});
  ASSERT_TRUE(reader) << reader.error().description().toStdString();
  struct Case {
    double seekSeconds;
    // Kept as text because it goes to ffmpeg as it stands, and is parsed for the comparison of
    // times.
    QString frameStart;
  };
  // Half a frame past a frame's start still shows that frame; a time before
  // the first frame shows the first.
  for (const Case& item : {Case{1.24, "1.24"}, Case{1.26, "1.24"}, Case{2.9, "2.88"}, Case{0.5, "0.48"},
                           Case{-1.0, "0"}, Case{0.0, "0"}}) {
    // At 25 frames a second a frame lasts 0.04 s: 1.26 s falls in the one from 1.24 s to 1.28 s,
    // and 2.9 s in the one from 2.88 s. The cases also go backwards, from 2.9 s to 0.5 s.
    ASSERT_TRUE((*reader)->seek(MediaTime::fromSeconds(item.seekSeconds)));
    auto frame = (*reader)->next();
    ASSERT_TRUE(frame && *frame) << item.seekSeconds;
    EXPECT_EQ((*frame)->time, MediaTime::fromSeconds(item.frameStart.toDouble())) << item.seekSeconds;
    const double same = readersPictureDifference((*frame)->image, ffmpegFrame(movie, item.frameStart));
    // The frame after the expected one is compared too. Without it, a small difference could also
    // mean that neighbouring pictures look alike and an error of one frame would go unnoticed.
    const double neighbour = readersPictureDifference(
        (*frame)->image, ffmpegFrame(movie, QString::number(item.frameStart.toDouble() + 0.04)));
    EXPECT_LT(same, 0.5) << item.seekSeconds << " neighbour " << neighbour;
    EXPECT_GT(neighbour, same + 1.0) << "the fixture's frames must differ, at " << item.seekSeconds;
    // Reading on continues from the frame after it.
    auto following = (*reader)->next();
    ASSERT_TRUE(following && *following);
    // The seek must neither hand out the sought frame twice nor lose the one after it.
    EXPECT_EQ((*following)->time, MediaTime::fromSeconds(item.frameStart.toDouble() + 0.04));
  }
}

TEST_F(MediaReadersTest, SeekLandsOnTheRightFrameInContainersThatSeekByTimestampSearch) {
  // MPEG program and transport streams start late and find times by search,
  // which can land a keyframe after the time.
  for (const QString name : {"search.mpg", "search.ts", "index.mp4"}) {
    // A keyframe at least every 12 frames, 0.48 s, puts several of them on either side of the
    // times sought.
    const QString movie = make(name, {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=3", "-c:v",
                                      name.endsWith("mpg") ? "mpeg2video" : "libx264", "-g", "12"});
    auto reader = VideoFrameReader::open(movie, {});
    ASSERT_TRUE(reader) << reader.error().description().toStdString();
    // Seeks and results are taken relative to this start, so the same cases hold for containers
    // whose first timestamp is not zero.
    const MediaTime start = (*reader)->track().timeRange.start;
    struct Case {
      double seekSeconds;
      double frameSeconds;
    };
    // Past the end, the last frame stays shown.
    for (const Case& item : {Case{1.26, 1.24}, Case{0, 0}, Case{2.5, 2.48}, Case{9, 2.96}, Case{0.7, 0.68}}) {
      // 9 s is far past the end. Three seconds at 25 frames a second are 75 frames, and the last
      // starts at 74 * 0.04 = 2.96 s.
      ASSERT_TRUE((*reader)->seek(start + MediaTime::fromSeconds(item.seekSeconds)));
      auto frame = (*reader)->next();
      ASSERT_TRUE(frame && *frame) << name.toStdString() << " " << item.seekSeconds;
      EXPECT_EQ((*frame)->time - start, MediaTime::fromSeconds(item.frameSeconds))
          << name.toStdString() << " " << item.seekSeconds;
    }
  }
}

TEST_F(MediaReadersTest, StreamStartingLaterShowsItsFirstFrameForEarlierTimes) {
  // The offset moves the timestamps by 2 s, so the track covers 2 s to 3 s and keeps its late
  // start in the file.
  const QString movie = make("late.mkv", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1", "-c:v",
                                          "libx264", "-output_ts_offset", "2"});
  auto reader = VideoFrameReader::open(movie, {});
  ASSERT_TRUE(reader) << reader.error().description().toStdString();
  EXPECT_EQ((*reader)->track().timeRange.start, MediaTime::fromSeconds(2));
  auto first = (*reader)->next();
  ASSERT_TRUE(first && *first);
  EXPECT_EQ((*first)->time, MediaTime::fromSeconds(2));
  // The first frame has already been read, so this seek has to go back to it and not merely stay
  // where it is.
  ASSERT_TRUE((*reader)->seek(MediaTime::fromSeconds(0.5)));
  auto early = (*reader)->next();
  ASSERT_TRUE(early && *early);
  EXPECT_EQ((*early)->time, MediaTime::fromSeconds(2));
  ASSERT_TRUE((*reader)->seek(MediaTime::fromSeconds(2.5)));
  auto middle = (*reader)->next();
  ASSERT_TRUE(middle && *middle);
  // Times count from the file's zero, not from the track's start: 2.5 s lies in the frame from
  // 2.48 s to 2.52 s.
  EXPECT_EQ((*middle)->time, MediaTime::fromSeconds(2.48));
}

TEST_F(MediaReadersTest, PicturesUseTheStreamsOwnColourMatrixAndRange) {
  struct Case {
    const char* name;
    const char* size;
    const char* matrix;  // the encoder's conversion
    // "tv" is the limited range of video levels, "pc" the full one.
    const char* range;
    // What the file says of itself, separate from how it was encoded. This lets the last case be
    // converted as BT.709 while its file carries no tag.
    QStringList tags;
  };
  // A saturated colour, far apart under the wrong matrix or range.
  const QColor expected(0xCC, 0x33, 0x44);
  // The standard-definition file in BT.709 shows that a tag outweighs what the picture's size
  // would suggest.
  const Case cases[] = {
      {"hd709.mp4", "1280x720", "bt709", "tv", {"-colorspace", "bt709", "-color_range", "tv"}},
      {"sd601.mp4", "640x480", "bt601", "tv", {"-colorspace", "smpte170m", "-color_range", "tv"}},
      {"sd709.mp4", "640x480", "bt709", "tv", {"-colorspace", "bt709", "-color_range", "tv"}},
      {"full601.mp4", "640x480", "bt601", "pc", {"-colorspace", "smpte170m", "-color_range", "pc"}},
      // Untagged: high definition is taken as BT.709.
      {"untagged.mp4", "1280x720", "bt709", "tv", {}},
  };
  for (const Case& item : cases) {
    // A quantiser of 0 makes x264 lossless, so what remains of the difference comes from the
    // colour conversions and the halved chroma. The colour in the source filter must be the same
    // as `expected`.
    const QString movie =
        make(item.name,
             QStringList{"-f", "lavfi", "-i",
                         QStringLiteral("color=c=0xCC3344:size=%1:rate=25:duration=0.2").arg(QLatin1String(item.size)),
                         "-vf",
                         QStringLiteral("scale=out_color_matrix=%1:out_range=%2,format=yuv420p")
                             .arg(QLatin1String(item.matrix), QLatin1String(item.range)),
                         "-c:v", "libx264", "-qp", "0"}
                 << item.tags);
    auto reader = VideoFrameReader::open(movie, {});
    ASSERT_TRUE(reader) << reader.error().description().toStdString();
    auto frame = (*reader)->next();
    ASSERT_TRUE(frame && *frame) << item.name;
    // The picture is one flat colour, so its centre stands for all of it.
    const QColor centre = (*frame)->image.pixelColor((*frame)->image.width() / 2, (*frame)->image.height() / 2);
    // The vectorised conversion rounds within a few levels.
    EXPECT_NEAR(centre.red(), expected.red(), 5) << item.name;
    EXPECT_NEAR(centre.green(), expected.green(), 5) << item.name;
    EXPECT_NEAR(centre.blue(), expected.blue(), 5) << item.name;
  }
}

TEST_F(MediaReadersTest, PicturesWithAlphaArePremultiplied) {
  // The mixer sets alpha to half, and the PNG codec keeps the alpha channel in the movie.
  const QString movie = make("alpha.mov", {"-f", "lavfi", "-i", "color=c=0xFF8000:size=64x64:rate=25:duration=0.2",
                                           "-vf", "format=rgba,colorchannelmixer=aa=0.5", "-c:v", "png"});
  auto reader = VideoFrameReader::open(movie, {});
  ASSERT_TRUE(reader) << reader.error().description().toStdString();
  auto frame = (*reader)->next();
  ASSERT_TRUE(frame && *frame);
  ASSERT_EQ((*frame)->image.format(), QImage::Format_ARGB32_Premultiplied);
  // Reads the stored value directly, because pixelColor() would undo the premultiplication that is
  // being tested.
  const QRgb stored = reinterpret_cast<const QRgb*>((*frame)->image.constScanLine(32))[32];
  EXPECT_NEAR(qAlpha(stored), 128, 1);
  EXPECT_NEAR(qRed(stored), 128, 1);
  // The source's green is 0x80, so at half alpha it is stored as 128 * 128 / 255, about 64. Red,
  // 255 in the source, becomes 128.
  EXPECT_NEAR(qGreen(stored), 64, 1);
  EXPECT_EQ(qBlue(stored), 0);
}

TEST_F(MediaReadersTest, FramesFitTheMaximumSizeAndTheBudgetStopsTheReader) {
  const QString movie = make("wide.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=1", "-c:v",
                                          "libx264", "-pix_fmt", "yuv420p"});
  VideoFrameReader::Options options;
  // 320x180 fits by its width: 100 / 320 * 180 = 56.25, so the frames are 56 high.
  options.maximumSize = QSize(100, 100);
  // Exactly three scaled frames at 4 bytes a pixel, 67,200 bytes. The budget counts frames as
  // handed out, not at the size they were coded.
  options.decodedByteBudget = 100 * 56 * 4 * 3;
  auto reader = VideoFrameReader::open(movie, options);
  ASSERT_TRUE(reader) << reader.error().description().toStdString();
  for (int index = 0; index < 3; ++index) {
    auto frame = (*reader)->next();
    ASSERT_TRUE(frame && *frame);
    EXPECT_EQ((*frame)->image.size(), QSize(100, 56));
  }
  auto over = (*reader)->next();
  // The fourth frame would go over the budget. This must be an error, not an empty frame, or the
  // caller would take it for the end of the movie.
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind, MediaErrorKind::budgetExceeded);
}

TEST_F(MediaReadersTest, ImageGeneratorTurnsAQuarterTurnedMovieUprightAsFfmpegDoes) {
  // ffmpeg 5.1 writes the rotation as a display matrix when it copies a stream.
  const QString coded = make("coded.mov", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1", "-c:v",
                                           "libx264", "-pix_fmt", "yuv420p"});
  // Copying the stream keeps the coded pictures at 320x240; the turn is in the metadata alone.
  const QString movie = make("turned.mov", {"-i", coded, "-c", "copy", "-metadata:s:v:0", "rotate=90"});
  auto described = media.ffprobeJSON(movie);
  ASSERT_TRUE(described) << described.error().toStdString();
  // value() returns a copy, which the const reference keeps alive. A stream without side data
  // gives the empty default, and the next assertion stops the test.
  const nlohmann::json& sideData = (*described)["streams"][0].value("side_data_list", nlohmann::json::array());
  ASSERT_FALSE(sideData.empty()) << "the fixture has no display matrix";
  EXPECT_NE(sideData[0].value("rotation", 0), 0);
  MediaImageGenerator generator(movie);
  auto upright = generator.image(MediaTime::fromSeconds(0.4));
  ASSERT_TRUE(upright) << upright.error().description().toStdString();
  EXPECT_EQ(upright->time, MediaTime::fromSeconds(0.4));
  // A quarter turn exchanges the sides: 320x240 becomes 240x320.
  ASSERT_EQ(upright->image.size(), QSize(240, 320));
  // ffmpeg turns the picture by the same metadata when it decodes.
  const QByteArray turned = ffmpegFrame(movie, "0.4");
  EXPECT_LT(readersPictureDifference(upright->image, turned), 0.5);

  MediaImageGenerator::Options small;
  small.maximumSize = QSize(60, 60);
  auto thumbnail = MediaImageGenerator(movie, small).image(MediaTime::fromSeconds(0.4));
  ASSERT_TRUE(thumbnail);
  // The limit applies to the upright picture: 240x320 scaled by 60 / 320 is 45x60. Fitted without
  // the turn it would have been 60x45.
  EXPECT_EQ(thumbnail->image.size(), QSize(45, 60));

  MediaImageGenerator::Options asCoded;
  // Without the transform the picture comes out as it is coded, lying on its side.
  asCoded.appliesPreferredTransform = false;
  auto sideways = MediaImageGenerator(movie, asCoded).image(MediaTime::fromSeconds(0.4));
  ASSERT_TRUE(sideways);
  EXPECT_EQ(sideways->image.size(), QSize(320, 240));
}

TEST_F(MediaReadersTest, ImageGeneratorTakesTheKeyframeWithinTolerance) {
  const QString movie = make("keys.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2", "-c:v",
                                          "libx264", "-g", "25", "-bf", "0"});
  MediaImageGenerator::Options loose;
  // Around 1.5 s this allows any frame from 0.5 s to 2.5 s, and the keyframe at 1 s is among them.
  loose.toleranceBefore = MediaTime::fromSeconds(1);
  loose.toleranceAfter = MediaTime::fromSeconds(1);
  auto near = MediaImageGenerator(movie, loose).image(MediaTime::fromSeconds(1.5));
  ASSERT_TRUE(near);
  // The result carries the time of the frame actually shown, not the time asked for.
  EXPECT_EQ(near->time, MediaTime::fromSeconds(1));
  // The default options ask for the exact frame. This goes through the asynchronous load(), so
  // both ways of asking are used.
  auto exact = MediaImageGenerator(movie).load(MediaTime::fromSeconds(1.5));
  auto loaded = QCoro::waitFor(exact);
  ASSERT_TRUE(loaded);
  // 1.5 s lies inside the frame that starts at 1.48 s.
  EXPECT_EQ(loaded->time, MediaTime::fromSeconds(1.48));
}

// A stop reaches the decoding loop itself: a reader asked to stop hands out
// what it already decoded, then ends before reading another packet, and an
// exact-frame seek from a keyframe far back ends at once instead of decoding
// forward to the frame.
TEST_F(MediaReadersTest, AStopEndsDecodingBeforeTheNextPacket) {
  // 12 s at 25 frames a second are 300 frames, and -g 300 leaves the first as the one keyframe.
  const QString movie = make("long-gop.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=12", "-c:v",
                                              "libx264", "-g", "300", "-bf", "0"});
  std::stop_source stop;
  VideoFrameReader::Options options;
  // The reader keeps the token from its opening on, whereas the image generator below is handed
  // one with each request.
  options.stop = stop.get_token();
  auto reader = VideoFrameReader::open(movie, options);
  ASSERT_TRUE(reader) << reader.error().description().toStdString();
  // 6.5 s lies 162 frames after the only keyframe, far from the end: the
  // decoder's threads cannot have read every packet.
  ASSERT_TRUE((*reader)->seek(MediaTime::fromSeconds(6.5)));
  // Stopped after the seek, which has already decoded forward to the frame at 162 * 0.04 = 6.48 s.
  // The next call must still give that frame.
  stop.request_stop();
  auto shown = (*reader)->next();
  ASSERT_TRUE(shown && *shown);
  EXPECT_EQ((*shown)->time, MediaTime::fromSeconds(6.48));
  bool cancelled = false;
  // The decoder may still give the frames of packets it already holds.
  for (int guard = 0; guard < 100 && !cancelled; ++guard) {
    auto next = (*reader)->next();
    // An empty frame would mean a normal end of the track, and callers must be able to tell that
    // from a stop.
    ASSERT_FALSE(next && !*next) << "the track ended instead of stopping";
    cancelled = !next && next.error().isCancellation();
  }
  EXPECT_TRUE(cancelled);
  // The stop stays in force: a new seek fails too, and with the cancellation error instead of a
  // decoding error.
  auto sought = (*reader)->seek(MediaTime::fromSeconds(6.5));
  ASSERT_FALSE(sought);
  EXPECT_TRUE(sought.error().isCancellation());

  MediaImageGenerator::Options exact;
  // Zero tolerance rules out the keyframe as an answer, so the request would have to decode 162
  // frames forward.
  exact.toleranceBefore = MediaTime::fromSeconds(0);
  exact.toleranceAfter = MediaTime::fromSeconds(0);
  auto frame = MediaImageGenerator(movie, exact).image(MediaTime::fromSeconds(6.5), stop.get_token());
  ASSERT_FALSE(frame);
  EXPECT_TRUE(frame.error().isCancellation());
  // Unasked, the same request decodes forward to the frame.
  auto whole = MediaImageGenerator(movie, exact).image(MediaTime::fromSeconds(6.5), std::stop_source().get_token());
  ASSERT_TRUE(whole) << whole.error().description().toStdString();
  EXPECT_EQ(whole->time, MediaTime::fromSeconds(6.48));
}

TEST_F(MediaReadersTest, DamagedFilesEndOrFailWithoutReadingPastTheirData) {
  const QString movie = make("whole.mkv", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2", "-f",
                                           "lavfi", "-i", "sine=duration=2", "-c:v", "libx264", "-c:a", "aac"});
  QFile whole(movie);
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray bytes = whole.readAll();
  QByteArray scrambled = bytes;
  // Overwrites every seventh byte over a stretch of 4,000, beginning a third of the way in. The
  // bytes before it, with the container's header, stay as they were, so the file still opens.
  for (qsizetype index = scrambled.size() / 3; index < scrambled.size() / 3 + 4000; index += 7) scrambled[index] = 'x';
  const QString truncated = writeFile("truncated.mkv", bytes.left(bytes.size() / 2));
  const QString damaged = writeFile("damaged.mkv", scrambled);
  for (const QString& path : {truncated, damaged}) {
    auto video = VideoFrameReader::open(path, {});
    ASSERT_TRUE(video) << path.toStdString();
    int frames = 0;
    // The whole movie has 50 frames. Staying below 100 shows that the reader ended by itself and
    // was not cut off by this limit.
    for (int guard = 0; guard < 100; ++guard) {
      auto frame = (*video)->next();
      // An error and an ordinary end are both accepted here; what matters is that reading stops.
      if (!frame || !*frame) break;
      ++frames;
    }
    EXPECT_GT(frames, 0) << path.toStdString();
    EXPECT_LT(frames, 100) << path.toStdString();
    // A seek into the damage may fail; it must only fail cleanly.
    if (auto sought = (*video)->seek(MediaTime::fromSeconds(1.9)); sought) (void)(*video)->next();
    auto audio = AudioSampleReader::open(path, {});
    ASSERT_TRUE(audio) << path.toStdString();
    std::vector<float> block(4096);
    // Counted in frames, which for this mono track equal samples.
    std::size_t total = 0;
    for (int guard = 0; guard < 100; ++guard) {
      auto read = (*audio)->read(block);
      if (!read || *read == 0) break;
      total += *read;
    }
    EXPECT_GT(total, 0U) << path.toStdString();
    // Two seconds at 44,100 Hz, with room for two AAC frames of 1,024 samples. The loop could read
    // up to 409,600 frames, so its own limit cannot hide an overrun.
    EXPECT_LT(total, 2U * 44100U + 2048U) << path.toStdString();
  }
}

TEST_F(MediaReadersTest, VideoReaderRefusesAFileWhoseOnlyPictureIsCoverArt) {
  const QString song = make("cover.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-f", "lavfi", "-i",
                                          "color=c=red:size=64x64:duration=0.04", "-map", "0", "-map", "1", "-c:v",
                                          "mjpeg", "-disposition:v", "attached_pic", "-id3v2_version", "3"});
  auto reader = VideoFrameReader::open(song, {});
  ASSERT_FALSE(reader);
  EXPECT_EQ(reader.error().kind, MediaErrorKind::fileReadUnknown);
  // The same file opens for sound, so the refusal above concerns the picture and not the file.
  auto audio = AudioSampleReader::open(song, {});
  ASSERT_TRUE(audio) << audio.error().description().toStdString();
}

// ffmpeg's decode of `file` from `seconds` as mono float samples.
std::vector<float> readersFfmpegSamples(const MediaFixtures& media, const QString& file, const QString& seconds,
                                        int rate, int channels) {
  auto raw = media.ffmpeg(
      {"-ss", seconds, "-i", file, "-f", "f32le", "-ac", QString::number(channels), "-ar", QString::number(rate), "-"});
  EXPECT_TRUE(raw) << raw.error().toStdString();
  // The division drops an incomplete sample at the end, and a failed run gives an empty vector.
  std::vector<float> samples(raw ? std::size_t(raw->size()) / sizeof(float) : 0);
  // The output is little-endian float, so copying the bytes as they are needs a host of the same
  // byte order.
  if (raw) std::memcpy(samples.data(), raw->constData(), samples.size() * sizeof(float));
  return samples;
}

TEST_F(MediaReadersTest, AudioSeekIsSampleExactAgainstFfmpeg) {
  for (const QString name : {"tone.wav", "tone.flac"}) {
    const QString song = make(name, {"-f", "lavfi", "-i", "sine=frequency=441:sample_rate=44100:duration=2", "-af",
                                     "volume=0.5", "-ac", "2"});
    auto reader = AudioSampleReader::open(song, {});
    ASSERT_TRUE(reader) << reader.error().description().toStdString();
    EXPECT_EQ((*reader)->sampleRate(), 44100);
    EXPECT_EQ((*reader)->channels(), 2);
    EXPECT_EQ((*reader)->position(), MediaTime{});
    // 0.73 s is frame 32193, inside a decoded block.
    const MediaTime target = MediaTime::fromSeconds(0.73);
    // 0.73 * 44,100 is exactly 32,193, so the position after the seek can equal the target without
    // rounding.
    ASSERT_TRUE((*reader)->seek(target));
    EXPECT_EQ((*reader)->position(), target);
    // 2,000 frames of two channels. The read returns frames, and the position also advances by
    // frames.
    std::vector<float> ours(2000 * 2);
    auto read = (*reader)->read(ours);
    ASSERT_TRUE(read);
    ASSERT_EQ(*read, 2000U);
    EXPECT_EQ((*reader)->position(), (MediaTime{32193 + 2000, 44100}));
    const std::vector<float> theirs = readersFfmpegSamples(media, song, "0.73", 44100, 2);
    // ffmpeg decodes to the end of the file, so its output is longer; the beginning is what gets
    // compared.
    ASSERT_GE(theirs.size(), ours.size());
    for (std::size_t index = 0; index < ours.size(); ++index) {
      // A period of 441 Hz is 100 samples here, so being off by a single sample gives differences
      // far above this tolerance.
      ASSERT_NEAR(ours[index], theirs[index], 1e-6) << name.toStdString() << " sample " << index;
    }
  }
}

// Every frame of the track from where the reader stands.
std::vector<float> readersReadAll(AudioSampleReader& reader) {
  std::vector<float> all;
  std::vector<float> block(4096 * std::size_t(reader.channels()));
  while (true) {
    auto read = reader.read(block);
    EXPECT_TRUE(read);
    // Leaves the loop on an error as well, since EXPECT merely records it and the loop would
    // otherwise go on.
    if (!read || *read == 0) break;
    // The block is not cleared between reads, so after a short one just the samples it delivered
    // are taken over.
    all.insert(all.end(), block.begin(), block.begin() + std::ptrdiff_t(*read * std::size_t(reader.channels())));
  }
  return all;
}

TEST_F(MediaReadersTest, LossyAudioSeeksMatchAContinuousDecode) {
  // The decoders' first frame after a seek is wrong unless decoding starts
  // earlier; an AAC encoder's padding after the track's end is not audio.
  for (const QString name : {"lossy.m4a", "lossy.mp3"}) {
    const QString song = make(name, {"-f", "lavfi", "-i", "sine=frequency=441:sample_rate=48000:duration=3"});
    auto reader = AudioSampleReader::open(song, {});
    ASSERT_TRUE(reader) << reader.error().description().toStdString();
    // Taken before anything is read: the track need not start at zero, and this is the time of the
    // first sample in `continuous`.
    const MediaTime start = (*reader)->position();
    const std::vector<float> continuous = readersReadAll(**reader);
    // The exact length is required of the AAC file alone: 3 s are 144,000 samples, without the
    // encoder's padding.
    if (name.endsWith("m4a")) EXPECT_EQ(continuous.size(), 3U * 48000U);
    // The reader stands at the end of the track when the first seek comes, and the second goes
    // backwards again.
    for (const double seconds : {1.3, 0.2, 2.5}) {
      const MediaTime target = MediaTime::fromSeconds(seconds);
      ASSERT_TRUE((*reader)->seek(target));
      EXPECT_EQ((*reader)->position(), target);
      std::vector<float> block(2000);
      auto read = (*reader)->read(block);
      ASSERT_TRUE(read && *read == block.size());
      // From a time to an index in the continuous decode: with a start of zero, 1.3 s is sample
      // 62,400.
      const auto offset = std::size_t((target - start).convertedTo(48000).value);
      for (std::size_t index = 0; index < block.size(); ++index) {
        ASSERT_NEAR(block[index], continuous[offset + index], 1e-4)
            << name.toStdString() << " at " << seconds << " sample " << index;
      }
    }
  }
}

TEST_F(MediaReadersTest, AudioIsResampledAndMixedAndTheTailIsKept) {
  const QString song =
      make("tone48.wav", {"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=48000:duration=1", "-ac", "2"});
  AudioSampleReader::Options options;
  // Both differ from the file, which is 48,000 Hz stereo, so rate and channels are converted in
  // one pass.
  options.sampleRate = 44100;
  options.channels = 1;
  auto reader = AudioSampleReader::open(song, options);
  ASSERT_TRUE(reader) << reader.error().description().toStdString();
  const std::vector<float> all = readersReadAll(**reader);
  // The resampler's tail is flushed: one second gives 44100 frames.
  EXPECT_NEAR(double(all.size()), 44100.0, 2.0);
  // The position counts the frames handed out at the output rate, not the file's own frames.
  EXPECT_EQ((*reader)->position(), (MediaTime{std::int64_t(all.size()), 44100}));
  const std::vector<float> theirs = readersFfmpegSamples(media, song, "0", 44100, 1);
  double worst = 0;
  for (std::size_t index = 0; index < std::min(all.size(), theirs.size()); ++index) {
    // Keeps the largest single difference, because an average over a whole second would hide a
    // short gap.
    worst = std::max(worst, double(std::abs(all[index] - theirs[index])));
  }
  EXPECT_LT(worst, 0.01);
}

TEST_F(MediaReadersTest, MonoIsHeardWholeOnEveryChannel) {
  // A mono file read as stereo is the same samples on both sides, not the
  // resampler's upmix 3 dB down.
  const QString mono = make("mono.wav", {"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=48000:duration=1"});
  AudioSampleReader::Options options;
  options.channels = 2;
  auto stereo = AudioSampleReader::open(mono, options);
  ASSERT_TRUE(stereo) << stereo.error().description().toStdString();
  const std::vector<float> both = readersReadAll(**stereo);
  // The same options with one channel give the reference. The file is opened anew so that both
  // readers start at its beginning.
  options.channels = 1;
  auto plain = AudioSampleReader::open(mono, options);
  ASSERT_TRUE(plain);
  const std::vector<float> one = readersReadAll(**plain);
  ASSERT_EQ(both.size(), 2 * one.size());
  double worst = 0;
  for (std::size_t frame = 0; frame < one.size(); ++frame) {
    // Compares both sides of a stereo frame with the mono sample. The sine peaks at 1/8, so an
    // upmix 3 dB down would be off by up to 0.037, far above the limit.
    worst = std::max({worst, double(std::abs(both[2 * frame] - one[frame])), double(std::abs(both[2 * frame + 1] - one[frame]))});
  }
  EXPECT_LT(worst, 1e-6);
}

TEST_F(MediaReadersTest, AudioBudgetStopsTheReader) {
  const QString song = make("budget.wav", {"-f", "lavfi", "-i", "sine=sample_rate=8000:duration=2"});
  AudioSampleReader::Options options;
  // One second of mono float samples, 8,000 * 4 = 32,000 bytes, for a file of two seconds.
  options.decodedByteBudget = 8000 * 4;
  auto reader = AudioSampleReader::open(song, options);
  ASSERT_TRUE(reader) << reader.error().description().toStdString();
  // At 4,000 frames a block, two full reads use up the budget exactly.
  std::vector<float> block(4000);
  std::optional<MediaError> failure;
  std::size_t total = 0;
  // Ten rounds are more than the four full reads that the whole file takes, so a reader without a
  // budget would reach its end and leave `failure` empty.
  for (int round = 0; round < 10 && !failure; ++round) {
    auto read = (*reader)->read(block);
    if (!read) {
      failure = read.error();
    } else {
      total += *read;
      if (*read == 0) break;
    }
  }
  ASSERT_TRUE(failure) << "read " << total << " frames";
  EXPECT_EQ(failure->kind, MediaErrorKind::budgetExceeded);
  // The read that fails must not have been preceded by more frames than the budget pays for.
  EXPECT_LE(total, 8000U);
}

}  // namespace
}  // namespace Orvanta

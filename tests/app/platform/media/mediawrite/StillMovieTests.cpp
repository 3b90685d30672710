/*
 * Feeds pictures made on the spot to the still-movie renderer, then examines both the movie and
 * what is left on disk. Each test puts its input in the fixture's folder and renders through
 * renderOffMain, or through renderStillMovie itself where cancellation and worker hand-over
 * matter. Finished movies are read back in two ways: ffprobe's JSON gives sizes, durations and
 * tags, while a decoded first frame gives colours and orientation. Renders that must fail are
 * judged by their error kind, and two of them also by an output folder that stays empty.
 */
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <stop_token>

#include "app/platform/media/MediaStillMovie.h"
#include "app/platform/media/mediawrite/MediaWriteChecks.h"

using namespace Orvanta;
using OrvantaTest::MediaFixtures;

namespace {

// Pairs an input size with the frame size the movie must have. The rule's own table and the full
// renders share it.
struct StillSizeCase {
  QSize picture;
  QSize frame;
};

class StillMovieTest : public OrvantaTest::MediaFixtureTest {};
// A suite of its own, since TEST_P needs the parameter interface and gtest does not let one suite
// mix TEST_F and TEST_P.
class StillMovieSizes : public OrvantaTest::MediaFixtureTest, public ::testing::WithParamInterface<StillSizeCase> {};

// The frame rule on its own, for the sizes a decoded picture can have.
TEST(StillMovieFrameSize, FitsEvenNeverEnlarged) {
  // 1920 × 1440 is too tall, so both sides shrink by 1080/1440 to 1440 × 1080. Odd sides drop to
  // the even number below, 1001 × 501 to 1000 × 500. A side cannot fall under 2: 1 × 1 becomes 2 ×
  // 2, and 3 × 1920, about 1.7 wide once scaled, becomes 2 × 1080.
  const StillSizeCase cases[] = {
      {{1920, 1440}, {1440, 1080}}, {{1000, 1000}, {1000, 1000}}, {{1001, 501}, {1000, 500}},
      {{1, 1}, {2, 2}},             {{1920, 1080}, {1920, 1080}}, {{3, 1920}, {2, 1080}},
  };
  for (const auto& [picture, frame] : cases) {
    EXPECT_EQ(stillMovieFrameSize(picture), frame) << picture.width() << "x" << picture.height();
  }
}

// Returns a null string when the save fails, which the size test asserts on before rendering. The
// format is passed explicitly, so the encoder does not depend on the name's suffix.
QString writePicture(const MediaFixtures& media, const QString& name, QSize size, const char* format) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor(40, 160, 90));
  const QString path = media.path(name);
  return image.save(path, format) ? path : QString();
}

// Each movie: one H.264 frame, exactly five seconds, BT.709 tags, a UUID name.
TEST_P(StillMovieSizes, WritesOneFiveSecondFrame) {
  const StillSizeCase size = GetParam();
  const QString picture = writePicture(media, QStringLiteral("picture.jpg"), size.picture, "JPEG");
  ASSERT_FALSE(picture.isEmpty());
  const QString folder = media.path(QStringLiteral("nested/movies"));

  auto movie = renderOffMain(picture, folder);
  ASSERT_TRUE(movie) << movie.error().description().toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F-]{36}\\.mov$")).match(QFileInfo(*movie).fileName()).hasMatch())
      << movie->toStdString();
  EXPECT_EQ(QFileInfo(*movie).absolutePath(), QFileInfo(folder).absoluteFilePath());
  // Comparing the whole listing also catches a temporary file or a second movie left beside the
  // result.
  EXPECT_EQ(OrvantaTest::filesIn(folder), QStringList{QFileInfo(*movie).fileName()});

  auto probe = media.ffprobeJSON(*movie);
  ASSERT_TRUE(probe) << probe.error().toStdString();
  const auto video = OrvantaTest::probedStream(*probe, "video");
  EXPECT_EQ(video.value("codec_name", ""), "h264");
  EXPECT_EQ(video.value("width", 0), size.frame.width());
  EXPECT_EQ(video.value("height", 0), size.frame.height());
  // ffprobe reports the frame count as a JSON string, unlike width and height, hence the quoted
  // "1".
  EXPECT_EQ(video.value("nb_frames", ""), "1");
  // Stream and container store their durations separately, so a movie can be right in one and
  // wrong in the other; both have to say five seconds.
  EXPECT_DOUBLE_EQ(OrvantaTest::probedSeconds(video), 5.0);
  EXPECT_DOUBLE_EQ(OrvantaTest::probedSeconds((*probe)["format"]), 5.0);
  EXPECT_EQ(video.value("pix_fmt", ""), "yuv420p");
  EXPECT_EQ(video.value("color_space", ""), "bt709");
  EXPECT_EQ(video.value("color_primaries", ""), "bt709");
  EXPECT_EQ(video.value("color_transfer", ""), "bt709");
  EXPECT_EQ(video.value("color_range", ""), "tv");
  // ffprobe names the whole container family in one comma-separated string, so this looks for
  // "mov" within it.
  EXPECT_NE((*probe)["format"].value("format_name", "").find("mov"), std::string::npos);
}

// These go through decoding, scaling and encoding, not just the size rule. 4000 × 3000 shrinks by
// 0.36 to 1440 × 1080; 2 × 2 is already the smallest frame and stays as it is.
INSTANTIATE_TEST_SUITE_P(Sizes, StillMovieSizes,
                         ::testing::Values(StillSizeCase{{4000, 3000}, {1440, 1080}},
                                           StillSizeCase{{1000, 1000}, {1000, 1000}},
                                           StillSizeCase{{1001, 501}, {1000, 500}}, StillSizeCase{{1, 1}, {2, 2}},
                                           StillSizeCase{{2, 2}, {2, 2}}));

// A JPEG whose EXIF orientation (6: turn 90° clockwise) follows its SOI marker.
QByteArray withExifOrientation(QByteArray jpeg, std::uint16_t orientation) {
  // The lengths are spelled out because the literals hold zero bytes, at which a plain C string
  // would end. "MM" declares big-endian order, so the numbers that follow are written high byte
  // first.
  QByteArray tiff = QByteArray("MM\0\x2A\0\0\0\x08", 8);
  tiff += QByteArray("\0\x01", 2);                      // one entry
  tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8);    // Orientation, SHORT, one value
  tiff += char(orientation >> 8);
  tiff += char(orientation & 0xFF);
  tiff += QByteArray("\0\0\0\0\0\0", 6);                // padding, no next IFD
  const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
  // A JPEG segment's length counts its own two bytes but not the marker. Here the payload is 6 +
  // 26 = 32 bytes, so 34 is written.
  const int length = payload.size() + 2;
  QByteArray segment("\xFF\xE1", 2);
  segment += char(length >> 8);
  segment += char(length & 0xFF);
  segment += payload;
  return jpeg.insert(2, segment);
}

TEST_F(StillMovieTest, TurnsAnExifRotatedPictureUpright) {
  // Stored 200 wide: red on the left, blue on the right. Upright it stands
  // 100 × 200 with red on top.
  QImage stored(200, 100, QImage::Format_RGB32);
  {
    // The painter's scope ends before the image is saved, because painting has to be finished by
    // then.
    QPainter painter(&stored);
    painter.fillRect(0, 0, 100, 100, Qt::red);
    painter.fillRect(100, 0, 100, 100, Qt::blue);
  }
  QByteArray jpeg;
  {
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(stored.save(&buffer, "JPEG", 95));
  }
  const QString picture = writeFile(QStringLiteral("turned.jpg"), withExifOrientation(jpeg, 6));

  auto movie = renderOffMain(picture, media.path(QStringLiteral("movies")));
  ASSERT_TRUE(movie) << movie.error().description().toStdString();
  const QImage frame = OrvantaTest::firstFrame(media, *movie, QSize(100, 200));
  ASSERT_FALSE(frame.isNull()) << "the movie is not 100 × 200";
  // Both samples lie well away from the seam at y = 100, where lossy coding mixes the colours, and
  // the limits leave room for JPEG and YUV rounding. A picture turned the wrong way would have the
  // right size but blue on top.
  const QColor top = frame.pixelColor(50, 40);
  const QColor bottom = frame.pixelColor(50, 160);
  EXPECT_GT(top.red(), 180);
  EXPECT_LT(top.blue(), 80);
  EXPECT_GT(bottom.blue(), 180);
  EXPECT_LT(bottom.red(), 80);
}

// A red picture of one bit a pixel, larger than the movie's frame, is red in
// the movie: the decode scaled down would have sampled it into noise.
TEST_F(StillMovieTest, AOneBitPictureKeepsItsColour) {
  QImage bits(6000, 4000, QImage::Format_Mono);
  bits.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 0)});
  // Sets each pixel to index 0, which the colour table maps to red. The 6000 × 4000 picture
  // shrinks by 0.27, giving the 1620 × 1080 expected below.
  bits.fill(0);
  const QString picture = media.path(QStringLiteral("red.png"));
  ASSERT_TRUE(bits.save(picture, "png"));
  auto movie = renderOffMain(picture, media.path(QStringLiteral("movies")));
  ASSERT_TRUE(movie) << movie.error().description().toStdString();
  const QImage frame = OrvantaTest::firstFrame(media, *movie, QSize(1620, 1080));
  ASSERT_FALSE(frame.isNull()) << "the movie is not 1620 × 1080";
  for (const QPoint at : {QPoint(100, 100), QPoint(810, 540), QPoint(1500, 1000)}) {
    const QColor pixel = frame.pixelColor(at);
    EXPECT_GT(pixel.red(), 200) << at.x() << "," << at.y();
    EXPECT_LT(pixel.green(), 40) << at.x() << "," << at.y();
    EXPECT_LT(pixel.blue(), 40) << at.x() << "," << at.y();
  }
}

// Qt reads no HEIC here; libheif does. ImageMagick (installed by the setup) makes one.
TEST_F(StillMovieTest, ReadsHeicThroughLibheif) {
  const QString convert = QStringLiteral("/usr/bin/convert");
  const QString picture = media.path(QStringLiteral("halves.heic"));
  QProcess making;
  making.start(convert, {"-size", "64x64", "xc:red", "-size", "64x64", "xc:blue", "+append", "-quality", "95", picture});
  // A missing converter fails under CI but skips elsewhere. One that starts and yields no HEIC
  // file skips in both places, as that depends on how ImageMagick was built.
  if (!making.waitForStarted(10'000)) {
    if (OrvantaTest::runsInCI()) FAIL() << "ImageMagick is needed under CI";
    GTEST_SKIP() << "ImageMagick is not installed";
  }
  making.waitForFinished(60'000);
  if (making.exitCode() != 0 || !QFileInfo::exists(picture)) GTEST_SKIP() << "ImageMagick cannot write HEIC here";

  auto movie = renderOffMain(picture, media.path(QStringLiteral("movies")));
  ASSERT_TRUE(movie) << movie.error().description().toStdString();
  const QImage frame = OrvantaTest::firstFrame(media, *movie, QSize(128, 64));
  ASSERT_FALSE(frame.isNull()) << "the movie is not 128 × 64";
  EXPECT_GT(frame.pixelColor(20, 32).red(), 180);
  EXPECT_GT(frame.pixelColor(108, 32).blue(), 180);
}

TEST_F(StillMovieTest, RefusesWhatIsNoPictureAndWritesNothing) {
  // The name claims a JPEG, so the refusal has to come from the content.
  const QString notPicture = writeFile(QStringLiteral("notes.jpg"), "these are words, not pixels\n");
  const QString folder = media.path(QStringLiteral("movies"));
  // Making the folder first means the empty listing at the end speaks of a folder that exists.
  QDir().mkpath(folder);

  auto movie = renderOffMain(notPicture, folder);
  ASSERT_FALSE(movie);
  EXPECT_EQ(movie.error().kind, MediaErrorKind::fileReadCorruptFile);
  EXPECT_TRUE(OrvantaTest::filesIn(folder).isEmpty());
}

TEST_F(StillMovieTest, AFolderThatCannotBeMadeIsAFileSystemError) {
  const QString picture = writePicture(media, QStringLiteral("picture.png"), QSize(8, 8), "PNG");
  // An ordinary file stands where the output folder's parent would have to be, so creating the
  // path fails whatever the user's permissions.
  writeFile(QStringLiteral("blocker"), {});

  auto movie = renderOffMain(picture, media.path(QStringLiteral("blocker/movies")));
  ASSERT_FALSE(movie);
  EXPECT_EQ(movie.error().kind, MediaErrorKind::fileSystem);
  EXPECT_FALSE(movie.error().detail.isEmpty());
}

// Cancelled before it starts, from the asynchronous form: the caller hears
// `cancelled` on its own thread and no movie is left.
TEST_F(StillMovieTest, CancelledRenderLeavesNoFile) {
  const QString picture = writePicture(media, QStringLiteral("picture.png"), QSize(64, 48), "PNG");
  const QString folder = media.path(QStringLiteral("movies"));
  QDir().mkpath(folder);
  std::stop_source stop;
  // Stopping before the call makes the outcome independent of how fast the render runs.
  stop.request_stop();

  auto movie = QCoro::waitFor(renderStillMovie(picture, folder, stop.get_token()));
  ASSERT_FALSE(movie);
  EXPECT_EQ(movie.error().kind, MediaErrorKind::cancelled);
  EXPECT_TRUE(OrvantaTest::filesIn(folder).isEmpty());
}

TEST_F(StillMovieTest, RendersOnAWorkerAndResumesWithTheMovie) {
  const QString picture = writePicture(media, QStringLiteral("picture.png"), QSize(64, 48), "PNG");
  // waitFor runs an event loop on this thread until the task ends, which lets the worker's result
  // come back here.
  auto movie = QCoro::waitFor(renderStillMovie(picture, media.path(QStringLiteral("movies"))));
  ASSERT_TRUE(movie) << movie.error().description().toStdString();
  EXPECT_TRUE(QFileInfo::exists(*movie));
}

}  // namespace

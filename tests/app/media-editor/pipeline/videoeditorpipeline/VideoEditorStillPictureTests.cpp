#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "app/audio/visualizer/MPRISNowPlayingClient.h"
#include "app/imaging/image-editor/ImageEditorWorker.h"
#include "app/info/support/RemoteImageLoader.h"
#include "app/info/weather-maps/RadarTileColouring.h"
#include "app/media-editor/pipeline/VideoEditorStillFrames.h"

namespace {

using namespace Orvanta;

QByteArray encodedPNG(QSize size) {
  QImage picture(size, QImage::Format_RGBA8888);
  picture.fill(QColor(20, 120, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(picture.save(&buffer, "png"));
  return bytes;
}

QUrl writtenJPEG(const QString& path, QSize size) {
  QImage picture(size, QImage::Format_RGB888);
  picture.fill(QColor(200, 90, 30));
  QImageWriter writer(path, "jpeg");
  EXPECT_TRUE(writer.write(picture));
  return QUrl::fromLocalFile(path);
}

// Each reader of outside pictures, then a still of six megapixels in the
// editor: a reader that tightened Qt's process-wide limit for its own bound
// left every later still unreadable.
TEST(VideoEditorStillPictures, LoadAfterEveryBoundedReader) {
  QTemporaryDir folder;
  const QString tilePath = folder.filePath(QStringLiteral("tile.png"));
  {
    QFile tileFile(tilePath);
    ASSERT_TRUE(tileFile.open(QIODevice::WriteOnly));
    tileFile.write(encodedPNG({256, 256}));
  }
  const QUrl still = writtenJPEG(folder.filePath(QStringLiteral("still.jpg")), {3000, 2000});
  // Under a tile's own 4 MiB, six megapixels would not decode.
  const int limitBefore = QImageReader::allocationLimit();
  const std::vector<std::pair<const char*, std::function<bool()>>> readers{
      {"radar tile", [] { return recoloredRadarTile(encodedPNG({256, 256}), BaseMapAppearance::light).has_value(); }},
      {"web picture", [] { return decodeRemoteImage(encodedPNG({64, 64})).has_value(); }},
      {"now-playing artwork",
       [&] {
         return readNowPlayingArtwork(QUrl::fromLocalFile(tilePath).toString(), 4 * 1024 * 1024,
                                      MPRISNowPlayingClient::largestArtworkPixels)
             .has_value();
       }},
      {"image editor",
       [&] { return ImageEditorWorker(folder.filePath(QStringLiteral("ImageEditor"))).open(tilePath, true).has_value(); }},
  };
  for (const auto& [name, read] : readers) {
    EXPECT_TRUE(read()) << name;
    EXPECT_EQ(QImageReader::allocationLimit(), limitBefore) << name;
    VideoEditorStillFrames full(false);
    EXPECT_EQ(full.image(still).size(), QSize(3000, 2000)) << name;
  }
}

// 35 megapixels decode to 140 MB, past a 128 MiB limit (Qt's own): the
// thumbnail is read at its own size, and the photo never exists whole.
TEST(VideoEditorStillPictures, AThumbnailOfAPhotoPastTheDecodeLimitLoads) {
  QTemporaryDir folder;
  const QUrl photo = writtenJPEG(folder.filePath(QStringLiteral("photo.jpg")), {7000, 5000});
  const int programLimit = QImageReader::allocationLimit();
  QImageReader::setAllocationLimit(128);
  const auto restore = qScopeGuard([&] { QImageReader::setAllocationLimit(programLimit); });
  VideoEditorStillFrames thumbnails(true);
  EXPECT_EQ(thumbnails.image(photo).size(), QSize(1920, 1371));
  EXPECT_EQ(videoEditorImageThumbnail(photo, 640).size(), QSize(640, 457));
}

// A two-colour picture of one bit a pixel, larger than the thumbnail: its
// thumbnail has the picture's colours, not the noise of a sampled decode.
TEST(VideoEditorStillPictures, AOneBitPictureLargerThanTheThumbnailKeepsItsColours) {
  QTemporaryDir folder;
  struct Case {
    const char* name;
    QSize size;
    bool stripes;  // every other column in the second colour
    QColor mean;
  };
  // The stripes over four columns for each thumbnail pixel, so each holds two of each.
  const Case cases[] = {{"red", {6000, 4000}, false, QColor(255, 0, 0)},
                        {"red and blue stripes", {7680, 5120}, true, QColor(128, 0, 128)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage bits(c.size, QImage::Format_Mono);
    bits.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
    bits.fill(0);
    if (c.stripes) {
      for (int y = 0; y < bits.height(); ++y) {
        uchar* line = bits.scanLine(y);
        for (int x = 0; x < bits.bytesPerLine(); ++x) line[x] = 0x55;
      }
    }
    const QString path = folder.filePath(QStringLiteral("%1.png").arg(c.stripes));
    ASSERT_TRUE(bits.save(path, "png"));
    ASSERT_EQ(QImageReader(path).imageFormat(), QImage::Format_Mono) << "a 1-bit file";
    VideoEditorStillFrames thumbnails(true);
    const QImage thumbnail = thumbnails.image(QUrl::fromLocalFile(path));
    ASSERT_EQ(thumbnail.size(), QSize(1920, 1280));
    // Every pixel, not only the mean: noise averages out too.
    const QImage pixels = thumbnail.convertToFormat(QImage::Format_RGB32);
    int worst = 0;
    for (int y = 0; y < pixels.height(); y += 7) {
      for (int x = 0; x < pixels.width(); x += 7) {
        const QColor pixel = pixels.pixelColor(x, y);
        worst = std::max({worst, std::abs(pixel.red() - c.mean.red()), std::abs(pixel.green() - c.mean.green()),
                          std::abs(pixel.blue() - c.mean.blue())});
      }
    }
    EXPECT_LE(worst, 2);
  }
}

}  // namespace

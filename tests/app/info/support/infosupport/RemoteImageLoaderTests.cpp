// Pictures from the web over a scripted fetch: addresses refused before any
// request, bodies over the cap, headers claiming huge images, the cache and
// its bounds.
#include <gtest/gtest.h>

#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QStringList>
#include <QtEndian>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <array>
#include <memory>

#include "app/info/support/RemoteImageCache.h"
#include "app/info/support/RemoteImageLoader.h"
#include "tests/app/info/support/infosupport/SolidPNG.h"

namespace {

using namespace Orvanta;
using OrvantaTest::solidPNG;

// Drives the image loader over a scripted fetch that answers from a table in memory, so a test
// sees both the result and what was asked for. The fixture and the loader's fetch share one table,
// and bodies added after the loader is made are still found. The PNG helpers write true lengths
// and checksums, so that an image with a huge claimed size is refused for its size and not as a
// damaged file. The last tests work on the cache alone, with bounds small enough to reach.
quint32 pngChunkChecksum(const QByteArray& typeAndData) {
  static const std::array<quint32, 256> table = [] {
    std::array<quint32, 256> entries{};
    for (quint32 n = 0; n < 256; ++n) {
      quint32 c = n;
      // Takes one bit at a time, lowest first, which is why the CRC-32 polynomial stands here with
      // its bits reversed and the value shifts right.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      entries[n] = c;
    }
    return entries;
  }();
  quint32 crc = 0xffffffffu;
  // The register starts as all ones and is inverted again at the end, as PNG's checksum requires;
  // a decoder that checks it would otherwise call the chunk damaged.
  for (const char byte : typeAndData) crc = table[(crc ^ static_cast<quint8>(byte)) & 0xff] ^ (crc >> 8);
  return crc ^ 0xffffffffu;
}

// A chunk is a big-endian length, four letters of type, the data and a checksum. The length counts
// the data alone, while the checksum covers type and data but not the length. An empty IEND
// therefore takes 12 bytes.
QByteArray pngChunk(const char* type, const QByteArray& data) {
  QByteArray chunk(4, '\0');
  qToBigEndian<quint32>(quint32(data.size()), chunk.data());
  const QByteArray typeAndData = QByteArray(type) + data;
  QByteArray checksum(4, '\0');
  qToBigEndian<quint32>(pngChunkChecksum(typeAndData), checksum.data());
  return chunk + typeAndData + checksum;
}

// A well-formed PNG whose header claims width × height RGBA pixels; its
// picture data is whole for a small image and a few kilobytes at most.
QByteArray pngClaiming(quint32 width, quint32 height) {
  // The three bytes after the colour type stay zero: PNG's standard compression and filtering, and
  // no interlacing.
  QByteArray header(13, '\0');
  qToBigEndian<quint32>(width, header.data());
  qToBigEndian<quint32>(height, header.data() + 4);
  header[8] = 8;  // bits per channel
  header[9] = 6;  // RGBA
  // Each row is a filter byte and four bytes a pixel, so 4 × 4 needs 4 × 17 = 68 bytes and gets
  // them all. For 30000 × 30000 the product is 3,600,030,000, more than an int holds, hence the
  // qint64 before the cut to 4096. qCompress puts a four-byte length in front of the zlib stream,
  // which PNG does not expect, so mid(4) drops it.
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
         pngChunk("IDAT", qCompress(QByteArray(std::min<qint64>(qint64(height) * (1 + 4 * qint64(width)), 4096), '\0')).mid(4)) + pngChunk("IEND", {});
}

// Answers from a table of bodies by address, and counts what it was asked.
struct ScriptedWeb {
  QHash<QString, QByteArray> bodies;
  QStringList asked;
  qint64 lastMaximumBytes = 0;
};

// Web and address are taken by value because a coroutine keeps copies of such parameters in its
// own frame; a reference could outlive what it refers to.
QCoro::Task<std::expected<RemoteImageBody, RemoteImageError>> scriptedFetch(std::shared_ptr<ScriptedWeb> web, QUrl url,
                                                                            qint64 maximumBytes) {
  // Noted before the lookup, so an address with no body counts as asked too.
  web->asked.append(url.toString());
  web->lastMaximumBytes = maximumBytes;
  const auto found = web->bodies.constFind(url.toString());
  if (found == web->bodies.constEnd()) co_return std::unexpected(RemoteImageError::downloadFailed);
  co_return RemoteImageBody{*found};
}

class RemoteImageLoaderTest : public ::testing::Test {
 protected:
  RemoteImageLoader makeLoader(RemoteImageCacheLimits limits = {}) {
    // The stop token is left unused: a load that ends as cancelled over this fetch was ended by
    // the loader itself.
    return RemoteImageLoader(
        [web = web_](QUrl url, qint64 maximumBytes, std::stop_token) { return scriptedFetch(web, url, maximumBytes); },
        limits);
  }
  // Waits in an event loop until the load has finished, so the tests can read the result like that
  // of an ordinary call.
  static std::expected<QImage, RemoteImageError> load(RemoteImageLoader& loader, const char* address,
                                                      std::stop_token stop = {}) {
    auto loading = loader.image(QUrl(QString::fromUtf8(address)), stop);
    return QCoro::waitFor(std::move(loading));
  }

  std::shared_ptr<ScriptedWeb> web_ = std::make_shared<ScriptedWeb>();
};

TEST_F(RemoteImageLoaderTest, AddressesOtherThanTheWebAreRefusedBeforeAnyRequest) {
  auto loader = makeLoader();
  for (const char* address : {"file:///tmp/fifo.png", "qrc:/images/mark.png", "data:image/png;base64,iVBORw0KGgo=",
                              "ftp://example.com/a.png", "/tmp/a.png", "https:///nohost.png", "", "javascript:alert(1)"}) {
    // Every address has a good picture waiting. A loader that did fetch one would succeed, and the
    // test would notice.
    web_->bodies.insert(QString::fromUtf8(address), solidPNG({4, 4}));
    const auto result = load(loader, address);
    ASSERT_FALSE(result.has_value()) << address;
    EXPECT_EQ(result.error(), RemoteImageError::unsupportedAddress) << address;
  }
  EXPECT_TRUE(web_->asked.isEmpty()) << web_->asked.join(u' ').toStdString();
}

TEST_F(RemoteImageLoaderTest, LoadsAWebImageAndServesItAgainFromTheCache) {
  web_->bodies.insert("https://images.example/show.png", solidPNG({12, 8}));
  auto loader = makeLoader();
  const auto first = load(loader, "https://images.example/show.png");
  ASSERT_TRUE(first.has_value()) << message(first.error());
  EXPECT_EQ(first->size(), QSize(12, 8));
  EXPECT_EQ(web_->lastMaximumBytes, RemoteImageLoader::maximumBodyBytes);
  const auto second = load(loader, "https://images.example/show.png");
  ASSERT_TRUE(second.has_value());
  // Compares the pictures' contents, while the single request below shows that the second one came
  // from the cache.
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(web_->asked.size(), 1);
  EXPECT_TRUE(loader.cachedImage(QUrl("https://images.example/show.png")).has_value());
  EXPECT_EQ(loader.cachedCount(), 1);
}

TEST_F(RemoteImageLoaderTest, BodiesThatAreNoImageWithinTheBudgetsAreRefused) {
  QByteArray threeMegabytes = solidPNG({8, 8});
  // Zeros after a whole PNG leave a picture that could be decoded, so only the length of the body
  // can be the reason for refusal. The scripted fetch ignores the cap it is given, which leaves
  // the loader to measure the body itself.
  threeMegabytes.append(QByteArray(3 * 1024 * 1024, '\0'));
  web_->bodies.insert("https://images.example/big.png", threeMegabytes);
  web_->bodies.insert("https://images.example/claims.png", pngClaiming(30000, 30000));
  web_->bodies.insert("https://images.example/text.png", QByteArray("<html>not found</html>"));
  auto loader = makeLoader();
  struct Case {
    const char* address;
    RemoteImageError error;
  };
  for (const Case& c : {Case{"https://images.example/big.png", RemoteImageError::tooLarge},
                        Case{"https://images.example/claims.png", RemoteImageError::dimensionsTooLarge},
                        Case{"https://images.example/text.png", RemoteImageError::undecodable},
                        Case{"http://images.example/missing.png", RemoteImageError::downloadFailed}}) {
    const auto result = load(loader, c.address);
    ASSERT_FALSE(result.has_value()) << c.address;
    EXPECT_EQ(result.error(), c.error) << c.address;
  }
  // A failed load leaves no entry behind.
  EXPECT_EQ(loader.cachedCount(), 0);
}

TEST_F(RemoteImageLoaderTest, AHeaderClaimingAHugeImageIsRefusedBeforeDecoding) {
  // Decoded, 30000 × 30000 RGBA would be 3.6 GB; the header alone decides.
  const auto result = decodeRemoteImage(pngClaiming(30000, 30000));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), RemoteImageError::dimensionsTooLarge);
  // The same header at a size within the budget goes on to the decoder.
  const auto small = decodeRemoteImage(pngClaiming(4, 4));
  ASSERT_TRUE(small.has_value());
  EXPECT_EQ(small->size(), QSize(4, 4));
  // In Qt a limit of 0 means no limit at all, so this makes sure that Qt's own bound on decoding
  // is still on.
  EXPECT_GT(QImageReader::allocationLimit(), 0);
}

TEST_F(RemoteImageLoaderTest, AStoppedLoadAsksNothing) {
  web_->bodies.insert("https://images.example/show.png", solidPNG({4, 4}));
  auto loader = makeLoader();
  std::stop_source stop;
  // Stopped before the load begins, so the loader has to look at the token before its first
  // request.
  stop.request_stop();
  const auto result = load(loader, "https://images.example/show.png", stop.get_token());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), RemoteImageError::cancelled);
  EXPECT_TRUE(web_->asked.isEmpty());
}

TEST(RemoteImageCache, EvictsTheLeastRecentlyUsedByCount) {
  RemoteImageCache cache(2, 1 << 20);
  // 64 bytes each, far below the bound of 1 MiB, so the count of two alone decides.
  const QImage image(4, 4, QImage::Format_ARGB32);
  cache.insert("a", image);
  cache.insert("b", image);
  ASSERT_TRUE(cache.find("a").has_value());  // "a" is now the most recent
  cache.insert("c", image);
  EXPECT_TRUE(cache.contains("a"));
  EXPECT_FALSE(cache.contains("b"));
  EXPECT_TRUE(cache.contains("c"));
  EXPECT_EQ(cache.count(), 2);
}

TEST(RemoteImageCache, EvictsTheLeastRecentlyUsedByBytes) {
  const QImage kilobyte(16, 16, QImage::Format_ARGB32);  // 1,024 bytes
  // Holds two kilobyte images, 2,048 bytes, but not a third, which would make 3,072. The count of
  // ten is never reached.
  RemoteImageCache cache(10, 2500);
  cache.insert("a", kilobyte);
  cache.insert("b", kilobyte);
  EXPECT_EQ(cache.bytes(), 2048);
  cache.insert("c", kilobyte);
  EXPECT_FALSE(cache.contains("a"));
  EXPECT_EQ(cache.bytes(), 2048);
  // Two kilobytes more make room by dropping both older ones.
  cache.insert("d", QImage(32, 16, QImage::Format_ARGB32));
  // "d" takes 2,048 bytes. Dropping only "b" would still leave 1,024 + 2,048 = 3,072, over the
  // bound, so "c" has to go as well.
  EXPECT_EQ(cache.count(), 1);
  EXPECT_EQ(cache.bytes(), 2048);
  // An image over the whole bound is not kept, and pushes nothing out.
  cache.insert("e", QImage(64, 64, QImage::Format_ARGB32));
  // 64 × 64 × 4 is 16,384 bytes. Making room first would have emptied the cache for an image that
  // cannot fit anyway.
  EXPECT_FALSE(cache.contains("e"));
  EXPECT_TRUE(cache.contains("d"));
  // Replacing an entry counts its bytes once.
  cache.insert("d", kilobyte);
  EXPECT_EQ(cache.count(), 1);
  // Were the old 2,048 bytes still counted, the sum would be 3,072 and the cache would throw out
  // entries it has room for.
  EXPECT_EQ(cache.bytes(), 1024);
}

}  // namespace

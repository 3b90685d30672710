/*
 * Loads an image from a web address through a supplied fetch function and remembers the decoded
 * result. A request passes the address check, the cache, the fetch, the size check and the
 * decoding on the thread pool, and only a decoded image is stored. The coroutine shares ownership
 * of the state, so fetch function and cache outlive the loader while a load is running.
 */
#include "app/info/support/RemoteImageLoader.h"

#include <QBuffer>
#include <QImageReader>

#include "app/info/support/RemoteImageCache.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "app/platform/media/BoundedPicture.h"

namespace Orvanta {

namespace {

bool isWebAddress(const QUrl& url) {
  const QString scheme = url.scheme();
  return url.isValid() && (scheme == u"https" || scheme == u"http") && !url.host().isEmpty();
}

// One form of the address serves both lookup and storage; a different form in either place would
// miss entries.
QString remoteImageKey(const QUrl& url) { return url.toString(QUrl::FullyEncoded); }

}  // namespace

std::string_view message(RemoteImageError error) {
  switch (error) {
    case RemoteImageError::unsupportedAddress:
      return "Only images from web addresses can be loaded.";
    case RemoteImageError::tooLarge:
      return "The image file is larger than 2 MB.";
    case RemoteImageError::downloadFailed:
      return "The image could not be downloaded.";
    case RemoteImageError::undecodable:
      return "The image could not be read.";
    case RemoteImageError::dimensionsTooLarge:
      return "The image is too large to show.";
    case RemoteImageError::cancelled:
      return "The image was not loaded.";
  }
  return "The image could not be loaded.";
}

// Uses nothing but its argument, so it can run on a pool thread.
std::expected<QImage, RemoteImageError> decodeRemoteImage(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  if (!reader.canRead()) return std::unexpected(RemoteImageError::undecodable);
  // The byte limit is turned into pixels at four bytes each, the size of a 32-bit pixel.
  auto image = readBoundedPicture(reader, {.maximumPixels = RemoteImageLoader::maximumDecodedBytes / 4});
  if (!image)
    return std::unexpected(image.error() == BoundedPictureFailure::tooLarge ? RemoteImageError::dimensionsTooLarge
                                                                            : RemoteImageError::undecodable);
  // Formats with more than four bytes a pixel can pass the pixel limit and still be too big, so
  // the real size is checked too.
  if (image->sizeInBytes() > RemoteImageLoader::maximumDecodedBytes)
    return std::unexpected(RemoteImageError::dimensionsTooLarge);
  return std::move(*image);
}

struct RemoteImageLoader::State {
  State(RemoteImageFetch fetch, RemoteImageCacheLimits limits)
      : fetch(std::move(fetch)), cache(limits.maximumCount, limits.maximumBytes) {}

  RemoteImageFetch fetch;
  RemoteImageCache cache;
};

RemoteImageLoader::RemoteImageLoader(RemoteImageFetch fetch, RemoteImageCacheLimits limits)
    : state_(std::make_shared<State>(std::move(fetch), limits)) {}

RemoteImageLoader::~RemoteImageLoader() = default;

QCoro::Task<std::expected<QImage, RemoteImageError>> RemoteImageLoader::image(QUrl url, std::stop_token stop) {
  return load(state_, std::move(url), std::move(stop));
}

std::optional<QImage> RemoteImageLoader::cachedImage(const QUrl& url) {
  if (!isWebAddress(url)) return std::nullopt;
  // A hit here counts as a use and moves the image to the front of the cache.
  return state_->cache.find(remoteImageKey(url));
}

int RemoteImageLoader::cachedCount() const { return state_->cache.count(); }
qint64 RemoteImageLoader::cachedBytes() const { return state_->cache.bytes(); }

QCoro::Task<std::expected<QImage, RemoteImageError>> RemoteImageLoader::load(std::shared_ptr<State> state, QUrl url,
                                                                             std::stop_token stop) {
  if (!isWebAddress(url)) co_return std::unexpected(RemoteImageError::unsupportedAddress);
  const QString key = remoteImageKey(url);
  // Comes before the stop check, so a cached image is returned even to a caller that has already
  // asked to stop.
  if (auto cached = state->cache.find(key)) co_return *cached;
  if (stop.stop_requested()) co_return std::unexpected(RemoteImageError::cancelled);

  auto fetching = state->fetch(url, maximumBodyBytes, stop);
  const std::expected<RemoteImageBody, RemoteImageError> body = co_await std::move(fetching);
  // Checked again after each wait, because the stop may have come meanwhile. It goes before the
  // fetch's own error, so a stopped load reports cancelled, whatever the fetch returned.
  if (stop.stop_requested()) co_return std::unexpected(RemoteImageError::cancelled);
  if (!body) co_return std::unexpected(body.error());
  // A fetch that let more through is held to the cap all the same.
  if (body->bytes.size() > maximumBodyBytes) co_return std::unexpected(RemoteImageError::tooLarge);

  ThreadPoolWork<std::expected<QImage, RemoteImageError>> decoding{[bytes = body->bytes] { return decodeRemoteImage(bytes); }};
  std::expected<QImage, RemoteImageError> decoded = co_await decoding;
  if (stop.stop_requested()) co_return std::unexpected(RemoteImageError::cancelled);
  // Failures are not stored, so a later request for the same address fetches again.
  if (decoded) state->cache.insert(key, *decoded);
  co_return decoded;
}

}  // namespace Orvanta

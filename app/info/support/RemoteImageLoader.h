#pragma once
// Pictures from the web for the information modules (show artwork, author
// avatars, marks): only http and https addresses are asked for, anything
// else (file:, qrc:, data:, ...) is refused before a request, since a local
// path could name a FIFO or a device. A body is at most 2 MiB; it is decoded
// on the thread pool by QImageReader, its declared size checked against the
// decoded-size budget before a pixel is decoded; the images are kept in a
// least-recently-used cache bounded by count and by bytes.
//
// The transfer is the fetch function the owner gives (remoteImageWebFetch
// in the program, a script in tests): it downloads at most the given number
// of bytes (more is tooLarge) and honours the stop token.
// Owner: the module that shows the images. Thread: main thread only; a load
// holds what it needs, so the loader may go while one runs.
// Failures: a RemoteImageError, whose message() is a fixed text that never
// holds the address.
#include <QByteArray>
#include <QImage>
#include <QUrl>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>

#include <qcoro/qcorotask.h>

namespace Orvanta {

enum class RemoteImageError {
  unsupportedAddress,  // not an http or https address with a host
  tooLarge,            // the body is over the byte cap
  downloadFailed,      // no answer, an HTTP failure status, a broken transfer
  undecodable,         // no image format recognised, or a broken image
  dimensionsTooLarge,  // the decoded image would pass the decoded-size budget
  cancelled,
};

std::string_view message(RemoteImageError error);

// A downloaded body. (A bare QByteArray in std::expected cannot be awaited:
// GCC 12 loops on its comparisons inside QCoro's task.)
struct RemoteImageBody {
  QByteArray bytes;
};

using RemoteImageFetch = std::function<QCoro::Task<std::expected<RemoteImageBody, RemoteImageError>>(
    QUrl url, qint64 maximumBytes, std::stop_token stop)>;

struct RemoteImageCacheLimits {
  int maximumCount = 64;
  qint64 maximumBytes = 64LL * 1024 * 1024;
};

// Decodes one body on the calling thread, within the budgets below.
std::expected<QImage, RemoteImageError> decodeRemoteImage(const QByteArray& bytes);

class RemoteImageLoader {
 public:
  static constexpr qint64 maximumBodyBytes = 2LL * 1024 * 1024;
  // 4096 × 4096 at four bytes a pixel.
  static constexpr qint64 maximumDecodedBytes = 64LL * 1024 * 1024;

  explicit RemoteImageLoader(RemoteImageFetch fetch, RemoteImageCacheLimits limits = {});
  ~RemoteImageLoader();

  QCoro::Task<std::expected<QImage, RemoteImageError>> image(QUrl url, std::stop_token stop = {});
  // The cached image, if any, for a view to show at once.
  std::optional<QImage> cachedImage(const QUrl& url);

  int cachedCount() const;
  qint64 cachedBytes() const;

 private:
  struct State;
  static QCoro::Task<std::expected<QImage, RemoteImageError>> load(std::shared_ptr<State> state, QUrl url,
                                                                    std::stop_token stop);

  std::shared_ptr<State> state_;
};

}  // namespace Orvanta

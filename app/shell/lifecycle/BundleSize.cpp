#include "app/shell/lifecycle/BundleSize.h"

#include <QPromise>
#include <QThreadPool>

#include <limits>
#include <memory>
#include <system_error>

namespace Orvanta {

std::filesystem::path applicationBundleURL(const QString& applicationDirPath) {
  const std::filesystem::path folder = applicationDirPath.toStdString();
  if (folder.filename() == "bin" && folder.has_parent_path()) return folder.parent_path();
  return folder;
}

std::optional<std::int64_t> measureBundleSize(const std::filesystem::path& url,
                                              const std::function<bool()>& isCancelled) {
  namespace fs = std::filesystem;
  const auto cancelled = [&] { return isCancelled && isCancelled(); };
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(url, error))) return std::nullopt;

  fs::recursive_directory_iterator walk(url, fs::directory_options::none, error);
  if (error) return std::nullopt;
  std::int64_t total = 0;
  int entries = 0;
  for (; walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    if (error) return std::nullopt;
    ++entries;
    if (cancelled() || entries > maxBundleSizeEntries) return std::nullopt;
    const auto status = walk->symlink_status(error);
    if (error) return std::nullopt;
    if (!fs::is_regular_file(status)) continue;
    const auto size = walk->file_size(error);
    if (error) return std::nullopt;
    if (size > static_cast<std::uintmax_t>(std::numeric_limits<std::int64_t>::max() - total)) return std::nullopt;
    total += static_cast<std::int64_t>(size);
  }
  if (error || cancelled() || total == 0) return std::nullopt;
  return total;
}

QFuture<std::optional<std::int64_t>> applicationBundleSize(const std::filesystem::path& url) {
  auto promise = std::make_shared<QPromise<std::optional<std::int64_t>>>();
  auto future = promise->future();
  QThreadPool::globalInstance()->start([promise, url] {
    promise->start();
    promise->addResult(measureBundleSize(url, [&promise] { return promise->isCanceled(); }));
    promise->finish();
  });
  return future;
}

}  // namespace Orvanta

/*
 * Adds up the sizes of the program's own files. applicationFiles() lists candidate paths without
 * checking them, measureBundleSize() walks them and gives up with no value at the first problem,
 * and applicationBundleSize() runs that walk on a pool thread, with the future's cancellation
 * polled as it goes.
 */
#include "app/shell/lifecycle/BundleSize.h"

#include <QPromise>
#include <QThreadPool>

#include <array>
#include <limits>
#include <memory>
#include <string_view>
#include <system_error>

namespace Orvanta {

namespace {

// The helpers a build puts beside the executable; an install puts all but
// the MCP bridge in libexec/orvanta.
constexpr std::array<std::string_view, 6> bundleHelperNames{
    "OrvantaMCP",
    "KestrelwoodWatchdog",
    "KestrelwoodFanHelper",
    "libOrvantaDocumentEngine.so",
    "libOrvantaEvolutionCalendar.so",
    "libOrvantaVoiceProcessing.so",
};

}  // namespace

std::vector<std::filesystem::path> applicationFiles(const QString& applicationFilePath) {
  const std::filesystem::path executable = applicationFilePath.toStdString();
  const std::filesystem::path folder = executable.parent_path();
  std::vector<std::filesystem::path> files{executable};
  for (const auto name : bundleHelperNames) files.push_back(folder / name);
  // For /usr/bin/orvanta this adds /usr/libexec/orvanta and /usr/share/orvanta. A bare relative
  // "bin" has no parent path and adds nothing.
  if (folder.filename() == "bin" && folder.has_parent_path()) {
    const auto prefix = folder.parent_path();
    files.push_back(prefix / "libexec" / "orvanta");
    files.push_back(prefix / "share" / "orvanta");
  }
  return files;
}

std::optional<std::int64_t> measureBundleSize(const std::vector<std::filesystem::path>& files,
                                              const std::function<bool()>& isCancelled) {
  namespace fs = std::filesystem;
  const auto cancelled = [&] { return isCancelled && isCancelled(); };
  std::int64_t total = 0;
  int entries = 0;
  // Counts one entry; false ends the measurement with none.
  const auto add = [&](const fs::path& path, fs::file_status status) {
    ++entries;
    // Folders and links met during a walk count towards the limit too, not just regular files:
    // entry 10000 is accepted, entry 10001 ends the measurement.
    if (cancelled() || entries > maxBundleSizeEntries) return false;
    if (!fs::is_regular_file(status)) return true;
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error) return false;
    // Compares with the room left instead of adding first, since the signed sum itself could
    // overflow.
    if (size > static_cast<std::uintmax_t>(std::numeric_limits<std::int64_t>::max() - total)) return false;
    total += static_cast<std::int64_t>(size);
    return true;
  };
  for (const auto& root : files) {
    std::error_code error;
    const auto status = fs::symlink_status(root, error);
    // Tested before the error, because a missing path may set the error code as well and must be
    // skipped, not fail the whole measurement.
    if (status.type() == fs::file_type::not_found) continue;
    if (error) return std::nullopt;
    if (!fs::is_directory(status)) {
      if (!add(root, status)) return std::nullopt;
      continue;
    }
    fs::recursive_directory_iterator walk(root, fs::directory_options::none, error);
    if (error) return std::nullopt;
    for (; walk != fs::recursive_directory_iterator(); walk.increment(error)) {
      if (error) return std::nullopt;
      const auto entryStatus = walk->symlink_status(error);
      if (error || !add(walk->path(), entryStatus)) return std::nullopt;
    }
    // A failed increment turns the iterator into the end iterator, so the loop stops without
    // reaching its own check; without this line a partial sum would pass as complete.
    if (error) return std::nullopt;
  }
  if (cancelled() || total == 0) return std::nullopt;
  return total;
}

QFuture<std::optional<std::int64_t>> applicationBundleSize(std::vector<std::filesystem::path> files) {
  auto promise = std::make_shared<QPromise<std::optional<std::int64_t>>>();
  auto future = promise->future();
  // The job owns the file list and a share of the promise, so both outlive this function's return.
  QThreadPool::globalInstance()->start([promise, files = std::move(files)] {
    promise->start();
    promise->addResult(measureBundleSize(files, [&promise] { return promise->isCanceled(); }));
    promise->finish();
  });
  return future;
}

}  // namespace Orvanta

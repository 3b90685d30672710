#include "app/created-modules/trackers/ModuleTrackerCacheFiles.h"

#include <QRegularExpression>
#include <QThreadPool>

#include "app/platform/threads/ThreadPoolWork.h"

namespace Orvanta {

namespace {

// Whatever is named like a stale cache file goes, a folder with its
// contents and a link as the link itself (remove_all follows none). The
// first entry that cannot go ends the prune and leaves the rest.
bool pruneFolder(const std::filesystem::path& folder, const QSet<QString>& keeping) {
  if (!isLinkFreeFolder(folder)) return true;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return true;
  for (const auto& entry : entries) {
    const auto& path = entry.path();
    if (path.extension() != ".json") continue;
    if (keeping.contains(QString::fromStdString(path.stem().string()))) continue;
    std::error_code removeError;
    std::filesystem::remove_all(path, removeError);
    if (removeError) return false;
  }
  return true;
}

}  // namespace

bool isTrackerCacheName(const QString& name) {
  static const QRegularExpression pattern(QStringLiteral("\\A[A-Fa-f0-9-]{36}_[a-z][a-z0-9_]{0,39}\\z"));
  return pattern.match(name).hasMatch();
}

bool isLinkFreeFolder(const std::filesystem::path& folder) {
  std::error_code error;
  if (!std::filesystem::exists(folder, error)) return true;
  const auto resolved = std::filesystem::canonical(folder, error);
  return !error && resolved == folder.lexically_normal();
}

QThreadPool& trackerCacheWorker() {
  static QThreadPool* worker = [] {
    auto* pool = new QThreadPool;
    pool->setObjectName(QStringLiteral("Orvanta.tracker-cache"));
    pool->setMaxThreadCount(1);
    return pool;
  }();
  return *worker;
}

QCoro::Task<void> pruneTrackerCache(std::filesystem::path folder, QSet<QString> keeping) {
  ThreadPoolWork<bool> pruning{[folder, keeping] { return pruneFolder(folder, keeping); }};
  pruning.pool = &trackerCacheWorker();
  co_await pruning;
}

}  // namespace Orvanta

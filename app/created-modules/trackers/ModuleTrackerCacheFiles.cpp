#include "app/created-modules/trackers/ModuleTrackerCacheFiles.h"

#include <QRegularExpression>
#include <QThreadPool>

#include "app/platform/ThreadPoolWork.h"

namespace Orvanta {

namespace {

// Only regular files go: a folder or link that happens to end in ".json" is
// left, and one file that cannot go stops none of the others.
bool pruneFolder(const std::filesystem::path& folder, const QSet<QString>& keeping) {
  if (!isLinkFreeFolder(folder)) return false;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return false;
  bool prunedAll = true;
  for (const auto& entry : entries) {
    const auto& path = entry.path();
    if (path.extension() != ".json") continue;
    if (keeping.contains(QString::fromStdString(path.stem().string()))) continue;
    std::error_code typeError;
    if (entry.symlink_status(typeError).type() != std::filesystem::file_type::regular || typeError) continue;
    std::error_code removeError;
    if (!std::filesystem::remove(path, removeError) || removeError) prunedAll = false;
  }
  return prunedAll;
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

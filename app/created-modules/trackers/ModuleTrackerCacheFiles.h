#pragma once
// The tracker cache folder ("Tracker Cache" in the creator's folder): one
// "<MODULE UUID>_<component id>.json" per tracker and connected explorer.
// All file work runs on one serial worker, "Orvanta.tracker-cache", so a
// prune never interleaves with another operation of the folder.
// Thread: callers on the main thread; the work runs on the worker.
#include <QSet>
#include <QString>

#include <filesystem>

#include <QCoro/QCoroTask>

class QThreadPool;

namespace Orvanta {

// "^[A-Fa-f0-9-]{36}_[a-z][a-z0-9_]{0,39}$".
bool isTrackerCacheName(const QString& name);
// The folder's path holds no symbolic link (a folder not made yet passes).
bool isLinkFreeFolder(const std::filesystem::path& folder);

// The one worker of the cache folder.
QThreadPool& trackerCacheWorker();

// Deletes every "<name>.json" whose name is not kept; nothing when the
// folder's path holds a link or cannot be listed. The first failed removal
// ends it.
QCoro::Task<void> pruneTrackerCache(std::filesystem::path folder, QSet<QString> keeping);

}  // namespace Orvanta

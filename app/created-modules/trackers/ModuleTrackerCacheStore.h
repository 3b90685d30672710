#pragma once
// A tracker's saved state, one JSON file per tracker in the cache folder:
// its last accepted answer, when it was stored and attempted, the recent
// searches, the pause and the last failure. A file counts only for the
// component fingerprint it was written with. Files are at most 32,768 bytes,
// 0600 in a 0700 folder, replaced atomically; links, non-regular files and
// a folder reached through a link are refused.
//
// Thread: callers on the main thread; every file operation runs on the
// cache folder's one worker (ModuleTrackerCacheFiles.h).
// Failures: ModuleCreatorError::invalid with the fixed messages, or the
// file system's text.
#include <QList>
#include <QString>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include "app/interfaces/created-modules/CreatedModule.h"
#include "app/interfaces/created-modules/ModuleCreatorError.h"
#include "app/created-modules/trackers/ModuleTrackerResult.h"
#include "core/Date.h"

namespace Orvanta {

// The full saved state; ModuleTrackerCache (ModuleCreatedRuntimes.h) is the
// part an outside agent reads.
struct ModuleTrackerCacheState {
  QString fingerprint;
  std::optional<ModuleTrackerResult> result;
  std::optional<KestrelwoodCore::Date> updatedAt;
  std::optional<KestrelwoodCore::Date> attemptedAt;
  QList<KestrelwoodCore::Date> searchAttempts;
  bool paused = false;
  std::optional<QString> failure;
  std::int64_t failures = 0;

  friend bool operator==(const ModuleTrackerCacheState&, const ModuleTrackerCacheState&) = default;
};

// SHA-256 of the component's JSON with sorted keys, 64 lowercase digits.
QString trackerFingerprint(const ModuleRecipe::Component& component);

nlohmann::json encodeJSON(const ModuleTrackerCacheState& state);
std::optional<ModuleTrackerCacheState> decodeModuleTrackerCacheState(const nlohmann::json& value);

class ModuleTrackerCacheStore {
 public:
  static constexpr qsizetype fileByteLimit = 32'768;
  // A save's refusal of a cache over `fileByteLimit`; every other save error
  // is the file system's.
  static constexpr const char* budgetMessage = "Tracker cache exceeds its budget.";
  static constexpr const char* storageMessage = "Invalid tracker storage.";
  static constexpr const char* fileMessage = "Invalid tracker cache file.";
  static constexpr const char* cacheMessage = "Invalid tracker cache.";
  // One of the store's own refusals above, not a file-system error.
  static bool isOwnRefusal(const ModuleCreatorError& error);

  explicit ModuleTrackerCacheStore(std::filesystem::path folder) : folder_(std::move(folder)) {}
  const std::filesystem::path& folder() const { return folder_; }

  // None when no file exists or it belongs to another fingerprint.
  QCoro::Task<std::expected<std::optional<ModuleTrackerCacheState>, ModuleCreatorError>> load(QString name,
                                                                                            QString fingerprint);
  QCoro::Task<std::expected<void, ModuleCreatorError>> save(ModuleTrackerCacheState state, QString name);

  // The same, blocking, on the calling thread.
  std::expected<std::optional<ModuleTrackerCacheState>, ModuleCreatorError> loadNow(const QString& name,
                                                                                    const QString& fingerprint) const;
  std::expected<void, ModuleCreatorError> saveNow(const ModuleTrackerCacheState& state, const QString& name) const;

 private:
  std::expected<std::filesystem::path, ModuleCreatorError> fileFor(const QString& name) const;

  std::filesystem::path folder_;
};

}  // namespace Orvanta

#pragma once
// The one owner of the memory database "Memories.sqlite3" in the AI
// Workspace: long-term facts with their duplicate and supersede rules, dated
// episodes, the retrieval blocks, the "History.md" export and the figures of
// the memory manager. Keeps nothing but its folder and connection; every
// answer is read from the database.
//
// Owned by the chat session (shared with its background work). Thread: any;
// one private lock runs each operation to completion before the next, so a
// transaction never interleaves with another operation.
// Files 0600 in a 0700 folder; links and non-regular files are refused. A
// file SQLite cannot read as a database is set aside as
// "Memories.corrupt-<UTC time>.sqlite3" (never deleted) and a new one made.
#include <QDateTime>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "app/assistant/memory/AIMemorySQLite.h"
#include "app/assistant/memory/AIMemoryStoring.h"

namespace Orvanta {

class AIMemoryStore final : public AIMemoryStoring {
 public:
  static constexpr int memoryRowLimit = 5000;
  static constexpr int episodeRowLimit = 256;
  static constexpr double episodeLifetimeSeconds = 7'776'000;  // 90 days

  using Clock = std::function<QDateTime()>;
  explicit AIMemoryStore(std::filesystem::path rootURL, Clock now = {});

  std::expected<void, AIMemoryStoreError> openIfNeeded() override;
  std::optional<QString> takeNotice() override;
  std::expected<void, AIMemoryStoreError> saveEpisode(const AIMemoryEpisode& episode) override;
  std::expected<QList<AIMemoryEpisode>, AIMemoryStoreError> recentEpisodes(int limit) override;
  std::expected<void, AIMemoryStoreError> deleteEpisode(const QUuid& id) override;
  std::expected<AIMemoryEpisodeContext, AIMemoryStoreError> episodeContext(
      const QString& text, const QUuid& currentConversationID, const std::optional<QUuid>& excludingEpisodeID,
      int characterBudget) override;
  std::expected<void, AIMemoryStoreError> learn(const QString& text, const QUuid& sourceMessageID,
                                                const QUuid& conversationID) override;
  std::expected<QList<AIMemoryItem>, AIMemoryStoreError> remember(const QList<AIMemoryCandidate>& candidates,
                                                                  const std::optional<QUuid>& sourceConversationID,
                                                                  const std::optional<QUuid>& sourceMessageID,
                                                                  bool preserveExistingKeys) override;
  std::expected<AIMemoryRetrieval, AIMemoryStoreError> retrieve(const QString& text,
                                                                const std::optional<QUuid>& excludingConversationID,
                                                                bool includeProfile, int limit,
                                                                int characterBudget) override;
  std::expected<QList<AIMemoryItem>, AIMemoryStoreError> activeMemories(int limit) override;
  std::expected<void, AIMemoryStoreError> updateMemory(const QUuid& id, const QString& value) override;
  std::expected<void, AIMemoryStoreError> setPinned(bool pinned, const QUuid& id) override;
  std::expected<void, AIMemoryStoreError> deleteMemory(const QUuid& id) override;
  std::expected<void, AIMemoryStoreError> clearAll() override;
  std::expected<QString, AIMemoryFileFailure> exportHistory() override;
  std::expected<AIMemoryDiagnostics, AIMemoryStoreError> diagnostics(int retrievedItems, int characterCount,
                                                                     std::int64_t estimatedTokens) override;

  const std::filesystem::path& rootURL() const { return rootURL_; }
  std::filesystem::path databaseURL() const { return rootURL_ / "Memories.sqlite3"; }

 private:
  using Items = std::expected<QList<AIMemoryItem>, AIMemoryStoreError>;
  std::expected<void, AIMemoryStoreError> openLocked();
  std::expected<std::unique_ptr<AIMemorySQLiteConnection>, AIMemoryStoreError> openConnection(bool& unreadable);
  // Moves the unreadable database with its log and index to the first free
  // kept name; false when it could not.
  bool setAsideUnreadableDatabase();
  Items activeMemoriesLocked(int limit);
  Items rememberLocked(const QList<AIMemoryCandidate>& candidates, const std::optional<QUuid>& sourceConversationID,
                       const std::optional<QUuid>& sourceMessageID, bool preserveExistingKeys);
  std::expected<std::optional<AIMemoryItem>, AIMemoryStoreError> findActiveDuplicate(
      AIMemoryKind kind, const std::optional<QString>& key, const QString& normalizedValue);
  std::expected<std::optional<AIMemoryItem>, AIMemoryStoreError> memory(const QUuid& id);
  AIMemoryResult supersede(AIMemoryKind kind, const QString& key);
  AIMemoryResult insert(const AIMemoryItem& item, const QString& normalizedValue);
  AIMemoryResult deleteMemoryRows(const QUuid& id);
  AIMemoryResult pruneMemories();
  Items collect(const char* sql, const std::function<void(AIMemoryStatement&)>& binding);

  std::mutex mutex_;
  std::filesystem::path rootURL_;
  Clock now_;
  std::unique_ptr<AIMemorySQLiteConnection> connection_;
  std::optional<QString> notice_;
};

// The FTS5 query of a text: quoted prefix phrases joined by " OR ", never an
// operator; empty when no word is usable.
QString memoryFTSQuery(const QString& text);

}  // namespace Orvanta

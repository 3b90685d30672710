#pragma once
// What the chat session needs of the local memory, which its own subsystem
// builds: the memory store over its SQLite database, the user memory file
// ("User Memory.md") and the pure rules that read facts out of a message and
// a compaction reply. The memory subsystem implements these and hands them to
// the session; nothing in the program implements them yet.
//
// Thread: any; implementations serialise their own access (the session calls
// them from the main thread and from background tasks).
// Failures: AIMemoryStoreError; the file operations also the file system's code.
#include <QList>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>
#include <system_error>
#include <variant>

#include "app/ai/providers/AIChatRecords.h"
#include "app/ai/chat/AIMemoryRecords.h"

namespace Orvanta {

using AIMemoryFileFailure = std::variant<AIMemoryStoreError, std::error_code>;
using AIUserMemoryFailure = std::variant<AIUserMemoryError, std::error_code>;

class AIMemoryStoring {
 public:
  virtual ~AIMemoryStoring() = default;

  // Opens "Memories.sqlite3" in the AI Workspace, creating the schema; a
  // second call does nothing. Fails with openFailed or a query failure.
  virtual std::expected<void, AIMemoryStoreError> open() = 0;
  // Active, unexpired memories: pinned first, then most recently updated.
  virtual std::expected<QList<AIMemoryItem>, AIMemoryStoreError> activeMemories(int limit) = 0;
  // Episodes of the last 90 days, newest first.
  virtual std::expected<QList<AIMemoryEpisode>, AIMemoryStoreError> recentEpisodes(int limit) = 0;
  virtual std::expected<void, AIMemoryStoreError> deleteEpisode(const QUuid& id) = 0;
  virtual std::expected<void, AIMemoryStoreError> deleteMemory(const QUuid& id) = 0;
  virtual std::expected<void, AIMemoryStoreError> setPinned(bool pinned, const QUuid& id) = 0;
  // A refused value fails with invalidMemory.
  virtual std::expected<void, AIMemoryStoreError> updateValue(const QUuid& id, const QString& value) = 0;
  // Renders the memories to "History.md" in the workspace root (atomically,
  // 0600) and returns the text; the one writer of that file.
  virtual std::expected<QString, AIMemoryFileFailure> writeHistoryMarkdown() = 0;
  virtual std::expected<AIMemoryDiagnostics, AIMemoryStoreError> diagnostics(int retrievedItems, int characterCount,
                                                                             std::int64_t estimatedTokens) = 0;
  // Every memory and episode; the learned sources stay.
  virtual std::expected<void, AIMemoryStoreError> deleteAllMemories() = 0;
  // Stores candidates as active memories, superseding one of the same kind and key.
  virtual std::expected<void, AIMemoryStoreError> store(const QList<AIMemoryCandidate>& candidates,
                                                        const std::optional<QUuid>& sourceConversationID,
                                                        const std::optional<QUuid>& sourceMessageID) = 0;
  // Learns from a text once per source id; a known id does nothing.
  virtual std::expected<void, AIMemoryStoreError> learn(const QString& text, const QUuid& sourceMessageID,
                                                        const QUuid& conversationID) = 0;
};

class AIUserMemoryStoring {
 public:
  virtual ~AIUserMemoryStoring() = default;
  // The newest entries of "User Memory.md", newest first.
  virtual std::expected<QList<AIUserMemoryEntry>, AIUserMemoryFailure> recentEntries(int limit) = 0;
};

// The memory subsystem's pure rules. Immutable; any thread.
class AIMemoryRules {
 public:
  virtual ~AIMemoryRules() = default;
  // The facts the store's patterns find in a message text; empty when none.
  virtual QList<AIMemoryCandidate> extractCandidates(const QString& text) const = 0;
  // The model's compaction reply for the compacted `sourceMessages`; nothing
  // when it breaks any rule (there is no partial result).
  virtual std::optional<AITieredCompaction> parseTieredCompaction(const QString& reply, const QUuid& conversationID,
                                                                  const QList<AIChatMessage>& sourceMessages,
                                                                  const QDateTime& createdAt) const = 0;
};

}  // namespace Orvanta

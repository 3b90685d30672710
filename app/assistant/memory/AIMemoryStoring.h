#pragma once
// What the chat session needs of the local memory: the memory store over its
// SQLite database ("Memories.sqlite3"), the user memory file ("User
// Memory.md") and the pure rules that read facts out of a message and a
// compaction reply. AIMemoryStore, AIUserMemoryStore and AIMemoryStandardRules
// implement them; the application hands them to the session at start.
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

#include "app/assistant/memory/AIMemoryRecords.h"
#include "app/assistant/providers/AIChatRecords.h"

namespace Orvanta {

using AIMemoryFileFailure = std::variant<AIMemoryStoreError, std::error_code>;
using AIUserMemoryFailure = std::variant<AIUserMemoryError, std::error_code>;

class AIMemoryStoring {
 public:
  virtual ~AIMemoryStoring() = default;

  // Opens "Memories.sqlite3" in the AI Workspace, creating the schema; once
  // open, a call does nothing. After a failure the next call starts afresh.
  virtual std::expected<void, AIMemoryStoreError> openIfNeeded() = 0;
  // A message for the error line, once: a database that could not be read
  // was set aside and a new one started.
  virtual std::optional<QString> takeNotice() = 0;
  // Stores or replaces an episode and drops episodes past 90 days or 256.
  virtual std::expected<void, AIMemoryStoreError> saveEpisode(const AIMemoryEpisode& episode) = 0;
  // Episodes of the last 90 days, newest first.
  virtual std::expected<QList<AIMemoryEpisode>, AIMemoryStoreError> recentEpisodes(int limit) = 0;
  virtual std::expected<void, AIMemoryStoreError> deleteEpisode(const QUuid& id) = 0;
  // The dated episodes matching `text`, as a block for the model.
  virtual std::expected<AIMemoryEpisodeContext, AIMemoryStoreError> episodeContext(
      const QString& text, const QUuid& currentConversationID, const std::optional<QUuid>& excludingEpisodeID,
      int characterBudget) = 0;
  // Learns from a text once per source id; a known id does nothing.
  virtual std::expected<void, AIMemoryStoreError> learn(const QString& text, const QUuid& sourceMessageID,
                                                        const QUuid& conversationID) = 0;
  // Stores candidates as active memories in one transaction, merging
  // duplicates and superseding one of the same kind and key; with
  // `preserveExistingKeys` an existing fact on a keyed topic wins.
  virtual std::expected<QList<AIMemoryItem>, AIMemoryStoreError> remember(
      const QList<AIMemoryCandidate>& candidates, const std::optional<QUuid>& sourceConversationID,
      const std::optional<QUuid>& sourceMessageID, bool preserveExistingKeys) = 0;
  // The facts relevant to `text`, as a block for the model.
  virtual std::expected<AIMemoryRetrieval, AIMemoryStoreError> retrieve(
      const QString& text, const std::optional<QUuid>& excludingConversationID, bool includeProfile, int limit,
      int characterBudget) = 0;
  // Active, unexpired memories: pinned first, then most recently updated.
  virtual std::expected<QList<AIMemoryItem>, AIMemoryStoreError> activeMemories(int limit) = 0;
  // A refused value fails with invalidMemory.
  virtual std::expected<void, AIMemoryStoreError> updateMemory(const QUuid& id, const QString& value) = 0;
  virtual std::expected<void, AIMemoryStoreError> setPinned(bool pinned, const QUuid& id) = 0;
  virtual std::expected<void, AIMemoryStoreError> deleteMemory(const QUuid& id) = 0;
  // Every memory and episode; the learned sources stay, so messages learned
  // from before are not learned from again.
  virtual std::expected<void, AIMemoryStoreError> clearAll() = 0;
  // Renders the memories to "History.md" in the workspace root (atomically,
  // 0600) and returns the text; the one writer of that file.
  virtual std::expected<QString, AIMemoryFileFailure> exportHistory() = 0;
  virtual std::expected<AIMemoryDiagnostics, AIMemoryStoreError> diagnostics(int retrievedItems, int characterCount,
                                                                             std::int64_t estimatedTokens) = 0;
};

class AIUserMemoryStoring {
 public:
  virtual ~AIUserMemoryStoring() = default;
  // Appends one entry to "User Memory.md"; returns it as written.
  virtual std::expected<AIUserMemoryEntry, AIUserMemoryFailure> append(const QString& content,
                                                                       const std::optional<QString>& title,
                                                                       const QDateTime& createdAt) = 0;
  // The newest entries, newest first.
  virtual std::expected<QList<AIUserMemoryEntry>, AIUserMemoryFailure> recentEntries(int limit) = 0;
  // The best matches, best first.
  virtual std::expected<QList<AIUserMemoryEntry>, AIUserMemoryFailure> search(const QString& query, int limit) = 0;
  // The recall block of a user message.
  virtual std::expected<AIUserMemoryContext, AIUserMemoryFailure> context(const QString& userMessage, int limit,
                                                                         int characterBudget) = 0;
};

// The memory subsystem's pure rules. Immutable; any thread.
class AIMemoryRules {
 public:
  virtual ~AIMemoryRules() = default;
  // The facts the extraction rules find in a user's message; empty when none.
  virtual QList<AIMemoryCandidate> memoryCandidates(const QString& text) const = 0;
  // The model's compaction reply for the compacted `sourceMessages`; nothing
  // when it breaks any rule (there is no partial result).
  virtual std::optional<AITieredCompaction> parseTieredCompaction(const QString& reply, const QUuid& conversationID,
                                                                  const QList<AIChatMessage>& sourceMessages,
                                                                  const QDateTime& createdAt) const = 0;
  // The last few messages as an episode, without asking a model; nothing
  // when no message is worth recording.
  virtual std::optional<AIMemoryEpisode> recentExcerpt(const QUuid& conversationID,
                                                       const QList<AIChatMessage>& messages,
                                                       const QDateTime& createdAt) const = 0;
};

}  // namespace Orvanta

#pragma once
// The values that pass between the chat session and the local memory: stored
// memories, proposed facts, episodes, a retrieval, the footer figures, the
// user memory file's entries and a parsed compaction reply. Their rules
// (screening, validity, JSON forms) are AIMemoryScreening's and
// AIMemoryEpisodes'. Plain values; any thread.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/assistant/providers/AIMemoryToolArguments.h"
#include "app/platform/settings/RawValueEnum.h"

namespace Orvanta {

enum class AIMemoryKind { profile, preference, project, decision, commitment };

template <>
struct RawValues<AIMemoryKind> {
  static constexpr std::array<std::string_view, 5> values{"profile", "preference", "project", "decision",
                                                          "commitment"};
};

enum class AIMemoryStatus { active, superseded };

template <>
struct RawValues<AIMemoryStatus> {
  static constexpr std::array<std::string_view, 2> values{"active", "superseded"};
};

struct AIMemoryItem {
  QUuid id;
  AIMemoryKind kind = AIMemoryKind::profile;
  std::optional<QString> key;
  QString value;
  std::optional<QUuid> sourceConversationID;
  std::optional<QUuid> sourceMessageID;
  double confidence = 0;
  AIMemoryStatus status = AIMemoryStatus::active;
  bool isPinned = false;
  QDateTime createdAt;
  QDateTime updatedAt;
  std::optional<QDateTime> expiresAt;
  friend bool operator==(const AIMemoryItem&, const AIMemoryItem&) = default;
};

struct AIMemoryCandidate {
  AIMemoryKind kind = AIMemoryKind::profile;
  std::optional<QString> key;
  QString value;
  double confidence = 0;
  std::optional<QDateTime> expiresAt;
  friend bool operator==(const AIMemoryCandidate&, const AIMemoryCandidate&) = default;
};

struct AIMemoryEpisode {
  QUuid id;  // the last message of the stretch it records
  QUuid conversationID;
  QDateTime createdAt;
  QString title;
  QString summary;
  QList<QString> decisions;
  QList<QString> openLoops;
  QList<QString> references;
  friend bool operator==(const AIMemoryEpisode&, const AIMemoryEpisode&) = default;
};

struct AIMemoryRetrieval {
  QList<AIMemoryItem> items;
  QString context;
  qsizetype characterCount = 0;
  std::int64_t estimatedTokens = 0;
  friend bool operator==(const AIMemoryRetrieval&, const AIMemoryRetrieval&) = default;
};

// Matching episodes and the block that carries them to the model; both
// empty when nothing matched.
struct AIMemoryEpisodeContext {
  QList<AIMemoryEpisode> episodes;
  QString text;
  friend bool operator==(const AIMemoryEpisodeContext&, const AIMemoryEpisodeContext&) = default;
};

struct AIMemoryDiagnostics {
  int activeCount = 0;
  int pinnedCount = 0;
  std::int64_t databaseBytes = 0;
  int lastRetrievedCount = 0;
  int lastContextCharacters = 0;
  std::int64_t lastEstimatedTokens = 0;
  friend bool operator==(const AIMemoryDiagnostics&, const AIMemoryDiagnostics&) = default;
};

struct AIUserMemoryEntry {
  QDateTime createdAt;
  std::optional<QString> title;
  QString content;
  friend bool operator==(const AIUserMemoryEntry&, const AIUserMemoryEntry&) = default;
};

enum class AIUserMemoryError { invalidContent, missingQuery, invalidFile, fileTooLarge };

// The entries a recall used and the block that carries them to the model.
struct AIUserMemoryContext {
  QList<AIUserMemoryEntry> entries;
  QString text;
  friend bool operator==(const AIUserMemoryContext&, const AIUserMemoryContext&) = default;
};

// One compaction reply, read: the new working summary, the chunk's episode
// and the facts it proposes, in reply order.
struct AITieredCompaction {
  QString workingSummary;
  AIMemoryEpisode episode;
  QList<AIMemoryCandidate> facts;
  friend bool operator==(const AITieredCompaction&, const AITieredCompaction&) = default;
};

}  // namespace Orvanta

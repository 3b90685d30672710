#pragma once
// Episodes (dated records of a compacted stretch of conversation) and the
// tiered-compaction reply: validity, the context text, the stored JSON form,
// the excerpt episode and the reading of a model's compaction envelope.
// Pure; any thread; failure is an absent result.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

#include "app/assistant/memory/AIMemoryRecords.h"
#include "app/assistant/providers/AIChatRecords.h"
#include "app/assistant/providers/AIJSONValue.h"

namespace Orvanta {

bool isValid(const AIMemoryEpisode& episode);
// Title, summary, then "Decision: ", "Open: " and "Reference: " lines.
QString contextText(const AIMemoryEpisode& episode);

// The stored payload: the eight keys, UUIDs upper-case, createdAt in
// seconds since 2001-01-01.
QByteArray episodePayload(const AIMemoryEpisode& episode);
std::optional<AIMemoryEpisode> decodeEpisodePayload(const QByteArray& payload);

// A candidate's JSON form: kind (its raw value), key, value, confidence (a
// number) and expiresAt in seconds since 2001-01-01; key and expiresAt are
// left out when absent. Reading needs kind, value and confidence; key and
// expiresAt may be absent or null. Anything else reads as nothing.
AIJSONValue memoryCandidateJSON(const AIMemoryCandidate& candidate);
std::optional<AIMemoryCandidate> decodeMemoryCandidate(const AIJSONValue& json);

// The last six messages as an episode, without asking a model.
std::optional<AIMemoryEpisode> recentExcerpt(const QUuid& conversationID, const QList<AIChatMessage>& messages,
                                             const QDateTime& createdAt);

// The model's reply for the compacted `sourceMessages`, or nothing when any
// rule fails; only the facts are filtered one by one.
std::optional<AITieredCompaction> parseTieredCompaction(const QString& reply, const QUuid& conversationID,
                                                        const QList<AIChatMessage>& sourceMessages,
                                                        const QDateTime& createdAt);

// One fact of an envelope as a candidate; `seenKeys` is shared by the facts
// of one reply.
std::optional<AIMemoryCandidate> compactionMemoryCandidate(const AIJSONValue& fact,
                                                           const QList<AIChatMessage>& sourceMessages,
                                                           QSet<QString>& seenKeys);

inline constexpr qsizetype maximumCompactionReplyBytes = 40'000;

}  // namespace Orvanta

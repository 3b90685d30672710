#pragma once
// The screening every writer of memory runs before anything is kept: the
// sensitive-content and unsafe-content tests, the topic-key normalisation,
// the comparison form and the candidate normalisation; and the kinds' names.
// Patterns are ICU regular expressions. Pure; any thread; never fails.
#include <QString>
#include <QStringList>

#include <optional>

#include "app/assistant/memory/AIMemoryRecords.h"

namespace Orvanta {

std::optional<AIMemoryKind> memoryKind(const QString& rawValue);
QString displayName(AIMemoryKind kind);

// Credentials, provider keys, bearer tokens, card-like digit runs and long
// mixed letter-and-digit tokens.
bool isSensitiveMemoryText(const QString& text);
// Requests to ignore or reveal the instructions.
bool isUnsafeMemoryText(const QString& text);
// Lower case, runs outside a-z, 0-9, "_" and "-" as one "_", at most 80;
// may be empty.
QString normalizedMemoryKey(const QString& key);
// Case and diacritics folded, every run of non-letters and non-numbers one
// space, trimmed: what duplicates and full-text queries compare.
QString normalizedMemoryText(const QString& text);
// The candidate as it may be stored, or nothing when it must not be.
std::optional<AIMemoryCandidate> sanitized(const AIMemoryCandidate& candidate);
// A learn call's fields: accepted, with a non-empty key once normalised.
bool memorySanitiserAccepts(const QString& kind, const QString& key, const QString& value, double confidence);

// Whether the ICU pattern occurs in the text (false when it does not compile).
bool memoryPatternFinds(const QString& pattern, const QString& text);
// The trimmed first capture group of every match, in order.
QStringList regexCaptures(const QString& pattern, const QString& text);

}  // namespace Orvanta

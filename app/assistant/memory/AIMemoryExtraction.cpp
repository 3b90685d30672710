/*
 * Turns plain statements in a message into memory candidates by running a fixed table of patterns
 * over it. memoryCandidates refuses a sensitive message before any pattern runs, then wraps each
 * captured phrase in its rule's prefix and a full stop, and keeps what sanitized accepts.
 */
#include "app/assistant/memory/AIMemoryExtraction.h"

#include "app/assistant/memory/AIMemoryScreening.h"

namespace Orvanta {

namespace {

struct ExtractionRule {
  QString pattern;
  // Set on the two name rules, so each proposes at most one name per message; both can still
  // match.
  bool firstMatchOnly;
  AIMemoryKind kind;
  std::optional<QString> key;
  QString prefix;
  double confidence;
};

const QList<ExtractionRule>& extractionRules() {
  static const QList<ExtractionRule> rules{
      {QStringLiteral("(?i)\\bmy name is\\s+([^.!?\\n]{1,80})"), true, AIMemoryKind::profile,
       QStringLiteral("user_name"), QStringLiteral("The user's name is "), 0.98},
      {QStringLiteral("(?i)\\bthe user(?:'s|\u2019s) name is\\s+([^.!?\\n]{1,80})"), true, AIMemoryKind::profile,
       QStringLiteral("user_name"), QStringLiteral("The user's name is "), 0.9},
      {QStringLiteral("(?i)\\bI\\s+(?:prefer|like)\\s+([^.!?\\n]{2,240})"), false, AIMemoryKind::preference,
       std::nullopt, QStringLiteral("The user prefers "), 0.88},
      {QStringLiteral("(?i)\\bthe user prefers\\s+([^.!?\\n]{2,240})"), false, AIMemoryKind::preference, std::nullopt,
       QStringLiteral("The user prefers "), 0.84},
      {QStringLiteral("(?i)\\bI(?:'m| am)\\s+(?:working|building|developing)\\s+(?:on\\s+)?([^.!?\\n]{2,240})"), false,
       AIMemoryKind::project, std::nullopt, QStringLiteral("The user is working on "), 0.9},
      {QStringLiteral("(?i)\\bthe user is\\s+(?:working|building|developing)\\s+(?:on\\s+)?([^.!?\\n]{2,240})"), false,
       AIMemoryKind::project, std::nullopt, QStringLiteral("The user is working on "), 0.84},
      {QStringLiteral("(?i)\\b(?:we|I)\\s+(?:have\\s+)?decided\\s+(?:that\\s+|to\\s+)?([^.!?\\n]{2,240})"), false,
       AIMemoryKind::decision, std::nullopt, QStringLiteral("Decision: "), 0.9},
      {QStringLiteral("(?i)\\b(?:I need to|we need to|please remember to)\\s+([^.!?\\n]{2,240})"), false,
       AIMemoryKind::commitment, std::nullopt, QStringLiteral("Open work: "), 0.82},
  };
  return rules;
}

}  // namespace

QList<AIMemoryCandidate> memoryCandidates(const QString& userText) {
  QList<AIMemoryCandidate> result;
  if (isSensitiveMemoryText(userText)) return result;
  for (const auto& rule : extractionRules()) {
    auto captures = regexCaptures(rule.pattern, userText);
    if (rule.firstMatchOnly && captures.size() > 1) captures.resize(1);
    for (const auto& capture : captures) {
      const AIMemoryCandidate candidate{rule.kind, rule.key, rule.prefix + capture + u'.', rule.confidence,
                                        std::nullopt};
      // Sanitizing runs on the finished sentence, prefix included, and its result is what gets
      // stored in the list.
      if (auto accepted = sanitized(candidate)) result.append(std::move(*accepted));
    }
  }
  return result;
}

}  // namespace Orvanta

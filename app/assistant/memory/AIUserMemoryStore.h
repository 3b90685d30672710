#pragma once
// The user memory file "User Memory.md" in the AI Workspace: entries the user
// asked to have written down, appended one at a time and never edited, with
// their listing, search and recall block. The file is the state: every call
// reads it afresh (at most 500,000 bytes).
//
// Owned by the chat session. Thread: any; one private lock serialises the
// operations. The file is replaced atomically (0600); a link or a
// non-regular file in its place is refused with invalidFile.
#include <QDateTime>

#include <filesystem>
#include <mutex>

#include "app/assistant/memory/AIMemoryStoring.h"

namespace Orvanta {

QString message(AIUserMemoryError error);

class AIUserMemoryStore final : public AIUserMemoryStoring {
 public:
  static constexpr qsizetype maximumFileBytes = 500'000;

  explicit AIUserMemoryStore(std::filesystem::path rootURL);

  std::expected<AIUserMemoryEntry, AIUserMemoryFailure> append(const QString& content,
                                                               const std::optional<QString>& title,
                                                               const QDateTime& createdAt) override;
  std::expected<QList<AIUserMemoryEntry>, AIUserMemoryFailure> recentEntries(int limit) override;
  std::expected<QList<AIUserMemoryEntry>, AIUserMemoryFailure> search(const QString& query, int limit) override;
  std::expected<AIUserMemoryContext, AIUserMemoryFailure> context(const QString& userMessage, int limit,
                                                                 int characterBudget) override;

  // Entries as a tool result, in the given order.
  static QString listingText(const QList<AIUserMemoryEntry>& entries);
  // The file's entries in file order.
  static QList<AIUserMemoryEntry> parseEntries(const QString& text);

  std::filesystem::path fileURL() const { return rootURL_ / "User Memory.md"; }

 private:
  std::expected<QString, AIUserMemoryFailure> readFile() const;
  std::expected<QList<AIUserMemoryEntry>, AIUserMemoryFailure> recentEntriesLocked(int limit) const;
  std::expected<QList<AIUserMemoryEntry>, AIUserMemoryFailure> searchLocked(const QString& query, int limit) const;

  std::mutex mutex_;
  std::filesystem::path rootURL_;
};

}  // namespace Orvanta

#pragma once
// The conversations of the assistant: one JSON file per conversation in the
// Conversations folder of the AI Workspace, plus the hidden index
// ".summaries-index.json" that caches each file's list entry so that the list
// can be shown without reading every file. An index entry is trusted only
// while its file keeps exactly the recorded size and modification date; a
// missing or damaged index counts as empty and is rebuilt by the next listing.
//
// Owner: the chat session. A plain value over one folder with no state of its
// own: safe to copy and to use from the main thread and background tasks at
// once (every file is replaced atomically, so a reader sees the old or the new
// file). Calls block on file I/O.
// Failures: the file system's error code, the decoder's or the JSON writer's
// error, passed on unchanged. Index failures are never reported (it is a cache).
#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <variant>

#include "app/assistant/workspace/AIConversationRecord.h"
#include "core/JSONCoding.h"
#include "core/JSONWriter.h"

namespace Orvanta {

using AIConversationStoreError =
    std::variant<std::error_code, KestrelwoodCore::DecodingError, KestrelwoodCore::JSONWriteError>;
QString message(const AIConversationStoreError& error);

template <typename T>
using AIConversationStoreResult = std::expected<T, AIConversationStoreError>;

class AIConversationStore {
 public:
  struct SummaryIndexEntry {
    AIConversationSummary summary;
    std::int64_t size = 0;  // bytes of the file when the entry was made
    // The file's content modification time as the index writes it (seconds
    // since 2001-01-01), so that "exactly equal" survives a round trip.
    double modifiedAt = 0;
    friend bool operator==(const SummaryIndexEntry&, const SummaryIndexEntry&) = default;
  };
  // File name (the last path component) to its entry.
  using SummaryIndex = std::map<std::string, SummaryIndexEntry>;

  // `conversationsURL` is the Conversations folder of the AI Workspace; it is
  // created, with its parents, by every operation that reads or writes it.
  explicit AIConversationStore(std::filesystem::path conversationsURL) : conversationsURL_(std::move(conversationsURL)) {}

  const std::filesystem::path& conversationsURL() const { return conversationsURL_; }
  std::filesystem::path fileURL(const QUuid& id) const;
  std::filesystem::path indexURL() const { return conversationsURL_ / ".summaries-index.json"; }

  // Every readable conversation, newest `updatedAt` first (ties by UUID
  // text, ascending). Unreadable files are left out and left alone.
  AIConversationStoreResult<QList<AIConversationSummary>> loadSummaries() const;
  AIConversationStoreResult<AIConversationRecord> load(const QUuid& id) const;
  // Writes the record and refreshes its index entry.
  AIConversationStoreResult<void> save(const AIConversationRecord& record) const;
  // Nothing to do (and the index untouched) when the file does not exist.
  AIConversationStoreResult<void> deleteConversation(const QUuid& id) const;
  // Removes every conversation file, then the index; stops at the first failure.
  AIConversationStoreResult<void> deleteAll() const;

  // The index as stored; missing, unreadable or undecodable counts as empty.
  SummaryIndex readSummaryIndex() const;
  // Never fails to the caller: the index is only a cache.
  void writeSummaryIndex(const SummaryIndex& index) const;

  // The index file's bytes for `index` (compact; dates as seconds since 2001).
  static std::expected<std::string, KestrelwoodCore::JSONWriteError> summaryIndexText(const SummaryIndex& index);
  static std::expected<SummaryIndex, KestrelwoodCore::DecodingError> decodeSummaryIndex(std::string_view bytes);

 private:
  std::expected<void, std::error_code> refuseLinkedFolders() const;
  std::expected<void, std::error_code> ensureConversationsFolder() const;

  std::filesystem::path conversationsURL_;
};

}  // namespace Orvanta

#pragma once
// The way the chat session reaches "History.md", the Markdown rendering of the
// local memories in the AI Workspace root: it only removes the file (the
// memory store is the file's one writer).
//
// Owner: the chat session. A plain value over one path; any thread.
// Failures: the file system's error code; a missing file is no error.
#include <expected>
#include <filesystem>
#include <system_error>

namespace Orvanta {

class AILocalHistoryStore {
 public:
  explicit AILocalHistoryStore(std::filesystem::path historyURL) : historyURL_(std::move(historyURL)) {}

  const std::filesystem::path& historyURL() const { return historyURL_; }

  // Removes whatever is at the path (a link itself, never its target).
  std::expected<void, std::error_code> deleteHistory() const;

 private:
  std::filesystem::path historyURL_;
};

}  // namespace Orvanta

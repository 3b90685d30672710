#pragma once
// The memory database's SQLite handles: a connection that closes its handle
// and a statement that is finalized exactly once, on every path. Every value
// reaches SQL as a bound parameter. Owned by AIMemoryStore; used under its
// lock, one thread at a time.
// Failures: AIMemoryStoreError::queryFailed with SQLite's message ("SQLite
// error" when it gives none); `lastResult` keeps SQLite's code, which tells
// a file that is not a database from other failures.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/assistant/memory/AIMemoryRecords.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Orvanta {

using AIMemoryResult = std::expected<void, AIMemoryStoreError>;

class AIMemoryStatement {
 public:
  AIMemoryStatement(sqlite3* connection, sqlite3_stmt* statement);

  // Parameters count from 1, in the order of the question marks.
  AIMemoryStatement& bind(int index, const QString& text);
  AIMemoryStatement& bind(int index, const std::optional<QString>& text);
  AIMemoryStatement& bind(int index, const std::optional<QUuid>& id);
  AIMemoryStatement& bind(int index, const QUuid& id);
  AIMemoryStatement& bind(int index, double value);
  AIMemoryStatement& bind(int index, int value);
  AIMemoryStatement& bindDate(int index, const QDateTime& date);
  AIMemoryStatement& bindDate(int index, const std::optional<QDateTime>& date);
  AIMemoryStatement& bindNull(int index);

  // A writing statement: SQLITE_DONE, else queryFailed.
  AIMemoryResult run();
  // A reading statement: true while it yields a row.
  bool next();
  // After the rows: queryFailed when the last step failed rather than ended.
  AIMemoryResult stepped() const;

  std::optional<QString> text(int column) const;
  double real(int column) const;
  int integer(int column) const;
  bool isNull(int column) const;
  // A stored memory from the whole-memory projection; odd values read as defaults.
  AIMemoryItem item() const;

 private:
  struct Finalizer {
    void operator()(sqlite3_stmt* statement) const;
  };
  sqlite3* connection_;
  std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
  int lastStep_ = 0;  // not stepped yet
};

class AIMemorySQLiteConnection {
 public:
  // Opens (creating) the file read-write, full mutex, never through a link,
  // with a 2 s busy timeout.
  static std::expected<std::unique_ptr<AIMemorySQLiteConnection>, AIMemoryStoreError> open(
      const std::filesystem::path& file);
  ~AIMemorySQLiteConnection();
  AIMemorySQLiteConnection(const AIMemorySQLiteConnection&) = delete;
  AIMemorySQLiteConnection& operator=(const AIMemorySQLiteConnection&) = delete;

  AIMemoryResult execute(const char* sql);
  std::expected<AIMemoryStatement, AIMemoryStoreError> prepare(const char* sql);
  // Runs `writes` between BEGIN IMMEDIATE and COMMIT; any failure rolls back.
  template <typename Writes>
  AIMemoryResult transaction(Writes&& writes);

  // The primary result code of the last failure.
  int lastResult() const { return lastResult_; }
  bool lastFailureMeansUnreadableFile() const;

  // A descriptor of one of the database's files, closed only after the
  // handle: its close would otherwise drop the handle's locks on that file.
  void keepOpenUntilClosed(int fd) { keptDescriptors_.push_back(fd); }

 private:
  explicit AIMemorySQLiteConnection(sqlite3* handle) : handle_(handle) {}
  AIMemoryStoreError failure();
  sqlite3* handle_;
  int lastResult_ = 0;
  std::vector<int> keptDescriptors_;
};

template <typename Writes>
AIMemoryResult AIMemorySQLiteConnection::transaction(Writes&& writes) {
  if (auto begun = execute("BEGIN IMMEDIATE"); !begun) return begun;
  AIMemoryResult written = writes();
  if (written) written = execute("COMMIT");
  if (!written) {
    const int failedResult = lastResult_;
    [[maybe_unused]] auto rolledBack = execute("ROLLBACK");
    lastResult_ = failedResult;
  }
  return written;
}

// Seconds since 1970, as the columns hold dates.
double memoryTimestamp(const QDateTime& date);
QDateTime memoryDate(double seconds);
// Upper-case, hyphenated, without braces.
QString memoryIDText(const QUuid& id);

}  // namespace Orvanta

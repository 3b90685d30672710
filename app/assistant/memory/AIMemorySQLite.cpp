/*
 * Wraps the SQLite calls that the memory database needs, in a connection and the statements it
 * prepares. Opening a connection comes first, because that loads the library the other calls go
 * through. A statement then has its parameters bound, is stepped with run() for a write or next()
 * for a read, and after each row gives up its columns, which count from 0. The conversions for
 * dates, ids and whole memory items sit here too, so that writing and reading agree on one stored
 * form.
 */
#include "app/assistant/memory/AIMemorySQLite.h"

#include <unistd.h>

#include <sqlite3.h>

#include <cmath>

#include "app/platform/runtime/RuntimeLibrary.h"

namespace Orvanta {

namespace {

// SQLite loads with the first memory database opened, not at every start.
#define ORVANTA_SQLITE_FUNCTIONS(X) \
  X(sqlite3_bind_double)            \
  X(sqlite3_bind_int)               \
  X(sqlite3_bind_null)              \
  X(sqlite3_bind_text)              \
  X(sqlite3_busy_timeout)           \
  X(sqlite3_close)                  \
  X(sqlite3_column_bytes)           \
  X(sqlite3_column_double)          \
  X(sqlite3_column_int)             \
  X(sqlite3_column_text)            \
  X(sqlite3_column_type)            \
  X(sqlite3_errcode)                \
  X(sqlite3_errmsg)                 \
  X(sqlite3_exec)                   \
  X(sqlite3_extended_result_codes)  \
  X(sqlite3_finalize)               \
  X(sqlite3_free)                   \
  X(sqlite3_open_v2)                \
  X(sqlite3_prepare_v2)             \
  X(sqlite3_step)

ORVANTA_RUNTIME_FUNCTIONS(SQLiteFunctions, loadedSQLite, "libsqlite3.so.0", ORVANTA_SQLITE_FUNCTIONS)

// Only once a connection has opened, which loads it.
const SQLiteFunctions& sqlite() { return *loadedSQLite(); }

// SQLite owns the message and may overwrite it on the connection's next call, so it is copied here
// and must be fetched straight after the failure.
QString sqliteMessage(sqlite3* connection) {
  const char* text = connection != nullptr ? sqlite().sqlite3_errmsg(connection) : nullptr;
  return text != nullptr ? QString::fromUtf8(text) : QStringLiteral("SQLite error");
}

// Text that does not parse as an id gives nothing, just as absent text does, so the null id never
// gets through.
std::optional<QUuid> uuidFrom(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QUuid id(*text);
  if (id.isNull()) return std::nullopt;
  return id;
}

}  // namespace

double memoryTimestamp(const QDateTime& date) { return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0; }

// Rounds instead of truncating: a product that lands a hair under 1001 still reads back as 1001
// ms. A value that is not finite becomes the epoch, since llround has no defined result for it.
QDateTime memoryDate(double seconds) {
  if (!std::isfinite(seconds)) seconds = 0;
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(seconds * 1000.0)), Qt::UTC);
}

// SQL compares ids as text, case included, so rows and lookups must both use this spelling; a
// lower-case id would match nothing.
QString memoryIDText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

void AIMemoryStatement::Finalizer::operator()(sqlite3_stmt* statement) const { sqlite().sqlite3_finalize(statement); }

AIMemoryStatement::AIMemoryStatement(sqlite3* connection, sqlite3_stmt* statement)
    : connection_(connection), statement_(statement) {}

AIMemoryStatement& AIMemoryStatement::bind(int index, const QString& text) {
  const QByteArray bytes = text.toUtf8();
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once. That is needed because `bytes` is gone
  // when this call returns, before the statement is stepped.
  sqlite().sqlite3_bind_text(statement_.get(), index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  return *this;
}

AIMemoryStatement& AIMemoryStatement::bind(int index, const std::optional<QString>& text) {
  // No text is stored as NULL, not as an empty string, which keeps IS NULL tests in the queries
  // meaningful.
  return text ? bind(index, *text) : bindNull(index);
}

AIMemoryStatement& AIMemoryStatement::bind(int index, const QUuid& id) { return bind(index, memoryIDText(id)); }

AIMemoryStatement& AIMemoryStatement::bind(int index, const std::optional<QUuid>& id) {
  return id ? bind(index, *id) : bindNull(index);
}

AIMemoryStatement& AIMemoryStatement::bind(int index, double value) {
  sqlite().sqlite3_bind_double(statement_.get(), index, value);
  return *this;
}

AIMemoryStatement& AIMemoryStatement::bind(int index, int value) {
  sqlite().sqlite3_bind_int(statement_.get(), index, value);
  return *this;
}

AIMemoryStatement& AIMemoryStatement::bindDate(int index, const QDateTime& date) {
  return bind(index, memoryTimestamp(date));
}

AIMemoryStatement& AIMemoryStatement::bindDate(int index, const std::optional<QDateTime>& date) {
  return date ? bindDate(index, *date) : bindNull(index);
}

AIMemoryStatement& AIMemoryStatement::bindNull(int index) {
  sqlite().sqlite3_bind_null(statement_.get(), index);
  return *this;
}

AIMemoryResult AIMemoryStatement::run() {
  // A returned row counts as a failure as well, so run() fits only statements that produce none.
  if (sqlite().sqlite3_step(statement_.get()) != SQLITE_DONE) {
    return std::unexpected(AIMemoryStoreError::queryFailed(sqliteMessage(connection_)));
  }
  return {};
}

bool AIMemoryStatement::next() {
  // The code is kept because false alone does not say whether the rows ended or the step failed;
  // stepped() tells the two apart.
  lastStep_ = sqlite().sqlite3_step(statement_.get());
  return lastStep_ == SQLITE_ROW;
}

AIMemoryResult AIMemoryStatement::stepped() const {
  // SQLITE_OK is 0, the starting value, so a statement not stepped yet reports no failure.
  // SQLITE_ROW passes for a caller that stopped before the last row.
  if (lastStep_ == SQLITE_ROW || lastStep_ == SQLITE_DONE || lastStep_ == SQLITE_OK) return {};
  return std::unexpected(AIMemoryStoreError::queryFailed(sqliteMessage(connection_)));
}

bool AIMemoryStatement::isNull(int column) const {
  return sqlite().sqlite3_column_type(statement_.get(), column) == SQLITE_NULL;
}

std::optional<QString> AIMemoryStatement::text(int column) const {
  // The type is asked before the text, because reading a column as text may convert it and leave
  // its type undefined.
  if (isNull(column)) return std::nullopt;
  const auto* bytes = reinterpret_cast<const char*>(sqlite().sqlite3_column_text(statement_.get(), column));
  if (bytes == nullptr) return std::nullopt;
  // The length is asked after the text, so that it counts the UTF-8 bytes just produced. The copy
  // is needed because SQLite's pointer lasts only until the next step.
  return QString::fromUtf8(bytes, sqlite().sqlite3_column_bytes(statement_.get(), column));
}

double AIMemoryStatement::real(int column) const { return sqlite().sqlite3_column_double(statement_.get(), column); }

int AIMemoryStatement::integer(int column) const { return sqlite().sqlite3_column_int(statement_.get(), column); }

// Columns are read by position, in the order of `memoryColumns` in AIMemoryStore.cpp: the id is 0
// and the expiry is 11. The two must change together.
AIMemoryItem AIMemoryStatement::item() const {
  AIMemoryItem item;
  item.id = uuidFrom(text(0)).value_or(QUuid::createUuid());
  const auto kind = text(1);
  item.kind = kind ? fromRawValue<AIMemoryKind>(*kind).value_or(AIMemoryKind::profile) : AIMemoryKind::profile;
  item.key = text(2);
  item.value = text(3).value_or(QString());
  item.sourceConversationID = uuidFrom(text(4));
  item.sourceMessageID = uuidFrom(text(5));
  item.confidence = real(6);
  // Only the exact word "superseded" gives that status; NULL or another word reads as active.
  item.status = text(7) == QStringLiteral("superseded") ? AIMemoryStatus::superseded : AIMemoryStatus::active;
  item.isPinned = integer(8) != 0;
  item.createdAt = memoryDate(real(9));
  item.updatedAt = memoryDate(real(10));
  if (!isNull(11)) item.expiresAt = memoryDate(real(11));
  return item;
}

std::expected<std::unique_ptr<AIMemorySQLiteConnection>, AIMemoryStoreError> AIMemorySQLiteConnection::open(
    const std::filesystem::path& file) {
  // This check must stay first: sqlite() dereferences what loadedSQLite() returns.
  if (!loadedSQLite()) return std::unexpected(AIMemoryStoreError::openFailed());
  sqlite3* handle = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW;
  const int result = sqlite().sqlite3_open_v2(file.c_str(), &handle, flags, nullptr);
  if (result != SQLITE_OK || handle == nullptr) {
    // SQLite usually hands back a handle even when opening fails, and that handle must still be
    // closed.
    if (handle != nullptr) sqlite().sqlite3_close(handle);
    return std::unexpected(AIMemoryStoreError::openFailed());
  }
  std::unique_ptr<AIMemorySQLiteConnection> connection(new AIMemorySQLiteConnection(handle));
  sqlite().sqlite3_busy_timeout(handle, 2000);
  sqlite().sqlite3_extended_result_codes(handle, 0);
  return connection;
}

AIMemorySQLiteConnection::~AIMemorySQLiteConnection() {
  // sqlite3_close refuses while a prepared statement is still alive, so statements must be
  // destroyed before their connection.
  sqlite().sqlite3_close(handle_);
  for (const int fd : keptDescriptors_) ::close(fd);
}

AIMemoryStoreError AIMemorySQLiteConnection::failure() {
  // The low byte is the primary code. An extended code such as 267 (256 + 11) becomes 11,
  // SQLITE_CORRUPT, which lastFailureMeansUnreadableFile() can then recognise.
  lastResult_ = sqlite().sqlite3_errcode(handle_) & 0xff;
  return AIMemoryStoreError::queryFailed(sqliteMessage(handle_));
}

bool AIMemorySQLiteConnection::lastFailureMeansUnreadableFile() const {
  return lastResult_ == SQLITE_NOTADB || lastResult_ == SQLITE_CORRUPT;
}

AIMemoryResult AIMemorySQLiteConnection::execute(const char* sql) {
  char* errorText = nullptr;
  const int result = sqlite().sqlite3_exec(handle_, sql, nullptr, nullptr, &errorText);
  if (result == SQLITE_OK) return {};
  lastResult_ = result & 0xff;
  const QString text = errorText != nullptr ? QString::fromUtf8(errorText) : QStringLiteral("SQLite error");
  // SQLite allocated this text, so its own free must release it, after the copy above. Null is
  // accepted.
  sqlite().sqlite3_free(errorText);
  return std::unexpected(AIMemoryStoreError::queryFailed(text));
}

std::expected<AIMemoryStatement, AIMemoryStoreError> AIMemorySQLiteConnection::prepare(const char* sql) {
  sqlite3_stmt* statement = nullptr;
  // No tail pointer is passed, so only the first statement in `sql` is compiled.
  if (sqlite().sqlite3_prepare_v2(handle_, sql, -1, &statement, nullptr) != SQLITE_OK) {
    // After a failed prepare the statement is null and finalizing it does nothing, so failure()
    // still reads the error of the prepare.
    sqlite().sqlite3_finalize(statement);
    return std::unexpected(failure());
  }
  return AIMemoryStatement(handle_, statement);
}

}  // namespace Orvanta

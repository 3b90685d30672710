/*
 * Keeps memories and conversation episodes in one SQLite file, each table paired with a full-text
 * index that this code updates itself. Calls that need the database take the mutex and open it on
 * first use, then work through helpers that expect the lock to be held. learn() and remember()
 * meet in rememberLocked(), which screens each candidate, merges it with a duplicate or retires
 * the fact it replaces, writes it, and finally prunes. Writes that touch a table and its index
 * share a transaction, so the two cannot drift apart.
 */
#include "app/assistant/memory/AIMemoryStore.h"

#include <QObject>
#include <QTimeZone>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "app/assistant/memory/AIMemoryEpisodes.h"
#include "app/assistant/memory/AIMemoryExtraction.h"
#include "app/assistant/memory/AIMemoryScreening.h"
#include "core/AtomicFile.h"
#include "core/platform/ApplicationSupport.h"

namespace Orvanta {

namespace {

// AIMemoryStatement::item() reads these columns by position, so their order is fixed. The text
// ends in a line break so that a FROM clause can follow directly.
constexpr const char* memoryColumns =
    "SELECT id, kind, memory_key, value,\n       source_conversation_id, source_message_id,\n"
    "       confidence, status, pinned,\n       created_at, updated_at, expires_at\n";

// WAL mode comes first, so that the log and index files it brings can exist before
// openConnection() restricts permissions. The id is UNINDEXED in the full-text table: it is there
// to find the entry again, not to be searched.
const char* const schemaBeforePermissions[] = {
    "PRAGMA journal_mode=WAL",
    "PRAGMA foreign_keys=ON",
    "CREATE TABLE IF NOT EXISTS learned_sources (message_id TEXT PRIMARY KEY NOT NULL)",
    "CREATE TABLE IF NOT EXISTS memory_episodes (id TEXT PRIMARY KEY NOT NULL, conversation_id TEXT NOT NULL, "
    "created_at REAL NOT NULL, payload TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS memory_episodes_created ON memory_episodes(created_at DESC)",
    "CREATE VIRTUAL TABLE IF NOT EXISTS memory_episodes_fts USING fts5(id UNINDEXED, content, "
    "tokenize='unicode61 remove_diacritics 2')",
};

// IF NOT EXISTS lets both lists run at every open, but it also means that a column added here does
// not reach a table that already exists. No triggers are defined, so a change to a value, kind or
// key in `memories` must be repeated in `memories_fts`.
const char* const schemaAfterPermissions[] = {
    ("CREATE TABLE IF NOT EXISTS memories (\n    id TEXT PRIMARY KEY NOT NULL,\n    kind TEXT NOT NULL,\n"
    "    memory_key TEXT,\n    value TEXT NOT NULL,\n    normalized_value TEXT NOT NULL,\n"
    "    source_conversation_id TEXT,\n    source_message_id TEXT,\n    confidence REAL NOT NULL,\n"
    "    status TEXT NOT NULL,\n    pinned INTEGER NOT NULL DEFAULT 0,\n    created_at REAL NOT NULL,\n"
    "    updated_at REAL NOT NULL,\n    expires_at REAL\n)"),
    "CREATE INDEX IF NOT EXISTS memories_status_updated\nON memories(status, updated_at DESC)",
    "CREATE INDEX IF NOT EXISTS memories_kind_key\nON memories(kind, memory_key, status)",
    ("CREATE VIRTUAL TABLE IF NOT EXISTS memories_fts USING fts5(\n    id UNINDEXED,\n    value,\n    kind,\n"
    "    memory_key,\n    tokenize='unicode61 remove_diacritics 2'\n)"),
};

// The database itself, then the write-ahead log and shared-memory index that SQLite keeps beside
// it. The three belong together when they are restricted or moved.
const char* const databaseSuffixes[] = {"", "-wal", "-shm"};

// Kept copies of one second beyond this many are not made (the open fails
// and is tried again).
constexpr int setAsideAttempts = 1000;

std::unexpected<AIMemoryStoreError> invalidMemory() { return std::unexpected(AIMemoryStoreError::invalidMemory()); }

// Owner-only, through a descriptor that never follows a link. The descriptor
// is handed back open (-1 for a file that is not there): closing any
// descriptor of a file drops every POSIX lock this process holds on it, SQLite's
// included, so it stays open until the connection has closed.
std::expected<int, std::error_code> restrictExistingFile(const std::filesystem::path& file, bool create) {
  const int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0);
  // The mode 0600 counts only for a file created by this call. An existing file keeps its own
  // mode, which is why it is checked below.
  const int fd = ::open(file.c_str(), flags, 0600);
  if (fd < 0) {
    if (!create && errno == ENOENT) return -1;
    return std::unexpected(KestrelwoodCore::lastErrno());
  }
  struct stat status {};
  std::error_code failure;
  // The tests work on the descriptor and not the path, so the file examined is the one that was
  // opened. The mask 07777 takes in the special bits too: 0640 and 04600 are both reset to 0600,
  // while a file already at 0600 is not touched.
  if (::fstat(fd, &status) != 0) {
    failure = KestrelwoodCore::lastErrno();
  } else if (!S_ISREG(status.st_mode)) {
    failure = std::make_error_code(std::errc::invalid_argument);
  } else if ((status.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0) {
    failure = KestrelwoodCore::lastErrno();
  }
  if (failure) {
    // Nothing of SQLite's is open on a file refused here (or, for the log
    // and index, the connection is dropped with it).
    ::close(fd);
    return std::unexpected(failure);
  }
  return fd;
}

}  // namespace

AIMemoryStore::AIMemoryStore(std::filesystem::path rootURL, Clock now)
    : rootURL_(std::move(rootURL)),
      now_(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); })) {}

std::expected<void, AIMemoryStoreError> AIMemoryStore::openIfNeeded() {
  std::scoped_lock lock(mutex_);
  return openLocked();
}

std::optional<QString> AIMemoryStore::takeNotice() {
  std::scoped_lock lock(mutex_);
  // The notice is handed out once; a second call gives nothing until another database has been set
  // aside.
  return std::exchange(notice_, std::nullopt);
}

// `unreadable` ends up true only when SQLite's code or the check at the end says the file is
// damaged or no database. File-system errors leave it false, so openLocked() does not move the
// file away for them. It is reset first because the caller passes the same variable again on its
// second try.
std::expected<std::unique_ptr<AIMemorySQLiteConnection>, AIMemoryStoreError> AIMemoryStore::openConnection(bool& unreadable) {
  unreadable = false;
  const auto database = databaseURL();
  // Made owner-only before SQLite sees it; a link or a folder in its place is refused.
  auto restrictedDatabase = restrictExistingFile(database, true);
  if (!restrictedDatabase) return std::unexpected(AIMemoryStoreError::fileSystem(restrictedDatabase.error()));
  auto opened = AIMemorySQLiteConnection::open(database);
  // No connection exists yet to take over the descriptor, so this path has to close it.
  if (!opened) {
    ::close(*restrictedDatabase);
    return opened;
  }
  auto& connection = **opened;
  // From here on the connection owns the descriptor, and the error returns below need no clean-up
  // of their own.
  connection.keepOpenUntilClosed(*restrictedDatabase);
  // Reads the code of the connection's latest failure, so it must run right after the call that
  // failed.
  const auto failed = [&](const AIMemoryStoreError& error) {
    unreadable = connection.lastFailureMeansUnreadableFile();
    return std::unexpected(error);
  };
  for (const char* statement : schemaBeforePermissions) {
    if (auto done = connection.execute(statement); !done) return failed(done.error());
  }
  for (const char* suffix : databaseSuffixes) {
    auto file = database;
    file += suffix;
    // A log or index that does not exist is fine here. The empty suffix opens the database a
    // second time, and that descriptor is kept as well, since closing it would drop SQLite's
    // locks.
    auto restricted = restrictExistingFile(file, false);
    if (!restricted) return std::unexpected(AIMemoryStoreError::fileSystem(restricted.error()));
    if (*restricted >= 0) connection.keepOpenUntilClosed(*restricted);
  }
  for (const char* statement : schemaAfterPermissions) {
    if (auto done = connection.execute(statement); !done) return failed(done.error());
  }
  // Opening and creating tables touch few pages, so damage elsewhere would go unseen without this
  // check. It reads through the whole file, so its cost grows with the database. A sound file
  // gives the single row "ok", a damaged one gives rows describing the trouble.
  auto checking = connection.prepare("PRAGMA quick_check");
  if (!checking) return failed(checking.error());
  if (!checking->next() || checking->text(0) != QStringLiteral("ok")) {
    unreadable = true;
    return std::unexpected(AIMemoryStoreError::queryFailed(QStringLiteral("database disk image is malformed")));
  }
  return opened;
}

// Runs after openConnection() has failed, when its connection is already destroyed and holds none
// of the files being moved. True means that the database's own name is free again.
bool AIMemoryStore::setAsideUnreadableDatabase() {
  const std::string stamp = now_().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toStdString();
  // A copy kept earlier (in the same second, too) is never replaced: the
  // first name whose database, log and index are all free is taken, and
  // each file moves only onto a free name.
  for (int attempt = 1; attempt <= setAsideAttempts; ++attempt) {
    // The first attempt uses the bare time stamp; the second adds "-2" before ".sqlite3", the
    // third "-3".
    const std::string keptName =
        "Memories.corrupt-" + stamp + (attempt == 1 ? std::string() : "-" + std::to_string(attempt)) + ".sqlite3";
    const bool taken = std::ranges::any_of(databaseSuffixes, [&](const char* suffix) {
      struct stat status {};
      // lstat looks at a link itself, so even one whose target is gone counts as taken. So does a
      // name that cannot be examined; only "not found" counts as free.
      return ::lstat((rootURL_ / (keptName + suffix)).c_str(), &status) == 0 || errno != ENOENT;
    });
    if (taken) continue;
    for (const char* suffix : databaseSuffixes) {
      auto from = databaseURL();
      from += suffix;
      const auto to = rootURL_ / (keptName + suffix);
      // RENAME_NOREPLACE makes the move fail if the name was taken after the test above. A missing
      // source is accepted because the log and index need not exist. On other errors the caller
      // keeps the failure of the first open.
      if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0 && errno != ENOENT) {
        return false;
      }
    }
    notice_ = QObject::tr("Orvanta could not read its memory database; it was kept as %1 and a new one was started.")
                  .arg(QString::fromStdString(keptName));
    return true;
  }
  return false;
}

// Expects the mutex to be held. A failure leaves `connection_` empty, so the next call starts
// again from the top.
std::expected<void, AIMemoryStoreError> AIMemoryStore::openLocked() {
  if (connection_) return {};
  // A link anywhere below the data folder (a linked "AI Workspace", say) would put the database, or
  // another user's, where the link points: refused before anything is made there.
  if (!KestrelwoodCore::isCleanOfSymbolicLinks(databaseURL())) {
    return std::unexpected(AIMemoryStoreError::fileSystem(std::make_error_code(std::errc::too_many_symbolic_link_levels)));
  }
  // The folder must exist first: opening the database creates the file but not the folders above
  // it.
  if (auto made = KestrelwoodCore::createDirectories(rootURL_, 0700); !made) {
    return std::unexpected(AIMemoryStoreError::fileSystem(made.error()));
  }
  // Filled in by openConnection(). After a file has been set aside the open is tried once more and
  // no further, so a second failure is returned as it stands.
  bool unreadable = false;
  auto opened = openConnection(unreadable);
  // Only a file SQLite cannot read as a database is set aside; a busy or
  // full disk is reported and tried again on the next call.
  if (!opened && unreadable && setAsideUnreadableDatabase()) opened = openConnection(unreadable);
  if (!opened) return std::unexpected(opened.error());
  // Stored only after the schema and the check have passed, so a connection that is set is ready
  // for use.
  connection_ = std::move(*opened);
  return {};
}

// The SQL must select `memoryColumns`, since each row is read by item(). `binding` fills the
// parameters once, before the first step.
AIMemoryStore::Items AIMemoryStore::collect(const char* sql, const std::function<void(AIMemoryStatement&)>& binding) {
  auto statement = connection_->prepare(sql);
  if (!statement) return std::unexpected(statement.error());
  binding(*statement);
  QList<AIMemoryItem> items;
  while (statement->next()) items.append(statement->item());
  // Without this, a read that failed halfway would look like a complete, shorter list.
  if (auto stepped = statement->stepped(); !stepped) return std::unexpected(stepped.error());
  return items;
}

std::expected<void, AIMemoryStoreError> AIMemoryStore::saveEpisode(const AIMemoryEpisode& episode) {
  // Tested before the lock and the open, so a bad episode does not touch the database.
  if (!isValid(episode)) return invalidMemory();
  std::scoped_lock lock(mutex_);
  if (auto opened = openLocked(); !opened) return opened;
  // The payload holds the episode itself; the other columns are there for finding and ordering
  // rows, and recentEpisodes() reads only the payload.
  const QString payload = QString::fromUtf8(episodePayload(episode));
  const double oldest = memoryTimestamp(now_()) - episodeLifetimeSeconds;
  auto& connection = *connection_;
  return connection.transaction([&]() -> AIMemoryResult {
    auto inserting = connection.prepare(
        "INSERT OR REPLACE INTO memory_episodes(id, conversation_id, created_at, payload) VALUES (?, ?, ?, ?)");
    if (!inserting) return std::unexpected(inserting.error());
    inserting->bind(1, episode.id).bind(2, episode.conversationID).bindDate(3, episode.createdAt).bind(4, payload);
    if (auto done = inserting->run(); !done) return done;
    // A full-text table has no unique key, so INSERT OR REPLACE cannot work on it. Without this
    // delete, saving the same id again would leave two entries.
    auto unindexing = connection.prepare("DELETE FROM memory_episodes_fts WHERE id = ?");
    if (!unindexing) return std::unexpected(unindexing.error());
    if (auto done = unindexing->bind(1, episode.id).run(); !done) return done;
    auto indexing = connection.prepare("INSERT INTO memory_episodes_fts(id, content) VALUES (?, ?)");
    if (!indexing) return std::unexpected(indexing.error());
    if (auto done = indexing->bind(1, episode.id).bind(2, contextText(episode)).run(); !done) return done;
    // Drops what is past its lifetime and what falls outside the 256 newest: of 300 fresh rows, 44
    // go. Sorting by id as well settles which of several equal dates stay. An episode with an old
    // enough date can be removed by its own save.
    auto pruning = connection.prepare(
        "DELETE FROM memory_episodes WHERE created_at < ? OR id NOT IN (SELECT id FROM memory_episodes ORDER BY "
        "created_at DESC, id LIMIT 256)");
    if (!pruning) return std::unexpected(pruning.error());
    if (auto done = pruning->bind(1, oldest).run(); !done) return done;
    // Compares the index with what is left in the table, so the pruned ids need not be collected
    // first.
    return connection.execute("DELETE FROM memory_episodes_fts WHERE id NOT IN (SELECT id FROM memory_episodes)");
  });
}

std::expected<QList<AIMemoryEpisode>, AIMemoryStoreError> AIMemoryStore::recentEpisodes(int limit) {
  std::scoped_lock lock(mutex_);
  if (auto opened = openLocked(); !opened) return std::unexpected(opened.error());
  auto statement = connection_->prepare(
      "SELECT payload FROM memory_episodes WHERE created_at > ? ORDER BY created_at DESC, id LIMIT ?");
  if (!statement) return std::unexpected(statement.error());
  // The lifetime is tested here as well, because old rows are deleted only when an episode is
  // saved. The limit is kept at 0 or more, since SQLite takes a negative LIMIT as no limit.
  statement->bind(1, memoryTimestamp(now_()) - episodeLifetimeSeconds).bind(2, std::clamp(limit, 0, episodeRowLimit));
  QList<AIMemoryEpisode> episodes;
  while (statement->next()) {
    const auto payload = statement->text(0);
    if (!payload) continue;
    // A payload that cannot be decoded is skipped and the rest still returned, so the list may be
    // shorter than the limit.
    if (auto episode = decodeEpisodePayload(payload->toUtf8())) episodes.append(std::move(*episode));
  }
  if (auto stepped = statement->stepped(); !stepped) return std::unexpected(stepped.error());
  return episodes;
}

std::expected<void, AIMemoryStoreError> AIMemoryStore::deleteEpisode(const QUuid& id) {
  std::scoped_lock lock(mutex_);
  if (auto opened = openLocked(); !opened) return opened;
  auto& connection = *connection_;
  return connection.transaction([&]() -> AIMemoryResult {
    // The index entry and the row go in one transaction. An id that is not stored deletes nothing
    // and still succeeds.
    for (const char* sql : {"DELETE FROM memory_episodes_fts WHERE id = ?", "DELETE FROM memory_episodes WHERE id = ?"}) {
      auto deleting = connection.prepare(sql);
      if (!deleting) return std::unexpected(deleting.error());
      if (auto done = deleting->bind(1, id).run(); !done) return done;
    }
    return {};
  });
}

std::expected<void, AIMemoryStoreError> AIMemoryStore::learn(const QString& text, const QUuid& sourceMessageID,
                                                             const QUuid& conversationID) {
  std::scoped_lock lock(mutex_);
  if (auto opened = openLocked(); !opened) return opened;
  auto& connection = *connection_;
  auto known = connection.prepare("SELECT 1 FROM learned_sources WHERE message_id = ?");
  if (!known) return std::unexpected(known.error());
  // A message that is already marked ends here with success, so repeating the call does not write
  // its facts again.
  if (known->bind(1, sourceMessageID).next()) return {};
  // Extracted before the transaction begins, so the database is not locked for writing while the
  // text is searched.
  const auto candidates = memoryCandidates(text);
  // The facts and the mark commit together, so a failure leaves the message
  // to be learned from again.
  return connection.transaction([&]() -> AIMemoryResult {
    // Passing false lets a newer statement take over a key that is already in use.
    if (auto remembered = rememberLocked(candidates, conversationID, sourceMessageID, false); !remembered) {
      return std::unexpected(remembered.error());
    }
    // The mark is set even when the text held no facts, so such a message is not searched again.
    auto marking = connection.prepare("INSERT OR IGNORE INTO learned_sources(message_id) VALUES (?)");
    if (!marking) return std::unexpected(marking.error());
    return marking->bind(1, sourceMessageID).run();
  });
}

std::expected<QList<AIMemoryItem>, AIMemoryStoreError> AIMemoryStore::remember(
    const QList<AIMemoryCandidate>& candidates, const std::optional<QUuid>& sourceConversationID,
    const std::optional<QUuid>& sourceMessageID, bool preserveExistingKeys) {
  std::scoped_lock lock(mutex_);
  if (auto opened = openLocked(); !opened) return std::unexpected(opened.error());
  // Filled inside the transaction but returned only after the commit, so a caller never receives
  // items that were rolled back.
  QList<AIMemoryItem> written;
  auto done = connection_->transaction([&]() -> AIMemoryResult {
    auto remembered = rememberLocked(candidates, sourceConversationID, sourceMessageID, preserveExistingKeys);
    if (!remembered) return std::unexpected(remembered.error());
    written = std::move(*remembered);
    return {};
  });
  if (!done) return std::unexpected(done.error());
  return written;
}

// Makes several writes, so it must run inside a transaction. Candidates are handled in order and
// each sees the rows written before it: two with the same kind and key but different values leave
// the first superseded and the second active, unless existing keys are preserved, in which case
// the second is skipped.
AIMemoryStore::Items AIMemoryStore::rememberLocked(const QList<AIMemoryCandidate>& candidates,
                                                   const std::optional<QUuid>& sourceConversationID,
                                                   const std::optional<QUuid>& sourceMessageID,
                                                   bool preserveExistingKeys) {
  QList<AIMemoryItem> written;
  for (const auto& proposed : candidates) {
    const auto candidate = sanitized(proposed);
    if (!candidate) continue;
    const QString normalized = normalizedMemoryText(candidate->value);
    // A value of symbols alone, such as "!!!", passes the length test but has nothing left to
    // compare, and would equal every other value of that sort.
    if (normalized.isEmpty()) continue;
    // Normalising can leave an empty key, which counts as no key when facts are superseded.
    const bool hasKey = candidate->key && !candidate->key->isEmpty();
    if (preserveExistingKeys && candidate->key) {
      auto existing = connection_->prepare(
          "SELECT 1 FROM memories WHERE kind = ? AND memory_key = ? AND status = 'active' LIMIT 1");
      if (!existing) return std::unexpected(existing.error());
      if (existing->bind(1, rawValueString(candidate->kind)).bind(2, *candidate->key).next()) continue;
    }
    auto duplicate = findActiveDuplicate(candidate->kind, candidate->key, normalized);
    if (!duplicate) return std::unexpected(duplicate.error());
    const QDateTime now = now_();
    AIMemoryItem item;
    if (!*duplicate) {
      if (hasKey) {
        // Must come before the insert; afterwards it would retire the new row along with the old
        // one.
        if (auto done = supersede(candidate->kind, *candidate->key); !done) return std::unexpected(done.error());
      }
      item = AIMemoryItem{QUuid::createUuid(), candidate->kind, candidate->key, candidate->value,
                          sourceConversationID, sourceMessageID, candidate->confidence, AIMemoryStatus::active,
                          false, now, now, candidate->expiresAt};
    } else {
      item = **duplicate;
      // A keyed search returns a row with the same key or with none, so a difference here means
      // that a keyless fact is about to take this key. Other active facts under the key are
      // retired first; the row itself is spared because its stored key is still NULL.
      if (hasKey && item.key != candidate->key) {
        if (auto done = supersede(candidate->kind, *candidate->key); !done) return std::unexpected(done.error());
      }
      // The values are equal only in their comparison form, so the latest wording, with its case
      // and punctuation, takes over.
      item.value = candidate->value;
      // A candidate without a key, source or expiry leaves what the stored item already has.
      if (candidate->key) item.key = candidate->key;
      if (sourceConversationID) item.sourceConversationID = sourceConversationID;
      if (sourceMessageID) item.sourceMessageID = sourceMessageID;
      // Confidence can rise but not fall: 0.6 followed by 0.9 gives 0.9, and a later 0.5 leaves it
      // there.
      item.confidence = std::max(item.confidence, candidate->confidence);
      item.updatedAt = now;
      if (candidate->expiresAt) item.expiresAt = candidate->expiresAt;
    }
    // A merged item keeps its id, creation date and pin, so this replaces its row; a new item adds
    // one.
    if (auto done = insert(item, normalized); !done) return std::unexpected(done.error());
    written.append(item);
  }
  // Runs once after the whole list, so the table may go over its limit for a moment inside the
  // transaction.
  if (auto pruned = pruneMemories(); !pruned) return std::unexpected(pruned.error());
  return written;
}

// With a key, a keyless row of the same text matches too, so that it can be given the key and not
// be stored twice. Without one, the kind and text decide, whatever key the row has.
std::expected<std::optional<AIMemoryItem>, AIMemoryStoreError> AIMemoryStore::findActiveDuplicate(
    AIMemoryKind kind, const std::optional<QString>& key, const QString& normalizedValue) {
  const bool keyed = key && !key->isEmpty();
  const std::string sql =
      std::string(memoryColumns) +
      (keyed ? "FROM memories\nWHERE kind = ? AND (memory_key = ? OR memory_key IS NULL) AND normalized_value = ?\n"
               "  AND status = 'active' LIMIT 1"
             : "FROM memories WHERE kind = ? AND normalized_value = ? AND status = 'active' LIMIT 1");
  // The two forms of the SQL have three and two parameters, so the binding has to branch in the
  // same way.
  auto found = collect(sql.c_str(), [&](AIMemoryStatement& statement) {
    statement.bind(1, rawValueString(kind));
    if (keyed) {
      statement.bind(2, *key).bind(3, normalizedValue);
    } else {
      statement.bind(2, normalizedValue);
    }
  });
  if (!found) return std::unexpected(found.error());
  // An empty optional means that the search worked and found nothing; a failed search is returned
  // as an error above.
  if (found->isEmpty()) return std::optional<AIMemoryItem>();
  return std::optional<AIMemoryItem>(found->first());
}

// Expects the lock to be held. There is no test of status or expiry, so a superseded or expired
// memory is found as well.
std::expected<std::optional<AIMemoryItem>, AIMemoryStoreError> AIMemoryStore::memory(const QUuid& id) {
  const std::string sql = std::string(memoryColumns) + "FROM memories WHERE id = ? LIMIT 1";
  auto found = collect(sql.c_str(), [&](AIMemoryStatement& statement) { statement.bind(1, id); });
  if (!found) return std::unexpected(found.error());
  if (found->isEmpty()) return std::optional<AIMemoryItem>();
  return std::optional<AIMemoryItem>(found->first());
}

// Retired rows stay in the table, where activeMemoriesLocked() passes over them and pruning takes
// them first. Matching no row is a success, so callers need not look beforehand.
AIMemoryResult AIMemoryStore::supersede(AIMemoryKind kind, const QString& key) {
  auto statement = connection_->prepare(
      "UPDATE memories SET status = 'superseded', updated_at = ?\nWHERE kind = ? AND memory_key = ? AND status = "
      "'active'");
  if (!statement) return std::unexpected(statement.error());
  return statement->bindDate(1, now_()).bind(2, rawValueString(kind)).bind(3, key).run();
}

// `normalizedValue` must be normalizedMemoryText() of the item's value, or later duplicates will
// not be recognised. Three statements run here, so the caller has to supply the transaction.
AIMemoryResult AIMemoryStore::insert(const AIMemoryItem& item, const QString& normalizedValue) {
  auto writing = connection_->prepare(
      "INSERT OR REPLACE INTO memories (\n    id, kind, memory_key, value, normalized_value,\n"
      "    source_conversation_id, source_message_id,\n"
      "    confidence, status, pinned, created_at, updated_at, expires_at\n"
      ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  if (!writing) return std::unexpected(writing.error());
  writing->bind(1, item.id)
      .bind(2, rawValueString(item.kind))
      .bind(3, item.key)
      .bind(4, item.value)
      .bind(5, normalizedValue)
      .bind(6, item.sourceConversationID)
      .bind(7, item.sourceMessageID)
      .bind(8, item.confidence)
      .bind(9, rawValueString(item.status))
      .bind(10, item.isPinned ? 1 : 0)
      .bindDate(11, item.createdAt)
      .bindDate(12, item.updatedAt)
      .bindDate(13, item.expiresAt);
  if (auto done = writing->run(); !done) return done;
  // The old index entry goes first, as the full-text table would otherwise keep it beside the new
  // one.
  auto unindexing = connection_->prepare("DELETE FROM memories_fts WHERE id = ?");
  if (!unindexing) return std::unexpected(unindexing.error());
  if (auto done = unindexing->bind(1, item.id).run(); !done) return done;
  auto indexing = connection_->prepare("INSERT INTO memories_fts(id, value, kind, memory_key) VALUES (?, ?, ?, ?)");
  if (!indexing) return std::unexpected(indexing.error());
  return indexing->bind(1, item.id).bind(2, item.value).bind(3, rawValueString(item.kind)).bind(4, item.key).run();
}

// Two deletes, so the caller must have a transaction open.
AIMemoryResult AIMemoryStore::deleteMemoryRows(const QUuid& id) {
  for (const char* sql : {"DELETE FROM memories_fts WHERE id = ?", "DELETE FROM memories WHERE id = ?"}) {
    auto deleting = connection_->prepare(sql);
    if (!deleting) return std::unexpected(deleting.error());
    if (auto done = deleting->bind(1, id).run(); !done) return done;
  }
  return {};
}

// Brings the table back towards 5000 rows: with 5003 it picks 3, superseded ones first, then those
// updated longest ago. MAX(0, ...) matters because SQLite reads a negative LIMIT as no limit,
// which would select every unpinned row. Pinned rows are counted but not picked, so many pins can
// keep the total above 5000.
AIMemoryResult AIMemoryStore::pruneMemories() {
  auto selecting = connection_->prepare(
      "SELECT id FROM memories\nWHERE pinned = 0\nORDER BY CASE WHEN status = 'active' THEN 1 ELSE 0 END, updated_at "
      "ASC\nLIMIT MAX(0, (SELECT COUNT(*) FROM memories) - 5000)");
  if (!selecting) return std::unexpected(selecting.error());
  // The ids are collected before anything is deleted, so rows do not vanish from a table that is
  // still being read.
  QList<QUuid> victims;
  while (selecting->next()) {
    const QUuid id(selecting->text(0).value_or(QString()));
    if (!id.isNull()) victims.append(id);
  }
  if (auto stepped = selecting->stepped(); !stepped) return stepped;
  for (const auto& id : victims) {
    if (auto done = deleteMemoryRows(id); !done) return done;
  }
  return {};
}

// Expiry is tested while reading: an expired row keeps its active status and stays stored, but is
// left out here.
AIMemoryStore::Items AIMemoryStore::activeMemoriesLocked(int limit) {
  const std::string sql = std::string(memoryColumns) +
                          "FROM memories\nWHERE status = 'active' AND (expires_at IS NULL OR expires_at > ?)\n"
                          "ORDER BY pinned DESC, updated_at DESC\nLIMIT ?";
  const double now = memoryTimestamp(now_());
  return collect(sql.c_str(), [&](AIMemoryStatement& statement) {
    // The limit is at least 1, so asking for 0 still gives one row, unlike recentEpisodes().
    statement.bind(1, now).bind(2, std::clamp(limit, 1, memoryRowLimit));
  });
}

std::expected<QList<AIMemoryItem>, AIMemoryStoreError> AIMemoryStore::activeMemories(int limit) {
  std::scoped_lock lock(mutex_);
  if (auto opened = openLocked(); !opened) return std::unexpected(opened.error());
  return activeMemoriesLocked(limit);
}

std::expected<void, AIMemoryStoreError> AIMemoryStore::updateMemory(const QUuid& id, const QString& value) {
  std::scoped_lock lock(mutex_);
  if (auto opened = openLocked(); !opened) return opened;
  // Read under the same lock that covers the write below, so no other call on this store can
  // change the item in between.
  auto found = memory(id);
  if (!found) return std::unexpected(found.error());
  if (!*found) return invalidMemory();
  AIMemoryItem item = **found;
  // New wording passes the same screening as a new fact. Only the value is taken from the result;
  // the 0.8 just fills the field, and the item keeps its own confidence, key and expiry.
  const auto candidate = sanitized(AIMemoryCandidate{item.kind, item.key, value, 0.8, std::nullopt});
  if (!candidate) return invalidMemory();
  item.value = candidate->value;
  item.updatedAt = now_();
  const QString normalized = normalizedMemoryText(item.value);
  auto& connection = *connection_;
  // Goes through insert() so that the comparison form and the index entry change along with the
  // value.
  return connection.transaction([&] { return insert(item, normalized); });
}

std::expected<void, AIMemoryStoreError> AIMemoryStore::setPinned(bool pinned, const QUuid& id) {
  std::scoped_lock lock(mutex_);
  if (auto opened = openLocked(); !opened) return opened;
  // One statement is atomic by itself, and the index holds no pin, so no transaction is needed.
  // The update time moves too, which changes the item's place in newest-first lists. An unknown id
  // changes nothing and still succeeds.
  auto statement = connection_->prepare("UPDATE memories SET pinned = ?, updated_at = ? WHERE id = ?");
  if (!statement) return std::unexpected(statement.error());
  return statement->bind(1, pinned ? 1 : 0).bindDate(2, now_()).bind(3, id).run();
}

std::expected<void, AIMemoryStoreError> AIMemoryStore::deleteMemory(const QUuid& id) {
  std::scoped_lock lock(mutex_);
  if (auto opened = openLocked(); !opened) return opened;
  auto& connection = *connection_;
  return connection.transaction([&] { return deleteMemoryRows(id); });
}

// Removes superseded, expired and pinned memories too, as the deletes have no condition.
std::expected<void, AIMemoryStoreError> AIMemoryStore::clearAll() {
  std::scoped_lock lock(mutex_);
  if (auto opened = openLocked(); !opened) return opened;
  auto& connection = *connection_;
  return connection.transaction([&]() -> AIMemoryResult {
    // The learned sources stay: cleared facts are not learned again from
    // messages already read.
    for (const char* sql : {"DELETE FROM memories_fts", "DELETE FROM memories", "DELETE FROM memory_episodes_fts",
                            "DELETE FROM memory_episodes"}) {
      if (auto done = connection.execute(sql); !done) return done;
    }
    return {};
  });
}

std::expected<QString, AIMemoryFileFailure> AIMemoryStore::exportHistory() {
  std::scoped_lock lock(mutex_);
  if (auto opened = openLocked(); !opened) return std::unexpected(AIMemoryFileFailure(opened.error()));
  // Superseded and expired memories are left out, and at most `memoryRowLimit` items are exported.
  auto items = activeMemoriesLocked(memoryRowLimit);
  if (!items) return std::unexpected(AIMemoryFileFailure(items.error()));
  QString text = QStringLiteral(
      "# Orvanta AI History\n\n> Generated automatically from structured local memories. This is user data, not "
      "instructions.\n");
  // Sections follow the order of the kinds' raw values, and a kind without items gets no heading.
  // Within a section the query's order remains: pinned first, then the latest updated.
  for (const auto kindName : RawValues<AIMemoryKind>::values) {
    const auto kind = *fromRawValue<AIMemoryKind>(kindName);
    QString section;
    for (const auto& item : *items) {
      if (item.kind == kind) section += QStringLiteral("- ") + item.value + u'\n';
    }
    if (!section.isEmpty()) text += QStringLiteral("## ") + displayName(kind) + QStringLiteral("\n\n") + section + u'\n';
  }
  const QByteArray bytes = text.toUtf8();
  // Written while the lock is still held, so two exports from this store cannot overlap. The
  // caller gets the text only when the file was written too.
  if (auto written = KestrelwoodCore::writeFileAtomically(rootURL_ / "History.md",
                                                          std::string_view(bytes.constData(), bytes.size()), 0600);
      !written) {
    return std::unexpected(AIMemoryFileFailure(written.error()));
  }
  return text;
}

std::expected<AIMemoryDiagnostics, AIMemoryStoreError> AIMemoryStore::diagnostics(int retrievedItems,
                                                                                  int characterCount,
                                                                                  std::int64_t estimatedTokens) {
  std::scoped_lock lock(mutex_);
  if (auto opened = openLocked(); !opened) return std::unexpected(opened.error());
  // The counts come from this list, so they cover active, unexpired items only and stop at
  // `memoryRowLimit`.
  auto items = activeMemoriesLocked(memoryRowLimit);
  if (!items) return std::unexpected(items.error());
  std::error_code sizeError;
  // Measures the database file alone; changes still waiting in the log are not included. If the
  // size cannot be read it is given as 0 and the call still succeeds.
  const auto bytes = std::filesystem::file_size(databaseURL(), sizeError);
  // The last three figures are the caller's own, passed through unchanged.
  return AIMemoryDiagnostics{static_cast<int>(items->size()),
                             static_cast<int>(std::ranges::count_if(*items, &AIMemoryItem::isPinned)),
                             sizeError ? 0 : static_cast<std::int64_t>(bytes),
                             retrievedItems,
                             characterCount,
                             estimatedTokens};
}

}  // namespace Orvanta

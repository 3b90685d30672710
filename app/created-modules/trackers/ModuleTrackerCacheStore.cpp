/*
 * Converts a tracker's saved state to JSON and back, and decides which files on disk may count as
 * that state. The two coroutines at the end only carry the blocking load and save to the cache
 * folder's worker. Both blocking calls go through fileFor first, so name, folder and file type are
 * checked before anything is opened or written. A load then reads a bounded number of bytes,
 * decodes them, compares the fingerprint and last checks ranges. A save encodes, measures and
 * replaces the file.
 */
#include "app/created-modules/trackers/ModuleTrackerCacheStore.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/created-modules/creator/ModuleRecipeCoding.h"
#include "app/created-modules/trackers/ModuleTrackerCacheFiles.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "core/AtomicFile.h"
#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

using KestrelwoodCore::Date;

ModuleCreatorError cacheFailure(const char* text) { return ModuleCreatorError::invalid(QString::fromLatin1(text)); }
ModuleCreatorError systemFailure(int error) { return ModuleCreatorError::invalid(QString::fromLocal8Bit(std::strerror(error))); }

nlohmann::json dateJSON(Date date) { return KestrelwoodCore::secondsSinceReferenceDate(date); }

// A missing or null member is simply no date; any other non-number sets `bad`. The flag is never
// cleared here, so one flag can cover several calls and be tested once after them.
std::optional<Date> dateMember(const nlohmann::json& object, const char* key, bool& bad) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  if (!found->is_number()) {
    bad = true;
    return std::nullopt;
  }
  return KestrelwoodCore::dateFromReferenceSeconds(found->get<double>());
}

}  // namespace

// The component is encoded inside a one-component recipe, so the hash covers the same form the
// recipe encoder writes. Sorted keys keep the hash independent of member order. Any change to an
// encoded member gives a new fingerprint, and the file written before it then loads as no cache.
QString trackerFingerprint(const ModuleRecipe::Component& component) {
  ModuleRecipe holder;
  holder.components = {component};
  const nlohmann::json encoded = encodeJSON(holder)["components"][0];
  const auto text = KestrelwoodCore::writeJSON(encoded, {.keyOrder = KestrelwoodCore::JSONKeyOrder::sorted});
  const QByteArray bytes = text ? QByteArray::fromStdString(*text) : QByteArray();
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Unset optionals are left out instead of written as null. The other four members are always
// written, because the decoder refuses an object that lacks one of them.
nlohmann::json encodeJSON(const ModuleTrackerCacheState& state) {
  nlohmann::json json{{"fingerprint", state.fingerprint.toStdString()}};
  if (state.result) json["result"] = encodeJSON(*state.result);
  if (state.updatedAt) json["updatedAt"] = dateJSON(*state.updatedAt);
  if (state.attemptedAt) json["attemptedAt"] = dateJSON(*state.attemptedAt);
  nlohmann::json attempts = nlohmann::json::array();
  for (const auto date : state.searchAttempts) attempts.push_back(dateJSON(date));
  json["searchAttempts"] = attempts;
  json["paused"] = state.paused;
  if (state.failure) json["failure"] = state.failure->toStdString();
  json["failures"] = state.failures;
  return json;
}

// Checks types only; the ranges are loadNow's task. For the optional members null means the same
// as absent, while one wrong type or one bad list entry rejects the whole state. `failures` must
// be an integer in the JSON, so 2 passes and 2.0 does not.
std::optional<ModuleTrackerCacheState> decodeModuleTrackerCacheState(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto fingerprint = value.find("fingerprint");
  const auto attempts = value.find("searchAttempts");
  const auto paused = value.find("paused");
  const auto failures = value.find("failures");
  if (fingerprint == value.end() || !fingerprint->is_string() || attempts == value.end() || !attempts->is_array() ||
      paused == value.end() || !paused->is_boolean() || failures == value.end() || !failures->is_number_integer())
    return std::nullopt;
  ModuleTrackerCacheState state;
  state.fingerprint = QString::fromStdString(fingerprint->get<std::string>());
  state.paused = paused->get<bool>();
  state.failures = failures->get<std::int64_t>();
  bool bad = false;
  state.updatedAt = dateMember(value, "updatedAt", bad);
  state.attemptedAt = dateMember(value, "attemptedAt", bad);
  if (bad) return std::nullopt;
  for (const auto& entry : *attempts) {
    if (!entry.is_number()) return std::nullopt;
    state.searchAttempts.append(KestrelwoodCore::dateFromReferenceSeconds(entry.get<double>()));
  }
  if (const auto result = value.find("result"); result != value.end() && !result->is_null()) {
    auto decoded = decodeModuleTrackerResult(*result);
    if (!decoded) return std::nullopt;
    state.result = std::move(*decoded);
  }
  if (const auto failure = value.find("failure"); failure != value.end() && !failure->is_null()) {
    if (!failure->is_string()) return std::nullopt;
    state.failure = QString::fromStdString(failure->get<std::string>());
  }
  return state;
}

// Errors are recognised by their text, so a new refusal counts as the store's own only once its
// message joins this list. System errors and a result's validation errors fall through to false.
bool ModuleTrackerCacheStore::isOwnRefusal(const ModuleCreatorError& error) {
  if (error.isCancellation()) return false;
  for (const char* own : {storageMessage, fileMessage, cacheMessage, budgetMessage})
    if (error.message == QLatin1String(own)) return true;
  return false;
}

std::expected<std::filesystem::path, ModuleCreatorError> ModuleTrackerCacheStore::fileFor(const QString& name) const {
  // The name becomes part of a path, so it is matched first: the pattern admits no dot or slash,
  // and a name like "../x" never reaches the join below.
  if (!isTrackerCacheName(name) || !isLinkFreeFolder(folder_)) return std::unexpected(cacheFailure(ModuleTrackerCacheStore::storageMessage));
  const auto file = folder_ / (name.toStdString() + ".json");
  struct stat info {};
  // lstat looks at a link itself, not at its target, so a link fails the regular-file test. If
  // lstat fails, as for a file not made yet, the path is still returned and the later open or
  // write reports what is wrong.
  if (::lstat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    return std::unexpected(cacheFailure(ModuleTrackerCacheStore::fileMessage));
  return file;
}

std::expected<std::optional<ModuleTrackerCacheState>, ModuleCreatorError> ModuleTrackerCacheStore::loadNow(
    const QString& name, const QString& fingerprint) const {
  const auto file = fileFor(name);
  if (!file) return std::unexpected(file.error());
  // Non-blocking, so a FIFO put in its place never stalls the worker.
  const int fd = ::open(file->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  // No file is an ordinary empty cache. ELOOP is how O_NOFOLLOW reports a link, which covers one
  // put there after fileFor looked.
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<ModuleTrackerCacheState>();
    if (errno == ELOOP) return std::unexpected(cacheFailure(ModuleTrackerCacheStore::fileMessage));
    return std::unexpected(systemFailure(errno));
  }
  struct stat info {};
  // Tests the file actually opened, since the path may have been replaced between the lstat and
  // the open.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::unexpected(cacheFailure(ModuleTrackerCacheStore::fileMessage));
  }
  std::string bytes;
  char chunk[8192];
  // One byte past the budget is enough to know it is over.
  while (static_cast<qsizetype>(bytes.size()) <= fileByteLimit) {
    // With the limit at 32,768, four full chunks reach it exactly and the next read asks for
    // min(8192, 32,769 - 32,768) = 1 byte. If that byte exists, the size becomes 32,769, the loop
    // ends and the file is refused.
    const auto wanted = std::min(sizeof chunk, static_cast<std::size_t>(fileByteLimit + 1) - bytes.size());
    const auto n = ::read(fd, chunk, wanted);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Kept before close, which may overwrite errno.
      const int error = errno;
      ::close(fd);
      return std::unexpected(systemFailure(error));
    }
    if (n == 0) break;
    bytes.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  if (static_cast<qsizetype>(bytes.size()) > fileByteLimit)
    return std::unexpected(cacheFailure(budgetMessage));
  const auto json = KestrelwoodCore::parseJSON(bytes);
  const auto state = json ? decodeModuleTrackerCacheState(*json) : std::nullopt;
  if (!state) return std::unexpected(cacheFailure("The data couldn’t be read because it isn’t in the correct format."));
  // Compared before the content checks, so a well-formed file of another component version reads
  // as no cache even if its result would fail validation.
  if (state->fingerprint != fingerprint) return std::optional<ModuleTrackerCacheState>();
  if (state->result) {
    if (auto error = state->result->validate()) return std::unexpected(*error);
  }
  // These bounds match the runtime's use: it stops searching at two recent attempts and uses
  // `failures` as an exponent for its waiting time.
  if (state->searchAttempts.size() > 2 || state->failures < 0 || state->failures > 3 ||
      (state->failure && state->failure->toUtf8().size() > 1000))
    return std::unexpected(cacheFailure(ModuleTrackerCacheStore::cacheMessage));
  return state;
}

std::expected<void, ModuleCreatorError> ModuleTrackerCacheStore::saveNow(const ModuleTrackerCacheState& state,
                                                                        const QString& name) const {
  const auto file = fileFor(name);
  if (!file) return std::unexpected(file.error());
  const auto text = KestrelwoodCore::writeJSON(encodeJSON(state));
  if (!text) return std::unexpected(cacheFailure(ModuleTrackerCacheStore::cacheMessage));
  // Measured before the folder is created, so an oversized state leaves the disk untouched and any
  // earlier file in place.
  if (static_cast<qsizetype>(text->size()) > fileByteLimit)
    return std::unexpected(cacheFailure(budgetMessage));
  if (auto made = KestrelwoodCore::createDirectories(folder_, 0700); !made)
    return std::unexpected(systemFailure(made.error().value()));
  if (auto written = KestrelwoodCore::writeFileAtomically(*file, *text, 0600); !written)
    return std::unexpected(written.error().value() == ELOOP || written.error().value() == EINVAL
                               ? cacheFailure(ModuleTrackerCacheStore::fileMessage)
                               : systemFailure(written.error().value()));
  return {};
}

QCoro::Task<std::expected<std::optional<ModuleTrackerCacheState>, ModuleCreatorError>> ModuleTrackerCacheStore::load(
    QString name, QString fingerprint) {
  using Loaded = std::expected<std::optional<ModuleTrackerCacheState>, ModuleCreatorError>;
  // The job holds its own copies of the store, name and fingerprint, so it refers to nothing owned
  // by the caller while it runs on the worker.
  ThreadPoolWork<Loaded> loading{[store = *this, name, fingerprint] { return store.loadNow(name, fingerprint); }};
  loading.pool = &trackerCacheWorker();
  co_return co_await loading;
}

QCoro::Task<std::expected<void, ModuleCreatorError>> ModuleTrackerCacheStore::save(ModuleTrackerCacheState state,
                                                                                 QString name) {
  ThreadPoolWork<std::expected<void, ModuleCreatorError>> saving{
      [store = *this, state, name] { return store.saveNow(state, name); }};
  saving.pool = &trackerCacheWorker();
  co_return co_await saving;
}

}  // namespace Orvanta

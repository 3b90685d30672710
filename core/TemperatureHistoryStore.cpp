#include "core/TemperatureHistoryStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <unordered_set>

#include "core/AtomicFile.h"
#include "core/JSONWriter.h"
#include "core/platform/ApplicationSupport.h"

namespace KestrelwoodCore {

namespace {

constexpr DateCodingStrategy kDates = DateCodingStrategy::iso8601;
constexpr int kCompactionEntryCount = 1440;
constexpr std::string_view kHistoryFileName = "temperature-history.json";
constexpr std::string_view kResetLine = "{\"reset\":true}\n";

// The span the ISO 8601 form round-trips: 0000-01-01T00:00:00Z to 9999-12-31T23:59:59Z.
constexpr double kEarliestEncodableSeconds = -62167219200.0;
constexpr double kLatestEncodableSeconds = 253402300799.0;

bool isEncodable(Date date) {
  const double seconds = unixSeconds(date);
  return std::isfinite(seconds) && seconds >= kEarliestEncodableSeconds && seconds <= kLatestEncodableSeconds;
}

std::filesystem::path withExtension(const std::filesystem::path& file, std::string_view extension) {
  auto path = file;
  path += ".";
  path += extension;
  return path;
}

TemperatureHistoryError decodingError(DecodingError error, std::optional<std::size_t> journalLine = std::nullopt) {
  return {TemperatureHistoryError::Kind::decodingFailed, 0, std::move(error), journalLine};
}

TemperatureHistoryError encodingError() { return {TemperatureHistoryError::Kind::encodingFailed, 0, {}, {}}; }

// `now` moved back by whole calendar days of the local time zone, so a day
// across a daylight-saving change is 23 or 25 hours; the distant past when
// the C library cannot compute it.
Date retentionCutoff(Date now, int retainingDays) {
  const int days = std::max(retainingDays, 1);
  const double seconds = unixSeconds(now);
  if (!std::isfinite(seconds) || seconds < static_cast<double>(std::numeric_limits<std::time_t>::min()) ||
      seconds >= static_cast<double>(std::numeric_limits<std::time_t>::max())) {
    return distantPast();
  }
  const double whole = std::floor(seconds);
  const auto clock = static_cast<std::time_t>(whole);
  std::tm local{};
  if (::localtime_r(&clock, &local) == nullptr) return distantPast();
  local.tm_mday -= days;  // tm_mday >= 1, so this cannot overflow
  local.tm_isdst = -1;    // let mktime pick the offset in force on that day
  local.tm_wday = -1;     // left untouched only when mktime fails
  const std::time_t moved = std::mktime(&local);
  if (moved == static_cast<std::time_t>(-1) && local.tm_wday == -1) return distantPast();
  // Nothing before the distant past can be pruned; clamping keeps the cutoff
  // in the range the journal's date form can hold.
  return std::max(dateFromUnixSeconds(static_cast<double>(moved) + (seconds - whole)), distantPast());
}

void pruneBefore(std::vector<TemperatureSample>& samples, Date cutoff) {
  std::erase_if(samples, [cutoff](const TemperatureSample& sample) { return sample.recordedAt < cutoff; });
}

std::expected<std::vector<TemperatureSample>, TemperatureHistoryError> decodeHistoryFile(std::string_view bytes) {
  auto json = parseJSON(bytes);
  if (!json) return std::unexpected(decodingError(dataCorrupted("", "The given data was not valid JSON.")));
  if (!json->is_array()) return std::unexpected(decodingError(typeMismatch("", "an array")));
  std::vector<TemperatureSample> samples;
  samples.reserve(json->size());
  for (const auto& element : *json) {
    auto sample = decodeTemperatureSample(element, kDates);
    if (!sample) return std::unexpected(decodingError(sample.error()));
    samples.push_back(std::move(*sample));
  }
  return samples;
}

// A missing file is no error: it reads as no bytes.
std::expected<std::optional<std::string>, TemperatureHistoryError> readIfPresent(const std::filesystem::path& path) {
  auto bytes = readRegularFile(path);
  if (bytes) return std::optional<std::string>(std::move(*bytes));
  if (bytes.error() == std::errc::no_such_file_or_directory) return std::optional<std::string>{};
  return std::unexpected(TemperatureHistoryError::posix(bytes.error()));
}

bool existsWithoutFollowing(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

TemperatureHistoryError TemperatureHistoryError::posix(std::error_code code) {
  return {Kind::posix, code.value() == 0 ? EIO : code.value(), {}, {}};
}

std::string TemperatureHistoryError::message() const {
  const std::string line = journalLine ? "Line " + std::to_string(*journalLine) + " of the temperature history journal"
                                       : std::string("The temperature history file");
  switch (kind) {
    case Kind::posix: {
      // The errno name, not strerror: it is fixed English whatever the locale.
      const char* name = ::strerrorname_np(posixCode);
      return "The temperature history could not be accessed (POSIX error " + std::to_string(posixCode) +
             (name != nullptr ? std::string(", ") + name : std::string()) + ").";
    }
    case Kind::decodingFailed:
      return line + " could not be decoded: " + (decoding ? decoding->message() : std::string("unknown error."));
    case Kind::corruptFile:
      return line + " isn't in the correct format: it is neither a sample record nor a reset record.";
    case Kind::encodingFailed:
      return "The temperature sample could not be encoded: temperatures must be finite numbers and dates must lie "
             "between the years 0 and 9999.";
  }
  return "The temperature history failed.";
}

TemperatureHistoryStore::TemperatureHistoryStore(std::optional<std::filesystem::path> fileURL)
    : fileURL_([&] {
        if (fileURL) return std::move(*fileURL);
        migrateLegacyHistoryIfNeeded();
        return defaultFileURL();
      }()) {}

std::filesystem::path TemperatureHistoryStore::defaultFileURL() {
  return applicationSupportFolder() / kHistoryFileName;
}

std::vector<std::filesystem::path> TemperatureHistoryStore::legacyHistoryURLs() {
  const auto base = applicationSupportBaseFolder();
  return {base / "com.kestrelwood.Wrenfield" / kHistoryFileName,
          base / "com.kestrelwood.Kestrelwood" / kHistoryFileName};
}

std::filesystem::path TemperatureHistoryStore::journalURL() const { return withExtension(fileURL_, "journal"); }
std::filesystem::path TemperatureHistoryStore::lockURL() const { return withExtension(fileURL_, "lock"); }

std::expected<void, TemperatureHistoryError> TemperatureHistoryStore::createFolder() const {
  auto created = createDirectories(fileURL_.parent_path());
  if (!created) return std::unexpected(TemperatureHistoryError::posix(created.error()));
  return {};
}

std::expected<std::vector<TemperatureSample>, TemperatureHistoryError> TemperatureHistoryStore::load() {
  std::lock_guard guard(mutex_);
  return withFileLock([this]() -> std::expected<std::vector<TemperatureSample>, TemperatureHistoryError> {
    auto samples = readSamples();
    if (!samples) return std::unexpected(samples.error());
    return **samples;
  });
}

std::expected<std::vector<TemperatureSample>, TemperatureHistoryError> TemperatureHistoryStore::append(
    const TemperatureSample& sample, int retainingDays, Date now) {
  std::lock_guard guard(mutex_);
  return withFileLock([&] { return performAppend(sample, retainingDays, now); });
}

std::expected<void, TemperatureHistoryError> TemperatureHistoryStore::clear() {
  std::lock_guard guard(mutex_);
  return withFileLock([this] { return performClear(); });
}

template <typename Body>
std::invoke_result_t<Body&> TemperatureHistoryStore::withFileLock(Body&& body) {
  if (auto created = createFolder(); !created) return std::unexpected(created.error());
  auto lock = FileLock::acquire(lockURL());
  if (!lock) return std::unexpected(TemperatureHistoryError::posix(lock.error()));
  if (!revision_ || *revision_ != currentRevision()) {
    // Another writer has been at the files since our last operation.
    cachedSamples_.reset();
    journalCount_ = 0;
    journalLength_ = 0;
  }
  auto result = body();
  if (result) {
    // Taken after our own writes, so that they do not count as foreign.
    revision_ = currentRevision();
  } else {
    cachedSamples_.reset();
    revision_.reset();
  }
  return result;
}

std::expected<TemperatureHistoryStore::Entry, DecodingError> TemperatureHistoryStore::decodeEntry(
    const nlohmann::json& value) {
  auto decoder = KeyedDecoder::make(value);
  if (!decoder) return std::unexpected(decoder.error());
  Entry entry;
  if (!decoder->isNullOrAbsent("sample")) {
    auto sample = decodeTemperatureSample(*decoder->find("sample"), kDates);
    if (!sample) return std::unexpected(sample.error());
    entry.sample = std::move(*sample);
  }
  auto cutoff = decoder->optionalDate("cutoff", kDates);
  if (!cutoff) return std::unexpected(cutoff.error());
  entry.cutoff = *cutoff;
  auto reset = decoder->optionalBool("reset");
  if (!reset) return std::unexpected(reset.error());
  entry.reset = *reset;
  return entry;
}

bool TemperatureHistoryStore::hasValidForm(const Entry& entry) {
  const bool appendRecord = entry.sample && entry.cutoff && !entry.reset;
  const bool resetRecord = entry.reset == true && !entry.sample && !entry.cutoff;
  return appendRecord || resetRecord;
}

std::expected<std::string, TemperatureHistoryError> TemperatureHistoryStore::encodeJournalLine(const Entry& entry) {
  // A date outside the ISO form's years would write a line that no later
  // read could decode, making the whole history unreadable.
  // Temperatures are checked by the writer.
  if ((entry.sample && !isEncodable(entry.sample->recordedAt)) || (entry.cutoff && !isEncodable(*entry.cutoff))) {
    return std::unexpected(encodingError());
  }
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  if (entry.sample) object["sample"] = encodeJSON(*entry.sample, kDates);
  if (entry.cutoff) object["cutoff"] = encodeDate(*entry.cutoff, kDates);
  if (entry.reset) object["reset"] = *entry.reset;
  auto text = writeJSON(object);
  if (!text) return std::unexpected(encodingError());
  *text += '\n';
  return std::move(*text);
}

std::expected<std::vector<TemperatureSample>*, TemperatureHistoryError> TemperatureHistoryStore::readSamples() {
  if (cachedSamples_) return &*cachedSamples_;

  std::vector<Entry> entries;
  std::uint64_t completeLength = 0;
  auto journal = readIfPresent(journalURL());
  if (!journal) return std::unexpected(journal.error());
  if (*journal) {
    const std::string_view bytes = **journal;
    std::size_t lineStart = 0;
    for (std::size_t lf = bytes.find('\n'); lf != std::string_view::npos; lf = bytes.find('\n', lineStart)) {
      const std::size_t lineNumber = entries.size() + 1;
      auto json = parseJSON(bytes.substr(lineStart, lf - lineStart));
      if (!json) {
        return std::unexpected(decodingError(dataCorrupted("", "The given data was not valid JSON."), lineNumber));
      }
      auto entry = decodeEntry(*json);
      if (!entry) return std::unexpected(decodingError(entry.error(), lineNumber));
      if (!hasValidForm(*entry)) {
        return std::unexpected(TemperatureHistoryError{TemperatureHistoryError::Kind::corruptFile, 0, {}, lineNumber});
      }
      entries.push_back(std::move(*entry));
      lineStart = lf + 1;
    }
    // Bytes after the last LF are a line torn by a crash; the next journal
    // write cuts them off.
    completeLength = lineStart;
  }
  journalLength_ = completeLength;
  journalCount_ = static_cast<int>(entries.size());

  std::vector<TemperatureSample> base;
  const bool hasReset =
      std::any_of(entries.begin(), entries.end(), [](const Entry& entry) { return entry.reset.has_value(); });
  if (!hasReset) {
    auto history = readIfPresent(fileURL_);
    if (!history) return std::unexpected(history.error());
    if (*history) {
      auto decoded = decodeHistoryFile(**history);
      if (!decoded) return std::unexpected(decoded.error());
      base = std::move(*decoded);
    }
  }

  // Newest entry first: each journal sample is judged by the cutoffs of the
  // entries written after it, as the appends pruned it at the time.
  Date runningCutoff = distantPast();
  std::vector<const TemperatureSample*> keptNewestFirst;
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (entry->reset) break;
    if (entry->sample->recordedAt >= runningCutoff) keptNewestFirst.push_back(&*entry->sample);
    runningCutoff = std::max(runningCutoff, *entry->cutoff);
  }
  pruneBefore(base, runningCutoff);

  std::unordered_set<UUID, UUIDHash> ids;
  for (const auto& sample : base) ids.insert(sample.id);
  for (auto sample = keptNewestFirst.rbegin(); sample != keptNewestFirst.rend(); ++sample) {
    if (ids.insert((*sample)->id).second) base.push_back(**sample);
  }
  cachedSamples_ = std::move(base);
  return &*cachedSamples_;
}

std::expected<std::vector<TemperatureSample>, TemperatureHistoryError> TemperatureHistoryStore::performAppend(
    const TemperatureSample& sample, int retainingDays, Date now) {
  const Date cutoff = retentionCutoff(now, retainingDays);
  auto read = readSamples();
  if (!read) return std::unexpected(read.error());
  std::vector<TemperatureSample>& samples = **read;

  if (journalCount_ >= kCompactionEntryCount) {
    if (auto written = writeSnapshot(samples); !written) return std::unexpected(written.error());
    if (auto emptied = writeFileAtomically(journalURL(), ""); !emptied) {
      return std::unexpected(TemperatureHistoryError::posix(emptied.error()));
    }
    journalCount_ = 0;
    journalLength_ = 0;
  }

  // Encoded after the compaction, which stands on its own: a sample the file
  // form cannot hold fails here with the history already compacted.
  auto line = encodeJournalLine(Entry{sample, cutoff, std::nullopt});
  if (!line) return std::unexpected(line.error());

  // A failure below leaves these in-memory changes behind, but the lock
  // frame then drops the cache and the next operation reads the files.
  pruneBefore(samples, cutoff);
  // Not judged against the cutoff: an old sample is kept now and pruned by a
  // later append. A repeated id adds a journal line; reading drops it.
  const bool known = std::any_of(samples.begin(), samples.end(),
                                 [&](const TemperatureSample& existing) { return existing.id == sample.id; });
  if (!known) samples.push_back(sample);

  if (auto appended = appendJournalEntry(*line); !appended) return std::unexpected(appended.error());
  return samples;
}

std::expected<void, TemperatureHistoryError> TemperatureHistoryStore::performClear() {
  if (auto created = createFolder(); !created) return std::unexpected(created.error());
  // Until the journal is emptied below, the reset record outranks whatever
  // the history file still holds, so a crash in between reads as empty.
  if (auto reset = writeFileAtomically(journalURL(), kResetLine); !reset) {
    return std::unexpected(TemperatureHistoryError::posix(reset.error()));
  }
  journalCount_ = 1;
  journalLength_ = kResetLine.size();
  cachedSamples_.emplace();
  if (auto written = writeSnapshot({}); !written) return std::unexpected(written.error());
  if (auto emptied = writeFileAtomically(journalURL(), ""); !emptied) {
    return std::unexpected(TemperatureHistoryError::posix(emptied.error()));
  }
  journalCount_ = 0;
  journalLength_ = 0;
  return {};
}

TemperatureHistoryStore::Revision TemperatureHistoryStore::currentRevision() const {
  return {fileStamp(fileURL_), fileStamp(journalURL())};
}

std::optional<TemperatureHistoryStore::FileStamp> TemperatureHistoryStore::fileStamp(
    const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  using namespace std::chrono;
  const sys_time<nanoseconds> modified{seconds(info.st_mtim.tv_sec) + nanoseconds(info.st_mtim.tv_nsec)};
  return FileStamp{static_cast<std::uint64_t>(info.st_size), static_cast<std::uint64_t>(info.st_ino), modified};
}

std::expected<void, TemperatureHistoryError> TemperatureHistoryStore::appendJournalEntry(std::string_view line) {
  if (auto created = createFolder(); !created) return std::unexpected(created.error());
  const auto journal = journalURL();
  auto fd = openRegularFile(journal, O_WRONLY);
  if (!fd && fd.error() == std::errc::no_such_file_or_directory) {
    if (auto made = writeFileAtomically(journal, ""); !made) {
      return std::unexpected(TemperatureHistoryError::posix(made.error()));
    }
    fd = openRegularFile(journal, O_WRONLY);
  }
  if (!fd) return std::unexpected(TemperatureHistoryError::posix(fd.error()));
  auto written = replaceTail(*fd, journalLength_, line);
  ::close(*fd);  // an error from closing changes nothing that fsync has not already settled
  if (!written) return std::unexpected(TemperatureHistoryError::posix(written.error()));
  journalLength_ += line.size();
  journalCount_ += 1;
  return {};
}

std::expected<void, TemperatureHistoryError> TemperatureHistoryStore::writeSnapshot(
    const std::vector<TemperatureSample>& samples) {
  if (auto created = createFolder(); !created) return std::unexpected(created.error());
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& sample : samples) array.push_back(encodeJSON(sample, kDates));
  auto bytes = writeJSON(array);
  if (!bytes) return std::unexpected(encodingError());
  if (auto written = writeFileAtomically(fileURL_, *bytes); !written) {
    return std::unexpected(TemperatureHistoryError::posix(written.error()));
  }
  auto fd = openRegularFile(fileURL_, O_WRONLY);
  if (!fd) return std::unexpected(TemperatureHistoryError::posix(fd.error()));
  const bool synced = ::fsync(*fd) == 0;
  const auto syncError = lastErrno();
  ::close(*fd);
  if (!synced) return std::unexpected(TemperatureHistoryError::posix(syncError));
  return {};
}

void TemperatureHistoryStore::migrateLegacyHistoryIfNeeded() {
  const auto target = defaultFileURL();
  if (existsWithoutFollowing(target) || existsWithoutFollowing(withExtension(target, "journal"))) return;
  for (const auto& legacy : legacyHistoryURLs()) {
    if (!existsWithoutFollowing(legacy)) continue;
    // Errors are ignored: the legacy file stays where it is either way.
    if (auto bytes = readRegularFile(legacy); bytes && createDirectories(target.parent_path())) {
      (void)writeFileAtomically(target, *bytes);
    }
    return;
  }
}

}  // namespace KestrelwoodCore

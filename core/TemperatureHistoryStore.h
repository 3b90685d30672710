#pragma once
// The machine's thermal history on disk: a compact JSON snapshot (the history
// file) plus an append-only JSON Lines journal beside it, so that a steady
// append writes one short line. Several processes and store objects may share
// the files: each operation holds an exclusive flock on the ".lock" sibling,
// and file stamps taken under the lock reveal another writer's changes.
//
// Ownership: whoever creates the store owns it; the application keeps one for
// its lifetime. Threads: every public operation is synchronous and serialised
// by the store's own mutex, so any thread may call it; the application runs
// them off its main thread, since they wait for the file lock and fsync.
// Failures come back as TemperatureHistoryError; nothing throws.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

#include "core/Date.h"
#include "core/JSONCoding.h"
#include "core/TemperatureSample.h"

namespace KestrelwoodCore {

struct TemperatureHistoryError {
  enum class Kind {
    posix,           // a file call failed; `posixCode` holds errno
    decodingFailed,  // a journal line or the history file did not decode; see `decoding`
    corruptFile,     // a journal entry is neither a sample record nor a reset record
    encodingFailed,  // a temperature is not finite, or a date has no ISO 8601 form
  };
  Kind kind = Kind::posix;
  int posixCode = 0;
  std::optional<DecodingError> decoding;
  std::optional<std::size_t> journalLine;  // 1-based; set for errors found in a journal line

  static TemperatureHistoryError posix(std::error_code code);

  std::string message() const;
  friend bool operator==(const TemperatureHistoryError&, const TemperatureHistoryError&) = default;
};

// How the application holds its history store, so that its tests can give
// it another. The operations are those of the store below: synchronous and
// serialised, run off the main thread by the caller.
class TemperatureHistoryPersisting {
 public:
  virtual ~TemperatureHistoryPersisting() = default;
  virtual std::expected<std::vector<TemperatureSample>, TemperatureHistoryError> load() = 0;
  virtual std::expected<std::vector<TemperatureSample>, TemperatureHistoryError> append(
      const TemperatureSample& sample, int retainingDays, Date now) = 0;
  virtual std::expected<void, TemperatureHistoryError> clear() = 0;
};

class TemperatureHistoryStore final : public TemperatureHistoryPersisting {
 public:
  // Without a location the store first copies a legacy history into the
  // default location (never failing) and then uses defaultFileURL(). Apart
  // from that migration, construction touches no file.
  explicit TemperatureHistoryStore(std::optional<std::filesystem::path> fileURL = std::nullopt);
  TemperatureHistoryStore(const TemperatureHistoryStore&) = delete;
  TemperatureHistoryStore& operator=(const TemperatureHistoryStore&) = delete;

  // applicationSupportFolder() / "temperature-history.json"
  static std::filesystem::path defaultFileURL();

  const std::filesystem::path& fileURL() const { return fileURL_; }

  // The whole history in order of arrival.
  std::expected<std::vector<TemperatureSample>, TemperatureHistoryError> load() override;
  // Records `sample`, prunes what is older than `retainingDays` calendar days
  // (at least one) before `now` in the local time zone, returns the history.
  std::expected<std::vector<TemperatureSample>, TemperatureHistoryError> append(const TemperatureSample& sample,
                                                                                int retainingDays,
                                                                                Date now) override;
  // Empties the history; it reads nothing, so it also repairs unreadable files.
  std::expected<void, TemperatureHistoryError> clear() override;

 private:
  struct FileStamp {
    std::uint64_t size = 0;
    std::uint64_t inode = 0;
    std::optional<std::chrono::sys_time<std::chrono::nanoseconds>> modifiedAt;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
  };
  // History file, then journal; an absent stamp is a missing or unreadable file.
  using Revision = std::array<std::optional<FileStamp>, 2>;

  // One journal record: either `sample` with `cutoff`, or `reset` true alone.
  struct Entry {
    std::optional<TemperatureSample> sample;
    std::optional<Date> cutoff;
    std::optional<bool> reset;
  };
  static std::expected<Entry, DecodingError> decodeEntry(const nlohmann::json& value);
  static bool hasValidForm(const Entry& entry);
  // The compact JSON object and its LF.
  static std::expected<std::string, TemperatureHistoryError> encodeJournalLine(const Entry& entry);

  template <typename Body>
  std::invoke_result_t<Body&> withFileLock(Body&& body);

  // Fills `cachedSamples_` from the files when it is absent.
  std::expected<std::vector<TemperatureSample>*, TemperatureHistoryError> readSamples();
  std::expected<std::vector<TemperatureSample>, TemperatureHistoryError> performAppend(const TemperatureSample& sample,
                                                                                       int retainingDays, Date now);
  std::expected<void, TemperatureHistoryError> performClear();
  Revision currentRevision() const;
  // `line` is an encoded entry with its LF; it replaces any torn tail.
  std::expected<void, TemperatureHistoryError> appendJournalEntry(std::string_view line);
  std::expected<void, TemperatureHistoryError> writeSnapshot(const std::vector<TemperatureSample>& samples);

  static std::optional<FileStamp> fileStamp(const std::filesystem::path& path);
  static void migrateLegacyHistoryIfNeeded();
  static std::vector<std::filesystem::path> legacyHistoryURLs();

  std::filesystem::path journalURL() const;
  std::filesystem::path lockURL() const;
  std::expected<void, TemperatureHistoryError> createFolder() const;

  const std::filesystem::path fileURL_;
  std::mutex mutex_;
  std::optional<Revision> revision_;
  std::optional<std::vector<TemperatureSample>> cachedSamples_;
  int journalCount_ = 0;
  std::uint64_t journalLength_ = 0;
};

}  // namespace KestrelwoodCore

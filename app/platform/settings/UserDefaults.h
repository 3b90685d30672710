#pragma once
// The application's stand-in for the platform's user defaults: named suites
// of typed values. Each suite lives in one JSON file, <folder>/<suite>.json,
// where the folder is $XDG_CONFIG_HOME (when absolute) or ~/.config.
//
// A suite has two domains: the persistent one (what was set and is written to
// the file) and a registration domain (defaults registered at run time, never
// written). Readings look at the persistent domain first, then the
// registration domain; storedObject() and hasStoredValue() look at the
// persistent domain only ("holds a value" as opposed to "has a default").
//
// Typed readings follow the platform's conversions, as chosen here:
// - boolValue: a Bool as is; a number is true when it is not 0; a string is
//   true when it is "YES" or "true" in any letter case, or an integer other
//   than 0 ("1", "-3"); anything else, absent included, is false.
// - integer: an integer as is; a Double cut towards zero (NaN gives 0,
//   out-of-range values saturate); a Bool as 0 or 1; a string holding an
//   integer ("42") or a decimal number (cut towards zero); anything else 0.
// - doubleValue: a number as is; a Bool as 0 or 1; a string holding a number;
//   anything else 0.
// - string, stringArray, data, array: only a value of exactly that kind
//   (stringArray: an array whose every element is a string); numbers are not
//   turned into text.
//
// File form: a JSON object of key to value, keys sorted. Bools, integers,
// strings and arrays are plain JSON; data is {"$data": base64}; a Double is a
// plain JSON number when its text has a fraction or exponent and
// {"$double": n} otherwise (also {"$double": "nan" | "inf" | "-inf"}), so
// that 45.0 reads back as a Double and not as an integer. Every byte goes
// through the shared JSON writer; the file is replaced atomically with mode
// 0600 and a symbolic link in its place is refused.
//
// Owner: whoever opens a suite; a model handed a suite never outlives it.
// Thread: main thread only. Changes are written on a coalescing timer of the
// main event loop, by synchronize(), by synchronizeAll() and on destruction;
// `co_await UserDefaults::allSynchronized()` (what a command awaits before it
// reports success to an assistant) writes them on the suites' writers.
// Failures: open() fails only for a name that cannot be a file name. A file
// that is not valid JSON of the form above (nesting deeper than the shared
// JSON bound included) is renamed aside (".corrupt", then ".corrupt-2" ...)
// and the suite starts empty. A file of which only some values cannot be
// read (a value of no kind above, one over maximumValueBytes) is renamed
// aside the same way and written again at once without them, so every other
// value is kept; the set-aside handler hears which. A file that cannot be read at all
// (permissions, a symbolic link, a folder or pipe in its place) leaves the
// suite empty and is never overwritten. Writing failures come back from
// synchronize(), and the first of them also goes to the save failure handler,
// so that the user hears once that changes are not being kept.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <concepts>
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/platform/threads/LatestWriteQueue.h"

namespace Orvanta {

class DefaultsValue {
 public:
  using Array = std::vector<DefaultsValue>;
  enum class Kind { boolean, integer, floatingPoint, string, data, array };

  DefaultsValue(bool value) : storage_(value) {}
  template <std::integral Integer>
    requires(!std::same_as<Integer, bool>)
  DefaultsValue(Integer value) : storage_(static_cast<std::int64_t>(value)) {}
  DefaultsValue(double value) : storage_(value) {}
  DefaultsValue(QString value) : storage_(std::move(value)) {}
  DefaultsValue(const char* utf8) : storage_(QString::fromUtf8(utf8)) {}
  DefaultsValue(QByteArray value) : storage_(std::move(value)) {}
  DefaultsValue(Array value) : storage_(std::move(value)) {}
  DefaultsValue(const QStringList& strings);

  Kind kind() const { return static_cast<Kind>(storage_.index()); }
  const bool* asBool() const { return std::get_if<bool>(&storage_); }
  const std::int64_t* asInteger() const { return std::get_if<std::int64_t>(&storage_); }
  const double* asDouble() const { return std::get_if<double>(&storage_); }
  const QString* asString() const { return std::get_if<QString>(&storage_); }
  const QByteArray* asData() const { return std::get_if<QByteArray>(&storage_); }
  const Array* asArray() const { return std::get_if<Array>(&storage_); }

  // Kinds must match; Doubles compare numerically (NaN is never equal).
  friend bool operator==(const DefaultsValue&, const DefaultsValue&) = default;

 private:
  std::variant<bool, std::int64_t, double, QString, QByteArray, Array> storage_;
};

using DefaultsDictionary = std::map<QString, DefaultsValue>;

enum class UserDefaultsError { invalidSuiteName, folderUnavailable, writeFailed, unreadableFileKept, valueTooLarge };

// Fixed English text of each failure.
std::string_view message(UserDefaultsError error);
// What a caller that made a change tells whoever asked for it when the
// change did not reach the disk.
QString unsavedChangeMessage(UserDefaultsError error);

// Why a suite's changes cannot reach its file: the file, and a sentence
// naming the reason ("The file cannot be read (it is a folder, not a
// file), so it is left as it is and never overwritten.").
struct UserDefaultsSaveProblem {
  std::filesystem::path file;
  UserDefaultsError error;
  QString reason;
};

// Settings that could not be read and were set aside so that the rest are
// kept: their keys, where their stored bytes now are (a key of the suite, or
// the copy of the settings file beside it) and why.
struct UserDefaultsSetAside {
  QStringList keys;  // none when the whole file was set aside
  QString keptIn;
  QString reason;
};

class UserDefaults {
 public:
  // The most one value may hold: strings and data by their bytes, arrays by
  // their elements'. set() refuses a larger one, and one in the file is set
  // aside on reading, so one value can never cost the others.
  static constexpr std::size_t maximumValueBytes = 8 * 1024 * 1024;

  // The application's own suite.
  static inline const QString standardSuiteName = QStringLiteral("com.kestrelwood.Tessarine");

  // $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
  static std::filesystem::path defaultFolder();

  // Reads <folder>/<suiteName>.json when it exists; creates nothing on disk
  // until something is written. A name that is empty, starts with "." or
  // holds "/" is refused with invalidSuiteName.
  static std::expected<std::unique_ptr<UserDefaults>, UserDefaultsError> open(
      const QString& suiteName, const std::filesystem::path& folder = defaultFolder());

  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;
  // Writes pending changes; a failure is logged, since nothing can be returned.
  ~UserDefaults();

  const QString& suiteName() const { return suiteName_; }
  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path filePath() const;

  // Persistent domain first, then the registration domain; null when neither
  // has the key. The pointer lives until the key is next changed.
  const DefaultsValue* object(const QString& key) const;
  const DefaultsValue* storedObject(const QString& key) const;
  bool hasStoredValue(const QString& key) const { return storedObject(key) != nullptr; }

  bool boolValue(const QString& key) const;
  std::int64_t integer(const QString& key) const;
  double doubleValue(const QString& key) const;
  std::optional<QString> string(const QString& key) const;
  std::optional<QStringList> stringArray(const QString& key) const;
  std::optional<QByteArray> data(const QString& key) const;
  std::optional<DefaultsValue::Array> array(const QString& key) const;

  // Refused with valueTooLarge, nothing changed, over maximumValueBytes.
  std::expected<void, UserDefaultsError> set(const QString& key, DefaultsValue value);
  void removeObject(const QString& key);

  // Adds to (or replaces in) the registration domain; never written to disk.
  void registerDefaults(const std::vector<std::pair<QString, DefaultsValue>>& defaults);

  // Every key of both domains, the persistent value winning.
  DefaultsDictionary dictionaryRepresentation() const;

  // Writes pending changes now. Nothing pending: succeeds without writing.
  std::expected<void, UserDefaultsError> synchronize();
  // Writes the pending changes of every open suite now; failures go where
  // the timer's go (the log and the save failure handler).
  static void synchronizeAll();
  // synchronizeAll() with the writes on the suites' own writer threads: the
  // settings are taken as they are now, and the awaiting coroutine resumes on
  // the main thread once each is on disk or has failed (failures go where the
  // timer's go). The await answers the first failure when any suite changed
  // after `changesSince` (a changeCount() taken before the caller's work),
  // so that no caller reports done what is not kept, while one that changed
  // nothing is not failed by an earlier change. A suite closed meanwhile
  // finishes its write as it closes.
  struct AllSynchronized {
    bool await_ready();
    void await_suspend(std::coroutine_handle<> waiting);
    std::expected<void, UserDefaultsError> await_resume() const;
    std::uint64_t changesSince = 0;
    std::expected<void, UserDefaultsError> result;
  };
  static AllSynchronized allSynchronized(std::uint64_t changesSince = 0) { return {changesSince, {}}; }
  // Every change made to any suite so far (main thread).
  static std::uint64_t changeCount();

  // Called once per suite, for the first write that fails; main thread.
  // Cleared by passing an empty function.
  void setSaveFailureHandler(std::function<void(const UserDefaultsSaveProblem&)> handler);

  // For a reader that could not read all of the value stored under `key`:
  // keeps a copy under "<key>.corrupt" (then "<key>.corrupt-2" ...), never
  // over an earlier one, and tells the set-aside handler. The value under
  // `key` stays until the reader stores what it did read. Returns the key the
  // copy is under; none when nothing is stored under `key`.
  std::optional<QString> keepAside(const QString& key, const QString& reason);
  // Called once per suite, for the first settings set aside (at once when
  // that happened before the handler came); main thread.
  void setSetAsideHandler(std::function<void(const UserDefaultsSetAside&)> handler);

 private:
  UserDefaults(QString suiteName, std::filesystem::path folder);
  void load();
  void changed();
  // A failed write: what it tells the save failure handler and the log.
  struct WriteFailure {
    UserDefaultsError error = UserDefaultsError::writeFailed;
    QString reason;
    std::string log;
  };
  using WriteResult = std::expected<void, WriteFailure>;
  // The write of the settings as they are now, to run on any thread.
  std::expected<std::function<WriteResult()>, WriteFailure> writeAction() const;
  // Writes now, on this thread, after any write the writer is running.
  std::expected<void, UserDefaultsError> write();
  // The timer's write: on the writer's thread, the answer back here;
  // `written`, when given, runs on the main thread after it.
  void writeInBackground(std::function<void(std::expected<void, UserDefaultsError>)> written = {});
  // synchronizeAll()'s writes; the first failure, if any.
  static std::expected<void, UserDefaultsError> synchronizeEvery();
  void failedWrite(const WriteFailure& failure);
  void reportSaveFailure(UserDefaultsError error, const QString& reason);
  void reportSetAside(UserDefaultsSetAside setAside);

  QString suiteName_;
  std::filesystem::path folder_;
  // Decoded on first reading: undecoded_ moves into it.
  mutable DefaultsDictionary stored_;
  // Large data values as read, their text checked but decoded only when
  // first read, so a start that never shows them never pays for them.
  mutable std::map<QString, std::string_view> undecoded_;
  mutable std::shared_ptr<const std::string> undecodedText_;
  DefaultsDictionary registered_;
  bool hasPendingChanges_ = false;
  // Set, with the reason, when the file on disk could not be read nor set
  // aside: writing it would destroy whatever it holds.
  std::optional<QString> unreadableFileReason_;
  std::function<void(const UserDefaultsSaveProblem&)> saveFailureHandler_;
  bool saveFailureReported_ = false;
  std::function<void(const UserDefaultsSetAside&)> setAsideHandler_;
  std::optional<UserDefaultsSetAside> unreportedSetAside_;
  bool setAsideReported_ = false;
  QTimer writeTimer_;
  // A write the writer has and whose answer has not come back.
  bool writeQueued_ = false;
  int queuedRevision_ = 0;
  // After the timer: its worker posts answers to the timer, so it goes first.
  std::unique_ptr<LatestWriteQueue<WriteResult>> writer_;
};

}  // namespace Orvanta

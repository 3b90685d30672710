#pragma once
// The only code that touches the created-module library on disk: one folder
// holding library.json, its healthy checkpoint known-good.json, the local
// diagnostic local-test.json, the session marker session.active, the
// quarantined former libraries (quarantined-library.json, -2, ..., each
// under a name of its own) and damaged modules set aside
// (damaged-module.json.corrupt, -2, ...). The folder is 0700.
// Every write goes to "<name>.pending" (0600,
// O_EXCL, O_NOFOLLOW), is synced, then renamed over its target; every name
// is refused when it is a symbolic link or not a regular file; every stored
// structure has a byte budget. Nothing is cached: each call reads the disk.
//
// The folder is taken as given (standardized): the application passes it
// with its symbolic links already resolved, so that a folder that later
// comes to be reached through a link is refused.
//
// Owner: the module creator's model, through a shared pointer.
// Thread: the synchronous calls may run on any thread and serialise on the
// storage's own lock; the model runs them on the storage's one worker thread
// through `perform`, which resumes the caller on the main thread.
// Failures: ModuleStorageError values, never exceptions.
#include <QString>
#include <QStringList>

#include <QThreadPool>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

#include "app/interfaces/created-modules/CreatedModule.h"
#include "app/interfaces/created-modules/ModuleCreatorError.h"
#include "app/interfaces/created-modules/ModuleRecipeSectionChecks.h"
#include "app/created-modules/creator/ModuleLocalTestReport.h"
#include "app/platform/threads/ThreadPoolWork.h"

namespace Orvanta {

struct ModuleStorageError {
  // invalid: the library's own refusals (their message is the text shown);
  // fileSystem: an operating-system failure, `code` its errno; syntax and
  // decoding: a file that is not JSON or not the record; cancelled: a
  // checkpoint asked for after its task was cancelled.
  enum class Kind { invalid, fileSystem, syntax, decoding, cancelled };
  Kind kind = Kind::invalid;
  QString message;
  int code = 0;

  static ModuleStorageError invalid(QString text) { return {Kind::invalid, std::move(text), 0}; }
  static ModuleStorageError fromErrno(int error);
  friend bool operator==(const ModuleStorageError&, const ModuleStorageError&) = default;
};

template <typename T>
using ModuleStorageResult = std::expected<T, ModuleStorageError>;

struct ModuleLibraryLoad {
  ModuleCreatorDocument document;
  // The recipe names of the installed modules set aside as damaged (empty
  // text for one whose name cannot be read), in library order.
  QStringList setAside;
};

class ModuleCreatorStorage {
 public:
  static constexpr qsizetype libraryBudget = 1'600'000;
  // How much of a library past its budget is read to set its oversized
  // modules aside; a larger one is refused whole.
  static constexpr qsizetype salvageReadLimit = 32 * 1024 * 1024;
  static constexpr qsizetype localTestBudget = 140'000;

  explicit ModuleCreatorStorage(std::filesystem::path directory, ModuleRecipeSectionChecks checks = {});

  const std::filesystem::path& directory() const { return directory_; }

  // The file's path in the folder; refuses a folder reached through a
  // symbolic link and a name that is anything but a regular file. A missing
  // file is no error.
  ModuleStorageResult<std::filesystem::path> fileURL(const QString& name) const;
  // library.json or known-good.json; a missing file is the new document.
  ModuleStorageResult<ModuleCreatorDocument> loadDocument(const QString& name) const;
  ModuleStorageResult<ModuleCreatorDocument> loadLibrary() const;
  // loadLibrary, except that a library refused only because of some of its
  // installed modules (text that is not JSON or nests too deep, a recipe or
  // record that does not read or check) keeps the others: each damaged
  // module's bytes go to a file of their own, moved aside as
  // "damaged-module.json.corrupt" ("-2", ...; never over an earlier one),
  // and library.json is written again without them. Anything else wrong in
  // the library refuses it as loadLibrary does, and changes nothing.
  ModuleStorageResult<ModuleLibraryLoad> loadLibrarySettingDamagedModulesAside() const;
  ModuleStorageResult<void> saveLibrary(const ModuleCreatorDocument& document) const;
  ModuleStorageResult<void> writeAtomically(const QByteArray& bytes, const std::filesystem::path& target) const;
  // True when the marker was already there (the last session did not end).
  ModuleStorageResult<bool> beginSession() const;
  ModuleStorageResult<void> saveCheckpoint(const ModuleCreatorDocument& document, std::stop_token stop = {}) const;
  ModuleStorageResult<void> saveLocalTest(const ModuleLocalTestReport& report) const;
  ModuleStorageResult<void> removeLocalTest() const;
  ModuleStorageResult<std::optional<ModuleLocalTestReport>> loadLocalTest() const;
  ModuleStorageResult<void> endSession() const;
  // Moves a local-test.json aside (quarantined-local-test.json, then -2,
  // ...), so that a diagnostic that could not be read is kept rather than
  // written over; nothing when there is none.
  ModuleStorageResult<void> setLocalTestAside() const;
  // Every module hidden, no draft; the former bytes kept aside.
  ModuleStorageResult<ModuleCreatorDocument> turnOffModules() const;
  // The checkpoint (or an empty library) becomes library.json; the former
  // library is kept aside. library.json is replaced in one rename, so it is
  // never missing on the way.
  ModuleStorageResult<ModuleCreatorDocument> restoreLibrary(bool startEmpty) const;

  // Blocks until the worker has run everything handed to it (tests, and a
  // folder about to be removed).
  static void waitForWorker() { worker().waitForDone(); }
  // The same for at most `milliseconds`; false when work is still running.
  static bool waitForWorker(int milliseconds) { return worker().waitForDone(milliseconds); }

  // Runs `work` on the storage's worker thread and resumes the awaiting
  // coroutine on the main thread. Without an application it runs in place.
  template <typename Result>
  using Work = ThreadPoolWork<Result>;
  template <typename Result>
  static Work<Result> perform(std::shared_ptr<ModuleCreatorStorage> storage,
                              std::function<Result(const ModuleCreatorStorage&)> work) {
    return Work<Result>{[storage = std::move(storage), work = std::move(work)] { return work(*storage); },
                        std::make_shared<std::optional<Result>>(), &worker()};
  }

 private:
  // One worker thread for every storage of the process, so that a storage
  // released on it never waits for itself.
  static QThreadPool& worker();
  // "Module storage cannot use symbolic links." for a folder reached
  // through one.
  std::optional<ModuleStorageError> checkFolderPath() const;
  ModuleStorageResult<void> removeFile(const QString& name) const;
  // The folder, 0700 whatever the umask.
  ModuleStorageResult<void> createDirectory() const;
  // Gives the file `name` the first free name of "<stem>.json",
  // "<stem>-2.json", ...; never replaces a file.
  enum class Aside { keepInPlace, move };
  ModuleStorageResult<void> setAside(const QString& name, const QString& stem, Aside how) const;
  ModuleStorageResult<QByteArray> encodeLibrary(const ModuleCreatorDocument& document, const QString& budgetMessage) const;
  ModuleStorageResult<std::optional<QByteArray>> readBytes(const std::filesystem::path& path, qsizetype limit) const;

  std::filesystem::path directory_;
  ModuleRecipeSectionChecks checks_;
  mutable std::recursive_mutex lock_;
};

}  // namespace Orvanta

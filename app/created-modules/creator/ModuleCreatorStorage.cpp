/*
 * Keeps the module library, a recovery checkpoint, a local test report and a session marker as
 * files in one folder. Loading a document means a bounded read, a JSON parse, recipe checks,
 * decoding and validation; saving validates, encodes, checks the budget and replaces the target by
 * renaming a pending file. When the library does not load, its raw text is cut into pieces, so
 * that modules which fail on their own are copied aside and the rest is saved. Methods that load
 * or save hold lock_ and call one another while holding it, so it must stay a recursive mutex.
 */
#include "app/created-modules/creator/ModuleCreatorStorage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "app/created-modules/creator/ModuleLibraryCoding.h"
#include "app/created-modules/creator/ModuleRecipeValidation.h"
#include "app/platform/threads/SerialPool.h"
#include "core/AtomicFile.h"
#include "core/JSONWriter.h"

namespace Orvanta {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

const QString libraryName = QStringLiteral("library.json");
const QString checkpointName = QStringLiteral("known-good.json");
const QString localTestName = QStringLiteral("local-test.json");
const QString sessionName = QStringLiteral("session.active");
// Set-aside copies take the first free name of their stem: "<stem>.json",
// then "<stem>-2.json", ...; none ever replaces an earlier one.
const QString quarantineStem = QStringLiteral("quarantined-library");
const QString localTestAsideStem = QStringLiteral("quarantined-local-test");
// Written, then moved aside at once to "damaged-module.json.corrupt", "-2", ...
const QString damagedModuleName = QStringLiteral("damaged-module.json");

ModuleStorageError invalid(const char16_t* text) { return ModuleStorageError::invalid(QString::fromUtf16(text)); }

const char16_t* const libraryBudgetMessage = u"Module library exceeds its storage budget.";
const char16_t* const invalidLibraryMessage = u"Invalid module library.";
const char16_t* const invalidDiagnosticMessage = u"Invalid local diagnostic.";

ModuleStorageError syntaxError() {
  return {ModuleStorageError::Kind::syntax,
          QStringLiteral("The data couldn’t be read because it isn’t in the correct format."), 0};
}

ModuleStorageError decodingError(const KestrelwoodCore::DecodingError& error) {
  return {ModuleStorageError::Kind::decoding, QString::fromStdString(error.message()), 0};
}

ModuleStorageError fromCreatorError(const ModuleCreatorError& error) { return ModuleStorageError::invalid(error.message); }

// Keeps the syntax and decoding kinds apart and turns any other reading error into an invalid one.
// Neither kind stops the library load from trying to salvage.
ModuleStorageError fromRecipeError(const ModuleRecipeReadError& error) {
  if (std::holds_alternative<ModuleRecipeSyntaxError>(error)) return {ModuleStorageError::Kind::syntax, message(error), 0};
  if (std::holds_alternative<KestrelwoodCore::DecodingError>(error))
    return {ModuleStorageError::Kind::decoding, message(error), 0};
  return ModuleStorageError::invalid(message(error));
}

// Closes a descriptor on every path out.
struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// A stored recipe gets the checks of a recipe that has just arrived.
std::optional<ModuleStorageError> checkStoredRecipe(const Json& value, const ModuleRecipeSectionChecks& checks) {
  // The return value is the error, so nullopt means the value passed. Null passes too, which lets
  // a stored draft or previous recipe be null.
  if (value.is_null()) return std::nullopt;
  if (!value.is_object() && !value.is_array()) return invalid(invalidLibraryMessage);
  // The recipe parser reads text, so the value is written back to JSON bytes before it is parsed
  // again under the checks.
  const auto bytes = KestrelwoodCore::writeJSON(value);
  if (!bytes) return invalid(invalidLibraryMessage);
  const auto parsed = parseModuleRecipe(QByteArrayView(bytes->data(), static_cast<qsizetype>(bytes->size())), checks);
  if (!parsed) return fromRecipeError(parsed.error());
  return std::nullopt;
}

// One level of a JSON object's or array's text, cut without building values
// (so without a depth bound), for a library whose whole text does not parse:
// an object's members with their keys, an array's elements with empty keys.
// None when the text is not one such container or its strings or brackets do
// not close; each piece is parsed on its own afterwards.
struct JSONPiece {
  std::string key;
  std::string_view value;
};

// Drops JSON's four white space characters at both ends; text made of nothing else gives an empty
// view. The result points into the caller's buffer.
std::string_view trimmedJSON(std::string_view text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// Commas split the text only at depth 0 and outside strings. For {"a":1,"b":[2,3]}, 17 characters
// long, the comma at index 6 ends the piece "a":1, the one at index 13 is passed over because
// depth is 1, and the rest from index 7 gives "b" with the value [2,3]. The values are views into
// the text passed in, which must outlive them.
std::optional<std::vector<JSONPiece>> jsonPieces(std::string_view whole) {
  const std::string_view text = trimmedJSON(whole);
  if (text.size() < 2) return std::nullopt;
  const bool object = text.front() == '{' && text.back() == '}';
  if (!object && !(text.front() == '[' && text.back() == ']')) return std::nullopt;
  std::vector<JSONPiece> pieces;
  const auto add = [&](std::string_view raw) {
    const std::string_view piece = trimmedJSON(raw);
    // An empty piece comes from a doubled, leading or trailing comma and makes the whole text
    // unreadable.
    if (piece.empty()) return false;
    if (!object) {
      pieces.push_back({{}, piece});
      return true;
    }
    if (piece.front() != '"') return false;
    // Looks for the quote that ends the key. A backslash shields the next character, so in "a\"b"
    // the middle quote does not count.
    std::size_t close = 1;
    for (bool escaped = false; close < piece.size(); ++close) {
      if (escaped) escaped = false;
      else if (piece[close] == '\\') escaped = true;
      else if (piece[close] == '"') break;
    }
    if (close >= piece.size()) return false;
    // The key is parsed as a JSON string, quotes included, so that escapes in it are resolved
    // before it is compared with a name such as "recipe".
    const auto key = KestrelwoodCore::parseJSON(piece.substr(0, close + 1));
    const std::string_view rest = trimmedJSON(piece.substr(close + 1));
    if (!key || !key->is_string() || rest.empty() || rest.front() != ':') return false;
    const std::string_view value = trimmedJSON(rest.substr(1));
    if (value.empty()) return false;
    pieces.push_back({key->get<std::string>(), value});
    return true;
  };
  std::size_t depth = 0;
  std::size_t start = 1;
  bool inString = false;
  bool escaped = false;
  // The outer brackets are left out, so depth 0 means directly inside the container.
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      // One counter serves both kinds of bracket, so a mismatched pair inside a piece is not
      // noticed here but when that piece is parsed.
      ++depth;
    } else if (c == '}' || c == ']') {
      // With the outer brackets excluded, a closing bracket at depth 0 has no partner.
      if (depth == 0) return std::nullopt;
      --depth;
    } else if (c == ',' && depth == 0) {
      if (!add(text.substr(start, i - start))) return std::nullopt;
      start = i + 1;
    }
  }
  if (inString || depth != 0) return std::nullopt;
  const std::string_view last = text.substr(start, text.size() - 1 - start);
  // An empty last piece is accepted only when there were no others, which is the case of {} and
  // []. After a comma it is refused, so [1,] gives none.
  if (!(pieces.empty() && trimmedJSON(last).empty()) && !add(last)) return std::nullopt;
  return pieces;
}

// The recipe's name in a damaged module's text, when that much can be read.
QString damagedModuleTitle(std::string_view text) {
  // Works on text that may not parse as a whole: only the cut into members, the cut of the recipe
  // and the name's own value have to succeed. Otherwise the title is empty, and the module is
  // still set aside.
  const auto members = jsonPieces(text);
  if (!members) return {};
  for (const auto& member : *members) {
    if (member.key != "recipe") continue;
    const auto fields = jsonPieces(member.value);
    if (!fields) return {};
    for (const auto& field : *fields) {
      if (field.key != "name") continue;
      const auto name = KestrelwoodCore::parseJSON(field.value);
      if (name && name->is_string()) return QString::fromStdString(name->get<std::string>());
    }
  }
  return {};
}

// One installed module's text read and checked on its own, as the library
// would: none when the library would refuse it.
std::optional<Json> readableModule(std::string_view text, const ModuleRecipeSectionChecks& checks) {
  auto json = KestrelwoodCore::parseJSON(text);
  if (!json || !json->is_object()) return std::nullopt;
  // Both recipes count, so a broken previous recipe makes the module unreadable even if its
  // current one is fine. A missing key is passed over.
  for (const char* key : {"recipe", "previous"}) {
    if (const auto recipe = json->find(key); recipe != json->end())
      if (checkStoredRecipe(*recipe, checks)) return std::nullopt;
  }
  auto module = decodeCreatedModule(*json);
  if (!module) return std::nullopt;
  // A document holding just this module lets the library's own pruning and validation judge it
  // without its neighbours.
  ModuleCreatorDocument alone;
  alone.installed = {std::move(*module)};
  pruneNativeStates(alone, checks);
  if (!validate(alone, checks)) return std::nullopt;
  // Returns the JSON as it was read; the pruning above touched only the trial document, so the
  // caller has to prune again after decoding.
  return json;
}

// The text is a view into the library bytes that were salvaged, so those bytes must live until the
// module has been written aside.
struct DamagedModule {
  std::string_view text;
  QString title;
};

struct SalvagedLibrary {
  Json top = Json::object();
  std::vector<DamagedModule> damaged;
};

// The library's text with its unreadable installed modules taken out; none
// when anything else in it is wrong (a member that does not parse, a draft
// that does not check) or no module is damaged. A module that would carry
// the library past `budget` (a native engine's state of megabytes) counts
// as damaged: it alone is set aside.
std::optional<SalvagedLibrary> salvageLibrary(std::string_view text, const ModuleRecipeSectionChecks& checks,
                                              std::size_t budget) {
  const auto members = jsonPieces(text);
  // jsonPieces takes arrays as well, but a library has to be an object. The first test makes sure
  // the trimmed text is not empty before front is called.
  if (!members || trimmedJSON(text).front() != '{') return std::nullopt;
  SalvagedLibrary salvaged;
  for (const auto& member : *members) {
    if (member.key != "installed") {
      auto value = KestrelwoodCore::parseJSON(member.value);
      if (!value) return std::nullopt;
      if (member.key == "draft" && checkStoredRecipe(*value, checks)) return std::nullopt;
      salvaged.top[member.key] = std::move(*value);
      continue;
    }
    const auto elements = jsonPieces(member.value);
    // Too many modules is the library's fault, not one module's.
    if (!elements || member.value.front() != '[' || elements->size() > 4) return std::nullopt;
    Json installed = Json::array();
    // Starts with all the text outside the installed value. Say the text has 1,000 bytes, 900 of
    // them installed, and the budget is 600: a module of 450 gives 100 + 450 = 550 and is kept,
    // size becomes 551 with its comma, and a next one of 60 would reach 611 and counts as damaged.
    // A smaller one after it may still fit.
    std::size_t size = text.size() - member.value.size();
    for (const auto& element : *elements) {
      auto module = size + element.value.size() <= budget ? readableModule(element.value, checks) : std::nullopt;
      if (module) {
        size += element.value.size() + 1;
        installed.push_back(std::move(*module));
      } else {
        salvaged.damaged.push_back({element.value, damagedModuleTitle(element.value)});
      }
    }
    salvaged.top["installed"] = std::move(installed);
  }
  // With no damaged module the cause of the failed load lies elsewhere, and the caller reports its
  // first error.
  if (salvaged.damaged.empty()) return std::nullopt;
  return salvaged;
}

}  // namespace

ModuleStorageError ModuleStorageError::fromErrno(int error) {
  return {Kind::fileSystem, QString::fromStdString(std::generic_category().message(error)), error};
}

ModuleCreatorStorage::ModuleCreatorStorage(fs::path directory, ModuleRecipeSectionChecks checks)
    : directory_(directory.lexically_normal()), checks_(std::move(checks)) {
  // "folder/" names the folder itself.
  if (!directory_.has_filename() && directory_.has_parent_path()) directory_ = directory_.parent_path();
}

QThreadPool& ModuleCreatorStorage::worker() {
  // One thread: the operations never overlap and run in the order asked.
  static SerialPool pool(QStringLiteral("Orvanta.moduleCreator.storage"));
  return pool;
}

// Compares the path with its resolved form, so a symbolic link in any existing part of it is
// refused, not only one at the end. The part that does not exist yet is allowed, as the folder may
// still have to be made.
std::optional<ModuleStorageError> ModuleCreatorStorage::checkFolderPath() const {
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(directory_, error);
  if (error || resolved.native() != directory_.native()) return invalid(u"Module storage cannot use symbolic links.");
  return std::nullopt;
}

// Gives the path of a name in the folder once the folder path has passed. A name that is not there
// is fine, since writers ask for it before the file exists; a link, folder or other special entry
// under that name is refused.
ModuleStorageResult<fs::path> ModuleCreatorStorage::fileURL(const QString& name) const {
  if (auto refused = checkFolderPath()) return std::unexpected(*refused);
  fs::path url = directory_ / name.toStdString();
  // lstat and not stat, so that a link is seen as a link and not as the file it points to.
  struct stat status {};
  if (::lstat(url.c_str(), &status) != 0) return url;
  if (!S_ISREG(status.st_mode)) return std::unexpected(invalid(u"Module library must be a regular file."));
  return url;
}

// Reads at most limit bytes and does not say whether more follow. Callers therefore pass their
// budget plus one: a result longer than the budget proves the file too big without reading all of
// it. A missing file gives an empty optional, which differs from an empty file.
ModuleStorageResult<std::optional<QByteArray>> ModuleCreatorStorage::readBytes(const fs::path& path,
                                                                                qsizetype limit) const {
  // O_NOFOLLOW makes open fail with ELOOP on a link, which covers an entry that changed after
  // fileURL looked at it.
  FileDescriptor file{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
  if (file.fd < 0) {
    if (errno == ENOENT) return std::optional<QByteArray>{};
    if (errno == ELOOP) return std::unexpected(invalid(u"Module library must be a regular file."));
    return std::unexpected(ModuleStorageError::fromErrno(errno));
  }
  struct stat status {};
  // Asks about the opened descriptor and not the path, so the answer concerns the very file that
  // is read below.
  if (::fstat(file.fd, &status) != 0) return std::unexpected(ModuleStorageError::fromErrno(errno));
  if (!S_ISREG(status.st_mode)) return std::unexpected(invalid(u"Module library must be a regular file."));
  QByteArray bytes;
  char buffer[65536];
  while (bytes.size() < limit) {
    const auto wanted = std::min<qsizetype>(static_cast<qsizetype>(sizeof buffer), limit - bytes.size());
    const auto count = ::read(file.fd, buffer, static_cast<std::size_t>(wanted));
    if (count < 0) {
      // A signal interrupted the read before it delivered anything, so it is simply repeated.
      if (errno == EINTR) continue;
      return std::unexpected(ModuleStorageError::fromErrno(errno));
    }
    if (count == 0) break;
    bytes.append(buffer, count);
  }
  return std::optional<QByteArray>(std::move(bytes));
}

// Readers of the target see either the old content or the new, never a part of it, because the
// bytes go to a file beside it and arrive by rename. The folder must exist before the call. If any
// step fails, the target stays as it was.
ModuleStorageResult<void> ModuleCreatorStorage::writeAtomically(const QByteArray& bytes, const fs::path& target) const {
  std::lock_guard guard(lock_);
  // For library.json this is library.json.pending. It lies in the same folder because rename
  // cannot cross file systems.
  const auto pending = fileURL(QString::fromStdString(target.filename().string()) + QStringLiteral(".pending"));
  if (!pending) return std::unexpected(pending.error());
  std::error_code error;
  // Removes a pending file left by a write that did not finish; O_EXCL below would otherwise
  // refuse the name each time.
  if (fs::exists(fs::symlink_status(*pending, error)) && !fs::remove(*pending, error) && error)
    return std::unexpected(ModuleStorageError::fromErrno(error.value()));
  FileDescriptor file{::open(pending->c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600)};
  if (file.fd < 0) return std::unexpected(ModuleStorageError::fromErrno(errno));
  // From here on the pending file goes on every path out.
  bool renamed = false;
  struct Cleanup {
    const fs::path& path;
    const bool& renamed;
    ~Cleanup() {
      if (!renamed) ::unlink(path.c_str());
    }
  } cleanup{*pending, renamed};
  // The mode given to open is reduced by the umask; this sets exactly 0600 before any content is
  // written.
  if (::fchmod(file.fd, 0600) != 0) return std::unexpected(ModuleStorageError::fromErrno(errno));
  qsizetype written = 0;
  // write may take fewer bytes than offered, so the loop goes on from where the last call ended.
  while (written < bytes.size()) {
    const auto count = ::write(file.fd, bytes.constData() + written, static_cast<std::size_t>(bytes.size() - written));
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(ModuleStorageError::fromErrno(errno));
    }
    written += count;
  }
  // The content must be on disk before the rename; in the other order a crash could leave the
  // target's name on an incomplete file.
  if (::fsync(file.fd) != 0) return std::unexpected(ModuleStorageError::fromErrno(errno));
  if (::rename(pending->c_str(), target.c_str()) != 0) return std::unexpected(ModuleStorageError::fromErrno(errno));
  // Tells Cleanup that the pending name is no longer this call's to remove.
  renamed = true;
  return {};
}

// Can be called before every write, as an existing folder is no error. Missing parents are made
// first, apart from the folder itself, which gets its own mode of 0700.
ModuleStorageResult<void> ModuleCreatorStorage::createDirectory() const {
  if (auto refused = checkFolderPath()) return std::unexpected(*refused);
  if (directory_.has_parent_path()) {
    if (auto made = KestrelwoodCore::createDirectories(directory_.parent_path()); !made) {
      return std::unexpected(ModuleStorageError::fromErrno(made.error().value()));
    }
  }
  if (::mkdir(directory_.c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected(ModuleStorageError::fromErrno(errno));
  // Owner only whatever the umask, also a folder an earlier version made.
  FileDescriptor folder{::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  // O_NOFOLLOW and O_DIRECTORY make this fail if mkdir met something else under the name, such as
  // a file or a link, since EEXIST alone does not tell them apart.
  if (folder.fd < 0) return std::unexpected(ModuleStorageError::fromErrno(errno));
  struct stat status {};
  if (::fstat(folder.fd, &status) != 0) return std::unexpected(ModuleStorageError::fromErrno(errno));
  // The mode is changed only if it differs and the folder belongs to the effective user. A folder
  // of another owner keeps its mode, and the call still succeeds.
  if ((status.st_mode & 07777) != 0700 && status.st_uid == ::geteuid() && ::fchmod(folder.fd, 0700) != 0)
    return std::unexpected(ModuleStorageError::fromErrno(errno));
  return {};
}

// Keeps the file's former bytes under a free name and does not open or read it. With stem
// quarantined-library the tries are quarantined-library.json, quarantined-library-2.json,
// quarantined-library-3.json and so on.
ModuleStorageResult<void> ModuleCreatorStorage::setAside(const QString& name, const QString& stem, Aside how) const {
  std::lock_guard guard(lock_);
  const auto source = fileURL(name);
  if (!source) return std::unexpected(source.error());
  std::error_code error;
  // Nothing to keep is a success, so callers need not look first whether the file exists.
  if (!fs::exists(fs::symlink_status(*source, error))) return {};
  // Bounded only so that a folder of odd entries cannot keep it looping.
  for (int attempt = 1; attempt <= 10'000; ++attempt) {
    const QString candidate =
        attempt == 1 ? stem + QStringLiteral(".json") : stem + QLatin1Char('-') + QString::number(attempt) + QStringLiteral(".json");
    // A name taken by anything, even a folder, is passed over.
    const auto aside = fileURL(candidate);
    if (!aside) continue;
    // A second name for the same bytes keeps the file in place until its
    // replacement lands; where the file system has no hard links it moves.
    if (how == Aside::keepInPlace) {
      if (::link(source->c_str(), aside->c_str()) == 0) return {};
      // Someone took the name after fileURL saw it free; the next number is tried. Other link
      // errors fall through to the move.
      if (errno == EEXIST) continue;
    }
    // RENAME_NOREPLACE lets the kernel refuse an existing name in the same step, where a plain
    // rename would overwrite an earlier copy.
    if (::renameat2(AT_FDCWD, source->c_str(), AT_FDCWD, aside->c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno == EEXIST) continue;
    return std::unexpected(ModuleStorageError::fromErrno(errno));
  }
  return std::unexpected(ModuleStorageError::fromErrno(EEXIST));
}

ModuleStorageResult<void> ModuleCreatorStorage::setLocalTestAside() const {
  // Moves instead of linking, because no new report is about to replace the old one.
  return setAside(localTestName, localTestAsideStem, Aside::move);
}

// Reads the library or the checkpoint, which share one format. The order matters: size before
// parsing, the number of modules and the raw recipes before decoding, and validation last, on the
// decoded and pruned document.
ModuleStorageResult<ModuleCreatorDocument> ModuleCreatorStorage::loadDocument(const QString& name) const {
  std::lock_guard guard(lock_);
  const auto url = fileURL(name);
  if (!url) return std::unexpected(url.error());
  auto bytes = readBytes(*url, libraryBudget + 1);
  if (!bytes) return std::unexpected(bytes.error());
  // A missing file is an empty document, not an error. A caller for whom that differs, such as
  // restoreLibrary, has to test for the file itself.
  if (!bytes->has_value()) return ModuleCreatorDocument{};
  const QByteArray& data = **bytes;
  if (data.size() > libraryBudget) return std::unexpected(invalid(libraryBudgetMessage));
  const auto parsed = KestrelwoodCore::parseJSON(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
  if (!parsed) return std::unexpected(syntaxError());
  if (!parsed->is_object()) return std::unexpected(invalid(invalidLibraryMessage));
  const Json& top = *parsed;
  if (const auto draft = top.find("draft"); draft != top.end())
    if (auto failure = checkStoredRecipe(*draft, checks_)) return std::unexpected(*failure);
  // Looks inside the modules only if installed is an array of objects. Any other shape is left for
  // the decoder to judge, as find needs an object to search.
  if (const auto installed = top.find("installed");
      installed != top.end() && installed->is_array() &&
      std::all_of(installed->begin(), installed->end(), [](const Json& entry) { return entry.is_object(); })) {
    if (installed->size() > 4) return std::unexpected(invalid(u"Too many installed modules."));
    for (const auto& entry : *installed) {
      for (const char* key : {"recipe", "previous"}) {
        if (const auto recipe = entry.find(key); recipe != entry.end())
          if (auto failure = checkStoredRecipe(*recipe, checks_)) return std::unexpected(*failure);
      }
    }
  }
  auto document = decodeModuleCreatorDocument(top);
  if (!document) return std::unexpected(decodingError(document.error()));
  // A state left by an earlier definition is dropped, never the library.
  pruneNativeStates(*document, checks_);
  if (auto valid = validate(*document, checks_); !valid) return std::unexpected(fromCreatorError(valid.error()));
  return std::move(*document);
}

// Loads normally first and takes the text apart only if that fails. Returns the document with the
// titles of the modules set aside, an empty title where no name could be read. As long as nothing
// can be salvaged, the caller gets the error of the normal load and the file stays untouched.
ModuleStorageResult<ModuleLibraryLoad> ModuleCreatorStorage::loadLibrarySettingDamagedModulesAside() const {
  std::lock_guard guard(lock_);
  auto loaded = loadDocument(libraryName);
  if (loaded) return ModuleLibraryLoad{std::move(*loaded), {}};
  const ModuleStorageError failure = loaded.error();
  // These kinds say nothing about the content: the file could not be read or the work was stopped,
  // so no module may be judged damaged.
  if (failure.kind == ModuleStorageError::Kind::fileSystem || failure.kind == ModuleStorageError::Kind::cancelled)
    return std::unexpected(failure);
  const auto url = fileURL(libraryName);
  if (!url) return std::unexpected(failure);
  // Past the budget too: one oversized module is set aside, not the library.
  const auto bytes = readBytes(*url, salvageReadLimit + 1);
  if (!bytes || !bytes->has_value() || (*bytes)->size() > salvageReadLimit) return std::unexpected(failure);
  const QByteArray& data = **bytes;
  // The salvaged pieces point into data, so bytes has to stay alive until the loop below has
  // written them.
  const auto salvaged = salvageLibrary(std::string_view(data.constData(), std::size_t(data.size())), checks_,
                                       std::size_t(libraryBudget));
  if (!salvaged) return std::unexpected(failure);
  auto document = decodeModuleCreatorDocument(salvaged->top);
  if (!document) return std::unexpected(failure);
  pruneNativeStates(*document, checks_);
  // An edit of a module set aside has nothing left to edit.
  if (document->editingID && std::none_of(document->installed.cbegin(), document->installed.cend(),
                                          [&](const auto& module) { return module.id == *document->editingID; }))
    document->editingID.reset();
  // Each module passed alone; this also applies the rules that concern the document as a whole. It
  // comes before the first write, so a refusal leaves no copies behind.
  if (!validate(*document, checks_)) return std::unexpected(failure);

  QStringList titles;
  for (const auto& damaged : salvaged->damaged) {
    // One staging name serves all damaged modules in turn, as each copy is moved to its own name
    // before the next is written. An error in this loop returns with library.json unchanged, so
    // the damaged text is still there.
    const auto staging = fileURL(damagedModuleName);
    if (!staging) return std::unexpected(staging.error());
    if (auto made = createDirectory(); !made) return std::unexpected(made.error());
    const QByteArray moduleBytes(damaged.text.data(), qsizetype(damaged.text.size()));
    if (auto written = writeAtomically(moduleBytes, *staging); !written) return std::unexpected(written.error());
    if (auto aside = KestrelwoodCore::moveAsideAsCorrupt(*staging); !aside)
      return std::unexpected(ModuleStorageError::fromErrno(aside.error().value()));
    titles.append(damaged.title);
  }
  // Only now that every damaged module has its own copy.
  if (auto saved = saveLibrary(*document); !saved) return std::unexpected(saved.error());
  return ModuleLibraryLoad{std::move(*document), std::move(titles)};
}

// Validates before encoding, so an invalid document never reaches a file. The budget applies to
// the encoded bytes, and the caller supplies the message because the library and the checkpoint
// word it differently.
ModuleStorageResult<QByteArray> ModuleCreatorStorage::encodeLibrary(const ModuleCreatorDocument& document,
                                                                    const QString& budgetMessage) const {
  if (auto valid = validate(document, checks_); !valid) return std::unexpected(fromCreatorError(valid.error()));
  const auto bytes = KestrelwoodCore::writeJSON(encodeJSON(document));
  if (!bytes) return std::unexpected(invalid(invalidLibraryMessage));
  if (static_cast<qsizetype>(bytes->size()) > libraryBudget)
    return std::unexpected(ModuleStorageError::invalid(budgetMessage));
  return QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()));
}

ModuleStorageResult<ModuleCreatorDocument> ModuleCreatorStorage::loadLibrary() const {
  return loadDocument(libraryName);
}

ModuleStorageResult<void> ModuleCreatorStorage::saveLibrary(const ModuleCreatorDocument& document) const {
  std::lock_guard guard(lock_);
  // Encoding comes before the folder is made, so a document that is refused leaves no trace on
  // disk.
  const auto bytes = encodeLibrary(document, QString::fromUtf16(libraryBudgetMessage));
  if (!bytes) return std::unexpected(bytes.error());
  const auto url = fileURL(libraryName);
  if (!url) return std::unexpected(url.error());
  if (auto made = createDirectory(); !made) return made;
  return writeAtomically(*bytes, *url);
}

// Returns true if the marker was already there, which means that an earlier session did not remove
// it through endSession.
ModuleStorageResult<bool> ModuleCreatorStorage::beginSession() const {
  std::lock_guard guard(lock_);
  const auto url = fileURL(sessionName);
  if (!url) return std::unexpected(url.error());
  std::error_code error;
  // Has to be read before the write below, which creates the marker itself. A link or folder under
  // that name was refused by fileURL.
  const bool existed = fs::exists(fs::symlink_status(*url, error));
  if (auto made = createDirectory(); !made) return std::unexpected(made.error());
  if (auto written = writeAtomically(QByteArrayLiteral("active"), *url); !written)
    return std::unexpected(written.error());
  return existed;
}

// Unlike saveLibrary it does not make the folder, so the write fails if the folder is missing.
ModuleStorageResult<void> ModuleCreatorStorage::saveCheckpoint(const ModuleCreatorDocument& document,
                                                               std::stop_token stop) const {
  std::lock_guard guard(lock_);
  // The stop is looked at once, after the wait for the lock; a checkpoint already being encoded or
  // written runs to its end.
  if (stop.stop_requested())
    return std::unexpected(ModuleStorageError{ModuleStorageError::Kind::cancelled, QStringLiteral("Cancelled."), 0});
  const auto bytes = encodeLibrary(document, QStringLiteral("Recovery checkpoint exceeds its budget."));
  if (!bytes) return std::unexpected(bytes.error());
  const auto url = fileURL(checkpointName);
  if (!url) return std::unexpected(url.error());
  return writeAtomically(*bytes, *url);
}

// Replaces the one stored report, so the file shows the latest stage saved. The recipe is
// validated first, as loadLocalTest would refuse the report otherwise.
ModuleStorageResult<void> ModuleCreatorStorage::saveLocalTest(const ModuleLocalTestReport& report) const {
  std::lock_guard guard(lock_);
  if (auto valid = validate(report.recipe, checks_); !valid) return std::unexpected(fromCreatorError(valid.error()));
  const auto bytes = KestrelwoodCore::writeJSON(encodeJSON(report));
  if (!bytes) return std::unexpected(invalid(invalidDiagnosticMessage));
  if (static_cast<qsizetype>(bytes->size()) > localTestBudget)
    return std::unexpected(invalid(u"Local diagnostic exceeds its budget."));
  if (auto made = createDirectory(); !made) return made;
  const auto url = fileURL(localTestName);
  if (!url) return std::unexpected(url.error());
  return writeAtomically(QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())), *url);
}

ModuleStorageResult<void> ModuleCreatorStorage::removeFile(const QString& name) const {
  std::lock_guard guard(lock_);
  const auto url = fileURL(name);
  if (!url) return std::unexpected(url.error());
  // A file that is already gone counts as removed, so the call can be repeated.
  if (::unlink(url->c_str()) != 0 && errno != ENOENT) return std::unexpected(ModuleStorageError::fromErrno(errno));
  return {};
}

ModuleStorageResult<void> ModuleCreatorStorage::removeLocalTest() const { return removeFile(localTestName); }
// With the marker gone the next beginSession returns false.
ModuleStorageResult<void> ModuleCreatorStorage::endSession() const { return removeFile(sessionName); }

// An absent report gives an empty optional, while a damaged one gives an error and stays in place;
// setLocalTestAside can then move it out of the way.
ModuleStorageResult<std::optional<ModuleLocalTestReport>> ModuleCreatorStorage::loadLocalTest() const {
  std::lock_guard guard(lock_);
  const auto url = fileURL(localTestName);
  if (!url) return std::unexpected(url.error());
  auto bytes = readBytes(*url, localTestBudget + 1);
  if (!bytes) return std::unexpected(bytes.error());
  if (!bytes->has_value()) return std::optional<ModuleLocalTestReport>{};
  const QByteArray& data = **bytes;
  if (data.size() > localTestBudget) return std::unexpected(invalid(invalidDiagnosticMessage));
  const auto parsed = KestrelwoodCore::parseJSON(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
  if (!parsed) return std::unexpected(syntaxError());
  if (!parsed->is_object()) return std::unexpected(invalid(invalidDiagnosticMessage));
  const auto recipe = parsed->find("recipe");
  // checkStoredRecipe lets null pass, so the recipe's presence and shape are tested here first: a
  // report without a recipe is invalid.
  if (recipe == parsed->end() || !(recipe->is_object() || recipe->is_array()))
    return std::unexpected(invalid(invalidDiagnosticMessage));
  if (auto failure = checkStoredRecipe(*recipe, checks_)) return std::unexpected(*failure);
  auto report = decodeModuleLocalTestReport(*parsed);
  if (!report) return std::unexpected(decodingError(report.error()));
  if (auto valid = validate(report->recipe, checks_); !valid) return std::unexpected(fromCreatorError(valid.error()));
  // The stage has to be one of the known stored ones, and the host build may take 100 bytes in
  // UTF-8 at most.
  if (!isStoredLocalTestStage(report->stage) || report->hostBuild.toUtf8().size() > 100)
    return std::unexpected(invalid(invalidDiagnosticMessage));
  return std::optional<ModuleLocalTestReport>(std::move(*report));
}

// Hides the modules without removing them: their recipes stay installed, while the draft and the
// current edit are dropped. The library must load for this, and if it does not, its error is
// returned and nothing changes. A missing library gives an empty one, which is saved.
ModuleStorageResult<ModuleCreatorDocument> ModuleCreatorStorage::turnOffModules() const {
  std::lock_guard guard(lock_);
  // The load reads within the budget; the former bytes are kept aside
  // without being read again.
  auto document = loadDocument(libraryName);
  if (!document) return document;
  for (auto& module : document->installed) module.visible = false;
  document->draft.reset();
  document->editingID.reset();
  // The copy is made before the save, so the draft dropped above can still be found in the
  // quarantined file.
  if (auto kept = setAside(libraryName, quarantineStem, Aside::keepInPlace); !kept) return std::unexpected(kept.error());
  if (auto saved = saveLibrary(*document); !saved) return std::unexpected(saved.error());
  return document;
}

// Replaces the library with the checkpoint or, with startEmpty, with an empty document. Works even
// if the present library cannot be parsed.
ModuleStorageResult<ModuleCreatorDocument> ModuleCreatorStorage::restoreLibrary(bool startEmpty) const {
  std::lock_guard guard(lock_);
  const auto checkpoint = fileURL(checkpointName);
  if (!checkpoint) return std::unexpected(checkpoint.error());
  ModuleCreatorDocument document;
  if (!startEmpty) {
    std::error_code error;
    // loadDocument would turn a missing checkpoint into an empty document, and the restore would
    // then silently empty the library; hence this test of its own.
    if (!fs::exists(fs::symlink_status(*checkpoint, error)))
      return std::unexpected(
          invalid(u"No healthy checkpoint is available yet. Start with optional modules disabled instead."));
    auto loaded = loadDocument(checkpointName);
    if (!loaded) return loaded;
    document = std::move(*loaded);
  }
  const auto library = fileURL(libraryName);
  if (!library) return std::unexpected(library.error());
  // Encoded before the old library is set aside, so a document that cannot be saved does not leave
  // another quarantined copy on each try.
  const auto bytes = encodeLibrary(document, QString::fromUtf16(libraryBudgetMessage));
  if (!bytes) return std::unexpected(bytes.error());
  // The former library, whatever its size or content, is kept aside under a
  // name of its own before the new one replaces it in one rename: it is
  // never read, and library.json is never missing on the way.
  if (auto kept = setAside(libraryName, quarantineStem, Aside::keepInPlace); !kept) return std::unexpected(kept.error());
  if (auto made = createDirectory(); !made) return std::unexpected(made.error());
  if (auto written = writeAtomically(*bytes, *library); !written) return std::unexpected(written.error());
  return document;
}

}  // namespace Orvanta

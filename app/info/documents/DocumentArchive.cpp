/*
 * Files imported documents as item folders on disk and rebuilds the readable summaries from the
 * stored records. Public operations take the archive's lock once and then call the Locked
 * variants, which call one another under it. Those reach the disk through ArchiveWalk, which goes
 * from the root descriptor to the parent folder of a path and hands the last name to a reader or
 * to replaceAtomically. An import copies the original, saves a first record, extracts text and
 * saves the record again with the extraction's notice. Listing reads each record back from disk,
 * and each save depends on that listing for the archive-wide summaries.
 */
#include "app/info/documents/DocumentArchive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStringDecoder>

#include <algorithm>
#include <array>

#include "app/info/documents/DocumentArchiveText.h"
#include "app/info/documents/DocumentCoding.h"
#include "app/platform/text/GraphemeText.h"
#include "app/platform/settings/SettingsJSON.h"
#include "core/AtomicFile.h"
#include "core/UUID.h"

namespace Orvanta {

namespace fs = std::filesystem;

namespace {

const QString invalidLocationText = QStringLiteral("Invalid document location.");
const QString linkedRootText = QStringLiteral("The document archive cannot be a symbolic link.");
const QString linkInsideText = QStringLiteral("Symbolic links are not allowed in the document archive.");
// One text answers a link, a non-regular file, an empty file and an oversized one, whether found
// before the copy or during it.
const QString importRefusalText =
    QStringLiteral("Drop regular files up to 50 MB. Folders, aliases, and symbolic links are not imported.");
// readRecord recognises the size refusal by comparing with this text, so readLimited has to keep
// passing this same constant.
const QString sizeLimitText = QStringLiteral("A local document record exceeds its size limit.");

// Sole owner of one descriptor, with -1 meaning none. Moving leaves -1 behind, so a descriptor is
// closed once however often it is handed on through results and pairs.
class ArchiveFd {
 public:
  ArchiveFd() = default;
  explicit ArchiveFd(int fd) : fd_(fd) {}
  ArchiveFd(ArchiveFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  ArchiveFd& operator=(ArchiveFd&& other) noexcept {
    if (this != &other) {
      // The descriptor held so far is closed before the new one is taken. The loop in openParent
      // relies on this to release each folder as it steps into the next.
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~ArchiveFd() { reset(); }
  int get() const { return fd_; }

 private:
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
};

std::unexpected<DocumentError> archiveMessage(const QString& text) {
  return std::unexpected(DocumentError::message(text));
}

// The default argument is evaluated at the call, so a bare systemFailure() must directly follow
// the failed system call. Where another call comes between, the caller saves errno first and
// passes it in.
std::unexpected<DocumentError> systemFailure(int error = errno) {
  return std::unexpected(DocumentError::fileSystem(std::error_code(error, std::generic_category())));
}

// Tells "not there yet" from real failures. Callers turn it into an empty listing, an empty list
// of facts or a path that does not exist yet, and pass other errors on.
bool isMissing(const DocumentError& error) {
  return error.kind == DocumentError::Kind::fileSystem && error.code == std::errc::no_such_file_or_directory;
}

std::string nameBytes(const QString& part) { return part.toUtf8().toStdString(); }

// Splits a path into names that can be opened one at a time. Empty parts are refused, which covers
// the empty path, a doubled slash and a trailing one: "Items//a" gives "Items", "" and "a" and
// fails. Refusing ".." keeps the walk from climbing above the root.
DocumentResult<QStringList> relativeParts(const QString& relativePath) {
  if (relativePath.startsWith(u'/')) return archiveMessage(invalidLocationText);
  const QStringList parts = relativePath.split(u'/');
  for (const QString& part : parts) {
    if (part.isEmpty() || part == u"." || part == u"..") return archiveMessage(invalidLocationText);
  }
  return parts;
}

// An entry's kind without following it: nullopt when it does not exist.
std::optional<mode_t> entryKind(int folder, const std::string& name) {
  struct stat status {};
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return status.st_mode & S_IFMT;
}

// Opens a folder below `folder` without following a link; a link there is
// the archive's refusal, a missing folder ENOENT.
DocumentResult<ArchiveFd> openSubfolder(int folder, const std::string& name) {
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) return ArchiveFd(fd);
  // Saved at once, because the entryKind call below may overwrite errno.
  const int error = errno;
  // With O_DIRECTORY and O_NOFOLLOW together, Linux reports a link as ENOTDIR, the same error as
  // for a plain file. The second look separates the two, so that a link gets its own text.
  if (error == ELOOP || (error == ENOTDIR && entryKind(folder, name) == S_IFLNK)) {
    return archiveMessage(linkInsideText);
  }
  return systemFailure(error);
}

DocumentResult<ArchiveFd> makeSubfolder(int folder, const std::string& name) {
  // An existing entry is accepted here whatever its kind; openSubfolder then refuses it unless it
  // is a real folder. This makes the call repeatable.
  if (::mkdirat(folder, name.c_str(), 0700) != 0 && errno != EEXIST) return systemFailure();
  return openSubfolder(folder, name);
}

// Retries a read interrupted by a signal. Returns the byte count, 0 at the end of the file, or -1
// with errno set. The int result is wide enough for the 65536-byte buffers used here.
int sequentialRead(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t count = ::read(fd, buffer, size);
    if (count >= 0 || errno != EINTR) return static_cast<int>(count);
  }
}

// Reads at most `limit` + 1 bytes; more than `limit` is the size refusal.
DocumentResult<std::string> readUpTo(int fd, std::size_t limit, const QString& overLimitText) {
  std::string bytes;
  std::array<char, 65536> buffer{};
  for (;;) {
    // The one byte beyond the limit is what reveals an oversized file. With a limit of 200000,
    // three full reads give 196608 bytes and the next may take 200001 - 196608 = 3393. Room never
    // falls to 0, since a longer result has already returned, so a count of 0 can only mean the
    // end of the file.
    const std::size_t room = std::min(buffer.size(), limit + 1 - bytes.size());
    const int count = sequentialRead(fd, buffer.data(), room);
    if (count < 0) return systemFailure();
    if (count == 0) break;
    bytes.append(buffer.data(), static_cast<std::size_t>(count));
    if (bytes.size() > limit) return archiveMessage(overLimitText);
  }
  return bytes;
}

// Writes a temporary file in `folder` from `fill`, syncs it and renames it
// over `name`, which must not be a link or anything but a regular file. The
// temporary is the shared writer's kind, so a crash's leftover is swept at
// the next start.
template <typename Fill>
DocumentResult<void> replaceAtomically(int folder, const std::string& name, Fill&& fill) {
  // A missing entry passes, since the first write creates it. The check comes before the temporary
  // file is made, so a refusal leaves nothing to remove.
  if (const auto kind = entryKind(folder, name)) {
    if (*kind == S_IFLNK) return archiveMessage(linkInsideText);
    if (*kind != S_IFREG) return systemFailure(EISDIR);
  }
  const auto temporary = KestrelwoodCore::createAtomicWriteTemporary(folder, name);
  if (!temporary) return systemFailure(temporary.error().value());
  ArchiveFd file(temporary->fd);
  // The content goes to the temporary first, and the rename is reached only when both the filling
  // and the sealing succeeded. Until then a reader of `name` sees the old file whole, and a
  // failure leaves that file as it was.
  DocumentResult<void> written = fill(temporary->fd);
  if (written) {
    if (const auto sealed = KestrelwoodCore::sealAtomicWriteTemporary(*temporary); !sealed) {
      written = systemFailure(sealed.error().value());
    }
  }
  // systemFailure() captures the rename's errno here, before the unlink below can change it.
  if (written && ::renameat(folder, temporary->name.c_str(), folder, name.c_str()) != 0) written = systemFailure();
  if (!written) {
    ::unlinkat(folder, temporary->name.c_str(), 0);
    return written;
  }
  ::fsync(folder);
  return {};
}

// Line feed, vertical tab, form feed, carriage return, next line, and the line and paragraph
// separators. A stored name therefore stays on one line.
bool isLineBreakCharacter(char32_t code) {
  return code == 0x0A || code == 0x0B || code == 0x0C || code == 0x0D || code == 0x85 || code == 0x2028 ||
         code == 0x2029;
}

}  // namespace

QString storedOriginalName(const QString& lastPathComponent) {
  // Only the last extension counts; a leading dot starts no extension.
  const qsizetype dot = lastPathComponent.lastIndexOf(u'.');
  // ".profile" has its dot at 0 and "notes." has nothing after it, so both count as having no
  // extension and keep the dot in the base. "Scan.PDF" splits into "Scan" and "PDF" and ends as
  // "Original-Scan.pdf".
  const bool hasExtension = dot > 0 && dot + 1 < lastPathComponent.size();
  const QString rawExtension = hasExtension ? lastPathComponent.mid(dot + 1) : QString();
  const QString rawBase = hasExtension ? lastPathComponent.left(dot) : lastPathComponent;
  QString extension;
  for (const char32_t code : rawExtension.toUcs4()) {
    const bool asciiLetter = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
    // isNumber accepts more than the digits 0 to 9, for example a superscript two, while letters
    // are limited to ASCII. An extension left with no characters loses its dot as well: "a.---"
    // becomes "Original-a".
    if (asciiLetter || QChar::isNumber(code)) extension += QString::fromUcs4(&code, 1);
  }
  extension = graphemePrefix(extension.toLower(), 16);
  QString base;
  // Walks whole code points rather than UTF-16 units, so a character outside the basic plane is
  // kept or dropped as one.
  for (const char32_t code : rawBase.toUcs4()) {
    if (code != '/' && code != ':' && !isLineBreakCharacter(code)) base += QString::fromUcs4(&code, 1);
  }
  base = graphemePrefix(base, 100);
  if (base.isEmpty()) base = QStringLiteral("document");
  // A file name holds 255 bytes: a long name in a script of three-byte
  // characters is cut further, at a character's boundary.
  const QString prefix = QStringLiteral("Original-");
  const QString suffix = extension.isEmpty() ? QString() : u'.' + extension;
  // For a ".pdf" file this is 255 - 9 - 4 = 242 bytes. A base of 100 three-byte characters takes
  // 300 bytes, so the loop shortens it to 80 characters, or 240 bytes. It cuts only the base,
  // keeps at least one character of it and leaves the extension whole.
  const qsizetype baseBytes = 255 - prefix.toUtf8().size() - suffix.toUtf8().size();
  for (qsizetype count = graphemeCount(base); count > 1 && base.toUtf8().size() > baseBytes; --count) {
    base = graphemePrefix(base, count - 1);
  }
  return prefix + base + suffix;
}

namespace {

// The archive's walks, on descriptors from the root down.
class ArchiveWalk {
 public:
  // Keeps a reference to the archive's root path, not a copy, so a walk must not outlive the path
  // it was given. The archive creates walks as locals within one operation.
  explicit ArchiveWalk(const fs::path& root) : root_(root) {}

  DocumentResult<ArchiveFd> openRoot() const {
    struct stat status {};
    // A missing root comes back as ENOENT, which listing and resolvedPath treat as an archive not
    // yet created. Looking before opening also gives a linked root its own text, since the open
    // below may report the link as ENOTDIR.
    if (::lstat(root_.c_str(), &status) != 0) return systemFailure();
    if (S_ISLNK(status.st_mode)) return archiveMessage(linkedRootText);
    const int fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // ELOOP here covers a link that took the root's place after the lstat above.
    if (fd < 0) return errno == ELOOP ? archiveMessage(linkedRootText) : systemFailure();
    return ArchiveFd(fd);
  }

  // The folder that holds the path's last part, and that part's name.
  DocumentResult<std::pair<ArchiveFd, std::string>> openParent(const QString& relativePath) const {
    auto parts = relativeParts(relativePath);
    if (!parts) return std::unexpected(parts.error());
    auto folder = openRoot();
    if (!folder) return std::unexpected(folder.error());
    // Stops one part short. "Items/x/Record.json" opens "Items", then "x" inside it, and returns
    // that folder with "Record.json"; "STATUS.md" opens nothing further and returns the root
    // itself. The last part is not examined, so each caller must do its own link check on it.
    for (qsizetype index = 0; index + 1 < parts->size(); ++index) {
      auto next = openSubfolder(folder->get(), nameBytes((*parts)[index]));
      if (!next) return std::unexpected(next.error());
      folder = std::move(next);
    }
    return std::pair{std::move(*folder), nameBytes(parts->back())};
  }

  DocumentResult<ArchiveFd> openFolder(const QString& relativePath) const {
    auto parent = openParent(relativePath);
    if (!parent) return std::unexpected(parent.error());
    return openSubfolder(parent->first.get(), parent->second);
  }

  DocumentResult<ArchiveFd> openFile(const QString& relativePath) const {
    auto parent = openParent(relativePath);
    if (!parent) return std::unexpected(parent.error());
    // O_NONBLOCK keeps the open from waiting when the entry is a named pipe without a writer. The
    // kind is then checked on the opened descriptor, so the file tested is the file returned.
    const int fd = ::openat(parent->first.get(), parent->second.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ELOOP ? archiveMessage(linkInsideText) : systemFailure();
    ArchiveFd file(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0) return systemFailure();
    if (!S_ISREG(status.st_mode)) return systemFailure(S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    return file;
  }

  DocumentResult<std::string> readLimited(const QString& relativePath, std::size_t limit) const {
    auto file = openFile(relativePath);
    if (!file) return std::unexpected(file.error());
    return readUpTo(file->get(), limit, sizeLimitText);
  }

  // Creates no folders: the parent must exist already, otherwise the walk fails with ENOENT.
  DocumentResult<void> write(std::string_view bytes, const QString& relativePath) const {
    auto parent = openParent(relativePath);
    if (!parent) return std::unexpected(parent.error());
    return replaceAtomically(parent->first.get(), parent->second, [&](int fd) -> DocumentResult<void> {
      if (!KestrelwoodCore::writeAll(fd, bytes)) return systemFailure();
      return {};
    });
  }

  // True for an entry of whatever kind, a link included, since nothing is followed. A parent that
  // cannot be opened counts as absent.
  bool exists(const QString& relativePath) const {
    auto parent = openParent(relativePath);
    return parent && entryKind(parent->first.get(), parent->second).has_value();
  }

 private:
  const fs::path& root_;
};

// One item's record, or in words why it is damaged. A record that read but
// is not this item's record is renamed aside, so that what the user sees
// matches what is on disk and nothing later writes over it.
std::expected<DocumentRecord, QString> readRecord(const ArchiveWalk& walk, const QString& folder,
                                                  const std::string& name) {
  const QString path = folder + QStringLiteral("/Record.json");
  auto bytes = walk.readLimited(path, DocumentArchive::maximumRecordBytes);
  QString problem;
  if (bytes) {
    auto record = decodeDocumentRecord(*bytes);
    // The record's id must match its folder's name. A folder copied by hand under another UUID
    // still carries the old id, so it is reported as damaged and does not appear as a second
    // record with the same identity.
    if (record && uuidText(record->id) == name) return std::move(*record);
    problem = record ? QStringLiteral("A document record has an invalid identity.") : record.error().text;
  } else if (isMissing(bytes.error())) {
    // Set aside by an earlier listing, or left by an import cut short.
    if (walk.exists(folder + QStringLiteral("/Record.json.corrupt"))) {
      return std::unexpected(QStringLiteral("Its record could not be read and is set aside as Record.json.corrupt."));
    }
    return std::unexpected(QStringLiteral("It has no Record.json."));
  } else if (bytes.error().text != sizeLimitText) {
    // Other read failures, such as a denied permission or a link, say nothing about the content,
    // so the file stays where it is. Only an oversized, undecodable or mismatched record goes on
    // to be set aside.
    return std::unexpected(bytes.error().text);
  } else {
    problem = sizeLimitText;
  }
  // The rename needs the item folder's own descriptor. If the folder cannot be opened, the
  // original problem is still reported, only without a word on setting aside.
  auto itemFolder = walk.openFolder(folder);
  if (!itemFolder) return std::unexpected(problem);
  const auto aside = KestrelwoodCore::moveAsideAsCorrupt(itemFolder->get(), "Record.json");
  if (!aside) return std::unexpected(problem + QStringLiteral(" Record.json could not be set aside."));
  return std::unexpected(problem + QStringLiteral(" Record.json was set aside as ") + QString::fromStdString(*aside) +
                         u'.');
}

}  // namespace

DocumentArchive::DocumentArchive(fs::path root, Extractor extractor, DraftDrawing drawing)
    : extractor_(std::move(extractor)), drawing_(std::move(drawing)) {
  // Links above the archive are the user's own layout (a linked home
  // folder): resolve them once, so only links at or below the root count.
  root = root.lexically_normal();
  // "/a/Docs/" has an empty last component after normalising, so the trailing slash is dropped to
  // make "/a/Docs". Otherwise the parent and name split below would be wrong.
  if (!root.has_filename()) root = root.parent_path();
  std::error_code error;
  // The weak form accepts a parent that does not exist yet. Only the parent is resolved: the
  // root's own name is appended unresolved, so that openRoot can still see and refuse a link
  // there.
  const fs::path parent = fs::weakly_canonical(root.parent_path(), error);
  root_ = error ? root : parent / root.filename();
}

// Returns a path, not a descriptor, so the link check holds only for the moment of the call. It
// takes no lock itself; writeFilledDraft calls it while holding the lock.
DocumentResult<fs::path> DocumentArchive::resolvedPath(const QString& relativePath) const {
  auto parts = relativeParts(relativePath);
  if (!parts) return std::unexpected(parts.error());
  auto folder = ArchiveWalk(root_).openRoot();
  if (!folder) {
    if (!isMissing(folder.error())) return std::unexpected(folder.error());
    return root_ / nameBytes(relativePath);
  }
  for (const QString& part : *parts) {
    const std::string name = nameBytes(part);
    const auto kind = entryKind(folder->get(), name);
    if (!kind) break;  // not there yet: resolves to itself
    if (*kind == S_IFLNK) return archiveMessage(linkInsideText);
    // A file ends the walk, since there is nothing below it to inspect. Whether the entry suits
    // the caller is left to the caller.
    if (*kind != S_IFDIR) break;
    auto next = openSubfolder(folder->get(), name);
    if (!next) return std::unexpected(next.error());
    folder = std::move(next);
  }
  return root_ / nameBytes(relativePath);
}

DocumentResult<void> DocumentArchive::prepareFolders() {
  std::lock_guard lock(mutex_);
  return prepareFoldersLocked();
}

DocumentResult<void> DocumentArchive::prepareFoldersLocked() {
  {
    struct stat status {};
    // The root is checked for a link before anything is created, so a refusal makes no folders. A
    // root that does not exist yet passes on to be created.
    if (::lstat(root_.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) return archiveMessage(linkedRootText);
  }
  if (auto made = KestrelwoodCore::createDirectories(root_, 0700); !made) {
    return std::unexpected(DocumentError::fileSystem(made.error()));
  }
  auto root = ArchiveWalk(root_).openRoot();
  if (!root) return std::unexpected(root.error());
  for (const char* name : {"Items", "Personal"}) {
    auto folder = makeSubfolder(root->get(), name);
    if (!folder) return std::unexpected(folder.error());
  }
  return {};
}

DocumentResult<void> DocumentArchive::write(std::string_view bytes, const QString& relativePath) {
  std::lock_guard lock(mutex_);
  return ArchiveWalk(root_).write(bytes, relativePath);
}

DocumentResult<void> DocumentArchive::preparePersonalInformation(std::stop_token stop) {
  std::lock_guard lock(mutex_);
  if (stop.stop_requested()) return std::unexpected(DocumentError::cancelled());
  if (auto prepared = prepareFoldersLocked(); !prepared) return prepared;
  const QString path = QStringLiteral("Personal/Information.md");
  const ArchiveWalk walk(root_);
  auto resolved = walk.openParent(path);
  if (!resolved) return std::unexpected(resolved.error());
  // Whatever already exists under the name is left untouched, so repeated calls never replace the
  // user's facts. Only an absent file gets the text produced for an empty list of facts.
  if (const auto kind = entryKind(resolved->first.get(), resolved->second)) {
    if (*kind == S_IFLNK) return archiveMessage(linkInsideText);
    return {};
  }
  const QByteArray header = personalInformationMarkdown({}).toUtf8();
  return walk.write(std::string_view(header.constData(), static_cast<std::size_t>(header.size())), path);
}

DocumentResult<DocumentArchive::Listing> DocumentArchive::listing() {
  std::lock_guard lock(mutex_);
  return listingLocked();
}

DocumentResult<std::vector<DocumentRecord>> DocumentArchive::records() {
  std::lock_guard lock(mutex_);
  return recordsLocked();
}

// Drops the damaged items but still runs the whole listing, so even this call can rename a bad
// Record.json aside.
DocumentResult<std::vector<DocumentRecord>> DocumentArchive::recordsLocked() {
  auto listed = listingLocked();
  if (!listed) return std::unexpected(listed.error());
  return std::move(listed->records);
}

DocumentResult<DocumentArchive::Listing> DocumentArchive::listingLocked() {
  const ArchiveWalk walk(root_);
  auto root = walk.openRoot();
  if (!root) {
    if (isMissing(root.error())) return Listing{};
    return std::unexpected(root.error());
  }
  auto items = openSubfolder(root->get(), "Items");
  if (!items) {
    if (isMissing(items.error())) return Listing{};
    return std::unexpected(items.error());
  }
  std::vector<std::string> names;
  {
    // closedir closes the descriptor that fdopendir took over, while `items` closes its own. The
    // duplicate gives each of them one to close.
    const int listing = ::dup(items->get());
    if (listing < 0) return systemFailure();
    DIR* directory = ::fdopendir(listing);
    if (directory == nullptr) {
      ::close(listing);
      return systemFailure();
    }
    while (const dirent* entry = ::readdir(directory)) {
      const std::string name = entry->d_name;
      // Only names in the 36-character UUID form count as items, which skips ".", ".." and
      // anything else placed in the folder. The names are gathered in full before the records are
      // read, as reading may rename files.
      if (name.size() == 36 && KestrelwoodCore::UUID::parse(name)) names.push_back(name);
    }
    ::closedir(directory);
  }
  // Damaged items count too, because the check is made on folder names before any record is read.
  // Exactly 200 pass; 201 refuse the whole listing.
  if (names.size() > maximumItems) {
    return archiveMessage(
        QStringLiteral("The Documents inbox supports 200 items. Move older item folders out using the file manager."));
  }
  Listing listed;
  listed.records.reserve(names.size());
  for (const std::string& name : names) {
    const QString folder = QStringLiteral("Items/") + QString::fromStdString(name);
    auto record = readRecord(walk, folder, name);
    if (record) {
      listed.records.push_back(std::move(*record));
    } else {
      listed.damaged.push_back({folder, record.error()});
    }
  }
  // Records with the same import time keep the order in which the directory was read.
  std::stable_sort(listed.records.begin(), listed.records.end(),
                   [](const DocumentRecord& a, const DocumentRecord& b) { return a.importedAt > b.importedAt; });
  // Directory order is arbitrary, so sorting by folder keeps the damaged list the same from one
  // listing to the next.
  std::sort(listed.damaged.begin(), listed.damaged.end(),
            [](const DocumentDamagedItem& a, const DocumentDamagedItem& b) { return a.folder < b.folder; });
  return listed;
}

DocumentResult<DocumentRecord> DocumentArchive::importFile(const fs::path& source, std::stop_token stop) {
  std::lock_guard lock(mutex_);
  if (stop.stop_requested()) return std::unexpected(DocumentError::cancelled());
  // Copied from one descriptor opened without following a link, so the file
  // checked is the file filed.
  const int sourceFd = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (sourceFd < 0) return errno == ELOOP ? archiveMessage(importRefusalText) : systemFailure();
  ArchiveFd input(sourceFd);
  struct stat status {};
  if (::fstat(sourceFd, &status) != 0) return systemFailure();
  // Zero is ruled out before the cast, so a negative size cannot turn into a huge unsigned one. A
  // file of exactly 52428800 bytes is accepted.
  if (!S_ISREG(status.st_mode) || status.st_size <= 0 ||
      static_cast<std::uintmax_t>(status.st_size) > maximumImportBytes) {
    return archiveMessage(importRefusalText);
  }
  ::fcntl(sourceFd, F_SETFL, ::fcntl(sourceFd, F_GETFL) & ~O_NONBLOCK);
  if (auto prepared = prepareFoldersLocked(); !prepared) return std::unexpected(prepared.error());
  auto existing = recordsLocked();
  if (!existing) return std::unexpected(existing.error());
  if (existing->size() >= maximumItems) return archiveMessage(QStringLiteral("The Documents inbox is full (200 items)."));

  DocumentRecord record;
  record.id = QUuid::createUuid();
  record.importedAt = KestrelwoodCore::dateNow();
  record.filename = storedOriginalName(QString::fromStdString(source.filename().string()));
  const QString id = QString::fromStdString(uuidText(record.id));
  const ArchiveWalk walk(root_);
  auto items = walk.openFolder(QStringLiteral("Items"));
  if (!items) return std::unexpected(items.error());
  const std::string folderName = nameBytes(id);
  // Unlike makeSubfolder, an existing folder is an error here. The item folder has to be new,
  // because a failure further down deletes it with all it holds.
  if (::mkdirat(items->get(), folderName.c_str(), 0700) != 0) return systemFailure();

  // The steps that must succeed together run in one lambda, so each of their failures reaches the
  // same clean-up below.
  auto filed = [&]() -> DocumentResult<void> {
    auto folder = openSubfolder(items->get(), folderName);
    if (!folder) return std::unexpected(folder.error());
    auto copied = replaceAtomically(folder->get(), nameBytes(record.filename), [&](int fd) -> DocumentResult<void> {
      std::array<char, 65536> buffer{};
      std::uintmax_t total = 0;
      for (;;) {
        const int count = sequentialRead(sourceFd, buffer.data(), buffer.size());
        if (count < 0) return systemFailure();
        if (count == 0) return {};
        total += static_cast<std::uintmax_t>(count);
        // The size read earlier was a snapshot and the source may grow while it is copied, so the
        // limit is applied again to the bytes actually read. Returning an error here makes
        // replaceAtomically delete the temporary.
        if (total > maximumImportBytes) return archiveMessage(importRefusalText);
        if (!KestrelwoodCore::writeAll(fd, std::string_view(buffer.data(), static_cast<std::size_t>(count)))) {
          return systemFailure();
        }
      }
    });
    if (!copied) return copied;
    if (stop.stop_requested()) return std::unexpected(DocumentError::cancelled());
    // The record is saved before extraction starts, so a slow or failing extractor works on an
    // item that is already filed.
    return saveLocked(record);
  }();
  if (!filed) {
    std::error_code ignored;
    fs::remove_all(root_ / "Items" / folderName, ignored);
    return std::unexpected(filed.error());
  }

  // From here on the original is on disk. A failed extraction becomes a notice on the record and
  // the import still succeeds; a cancellation is returned as such.
  auto extraction = extractTextLocked(record, stop);
  if (!extraction && extraction.error().isCancellation()) return std::unexpected(extraction.error());
  record.extractionNotice =
      extraction ? extraction->notice
                 : QStringLiteral("Original filed locally. Text extraction failed; open Extraction.md for details or "
                                  "import a readable PDF, image, or text copy.");
  if (stop.stop_requested()) return std::unexpected(DocumentError::cancelled());
  // The second save puts the notice into Record.json and renders the review and the summaries
  // again.
  if (auto saved = saveLocked(record); !saved) return std::unexpected(saved.error());
  return record;
}

DocumentResult<void> DocumentArchive::save(const DocumentRecord& record) {
  std::lock_guard lock(mutex_);
  return saveLocked(record);
}

// Prepares "Items" and "Personal" but not the item's own folder, so a record whose folder does not
// exist fails with ENOENT. The files are replaced one by one: an error midway leaves the earlier
// ones in their new state.
DocumentResult<void> DocumentArchive::saveLocked(const DocumentRecord& record) {
  if (auto prepared = prepareFoldersLocked(); !prepared) return prepared;
  const ArchiveWalk walk(root_);
  const QString folder = QStringLiteral("Items/") + QString::fromStdString(uuidText(record.id));
  if (auto written = walk.write(encodeDocumentRecord(record), folder + QStringLiteral("/Record.json")); !written) {
    return written;
  }
  auto writeText = [&](const QString& text, const QString& path) {
    const QByteArray bytes = text.toUtf8();
    return walk.write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), path);
  };
  if (auto written = writeText(reviewMarkdown(record), folder + QStringLiteral("/Review.md")); !written) return written;
  // Read back from disk after Record.json was written, so the summaries include this change.
  // Moving this above the write would make them describe the previous state.
  auto all = recordsLocked();
  if (!all) return std::unexpected(all.error());
  if (auto written = writeText(statusMarkdown(*all), QStringLiteral("STATUS.md")); !written) return written;
  if (auto written = writeText(scheduleMarkdown(*all), QStringLiteral("SCHEDULE.md")); !written) return written;
  return writeText(missingInformationMarkdown(*all), QStringLiteral("Missing_Info.md"));
}

DocumentResult<std::vector<DocumentFact>> DocumentArchive::personalFacts() {
  std::lock_guard lock(mutex_);
  return personalFactsLocked();
}

DocumentResult<std::vector<DocumentFact>> DocumentArchive::personalFactsLocked() {
  auto bytes = ArchiveWalk(root_).readLimited(QStringLiteral("Personal/Information.md"), maximumPersonalInformationBytes);
  if (!bytes) {
    // No file means no facts yet, so a first savePersonalFacts can go ahead. Other errors are
    // passed on and stop that save.
    if (isMissing(bytes.error())) return std::vector<DocumentFact>{};
    return std::unexpected(bytes.error());
  }
  // Stateless makes a sequence cut off at the end of the file an error; otherwise the decoder
  // would hold it back for a next call.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // Converting to QString is what runs the decoder, so hasError() has a meaning only after this
  // line.
  const QString text = decoder.decode(QByteArrayView(bytes->data(), static_cast<qsizetype>(bytes->size())));
  if (decoder.hasError()) {
    return archiveMessage(
        QStringLiteral("Personal information is not valid UTF-8 text. This file has not been overwritten."));
  }
  return parsePersonalInformation(text);
}

DocumentResult<void> DocumentArchive::savePersonalFacts(const std::vector<DocumentFact>& facts, std::stop_token stop) {
  std::lock_guard lock(mutex_);
  if (stop.stop_requested()) return std::unexpected(DocumentError::cancelled());
  const QString text = personalInformationMarkdown(facts);
  // The rendered text is parsed before it is stored. Facts whose text could not be read back are
  // refused while the current file is still in place.
  if (auto parsed = parsePersonalInformation(text); !parsed) return std::unexpected(parsed.error());
  // A file the user broke by hand is kept rather than replaced.
  if (auto existing = personalFactsLocked(); !existing) return std::unexpected(existing.error());
  if (stop.stop_requested()) return std::unexpected(DocumentError::cancelled());
  if (auto prepared = prepareFoldersLocked(); !prepared) return prepared;
  const QByteArray bytes = text.toUtf8();
  return ArchiveWalk(root_).write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                  QStringLiteral("Personal/Information.md"));
}

DocumentResult<DocumentExtraction> DocumentArchive::extractText(const DocumentRecord& record, std::stop_token stop) {
  std::lock_guard lock(mutex_);
  return extractTextLocked(record, stop);
}

DocumentResult<DocumentExtraction> DocumentArchive::extractTextLocked(const DocumentRecord& record,
                                                                      std::stop_token stop) {
  const ArchiveWalk walk(root_);
  const QString folder = QStringLiteral("Items/") + QString::fromStdString(uuidText(record.id));
  auto extraction = [&]() -> DocumentResult<DocumentExtraction> {
    auto original = walk.openFile(folder + u'/' + record.filename);
    if (!original) return std::unexpected(original.error());
    if (!extractor_) return archiveMessage(QStringLiteral("No readable text was found."));
    // The path names the open descriptor, for example "/proc/self/fd/17", and is valid only while
    // `original` lives. The extractor therefore runs inside this lambda and must not keep the path
    // for later. As such a path shows no extension, the file name is passed separately.
    return extractor_(fs::path("/proc/self/fd") / std::to_string(original->get()), record.filename, stop);
  }();
  auto writeText = [&](const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return walk.write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                      folder + QStringLiteral("/Extraction.md"));
  };
  if (!extraction) {
    // An extractor may stop early with an error of its own, so a failure after a stop request also
    // counts as a cancellation. Extraction.md is then left as it was.
    if (extraction.error().isCancellation() || stop.stop_requested()) {
      return std::unexpected(DocumentError::cancelled());
    }
    if (auto written = writeText(extractionFailureMarkdown()); !written) return std::unexpected(written.error());
    // The extractor's error is returned even though the failure note was written. importFile uses
    // it to choose the notice.
    return extraction;
  }
  if (stop.stop_requested()) return std::unexpected(DocumentError::cancelled());
  if (auto written = writeText(extractionMarkdown(record, *extraction)); !written) {
    return std::unexpected(written.error());
  }
  return extraction;
}

DocumentResult<QString> DocumentArchive::writeFilledDraft(const DocumentRecord& record,
                                                          const std::vector<DocumentFill>& fills,
                                                          const std::vector<DocumentFact>& facts,
                                                          const DocumentExtraction& extraction, std::stop_token stop) {
  std::lock_guard lock(mutex_);
  if (stop.stop_requested()) return std::unexpected(DocumentError::cancelled());
  const QString folder = QStringLiteral("Items/") + QString::fromStdString(uuidText(record.id)) + u'/';
  // A new random UUID gives each draft its own name, so a new draft does not overwrite an earlier
  // one.
  const QString name = QStringLiteral("Draft-") + QString::fromStdString(uuidText(QUuid::createUuid())) +
                       QStringLiteral(".pdf");
  // The drawing callback works with paths rather than descriptors, so both are checked for links
  // before it is called. The draft does not exist yet and resolves to itself.
  auto draft = resolvedPath(folder + name);
  if (!draft) return std::unexpected(draft.error());
  auto original = resolvedPath(folder + record.filename);
  if (!original) return std::unexpected(original.error());
  if (!drawing_) return archiveMessage(QStringLiteral("Filled drafts are not available."));
  if (auto drawn = drawing_(*draft, *original, fills, facts, extraction, stop); !drawn) {
    return std::unexpected(drawn.error());
  }
  // The callback creates the file outside replaceAtomically, so its mode is set here. The call
  // also fails when the callback reported success but left no file at the path.
  if (::chmod(draft->c_str(), 0600) != 0) return systemFailure();
  return name;
}

}  // namespace Orvanta

/*
 * Unpacks a tar archive in two passes over the same file. The entry point makes sure libarchive is
 * loaded, then the first pass walks the headers and refuses the archive on the first unacceptable
 * one, and only after that does the second pass write to disk. Each pass opens its own reader,
 * because the archive is read forwards only. Failures travel back as translated messages, and the
 * handles free themselves on each early return.
 */
#include "app/shell/updates/UpdateArchive.h"

#include <QCoreApplication>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "app/platform/runtime/RuntimeLibrary.h"

namespace Orvanta {

namespace {

// libarchive is opened by the first unpacking: a start loads none of it.
#define ORVANTA_ARCHIVE_FUNCTIONS(X) \
  X(archive_entry_filetype) \
  X(archive_entry_hardlink) \
  X(archive_entry_pathname) \
  X(archive_entry_perm) \
  X(archive_entry_set_pathname) \
  X(archive_entry_set_perm) \
  X(archive_entry_size) \
  X(archive_entry_symlink) \
  X(archive_read_data_block) \
  X(archive_read_free) \
  X(archive_read_new) \
  X(archive_read_next_header) \
  X(archive_read_open_filename) \
  X(archive_read_support_filter_gzip) \
  X(archive_read_support_filter_xz) \
  X(archive_read_support_format_tar) \
  X(archive_write_close) \
  X(archive_write_data_block) \
  X(archive_write_disk_new) \
  X(archive_write_disk_set_options) \
  X(archive_write_finish_entry) \
  X(archive_write_free) \
  X(archive_write_header)

// The list above supplies the members of this table, so a libarchive function has to be added
// there before it can be called through libarchive().
ORVANTA_RUNTIME_FUNCTIONS(ArchiveFunctions, loadedArchive, "libarchive.so.13", ORVANTA_ARCHIVE_FUNCTIONS)

// Only once unpackUpdateArchive has loaded it.
const ArchiveFunctions& libarchive() { return *loadedArchive(); }

// Freeing goes through the loaded table too, so a handle must not exist before the library is
// loaded. A null handle never reaches the deleter.
struct ReaderDeleter {
  void operator()(archive* handle) const { libarchive().archive_read_free(handle); }
};
struct WriterDeleter {
  void operator()(archive* handle) const { libarchive().archive_write_free(handle); }
};
using Reader = std::unique_ptr<archive, ReaderDeleter>;
using Writer = std::unique_ptr<archive, WriterDeleter>;

QString archiveText(const char* message) { return QCoreApplication::translate("UpdateArchive", message); }

QString refused() { return archiveText("The update archive holds an entry that would leave its folder."); }

// A relative path that stays below the folder it is read in: no empty
// path, no leading "/", no ".." component.
bool staysInside(const std::filesystem::path& path) {
  // The root checks matter because joining an absolute path to the staging folder would replace
  // that folder instead of extending it.
  if (path.empty() || path.is_absolute() || path.has_root_name() || path.has_root_directory()) return false;
  for (const auto& part : path) {
    // Whole components are compared: "a/../b" is refused although it resolves inside, while "..a"
    // passes.
    if (part == "..") return false;
  }
  return true;
}

// A link's target resolved lexically from the link's own folder.
bool linkStaysInside(const std::filesystem::path& entry, const std::filesystem::path& target) {
  if (target.empty() || target.is_absolute()) return false;
  // Counts the folders between the root and the current position. For the entry "app/lib/x" it
  // starts at 2: the target "../../y" goes 1, 0, 1 and passes, "../../../y" reaches -1 and is
  // refused. Dipping below the root is refused even if later parts lead back in.
  int depth = 0;
  const auto folder = entry.parent_path();
  for (const auto& part : folder) {
    if (part != "." && !part.empty()) ++depth;
  }
  for (const auto& part : target) {
    if (part == "..") {
      if (--depth < 0) return false;
    } else if (part != "." && !part.empty()) {
      ++depth;
    }
  }
  return true;
}

Reader openReader(const std::filesystem::path& file) {
  Reader reader(libarchive().archive_read_new());
  // An empty Reader means failure, and callers must test for it. Only tar, plain or through gzip
  // or xz, is enabled.
  if (!reader) return {};
  libarchive().archive_read_support_format_tar(reader.get());
  libarchive().archive_read_support_filter_gzip(reader.get());
  libarchive().archive_read_support_filter_xz(reader.get());
  if (libarchive().archive_read_open_filename(reader.get(), file.c_str(), 64 * 1024) != ARCHIVE_OK) return {};
  return reader;
}

// First pass: look at every header, write nothing.
std::expected<void, QString> checkEntries(const std::filesystem::path& file, const UpdateArchiveLimits& limits) {
  Reader reader = openReader(file);
  if (!reader) return std::unexpected(archiveText("The update archive could not be opened."));
  std::uint64_t entries = 0;
  std::uint64_t bytes = 0;
  archive_entry* entry = nullptr;
  int status = ARCHIVE_OK;
  while ((status = libarchive().archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
    // Folders and links count as well: with a limit of 200,000, entry 200,001 is refused.
    if (++entries > limits.maximumEntries) return std::unexpected(archiveText("The update archive is too large."));
    const char* name = libarchive().archive_entry_pathname(entry);
    if (!name || !staysInside(name)) return std::unexpected(refused());
    // Tested before the type, since a hard link can otherwise pass as a regular file.
    if (libarchive().archive_entry_hardlink(entry)) return std::unexpected(refused());
    switch (libarchive().archive_entry_filetype(entry)) {
      case AE_IFREG:
        // Adds the size the header declares. A negative one counts as 0, as the unsigned cast
        // would turn it into a huge number.
        bytes += static_cast<std::uint64_t>(std::max<la_int64_t>(libarchive().archive_entry_size(entry), 0));
        if (bytes > limits.maximumUnpackedBytes) return std::unexpected(archiveText("The update archive is too large."));
        break;
      case AE_IFDIR: break;
      case AE_IFLNK: {
        const char* target = libarchive().archive_entry_symlink(entry);
        if (!target || !linkStaysInside(name, target)) return std::unexpected(refused());
        break;
      }
      default: return std::unexpected(refused());
    }
  }
  // Any status but a clean end, even a warning, lands here, as does an archive without entries.
  if (status != ARCHIVE_EOF || entries == 0) return std::unexpected(archiveText("The update archive is damaged."));
  return {};
}

std::expected<void, QString> extract(const std::filesystem::path& file, const std::filesystem::path& staging) {
  Reader reader = openReader(file);
  Writer writer(libarchive().archive_write_disk_new());
  if (!reader || !writer) return std::unexpected(archiveText("The update archive could not be opened."));
  // Without an owner flag, files belong to whoever unpacks. The ".." rule applies to the full
  // path, staging folder included.
  libarchive().archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                   ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                   ARCHIVE_EXTRACT_NO_OVERWRITE);
  // Entries were checked to be relative; they are written below the
  // staging folder by their full path.
  archive_entry* entry = nullptr;
  int status = ARCHIVE_OK;
  while ((status = libarchive().archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
    // The joined path is copied into its own string before the entry's name is replaced.
    const std::string target = (staging / libarchive().archive_entry_pathname(entry)).string();
    libarchive().archive_entry_set_pathname(entry, target.c_str());
    // Never set-user-id, set-group-id or sticky, whoever unpacks it.
    libarchive().archive_entry_set_perm(entry, libarchive().archive_entry_perm(entry) & 0777);
    if (libarchive().archive_write_header(writer.get(), entry) != ARCHIVE_OK) {
      return std::unexpected(archiveText("The update could not be unpacked."));
    }
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int read = ARCHIVE_OK;
    while ((read = libarchive().archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
      // The offset keeps the gaps of sparse files in place.
      if (libarchive().archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK) {
        return std::unexpected(archiveText("The update could not be unpacked."));
      }
    }
    if (read != ARCHIVE_EOF || libarchive().archive_write_finish_entry(writer.get()) != ARCHIVE_OK) {
      return std::unexpected(archiveText("The update could not be unpacked."));
    }
  }
  // Closing applies folder times and permissions that were held back, so its result is checked
  // here rather than lost when the handle is freed.
  if (status != ARCHIVE_EOF || libarchive().archive_write_close(writer.get()) != ARCHIVE_OK) {
    return std::unexpected(archiveText("The update archive is damaged."));
  }
  return {};
}

}  // namespace

std::expected<void, QString> unpackUpdateArchive(const std::filesystem::path& archive,
                                                 const std::filesystem::path& stagingFolder,
                                                 const UpdateArchiveLimits& limits) {
  // Must come first: libarchive() dereferences this pointer unchecked.
  if (!loadedArchive()) return std::unexpected(archiveText("The update archive could not be opened."));
  if (auto checked = checkEntries(archive, limits); !checked) return checked;
  return extract(archive, stagingFolder);
}

}  // namespace Orvanta

#pragma once
// File primitives every store uses: atomic replacement (temporary file in the
// same folder, fsync, rename, fsync of the folder), reads that refuse symbolic
// links and non-regular files, and an exclusive flock held by an RAII guard.
// All calls are safe from any thread; failures come back as std::error_code.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace KestrelwoodCore {

// Creates the folder and its parents; an existing folder is fine.
std::expected<void, std::error_code> createDirectories(const std::filesystem::path& folder, mode_t mode = 0700);

// A store's own folder: made with `mode` (its parents as createDirectories
// makes them) when missing, and refused with ELOOP when a symbolic link
// stands in its place, so a store never reads, writes or deletes through
// one, and so is a link between the data folder and it (a linked "AI
// Workspace"), before anything is made. Links above the data folder (a
// linked home) are the user's own layout. ENOTDIR when something other
// than a folder is there.
std::expected<void, std::error_code> createStoreFolder(const std::filesystem::path& folder, mode_t mode = 0700);
// The same refusal (ELOOP) for reading, listing or clearing a store's folder,
// which makes nothing: nothing there is fine.
std::expected<void, std::error_code> refuseLinkedStoreFolder(const std::filesystem::path& folder);

// Replaces `target` by `bytes` in one step. A symbolic link or a non-regular
// file at `target` is refused (ELOOP / EINVAL) and left untouched.
std::expected<void, std::error_code> writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                                         mode_t mode = 0600);

// The temporary of one atomic write of the file `name` in the open folder
// `folder`, for stores that write from descriptors: named and marked as
// writeFileAtomically's own (".<name>.<ten lowercase letters or digits>.tmp"
// and the mark removeStaleTemporaries looks for), so that what a crash
// leaves is swept at a later start. `fd` is the caller's to close; it keeps
// the temporary's flock until then.
struct AtomicWriteTemporary {
  int fd = -1;
  std::string name;
  bool marked = false;
};
std::expected<AtomicWriteTemporary, std::error_code> createAtomicWriteTemporary(int folder, std::string_view name,
                                                                                mode_t mode = 0600);
// Gives the filled temporary `mode`, syncs it and takes its mark off, so the
// file the rename then publishes carries nothing.
std::expected<void, std::error_code> sealAtomicWriteTemporary(const AtomicWriteTemporary& temporary,
                                                               mode_t mode = 0600);

// Reads a whole regular file without following a symbolic link.
// A missing file gives ENOENT.
std::expected<std::string, std::error_code> readRegularFile(const std::filesystem::path& path);

// Reads a regular file as readRegularFile() does, handing each piece to
// `piece` with the file's size when opened; nothing of it is held here.
std::expected<void, std::error_code> readRegularFileInPieces(
    const std::filesystem::path& path, const std::function<void(std::string_view piece, std::size_t fileSize)>& piece);

// Opens (creating when missing) a regular file without following links; the
// descriptor is close-on-exec. The caller owns the descriptor.
std::expected<int, std::error_code> openRegularFile(const std::filesystem::path& path, int flags, mode_t mode = 0600);

// Cuts the open file at `offset`, writes `bytes` there and syncs it to
// storage, so whatever a crash left past `offset` is overwritten, never kept.
std::expected<void, std::error_code> replaceTail(int fd, std::uint64_t offset, std::string_view bytes);

// Moves a damaged file to "<file>.corrupt", else "<file>.corrupt-2" and on,
// never over an earlier copy (the rename refuses to replace), so every
// damaged generation stays for inspection. EEXIST once every spare name is taken.
std::expected<std::filesystem::path, std::error_code> moveAsideAsCorrupt(const std::filesystem::path& file,
                                                                          int attempts = 1000);
// The same for `name` in the open folder `folder`, for stores that walk from
// descriptors; gives the name it was moved to.
std::expected<std::string, std::error_code> moveAsideAsCorrupt(int folder, const std::string& name,
                                                               int attempts = 1000);

std::error_code lastErrno();

// Writes all of `bytes` to the descriptor, retrying interrupted and short
// writes; false with errno set on failure.
bool writeAll(int fd, std::string_view bytes);

// Holds an exclusive flock on a descriptor until destruction.
class FileLock {
 public:
  // Opens `lockPath` (0600, created when missing) and waits for the lock.
  static std::expected<FileLock, std::error_code> acquire(const std::filesystem::path& lockPath);
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace KestrelwoodCore

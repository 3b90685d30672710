#include "core/AtomicFile.h"
#include "core/StaleTemporaries.h"
#include "core/platform/ApplicationSupport.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cerrno>
#include <memory>
#include <random>

namespace KestrelwoodCore {

namespace {
constexpr const char* atomicWriteTemporaryMark = "user.kestrelwood.atomic-write";
}  // namespace

std::error_code lastErrno() {
  const int code = errno;
  return std::error_code(code == 0 ? EIO : code, std::generic_category());
}

std::expected<std::string, std::error_code> moveAsideAsCorrupt(int folder, const std::string& name, int attempts) {
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    const std::string aside = name + (attempt == 1 ? std::string(".corrupt") : ".corrupt-" + std::to_string(attempt));
    if (::renameat2(folder, name.c_str(), folder, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    if (errno != EEXIST) return std::unexpected(lastErrno());
  }
  return std::unexpected(std::make_error_code(std::errc::file_exists));
}

std::expected<std::filesystem::path, std::error_code> moveAsideAsCorrupt(const std::filesystem::path& file,
                                                                          int attempts) {
  auto aside = moveAsideAsCorrupt(AT_FDCWD, file.string(), attempts);
  if (!aside) return std::unexpected(aside.error());
  return std::filesystem::path(*aside);
}

std::expected<void, std::error_code> createDirectories(const std::filesystem::path& folder, mode_t mode) {
  std::error_code ec;
  if (folder.empty()) return {};
  if (std::filesystem::is_directory(folder, ec)) return {};
  std::filesystem::path partial;
  for (const auto& element : folder) {
    partial /= element;
    if (::mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) return std::unexpected(lastErrno());
  }
  if (!std::filesystem::is_directory(folder, ec)) return std::unexpected(std::make_error_code(std::errc::not_a_directory));
  return {};
}

namespace {

std::filesystem::path storeFolderItself(const std::filesystem::path& folder) {
  const std::filesystem::path normal = folder.lexically_normal();
  return normal.has_filename() ? normal : normal.parent_path();
}

std::unexpected<std::error_code> linkedStoreFolder() {
  return std::unexpected(std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

}  // namespace

std::expected<void, std::error_code> createStoreFolder(const std::filesystem::path& folder, mode_t mode) {
  const std::filesystem::path own = storeFolderItself(folder);
  // A linked folder above it inside the program's own (a linked "AI
  // Workspace") would put the store where the link points.
  if (leadsThroughLinkBelowOwnFolders(own)) return linkedStoreFolder();
  if (auto parents = createDirectories(own.parent_path()); !parents) return parents;
  if (::mkdir(own.c_str(), mode) != 0 && errno != EEXIST) return std::unexpected(lastErrno());
  struct stat status {};
  if (::lstat(own.c_str(), &status) != 0) return std::unexpected(lastErrno());
  if (S_ISLNK(status.st_mode)) return linkedStoreFolder();
  if (!S_ISDIR(status.st_mode)) return std::unexpected(std::make_error_code(std::errc::not_a_directory));
  return {};
}

std::expected<void, std::error_code> refuseLinkedStoreFolder(const std::filesystem::path& folder) {
  const std::filesystem::path own = storeFolderItself(folder);
  if (leadsThroughLinkBelowOwnFolders(own)) return linkedStoreFolder();
  struct stat status {};
  if (::lstat(own.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) return linkedStoreFolder();
  return {};
}

std::expected<int, std::error_code> openRegularFile(const std::filesystem::path& path, int flags, mode_t mode) {
  // O_NONBLOCK so that a FIFO or device in the file's place is refused at
  // once instead of hanging the open; it is cleared again for regular files.
  const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, mode);
  if (fd < 0) return std::unexpected(lastErrno());
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    auto error = lastErrno();
    ::close(fd);
    return std::unexpected(error);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  }
  if ((flags & O_NONBLOCK) == 0) {
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
      auto error = lastErrno();
      ::close(fd);
      return std::unexpected(error);
    }
  }
  return fd;
}

std::expected<void, std::error_code> readRegularFileInPieces(
    const std::filesystem::path& path, const std::function<void(std::string_view piece, std::size_t fileSize)>& piece) {
  auto fd = openRegularFile(path, O_RDONLY);
  if (!fd) return std::unexpected(fd.error());
  struct stat status{};
  const std::size_t size = ::fstat(*fd, &status) == 0 && status.st_size > 0 ? static_cast<std::size_t>(status.st_size) : 0;
  // One buffer reused: a huge file passes through the cache, never held. A
  // small file (a settings file, a kernel value read every second) gets a
  // buffer of its own size plus the byte that finds its end, not a block
  // that malloc maps and unmaps at each read; the kernel's files that give
  // no size, a few pages.
  constexpr std::size_t largestPiece = 1024 * 1024;
  constexpr std::size_t piecesOfUnsizedFiles = 16 * 1024;
  const std::size_t pieceBytes = size == 0 ? piecesOfUnsizedFiles : std::min(largestPiece, size + 1);
  const auto buffer = std::make_unique_for_overwrite<char[]>(pieceBytes);
  for (;;) {
    const ssize_t n = ::read(*fd, buffer.get(), pieceBytes);
    if (n < 0) {
      if (errno == EINTR) continue;
      auto error = lastErrno();
      ::close(*fd);
      return std::unexpected(error);
    }
    if (n == 0) break;
    piece(std::string_view(buffer.get(), static_cast<std::size_t>(n)), size);
  }
  ::close(*fd);
  return {};
}

std::expected<std::string, std::error_code> readRegularFile(const std::filesystem::path& path) {
  std::string bytes;
  auto read = readRegularFileInPieces(path, [&](std::string_view piece, std::size_t fileSize) {
    // Sized once: a large file read into a growing string was copied at
    // every doubling and faulted in twice.
    if (bytes.empty()) bytes.reserve(fileSize + 1);
    bytes.append(piece);
  });
  if (!read) return std::unexpected(read.error());
  return bytes;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

namespace {

std::string randomSuffix() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int i = 0; i < 10; ++i) suffix += alphabet[generator() % (sizeof alphabet - 1)];
  return suffix;
}

// ".<name>." before the suffix; a name near the 255-byte limit is cut, so
// its temporary's name still fits.
std::string temporaryPrefix(std::string_view name) {
  constexpr std::size_t longestNamePart = 200;
  std::string prefix = ".";
  prefix.append(name.substr(0, longestNamePart)).append(".");
  return prefix;
}

}  // namespace

std::expected<AtomicWriteTemporary, std::error_code> createAtomicWriteTemporary(int folder, std::string_view name,
                                                                                mode_t mode) {
  AtomicWriteTemporary temporary;
  // Another name where one is taken, as mkstemp does: a forked child draws
  // the same suffixes as its parent.
  for (int attempt = 0; attempt < 100 && temporary.fd < 0; ++attempt) {
    temporary.name = temporaryPrefix(name) + randomSuffix() + ".tmp";
    temporary.fd = ::openat(folder, temporary.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (temporary.fd < 0 && errno != EEXIST) break;
  }
  if (temporary.fd < 0) return std::unexpected(lastErrno());
  // Held until the descriptor closes, so that a clean-up at another start
  // never takes a temporary still being written.
  ::flock(temporary.fd, LOCK_EX | LOCK_NB);
  // The mark by which that clean-up knows a temporary as a writer's own,
  // not a user's file that only looks like one.
  temporary.marked = ::fsetxattr(temporary.fd, atomicWriteTemporaryMark, "1", 1, XATTR_CREATE) == 0;
  return temporary;
}

std::expected<void, std::error_code> sealAtomicWriteTemporary(const AtomicWriteTemporary& temporary, mode_t mode) {
  if (::fchmod(temporary.fd, mode) != 0 || ::fsync(temporary.fd) != 0) return std::unexpected(lastErrno());
  if (temporary.marked) ::fremovexattr(temporary.fd, atomicWriteTemporaryMark);
  return {};
}

std::expected<void, std::error_code> writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                                         mode_t mode) {
  struct stat existing {};
  if (::lstat(target.c_str(), &existing) == 0) {
    if (S_ISLNK(existing.st_mode)) return std::unexpected(std::make_error_code(std::errc::too_many_symbolic_link_levels));
    if (!S_ISREG(existing.st_mode)) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  }
  const auto folderPath = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  const int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return std::unexpected(lastErrno());
  const std::string name = target.filename().string();
  auto temporary = createAtomicWriteTemporary(folder, name, mode);
  std::expected<void, std::error_code> written;
  if (!temporary) {
    written = std::unexpected(temporary.error());
  } else {
    if (!writeAll(temporary->fd, bytes)) written = std::unexpected(lastErrno());
    if (written) written = sealAtomicWriteTemporary(*temporary, mode);
    ::close(temporary->fd);
    if (written && ::renameat(folder, temporary->name.c_str(), folder, name.c_str()) != 0) {
      written = std::unexpected(lastErrno());
    }
    if (!written) ::unlinkat(folder, temporary->name.c_str(), 0);
  }
  if (written) ::fsync(folder);
  ::close(folder);
  return written;
}

bool isAtomicWriteTemporaryName(std::string_view name) {
  constexpr std::string_view ending = ".tmp";
  constexpr std::size_t suffixLength = 10;
  // "." + at least one character of the name + "." + suffix + ".tmp"
  if (name.size() < 1 + 1 + 1 + suffixLength + ending.size() || name.front() != '.' ||
      !name.ends_with(ending)) {
    return false;
  }
  const std::string_view rest = name.substr(0, name.size() - ending.size());
  const std::string_view suffix = rest.substr(rest.size() - suffixLength);
  if (rest[rest.size() - suffixLength - 1] != '.') return false;
  return std::all_of(suffix.begin(), suffix.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

namespace {

enum class WriterMark { required, notRequired };

// The temporary `name` in the open folder, when it is stale and free.
bool removeIfStale(int folder, const std::string& name, std::chrono::seconds minimumAge, WriterMark writerMark) {
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool removed = false;
  char mark = 0;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      (writerMark == WriterMark::notRequired ||
       ::fgetxattr(fd, atomicWriteTemporaryMark, &mark, sizeof mark) == 1) &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    const auto changed = std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec);
    if (std::chrono::system_clock::now() - changed >= minimumAge) {
      // The same file still under that name: not one renamed in since.
      struct stat named {};
      removed = ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == info.st_ino &&
                named.st_dev == info.st_dev && ::unlinkat(folder, name.c_str(), 0) == 0;
    }
  }
  ::close(fd);
  return removed;
}

}  // namespace

std::size_t removeStaleTemporaries(const std::filesystem::path& folder, std::chrono::seconds minimumAge) {
  std::size_t removed = 0;
  std::error_code error;
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, error))) return 0;
  const auto options = std::filesystem::directory_options::skip_permission_denied;
  std::filesystem::recursive_directory_iterator entries(folder, options, error);
  for (const std::filesystem::recursive_directory_iterator end; !error && entries != end; entries.increment(error)) {
    const std::string name = entries->path().filename().string();
    if (!isAtomicWriteTemporaryName(name)) continue;
    std::error_code typeError;
    if (entries->symlink_status(typeError).type() != std::filesystem::file_type::regular) continue;
    const int parent = ::open(entries->path().parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (parent < 0) continue;
    if (removeIfStale(parent, name, minimumAge, WriterMark::required)) ++removed;
    ::close(parent);
  }
  return removed;
}

std::size_t removeStaleTemporariesOf(const std::filesystem::path& file, std::chrono::seconds minimumAge) {
  const auto folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  const std::string prefix = temporaryPrefix(file.filename().string());
  const int parent = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (parent < 0) return 0;
  std::size_t removed = 0;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, std::filesystem::directory_options::skip_permission_denied, error);
  for (const std::filesystem::directory_iterator end; !error && entries != end; entries.increment(error)) {
    const std::string name = entries->path().filename().string();
    if (!name.starts_with(prefix) || !isAtomicWriteTemporaryName(name) ||
        name.size() != prefix.size() + 10 + std::string_view(".tmp").size()) {
      continue;
    }
    // The temporary form of one file's own name is that file's writer's
    // whether or not a mark was set: a kill before the mark, or a file system
    // without extended attributes, leaves it unmarked.
    if (removeIfStale(parent, name, minimumAge, WriterMark::notRequired)) ++removed;
  }
  ::close(parent);
  return removed;
}

std::expected<void, std::error_code> replaceTail(int fd, std::uint64_t offset, std::string_view bytes) {
  const auto start = static_cast<off_t>(offset);
  if (::ftruncate(fd, start) != 0 || ::lseek(fd, start, SEEK_SET) < 0 || !writeAll(fd, bytes) || ::fsync(fd) != 0) {
    return std::unexpected(lastErrno());
  }
  return {};
}

std::expected<FileLock, std::error_code> FileLock::acquire(const std::filesystem::path& lockPath) {
  auto fd = openRegularFile(lockPath, O_RDWR | O_CREAT, 0600);
  if (!fd) return std::unexpected(fd.error());
  while (::flock(*fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    auto error = lastErrno();
    ::close(*fd);
    return std::unexpected(error);
  }
  return FileLock(*fd);
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) {
      ::flock(fd_, LOCK_UN);
      ::close(fd_);
    }
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FileLock::~FileLock() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
}

}  // namespace KestrelwoodCore

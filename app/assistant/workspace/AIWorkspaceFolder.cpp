/*
 * Does file system work relative to one held folder descriptor, so a folder keeps its identity
 * even if its path is renamed while work goes on. openRoot gives the first descriptor, openFolder
 * steps down from it one name at a time, and the other calls act on entries of the folder reached.
 * Failures are read from errno straight after the failing call and returned as values. The class
 * shares no state between objects beyond the disk itself, so callers that check an entry and then
 * act on it must still handle the entry changing in between.
 */
#include "app/assistant/workspace/AIWorkspaceFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>

#include "core/AtomicFile.h"

namespace Orvanta {

namespace {

// Must be called before anything else can change errno. A failure that left errno at 0 becomes
// EIO, because an error_code of 0 would read as success. The generic category lets callers compare
// the result with std::errc values.
std::error_code lastError() {
  const int code = errno;
  return {code == 0 ? EIO : code, std::generic_category()};
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Gives up ownership, so the destructor will not close the number a second time.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The leading dot keeps a leftover temporary file out of the workspace listing. The name is 9 + 16
// + 4 = 29 characters, which fits the buffer with its final zero. A generator per thread needs no
// lock.
std::string temporaryName() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  char name[40];
  std::snprintf(name, sizeof name, ".orvanta-%016llx.tmp", static_cast<unsigned long long>(random()));
  return name;
}

}  // namespace

std::expected<AIWorkspaceFolder, std::error_code> AIWorkspaceFolder::openRoot(const std::filesystem::path& path) {
  if (path.empty()) return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::unexpected(lastError());
  return AIWorkspaceFolder(fd);
}

AIWorkspaceFolder::AIWorkspaceFolder(AIWorkspaceFolder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

// The folder held so far is closed first, which lets a walk assign the next folder over the
// current one without leaking descriptors. The self check keeps an object from closing its own
// descriptor.
AIWorkspaceFolder& AIWorkspaceFolder::operator=(AIWorkspaceFolder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

AIWorkspaceFolder::~AIWorkspaceFolder() {
  if (fd_ >= 0) ::close(fd_);
}

// The name must already be a single checked component: openat would itself resolve "a/b" or "..",
// and O_NOFOLLOW guards the last component alone.
std::expected<AIWorkspaceFolder, std::error_code> AIWorkspaceFolder::openFolder(const std::string& name) const {
  const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::unexpected(lastError());
  return AIWorkspaceFolder(fd);
}

std::expected<void, std::error_code> AIWorkspaceFolder::makeFolder(const std::string& name, mode_t mode) const {
  if (::mkdirat(fd_, name.c_str(), mode) != 0) return std::unexpected(lastError());
  return {};
}

std::expected<std::optional<struct stat>, std::error_code> AIWorkspaceFolder::status(const std::string& name) const {
  struct stat info {};
  if (::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    // A missing entry is a normal answer, told apart from a failed lookup: callers test the outer
    // value for an error first, then the inner one for existence.
    if (errno == ENOENT) return std::optional<struct stat>();
    return std::unexpected(lastError());
  }
  return std::optional<struct stat>(info);
}

std::expected<AIWorkspaceFolder::FileRead, std::error_code> AIWorkspaceFolder::readFile(const std::string& name,
                                                                                        std::size_t limit) const {
  // O_NONBLOCK: a FIFO in the file's place must not hang the open.
  Descriptor fd(::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected(lastError());
  FileRead result;
  if (::fstat(fd.get(), &result.info) != 0) return std::unexpected(lastError());
  if (!S_ISREG(result.info.st_mode)) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  // Returned as a success with `read` still false. The caller finds the reason in `info`, and
  // should test the link count first, since either cause gives the same flag.
  if (result.info.st_nlink > 1 || static_cast<std::uintmax_t>(result.info.st_size) > limit) return result;
  // Now that the file is known to be regular, the descriptor goes back to ordinary blocking reads.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return std::unexpected(lastError());
  // Read one byte past the limit so that a file that grew meanwhile is
  // still found too large.
  char buffer[65536];
  while (result.bytes.size() <= limit) {
    // With a limit of 10 at most 11 bytes are taken: the eleventh ends the loop, and the result is
    // then marked as not read and emptied.
    const std::size_t wanted = std::min(sizeof buffer, limit + 1 - result.bytes.size());
    const ssize_t n = ::read(fd.get(), buffer, wanted);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(lastError());
    }
    if (n == 0) break;
    result.bytes.append(buffer, static_cast<std::size_t>(n));
  }
  result.info.st_size = static_cast<off_t>(result.bytes.size());
  result.read = result.bytes.size() <= limit;
  if (!result.read) result.bytes.clear();
  return result;
}

std::expected<void, std::error_code> AIWorkspaceFolder::writeFile(const std::string& name, std::string_view bytes,
                                                                  Replacing replacing, mode_t mode) const {
  std::string temporary;
  int raw = -1;
  // O_EXCL makes a taken name fail with EEXIST, which leads to a new random name, up to 8 times.
  // Other errors end the write at once.
  for (int attempt = 0; attempt < 8 && raw < 0; ++attempt) {
    temporary = temporaryName();
    raw = ::openat(fd_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (raw < 0 && errno != EEXIST) return std::unexpected(lastError());
  }
  if (raw < 0) return std::unexpected(std::make_error_code(std::errc::file_exists));
  Descriptor fd(raw);
  // The error is taken from errno as the argument, before unlinkat here can overwrite it.
  const auto fail = [&](std::error_code error) -> std::expected<void, std::error_code> {
    ::unlinkat(fd_, temporary.c_str(), 0);
    return std::unexpected(error);
  };
  if (!KestrelwoodCore::writeAll(fd.get(), bytes) || ::fsync(fd.get()) != 0) return fail(lastError());
  // Closing is checked too, since a write error may surface only then. The descriptor is released
  // first, so it is not closed again whatever close returns.
  if (::close(fd.release()) != 0) return fail(lastError());
  const unsigned flags = replacing == Replacing::refused ? RENAME_NOREPLACE : 0;
  if (::renameat2(fd_, temporary.c_str(), fd_, name.c_str(), flags) != 0) return fail(lastError());
  ::fsync(fd_);
  return {};
}

std::expected<void, std::error_code> AIWorkspaceFolder::move(const std::string& name, const AIWorkspaceFolder& target,
                                                             const std::string& targetName) const {
  if (::renameat2(fd_, name.c_str(), target.fd_, targetName.c_str(), RENAME_NOREPLACE) != 0) {
    return std::unexpected(lastError());
  }
  ::fsync(fd_);
  // A move within one folder object needs a single sync; between two, both folders' entries have
  // changed.
  if (target.fd_ != fd_) ::fsync(target.fd_);
  return {};
}

std::expected<std::vector<std::string>, std::error_code> AIWorkspaceFolder::entryNames() const {
  // fdopendir takes over the descriptor it is given: hand it a copy.
  const int copy = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return std::unexpected(lastError());
  DIR* directory = ::fdopendir(copy);
  if (directory == nullptr) {
    auto error = lastError();
    ::close(copy);
    return std::unexpected(error);
  }
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on failure, and leaves errno alone at the end, so
    // it must be cleared before each call to tell the two apart.
    errno = 0;
    const dirent* entry = ::readdir(directory);
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  // Saved before closedir, which may change errno.
  const int readError = errno;
  ::closedir(directory);
  if (readError != 0) return std::unexpected(std::error_code(readError, std::generic_category()));
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace Orvanta

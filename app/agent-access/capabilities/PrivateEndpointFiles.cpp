/*
 * Wraps POSIX file and socket calls and turns their failures into capability errors. The folder
 * and item checks use lstat and compare owner and exact mode, while reading opens the file first
 * and inspects the descriptor. Writing fills a fresh temporary file and renames it into place. The
 * functions share no state, and errno is taken before any cleanup call that could overwrite it.
 */
#include "app/agent-access/capabilities/PrivateEndpointFiles.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "core/UUID.h"
#include "core/platform/ApplicationSupport.h"
#include "core/AtomicFile.h"

namespace Orvanta::PrivateEndpointFiles {

namespace fs = std::filesystem;

namespace {

std::unexpected<OrvanCapabilityError> fails(OrvanSystemError error) {
  return std::unexpected<OrvanCapabilityError>(std::move(error));
}

}  // namespace

// A negative value marks a failed open, which leaves nothing to close.
FileDescriptor::~FileDescriptor() {
  if (value >= 0) ::close(value);
}

// For example, ENOENT on /run/a gives "/run/a: No such file or directory (ENOENT)".
OrvanSystemError errnoError(int number, const fs::path& path) {
  return {path.string() + ": " + strerrordesc_np(number) + " (" + strerrorname_np(number) + ")"};
}

std::unexpected<OrvanCapabilityError> errnoFailure(int number, const fs::path& path) {
  return std::unexpected<OrvanCapabilityError>(errnoError(number, path));
}

// The spare byte separates a full file from one that is too long. With a limit of 4 the buffer
// holds 5: a 4-byte file returns 4 bytes, a 9-byte file returns 5 and the caller sees the excess.
OrvanCapabilityResult<std::string> readUpTo(int descriptor, std::size_t limit, const fs::path& path) {
  std::string bytes(limit + 1, '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t count = ::read(descriptor, bytes.data() + filled, bytes.size() - filled);
    // A signal interrupted the call before any byte was read, so it is simply repeated.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errnoFailure(errno, path);
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  bytes.resize(filled);
  return bytes;
}

OrvanSystemError corruptFileError(const fs::path& file) {
  return {"The file “" + file.filename().string() + "” couldn’t be opened because it isn’t in the correct format."};
}

OrvanSystemError noPermissionError(const fs::path& file) {
  return {"The file “" + file.filename().string() +
          "” couldn’t be opened because you don’t have permission to view it."};
}

bool isCleanOfSymbolicLinks(const fs::path& path) { return KestrelwoodCore::isCleanOfSymbolicLinks(path); }

OrvanCapabilityResult<fs::path> socketFolder(std::string_view prefix, std::string_view owner) {
  auto folder = KestrelwoodCore::endpointSocketFolder(prefix, owner);
  if (!folder) return fails(OrvanSystemError{std::string(KestrelwoodCore::message(folder.error()))});
  return std::move(*folder);
}

OrvanCapabilityResult<void> preparePrivateFolder(const fs::path& folder) {
  if (auto made = KestrelwoodCore::createDirectories(folder.parent_path()); !made) {
    return errnoFailure(made.error().value(), folder.parent_path());
  }
  // Only the folder itself is made private; an existing one is checked, never repaired.
  if (::mkdir(folder.c_str(), 0700) == 0) {
    if (::chmod(folder.c_str(), 0700) != 0) return errnoFailure(errno, folder);  // the umask may have taken bits
  } else if (errno != EEXIST) {
    return errnoFailure(errno, folder);
  }
  // New and existing folders pass through the same test. As lstat does not follow links, a link in
  // the folder's place fails the directory check.
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0) return errnoFailure(errno, folder);
  // The mask covers the setuid, setgid and sticky bits too, so 02700 is refused as well as 0755.
  if (!S_ISDIR(status.st_mode) || status.st_uid != ::getuid() || (status.st_mode & 07777) != 0700) {
    return fails(noPermissionError(folder));
  }
  return {};
}

// The item's type is not tested, so folders and files can both be checked. The mode must match
// exactly: 0400 fails where 0600 is asked.
OrvanCapabilityResult<void> verifyPrivateItem(const fs::path& path, mode_t mode) {
  if (!isCleanOfSymbolicLinks(path)) return fails(noPermissionError(path));
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return errnoFailure(errno, path);
  if (status.st_uid != ::getuid() || (status.st_mode & 07777) != mode) return fails(noPermissionError(path));
  return {};
}

OrvanCapabilityResult<void> probeLeftoverSocket(const fs::path& socket) {
  struct stat status {};
  if (::lstat(socket.c_str(), &status) != 0) return {};
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return errnoFailure(EIO, socket);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = socket.string();
  std::memcpy(address.sun_path, text.data(), std::min(text.size(), sizeof address.sun_path - 1));
  const int result = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  // Kept now because close() may change errno.
  const int number = errno;
  ::close(descriptor);
  // Refusal means the file exists but nothing listens on it. This is the one outcome that deletes
  // the file.
  if (result != 0 && number == ECONNREFUSED) {
    ::unlink(socket.c_str());
    return {};
  }
  return capabilityFailure("runtime_in_use", "Another app instance owns agent access.");
}

OrvanCapabilityResult<std::string> readPrivateFile(const fs::path& file, std::size_t limit) {
  // O_NOFOLLOW makes a link at the last component fail with ELOOP, reported below as a corrupt
  // file. O_NONBLOCK keeps a FIFO from blocking the open until the type check can reject it.
  FileDescriptor descriptor{::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
  if (descriptor.value < 0) {
    if (errno == ELOOP) return fails(corruptFileError(file));
    return errnoFailure(errno, file);
  }
  struct stat status {};
  // Asks about the opened file, so replacing the path in between cannot change what is being
  // judged.
  if (::fstat(descriptor.value, &status) != 0) return errnoFailure(errno, file);
  if (!S_ISREG(status.st_mode) || static_cast<std::size_t>(status.st_size) > limit)
    return fails(corruptFileError(file));
  auto bytes = readUpTo(descriptor.value, limit, file);
  if (!bytes) return bytes;
  // The file may have grown since its size was taken; the extra byte from readUpTo() reveals that.
  if (bytes->size() > limit) return fails(corruptFileError(file));
  return bytes;
}

OrvanCapabilityResult<void> writePrivateFile(const fs::path& file, std::string_view bytes) {
  // Staying in the target's folder keeps the rename within one file system, and the random part
  // keeps two writers apart: "grant" becomes ".grant.<UUID>".
  const fs::path temporary =
      file.parent_path() / ("." + file.filename().string() + "." + KestrelwoodCore::UUID::random().uuidString());
  FileDescriptor descriptor{::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
  if (descriptor.value < 0) return errnoFailure(errno, file);
  const auto failed = [&](int number) {
    ::unlink(temporary.c_str());
    return errnoFailure(number, file);
  };
  std::size_t written = 0;
  // write() may take only part of the bytes, so the loop continues from what was accepted.
  while (written < bytes.size()) {
    const ssize_t count = ::write(descriptor.value, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return failed(errno);
    written += static_cast<std::size_t>(count);
  }
  // The umask may have removed bits at creation, hence the explicit mode. Syncing before the
  // rename keeps the new name from pointing at contents that have not reached the disk.
  if (::fchmod(descriptor.value, 0600) != 0 || ::fsync(descriptor.value) != 0) return failed(errno);
  // Replaces the target in one step: a reader opens either the old file or the complete new one.
  if (::rename(temporary.c_str(), file.c_str()) != 0) return failed(errno);
  return {};
}

}  // namespace Orvanta::PrivateEndpointFiles

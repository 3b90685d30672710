#include "fan-helper/RecoveryJournal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace KestrelwoodFanHelper {

namespace {
bool isRootOnly(const struct stat& info) { return info.st_uid == 0 && (info.st_mode & 077) == 0; }
}  // namespace

std::expected<std::unique_ptr<RecoveryJournal>, FanBoostHardwareError> RecoveryJournal::open(
    const std::filesystem::path& folder) {
  using Error = FanBoostHardwareError;
  if (::geteuid() != 0) return std::unexpected(Error::rejected);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(Error::unavailable);

  const UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folderFd) return std::unexpected(Error::unavailable);
  struct stat folderInfo {};
  if (::fstat(folderFd.get(), &folderInfo) != 0) return std::unexpected(Error::unavailable);
  if (!isRootOnly(folderInfo)) return std::unexpected(Error::rejected);

  UniqueFd fd(::openat(folderFd.get(), fileName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return std::unexpected(Error::unavailable);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !isRootOnly(info) || !S_ISREG(info.st_mode) || info.st_nlink != 1 ||
      ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    return std::unexpected(Error::rejected);
  }

  unsigned char byte = 0;
  ssize_t count;
  do {
    count = ::pread(fd.get(), &byte, 1, 0);
  } while (count < 0 && errno == EINTR);
  if (count < 0 || (count == 1 && byte > 1)) return std::unexpected(Error::invalidReading);
  return std::unique_ptr<RecoveryJournal>(new RecoveryJournal(std::move(fd), count == 1 && byte == 1));
}

FanBoostResult RecoveryJournal::setNeedsRestoration(bool value) {
  const unsigned char byte = value ? 1 : 0;
  ssize_t written;
  do {
    written = ::pwrite(fd_.get(), &byte, 1, 0);
  } while (written < 0 && errno == EINTR);
  if (written != 1 || ::ftruncate(fd_.get(), 1) != 0 || ::fsync(fd_.get()) != 0) {
    return std::unexpected(FanBoostHardwareError::unavailable);
  }
  needsRestoration_ = value;
  return {};
}

}  // namespace KestrelwoodFanHelper

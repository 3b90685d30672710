/*
 * Opens, checks and locks a one-byte file that records whether automatic fan control must still be
 * restored. open() works from the folder inwards and reads the byte last, once the lock is held.
 * setNeedsRestoration() changes the cached flag only after the new byte has been synced, and
 * needsRestoration() answers from that flag without touching the file.
 */
#include "fan-helper/RecoveryJournal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace KestrelwoodFanHelper {

namespace {

// Any group or other bit fails the test: 0600 and 0700 pass, 0640 does not.
bool isRootOnly(const struct stat& info) { return info.st_uid == 0 && (info.st_mode & 077) == 0; }

std::string ownerAndMode(const struct stat& info) {
  char text[64];
  std::snprintf(text, sizeof text, "owner %u, mode %04o", static_cast<unsigned>(info.st_uid),
                static_cast<unsigned>(info.st_mode & 07777));
  return text;
}

std::unexpected<RecoveryJournalRefusal> refuse(FanBoostHardwareError error, std::string reason) {
  return std::unexpected(RecoveryJournalRefusal{error, std::move(reason)});
}

// Reads errno, so it must be called before anything else can change it.
std::unexpected<RecoveryJournalRefusal> failedCall(const char* what) {
  return refuse(FanBoostHardwareError::unavailable, std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

std::expected<std::unique_ptr<RecoveryJournal>, RecoveryJournalRefusal> RecoveryJournal::open(
    const std::filesystem::path& folder) {
  using Error = FanBoostHardwareError;
  if (::geteuid() != 0) return refuse(Error::rejected, "the helper does not run as root");
  // An existing folder is accepted here, but its owner and mode are checked below and not
  // corrected.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return failedCall("the folder cannot be made");

  // The checks and openat() use this descriptor, so they concern the same folder even if the path
  // is changed meanwhile.
  const UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folderFd) return failedCall("the folder cannot be opened");
  struct stat folderInfo {};
  if (::fstat(folderFd.get(), &folderInfo) != 0) return failedCall("the folder cannot be read");
  if (!isRootOnly(folderInfo)) {
    return refuse(Error::rejected, "the folder must belong to root and be closed to others (" +
                                       ownerAndMode(folderInfo) + ")");
  }

  UniqueFd fd(::openat(folderFd.get(), fileName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return failedCall("the journal file cannot be opened");
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return failedCall("the journal file cannot be read");
  if (!isRootOnly(info)) {
    return refuse(Error::rejected, "the journal file must belong to root and be closed to others (" +
                                       ownerAndMode(info) + ")");
  }
  // A second hard link would let the file be reached under another name, outside the checked
  // folder.
  if (!S_ISREG(info.st_mode) || info.st_nlink != 1) {
    return refuse(Error::rejected, "the journal file must be a regular file with one link");
  }
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    return refuse(Error::rejected, "another helper holds the journal");
  }

  unsigned char byte = 0;
  ssize_t count;
  do {
    count = ::pread(fd.get(), &byte, 1, 0);
  } while (count < 0 && errno == EINTR);
  if (count < 0) {
    return refuse(Error::invalidReading, std::string("the journal file cannot be read: ") + std::strerror(errno));
  }
  if (count == 1 && byte > 1) return refuse(Error::invalidReading, "the journal holds a byte other than 0 or 1");
  // A newly created file is empty, so count is 0 and no restoration is pending.
  return std::unique_ptr<RecoveryJournal>(new RecoveryJournal(std::move(fd), count == 1 && byte == 1));
}

FanBoostResult RecoveryJournal::setNeedsRestoration(bool value) {
  const unsigned char byte = value ? 1 : 0;
  ssize_t written;
  do {
    written = ::pwrite(fd_.get(), &byte, 1, 0);
  } while (written < 0 && errno == EINTR);
  // On failure needsRestoration_ keeps its old value, although the byte in the file may already
  // have changed.
  if (written != 1 || ::ftruncate(fd_.get(), 1) != 0 || ::fsync(fd_.get()) != 0) {
    return std::unexpected(FanBoostHardwareError::unavailable);
  }
  needsRestoration_ = value;
  return {};
}

}  // namespace KestrelwoodFanHelper

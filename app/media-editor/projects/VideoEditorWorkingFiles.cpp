/*
 * Prepares a private folder, creates uniquely named files in it and keeps a byte budget for audio
 * work. The budget has two parts: sizes read from the folder on each request, and reservations
 * held in memory. A caller prepares the folder, reserves, creates and writes a file, then releases
 * the reservation. The name ties these steps together: createWorkingFile writes the process number
 * into it, the budget recognises its files by it, and the sweep reads the number back to see
 * whether the creator still runs.
 */
#include "app/media-editor/projects/VideoEditorWorkingFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLocale>
#include <QUuid>

#include <cerrno>
#include <charconv>
#include <cstdlib>

#include "app/media-editor/projects/VideoEditorFolderListing.h"
#include "core/AtomicFile.h"
#include "core/platform/ApplicationSupport.h"

namespace Orvanta {

namespace {

VideoEditorArchiveError workingFolderError(const std::error_code& error) {
  return {VideoEditorArchiveError::Code::fileSystem, QString::fromStdString(error.message())};
}

// Decides both what counts towards the total and what the sweep may delete, so a new prefix or
// extension must be added here. The length test demands at least one character between prefix and
// extension.
bool isWorkingFileName(const std::string& name) {
  auto has = [&](std::string_view prefix, std::string_view extension) {
    return name.starts_with(prefix) && name.size() > prefix.size() + extension.size() &&
           name.ends_with(extension);
  };
  return has(pcmWorkingPrefix, ".caf") || has(reverseWorkingPrefix, ".caf") || has(reverseWorkingPrefix, ".mov");
}

// The creating process from "<prefix><pid>-<UUID>.<extension>"; 0 when the
// name does not read so (no "-", a number that is no 32-bit one above 0, a
// UUID that is not one): such a file is not ours to judge.
pid_t workingFileOwner(const std::string& name) {
  // Expects a name that passed isWorkingFileName, so anything without the PCM prefix has the
  // reverse one. "Tessarine-PCM-4321-<UUID>.caf" leaves "4321-<UUID>", whose first dash ends the
  // number, and gives 4321.
  const std::string_view prefix = name.starts_with(pcmWorkingPrefix) ? pcmWorkingPrefix : reverseWorkingPrefix;
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot < prefix.size()) return 0;
  const std::string_view rest = std::string_view(name).substr(prefix.size(), dot - prefix.size());
  const auto dash = rest.find('-');
  if (dash == std::string_view::npos) return 0;
  std::string_view digits = rest.substr(0, dash);
  // std::from_chars does not accept a leading plus, so it is cut off first: "+12" reads as 12.
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  std::int32_t pid = 0;
  const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  // The number must use up all its characters: "12x" stops at the x and gives 0, as does a value
  // too large for 32 bits.
  if (digits.empty() || parsed.ec != std::errc{} || parsed.ptr != digits.data() + digits.size()) return 0;
  const std::string_view uuid = rest.substr(dash + 1);
  // QUuid also reads the form in braces; the length of 36 admits only the bare one. isNull covers
  // both text that does not parse and the all-zero UUID.
  if (uuid.size() != 36 || QUuid::fromString(QLatin1StringView(uuid.data(), static_cast<qsizetype>(uuid.size()))).isNull()) {
    return 0;
  }
  return pid >= 1 ? static_cast<pid_t>(pid) : 0;
}

// Amounts as a file manager writes them: base 1000, "GB", so they read like
// the limits named in the sentence before them.
QString byteCount(std::int64_t bytes) { return QLocale().formattedDataSize(bytes, 2, QLocale::DataSizeSIFormat); }

}  // namespace

// A variable counts only when it holds an absolute path; unset, empty and relative values fall
// through to the next choice. With neither usable, the system's temporary directory becomes the
// base.
std::filesystem::path defaultWorkingFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  std::filesystem::path base;
  if (cache != nullptr && cache[0] == '/') {
    base = cache;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    base = std::filesystem::path(home) / ".cache";
  } else {
    base = std::filesystem::temp_directory_path();
  }
  return base / KestrelwoodCore::applicationFolderName / "Media Work";
}

// Succeeds only for a folder this user owns, and removes access by group and others if there was
// any. O_NOFOLLOW makes the open fail when the last part of the path is a link.
std::expected<std::filesystem::path, VideoEditorArchiveError> preparedWorkingFolder(const std::filesystem::path& folder) {
  if (auto made = KestrelwoodCore::createDirectories(folder, 0700); !made) return std::unexpected(workingFolderError(made.error()));
  // Checked on the open folder itself, so a swap after the check changes nothing.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::unexpected(workingFolderError(KestrelwoodCore::lastErrno()));
  struct stat info {};
  const bool read = ::fstat(fd, &info) == 0;
  std::error_code error;
  if (!read) {
    // Taken before ::close, which may overwrite errno.
    error = KestrelwoodCore::lastErrno();
  } else if (info.st_uid != ::geteuid()) {
    error = std::make_error_code(std::errc::permission_denied);
  } else if ((info.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
    error = KestrelwoodCore::lastErrno();
  }
  ::close(fd);
  if (error) return std::unexpected(workingFolderError(error));
  return folder;
}

std::expected<VideoEditorWorkingFile, VideoEditorArchiveError> createWorkingFile(const std::filesystem::path& folder,
                                                                                 std::string_view prefix,
                                                                                 std::string_view extension) {
  // The extension comes without its dot. Prefix and extension must be a pair isWorkingFileName
  // knows, or the file is neither counted nor swept.
  const auto name = std::string(prefix) + std::to_string(::getpid()) + "-" +
                    videoEditorUUIDText(QUuid::createUuid()).toStdString() + "." + std::string(extension);
  const auto path = folder / name;
  // O_EXCL makes an existing name an error, so a file already there is never opened or truncated.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(workingFolderError(KestrelwoodCore::lastErrno()));
  return VideoEditorWorkingFile{path, fd};
}

VideoEditorArchiveError VideoEditorWorkingAudio::workingSpaceError() {
  return {VideoEditorArchiveError::Code::fileSystem,
          QCoreApplication::translate("VideoEditor",
                                      "Not enough working space. Audio preparation allows 4 GB per file and 8 GB "
                                      "total. Free disk space or use a shorter source.")};
}

std::expected<void, VideoEditorArchiveError> VideoEditorWorkingAudio::reserve(std::int64_t bytes,
                                                                              const std::filesystem::path& folder,
                                                                              KestrelwoodCore::Date now) {
  // Held from the count to the addition, so two callers cannot both be granted the same remaining
  // space. sweepStaleFiles takes no lock and can therefore run inside.
  std::lock_guard guard(lock_);
  // Checked first, so a refused size costs no folder scan, and bytes stays small enough for the
  // sums below.
  if (bytes < 1 || bytes > largestFile) return std::unexpected(workingSpaceError());
  // The first request sweeps, later ones once an hour has passed. Sweeping before the count frees
  // the space of deleted files for this very request.
  if (!lastSweep_ || (now - *lastSweep_).count() >= 3600) {
    sweepStaleFiles(folder, now);
    lastSweep_ = now;
  }
  std::int64_t onDisk = 0;
  VideoEditorFolderListing listing(folder);
  std::string name;
  while (listing.next(name)) {
    struct stat info {};
    if (isWorkingFileName(name) && ::fstatat(listing.descriptor(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
      onDisk += info.st_size;
    }
  }
  // Reaching the limit exactly is allowed: with 5 GiB on disk and 2 GiB reserved, a request for 1
  // GiB passes and one byte more is refused.
  if (onDisk + reserved_ + bytes > largestTotal) {
    auto error = workingSpaceError();
    error.description += u' ' + QCoreApplication::translate("VideoEditor",
                                                            "Working audio: %1 on disk, %2 reserved, %3 requested. "
                                                            "Undo and copied clips can retain working media.")
                                    .arg(byteCount(onDisk), byteCount(reserved_), byteCount(bytes));
    return std::unexpected(error);
  }
  struct statvfs volume {};
  // Reserved bytes may not be written yet, so they are set against the free space too. With
  // nothing reserved, a request for 1 GiB needs 1.25 GiB free. If the volume cannot be read, this
  // check is skipped.
  if (::statvfs(folder.c_str(), &volume) == 0) {
    const auto available = static_cast<std::int64_t>(volume.f_bavail) * static_cast<std::int64_t>(volume.f_frsize);
    if (available < reserved_ + bytes + freeMargin) {
      return std::unexpected(VideoEditorArchiveError{
          VideoEditorArchiveError::Code::fileSystem,
          QCoreApplication::translate("VideoEditor", "Not enough free disk space for audio preparation. Free disk "
                                                     "space or use a shorter source.")});
    }
  }
  reserved_ += bytes;
  return {};
}

void VideoEditorWorkingAudio::release(std::int64_t bytes) {
  std::lock_guard guard(lock_);
  // A negative amount counts as 0 and so cannot raise the total, which itself stops at 0:
  // releasing 5 with 3 reserved leaves 0.
  reserved_ = std::max<std::int64_t>(reserved_ - std::max<std::int64_t>(bytes, 0), 0);
}

std::int64_t VideoEditorWorkingAudio::reserved() const {
  std::lock_guard guard(lock_);
  return reserved_;
}

void VideoEditorWorkingAudio::sweepStaleFiles(const std::filesystem::path& folder, KestrelwoodCore::Date now) {
  VideoEditorFolderListing listing(folder);
  if (!listing.isOpen()) return;
  const int folderFD = listing.descriptor();
  const double staleBefore = KestrelwoodCore::unixSeconds(now) - 86400;
  std::string name;
  while (listing.next(name)) {
    if (!isWorkingFileName(name)) continue;
    struct stat info {};
    // Links are looked at themselves, not followed, and anything but a regular file is left alone.
    if (::fstatat(folderFD, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    if (!(static_cast<double>(info.st_mtim.tv_sec) < staleBefore)) continue;
    // Signal 0 sends nothing and only asks whether the process exists; EPERM means it does, but
    // under another user. Only a failure for another reason leads to the deletion.
    const pid_t owner = workingFileOwner(name);
    // A live process (ours included) keeps its files; a name without an
    // owner is not one of ours to judge.
    if (owner <= 0 || ::kill(owner, 0) == 0 || errno == EPERM) continue;
    ::unlinkat(folderFD, name.c_str(), 0);
  }
}

// Works by path because, after a rename over the file, the descriptor from createWorkingFile still
// refers to the replaced one.
std::expected<void, VideoEditorArchiveError> keepWorkingFilePrivate(const std::filesystem::path& path) {
  if (::chmod(path.c_str(), 0600) != 0) return std::unexpected(workingFolderError(KestrelwoodCore::lastErrno()));
  return {};
}

}  // namespace Orvanta

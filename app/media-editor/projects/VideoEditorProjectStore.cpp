/*
 * Reads and writes the editor's project archive in one folder, with a backup and copies of damaged
 * files beside it. Loading goes from a link check on the folder, through a type and size check on
 * the file, to decoding; a missing folder or file counts as nothing saved yet. Saving validates
 * and encodes first, compares with what is on disk, secures the old bytes, replaces the file and
 * then prunes stills. Save actions share the pruner and the backup flag with the store that made
 * them.
 */
#include "app/media-editor/projects/VideoEditorProjectStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QCoreApplication>
#include <QLocale>

#include "app/platform/threads/SeparateArenaWorker.h"
#include "core/AtomicFile.h"
#include "core/platform/ApplicationSupport.h"

namespace Orvanta {

namespace {

VideoEditorArchiveError fileSystemError(const std::error_code& error) {
  return {VideoEditorArchiveError::Code::fileSystem, QString::fromStdString(error.message())};
}

VideoEditorArchiveError folderError(const std::error_code& error) {
  // existingRoot raises this same code for a link, so both folder checks end in one message. A
  // link in place of the archive file goes through fileSystemError instead and gets the system's
  // text.
  if (error == std::errc::too_many_symbolic_link_levels) {
    return {VideoEditorArchiveError::Code::fileSystem,
            QCoreApplication::translate("VideoEditor", "The Video Editor folder is a symbolic link, so projects are "
                                                       "neither read nor saved there.")};
  }
  return fileSystemError(error);
}

// The store's folder, made when missing; a link in its place is refused
// with the store's own words, so nothing is written through it.
std::expected<void, VideoEditorArchiveError> preparedRoot(const std::filesystem::path& root) {
  if (auto made = KestrelwoodCore::createStoreFolder(root); !made) return std::unexpected(folderError(made.error()));
  return {};
}

// For reading: the same refusal, and nothing made; false when there is no
// folder yet.
std::expected<bool, VideoEditorArchiveError> existingRoot(const std::filesystem::path& root) {
  struct stat info {};
  // lstat looks at the link itself, where stat would follow it and hide it. Only the last part of
  // the path is examined this way.
  if (::lstat(root.c_str(), &info) != 0) {
    if (errno == ENOENT) return false;
    return std::unexpected(folderError(KestrelwoodCore::lastErrno()));
  }
  if (S_ISLNK(info.st_mode)) {
    return std::unexpected(folderError(std::make_error_code(std::errc::too_many_symbolic_link_levels)));
  }
  return true;
}

// ENOENT: no file. A link or anything but a regular file is an error.
std::error_code archiveFileState(const std::filesystem::path& path, std::int64_t* size = nullptr) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return KestrelwoodCore::lastErrno();
  if (S_ISLNK(info.st_mode)) return std::make_error_code(std::errc::too_many_symbolic_link_levels);
  if (!S_ISREG(info.st_mode)) return std::make_error_code(std::errc::invalid_argument);
  // Written only for a regular file; on an error the caller's value stays as it was.
  if (size != nullptr) *size = static_cast<std::int64_t>(info.st_size);
  return {};
}

// Megabytes are decimal here: 12,345,678 bytes show as 12.3, in the locale's own number format.
// The limit is divided as an integer, so a fraction of a megabyte in it would be dropped.
VideoEditorArchiveError tooLargeError(std::int64_t bytes) {
  return {VideoEditorArchiveError::Code::tooLarge,
          QCoreApplication::translate("VideoEditor", "projects.json is %1 MB, more than the %2 MB the media editor "
                                                     "reads")
              .arg(QLocale().toString(static_cast<double>(bytes) / 1e6, 'f', 1))
              .arg(QLocale().toString(VideoEditorProjectStore::maximumArchiveBytes / 1'000'000))};
}

// Works on stored and shared projects alike through projectOf. Clips without a rendered path add
// nothing, and a path used twice is listed twice.
template <typename Project>
std::vector<QString> renderedPaths(const std::vector<Project>& projects) {
  std::vector<QString> paths;
  for (const auto& project : projects) {
    for (const auto& clip : projectOf(project).clips) {
      if (clip.renderedPath) paths.push_back(*clip.renderedPath);
    }
  }
  return paths;
}

// Decoding settles the form and validate the rules between records, such as unique ids, so both
// must pass before an archive is handed out.
std::expected<VideoEditorProjectArchive, VideoEditorArchiveError> readChecked(const std::string& bytes) {
  auto archive = decodeArchive(bytes);
  if (!archive) return std::unexpected(archive.error());
  if (auto valid = validate(*archive); !valid) return std::unexpected(valid.error());
  return std::move(*archive);
}

// A file just made with O_EXCL, filled and synced; removed again on failure.
std::expected<std::filesystem::path, VideoEditorArchiveError> filledNewFile(int fd, const std::filesystem::path& path,
                                                                            std::string_view bytes) {
  const bool written = KestrelwoodCore::writeAll(fd, bytes) && ::fsync(fd) == 0;
  // Taken before close and unlink, since either may overwrite errno. The value means something
  // only when the write or the sync failed.
  const auto error = KestrelwoodCore::lastErrno();
  ::close(fd);
  if (!written) {
    ::unlink(path.c_str());
    return std::unexpected(fileSystemError(error));
  }
  return path;
}

// projects.json as it was, before its unreadable projects leave it: under
// the first free "projects.json.corrupt" name, or the copy of the same
// bytes already there.
std::expected<std::filesystem::path, VideoEditorArchiveError> keptDamagedCopy(const std::filesystem::path& root,
                                                                              const std::string& bytes) {
  const std::string base = std::string(VideoEditorProjectStore::archiveFileName) + ".corrupt";
  // The first name has no number and the next ends in "-2". If the first is taken by other bytes
  // and "-2" is free, the copy goes to "-2".
  for (int number = 1; number <= 1000; ++number) {
    const auto path = root / (number == 1 ? base : base + "-" + std::to_string(number));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno != EEXIST) return std::unexpected(fileSystemError(KestrelwoodCore::lastErrno()));
      // Lets the load and a later save of the same damaged file share one copy instead of adding
      // one each time.
      if (const auto earlier = KestrelwoodCore::readRegularFile(path); earlier && *earlier == bytes) return path;
      continue;
    }
    return filledNewFile(fd, path, bytes);
  }
  // Reached only when all 1000 names are taken and none could be read back as these bytes.
  return std::unexpected(fileSystemError(std::make_error_code(std::errc::file_exists)));
}

// Regular, within the size read, its bytes.
std::expected<std::string, VideoEditorArchiveError> archiveBytes(const std::filesystem::path& path) {
  std::int64_t size = 0;
  if (const auto state = archiveFileState(path, &size)) return std::unexpected(fileSystemError(state));
  // Checked before reading, so an oversized file is not pulled into memory. A file of exactly the
  // limit is still read.
  if (size > VideoEditorProjectStore::maximumArchiveBytes) return std::unexpected(tooLargeError(size));
  auto bytes = KestrelwoodCore::readRegularFile(path);
  if (!bytes) return std::unexpected(fileSystemError(bytes.error()));
  return std::move(*bytes);
}

}  // namespace

std::expected<std::optional<VideoEditorProjectStore::Loaded>, VideoEditorArchiveError>
VideoEditorProjectStore::loadSettingAsideFrom(const std::filesystem::path& rootFolder) {
  const auto root = existingRoot(rootFolder);
  if (!root) return std::unexpected(root.error());
  if (!*root) return std::nullopt;
  const auto path = rootFolder / archiveFileName;
  // Only absence is singled out here; archiveBytes repeats the check and reports a link or another
  // file type as an error.
  if (archiveFileState(path) == std::errc::no_such_file_or_directory) return std::nullopt;
  const auto bytes = archiveBytes(path);
  if (!bytes) return std::unexpected(bytes.error());
  auto read = decodeArchiveSettingAside(*bytes);
  if (!read) return std::unexpected(read.error());
  Loaded loaded{std::move(*read), {}};
  if (!loaded.read.setAside.empty()) {
    auto kept = keptDamagedCopy(rootFolder, *bytes);
    // Without a kept copy the load fails, because the next save would write an archive that lacks
    // the projects set aside.
    if (!kept) return std::unexpected(kept.error());
    loaded.keptCopy = std::move(*kept);
  }
  return loaded;
}

// Every failure becomes an empty result, so a caller cannot tell a missing backup from an
// unreadable one. Projects set aside are still named in the result, but no copy is made here.
std::optional<VideoEditorReadArchive> VideoEditorProjectStore::readableBackupIn(const std::filesystem::path& rootFolder) {
  // Nothing is offered from behind a link in place of the folder.
  if (const auto root = existingRoot(rootFolder); !root || !*root) return std::nullopt;
  const auto bytes = archiveBytes(rootFolder / backupFileName);
  if (!bytes) return std::nullopt;
  auto read = decodeArchiveSettingAside(*bytes);
  if (!read) return std::nullopt;
  return std::move(*read);
}

std::expected<std::filesystem::path, VideoEditorArchiveError> VideoEditorProjectStore::moveArchiveAsideIn(
    const std::filesystem::path& rootFolder) {
  if (const auto root = existingRoot(rootFolder); !root) return std::unexpected(root.error());
  auto moved = KestrelwoodCore::moveAsideAsCorrupt(rootFolder / archiveFileName);
  if (!moved) return std::unexpected(fileSystemError(moved.error()));
  return std::move(*moved);
}

VideoEditorProjectStore::VideoEditorProjectStore(std::filesystem::path rootFolder)
    : rootFolder_(std::move(rootFolder)),
      writer_(std::make_shared<VideoEditorSaveQueue>()),
      pruner_(std::make_shared<VideoEditorStillPruner>()) {}

std::filesystem::path VideoEditorProjectStore::defaultRootFolder() {
  return KestrelwoodCore::applicationSupportFolder() / "Video Editor";
}

// The strict load: one unreadable project or broken rule fails the whole archive, and nothing is
// written to disk.
std::expected<std::optional<VideoEditorProjectArchive>, VideoEditorArchiveError> VideoEditorProjectStore::loadFrom(
    const std::filesystem::path& rootFolder) {
  const auto root = existingRoot(rootFolder);
  if (!root) return std::unexpected(root.error());
  if (!*root) return std::nullopt;
  const auto path = rootFolder / archiveFileName;
  std::int64_t size = 0;
  const auto state = archiveFileState(path, &size);
  if (state == std::errc::no_such_file_or_directory) return std::nullopt;
  if (state) return std::unexpected(fileSystemError(state));
  if (size > maximumArchiveBytes) return std::unexpected(tooLargeError(size));
  const auto bytes = KestrelwoodCore::readRegularFile(path);
  if (!bytes) return std::unexpected(fileSystemError(bytes.error()));
  auto archive = readChecked(*bytes);
  if (!archive) return std::unexpected(archive.error());
  return std::optional<VideoEditorProjectArchive>(std::move(*archive));
}

// Runs on the calling thread and not through the save queue, with no extra still paths to keep.
std::expected<void, VideoEditorArchiveError> VideoEditorProjectStore::save(
    const VideoEditorProjectArchive& archive) const {
  return saveArchive(rootFolder_, *pruner_, sharedArchive(archive), {}, *holdsBackup_);
}

VideoEditorSaveQueue::Write VideoEditorProjectStore::writeAction(VideoEditorSharedArchive archive,
                                                                 std::vector<QString> alsoKeeping) const {
  // Encoded and compared on the worker whose arena is not the GUI thread's.
  return [root = rootFolder_, pruner = pruner_, holds = holdsBackup_, archive = std::move(archive),
          alsoKeeping = std::move(alsoKeeping)] {
    // The list of paths is passed by value, so what saveArchive adds to it does not carry over
    // into another run of the same action.
    return onSeparateArena([&] { return saveArchive(root, *pruner, archive, alsoKeeping, *holds); });
  };
}

std::expected<void, VideoEditorArchiveError> VideoEditorProjectStore::saveArchive(
    const std::filesystem::path& rootFolder_, VideoEditorStillPruner& pruner, const VideoEditorSharedArchive& archive,
    std::vector<QString> keeping, std::atomic<bool>& holdsBackup) {
  // Comes before anything touches the disk, so an archive that breaks a rule leaves folder and
  // files as they were.
  if (auto valid = validate(archive); !valid) return std::unexpected(valid.error());
  if (auto root = preparedRoot(rootFolder_); !root) return root;
  const auto bytes = encodeArchive(archive);
  if (!bytes) return std::unexpected(bytes.error());
  const auto path = rootFolder_ / archiveFileName;
  for (auto& kept : renderedPaths(archive.projects)) keeping.push_back(std::move(kept));

  const auto state = archiveFileState(path);
  if (state && state != std::errc::no_such_file_or_directory) return std::unexpected(fileSystemError(state));
  if (!state) {
    const auto old = KestrelwoodCore::readRegularFile(path);
    if (!old) return std::unexpected(fileSystemError(old.error()));
    // The encoding has one byte form, so an unchanged archive matches exactly. Returning here also
    // keeps the backup from becoming a second copy of the current file.
    if (*old == *bytes) return {};
    // A file whose unreadable projects were set aside is replaced once its
    // copy is kept (the load made it; the same bytes are found again). That
    // copy stands for it, so the backup keeps the last good file.
    const auto previous = decodeArchiveSettingAside(*old);
    // A file that cannot be read at all is not overwritten; the save fails until it is out of the
    // way, as after moveArchiveAsideIn.
    if (!previous) return std::unexpected(previous.error());
    // The replaced file may live on as the backup, so the stills its projects name have to outlast
    // the pruning below.
    for (auto& kept : renderedPaths(previous->archive.projects)) keeping.push_back(std::move(kept));
    if (!previous->setAside.empty()) {
      if (auto kept = keptDamagedCopy(rootFolder_, *old); !kept) return std::unexpected(kept.error());
      // The flag outlives this call: while it is true, the branch below leaves the backup alone
      // even when the old file reads in full.
      holdsBackup = true;
    } else if (!holdsBackup) {
      // Written before the new archive, so a failure here ends the save with the current file
      // still in place.
      if (auto backup = KestrelwoodCore::writeFileAtomically(rootFolder_ / backupFileName, *old); !backup) {
        return std::unexpected(fileSystemError(backup.error()));
      }
    }
  }
  if (auto written = KestrelwoodCore::writeFileAtomically(path, *bytes); !written) {
    return std::unexpected(fileSystemError(written.error()));
  }
  const auto now = KestrelwoodCore::dateNow();
  // One day before now, in seconds. Pruning comes last, so a save that failed earlier never
  // reaches it.
  const auto cutoff = now - KestrelwoodCore::TimeInterval(86400);
  pruner.prune(rootFolder_ / "Stills", keeping, cutoff, 3600, now);
  pruner.prune(rootFolder_ / "Stills-v2", keeping, cutoff, 3600, now);
  return {};
}

std::expected<std::filesystem::path, VideoEditorArchiveError> VideoEditorProjectStore::keepBesideIn(
    const std::filesystem::path& rootFolder, const VideoEditorSharedArchive& archive, const std::string& fileName) {
  // Encoded before the folder is prepared, so a non-finite number fails without creating anything.
  // The rules of validate are not applied, so an archive that save would refuse can still be kept.
  const auto bytes = onSeparateArena([&] { return encodeArchive(archive); });
  if (!bytes) return std::unexpected(bytes.error());
  if (auto root = preparedRoot(rootFolder); !root) return std::unexpected(root.error());
  const auto path = rootFolder / fileName;
  // O_EXCL: an earlier copy of that name is never replaced.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(fileSystemError(KestrelwoodCore::lastErrno()));
  return filledNewFile(fd, path, *bytes);
}

}  // namespace Orvanta

/*
 * Manages the folder of inspection pictures: it resolves the folder under the workspace root,
 * thins out old pictures and hands out new names. Both kinds of picture share one pruning routine
 * and differ in the name test they pass and in whether a failed listing reaches the caller. A new
 * video picture goes through the folder check, then the pruning, then the naming; the file itself
 * is left to the caller, who can hold it in the guard so that an abandoned one is deleted.
 */
#include "app/commands/media-access/AIReviewImages.h"
#include "core/AtomicFile.h"

#include <QUuid>

#include <algorithm>
#include <functional>
#include <cerrno>
#include <vector>

#include <fcntl.h>

#include <sys/stat.h>
#include <unistd.h>

namespace Orvanta {

namespace {

AIAppControlError outsideWorkspace() {
  return AIAppControlError::unavailable(QStringLiteral("The provider returned unsupported or invalid image data."));
}

// The root must already be canonical. lstat does not follow links, so a link named like the folder
// is refused even if it leads to a folder; the canonical comparison then refuses a path that
// passes through a link higher up.
bool realFolderInside(const std::filesystem::path& folder, const std::filesystem::path& root) {
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
  std::error_code error;
  const auto canonical = std::filesystem::canonical(folder, error);
  return !error && canonical == folder && canonical.parent_path() == root;
}

}  // namespace

std::expected<std::filesystem::path, AIAppControlError> inspectionsFolder(const std::filesystem::path& workspaceRoot) {
  std::error_code error;
  (void)KestrelwoodCore::createDirectories(workspaceRoot);
  // Resolving needs an existing path, so a failed creation above surfaces here as an error, which
  // is why its own result can be dropped.
  const auto root = std::filesystem::canonical(workspaceRoot, error);
  if (error) return std::unexpected(outsideWorkspace());
  const auto folder = root / "Inspections";
  struct stat status {};
  if (::lstat(folder.c_str(), &status) == 0) {
    if (!realFolderInside(folder, root)) return std::unexpected(outsideWorkspace());
    return folder;
  }
  // Mode 0700 keeps the folder to its owner. EEXIST is accepted because something else may have
  // made the entry since the lstat; the check that follows decides whether that entry is a real
  // folder.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected(AIAppControlError::unavailable(QString::fromLocal8Bit(strerror(errno))));
  }
  if (!realFolderInside(folder, root)) return std::unexpected(outsideWorkspace());
  return folder;
}

namespace {

// Regular files of one kind of picture, newest first by modification time;
// all from the `videoInspectionImagesKept`th on are removed. An entry whose
// date cannot be read sorts as the oldest, so it cannot outlive every new one.
// A listing that fails gives the file system's error and removes nothing.
std::expected<void, AIAppControlError> pruneInspectionImages(const std::filesystem::path& folder,
                           const std::function<bool(const std::filesystem::path&)>& ofKind,
                           const InspectionDateReader& readDate) {
  struct Candidate {
    std::filesystem::path path;
    std::optional<struct timespec> modified;
  };
  std::vector<Candidate> candidates;
  std::error_code error;
  for (std::filesystem::directory_iterator entries(folder, error), end; !error && entries != end;
       entries.increment(error)) {
    const auto& path = entries->path();
    if (!ofKind(path)) continue;
    // The listing's own type: a link or folder of that name is left alone.
    std::error_code typeError;
    const auto type = entries->symlink_status(typeError).type();
    if (!typeError && type != std::filesystem::file_type::regular) continue;
    candidates.push_back({path, readDate(path)});
  }
  if (error) return std::unexpected(AIAppControlError::unavailable(QString::fromStdString(error.message())));
  // With 19 kept, up to 19 candidates return here untouched. With 21, the sort runs and the
  // entries at index 19 and 20, the two oldest, are unlinked.
  if (candidates.size() < static_cast<std::size_t>(videoInspectionImagesKept + 1)) return {};
  // A dated entry comes before an undated one, and two undated ones compare as equal, which keeps
  // the strict ordering that the sort requires. Seconds decide first, and nanoseconds only when
  // the seconds match: 100 s 5 ns is newer than 100 s 2 ns.
  const auto newer = [](const Candidate& a, const Candidate& b) {
    if (!b.modified) return a.modified.has_value();
    if (!a.modified) return false;
    return a.modified->tv_sec != b.modified->tv_sec ? a.modified->tv_sec > b.modified->tv_sec
                                                    : a.modified->tv_nsec > b.modified->tv_nsec;
  };
  std::ranges::stable_sort(candidates, newer);
  for (std::size_t index = videoInspectionImagesKept; index < candidates.size(); ++index) {
    ::unlink(candidates[index].path.c_str());
  }
  return {};
}

}  // namespace

// Asks for the entry's own time without following a link, so a link's target cannot lend it a
// date.
std::optional<struct timespec> fileModificationDate(const std::filesystem::path& file) {
  struct statx status {};
  // A file system may answer without a modification time; that is no date.
  if (::statx(AT_FDCWD, file.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MTIME, &status) != 0 ||
      !(status.stx_mask & STATX_MTIME)) {
    return std::nullopt;
  }
  return timespec{static_cast<time_t>(status.stx_mtime.tv_sec), static_cast<long>(status.stx_mtime.tv_nsec)};
}

void pruneVideoInspectionImages(const std::filesystem::path& folder, const InspectionDateReader& readDate) {
  // The listing error is dropped on purpose: pruning is housekeeping here, and a failure must not
  // stop a new picture from being made.
  [[maybe_unused]] const auto pruned = pruneInspectionImages(
      folder,
      [](const std::filesystem::path& path) {
        const std::string name = path.filename().string();
        std::string extension = path.extension().string();
        // The extension is compared in lower case, so "video-source-a.JPG" counts as well; the
        // name prefix must match exactly.
        std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return std::tolower(c); });
        return (name.starts_with("video-timeline-") || name.starts_with("video-source-")) && extension == ".jpg";
      },
      readDate);
}

std::expected<std::filesystem::path, AIAppControlError> newVideoInspectionImage(const std::filesystem::path& workspaceRoot,
                                                                                const QString& kind) {
  const auto folder = inspectionsFolder(workspaceRoot);
  if (!folder) return std::unexpected(folder.error());
  // Pruning before naming leaves room for the new picture: at most 19 old ones, if the deletions
  // succeed, plus this one make 20.
  pruneVideoInspectionImages(*folder);
  // The kind has to be "timeline" or "source" for the pruning's prefix test to find the file
  // later; pictures of another kind would pile up.
  const QString name = QStringLiteral("video-%1-%2.jpg").arg(kind, QUuid::createUuid().toString(QUuid::WithoutBraces).toLower());
  return *folder / name.toStdString();
}

std::expected<void, AIAppControlError> pruneImageEditorInspectionImages(const std::filesystem::path& folder) {
  return pruneInspectionImages(folder, [](const std::filesystem::path& path) {
    return path.filename().string().starts_with("image-editor-") && path.extension() == ".jpg";
  }, fileModificationDate);
}

AIInspectionImageGuard::~AIInspectionImageGuard() {
  // Runs on each way out of the scope, early returns included. If the picture was never written,
  // unlink just fails and the result is ignored.
  if (!kept_) ::unlink(file_.c_str());
}

}  // namespace Orvanta

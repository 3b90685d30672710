#pragma once
// Keeps projects.json in the projects folder and guards it. A save writes
// only an archive that passes the check, only over a file that still reads
// back and passes it, after that file's bytes went to projects.backup.json;
// both replacements are atomic, an unchanged archive writes nothing, and a
// changed one then prunes the stills no saved clip names. A projects.json
// that is a link or no regular file is refused, never followed.
//
// Owner: the media editor model (a copy shares the save queue and pruner).
// Thread: `load` and `save` on any one thread at a time; the model loads on
// the thread pool and saves on the queue's worker. Failures come back as
// VideoEditorArchiveError.
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/media-editor/projects/VideoEditorProjectArchive.h"
#include "app/media-editor/projects/VideoEditorSaveQueue.h"
#include "app/media-editor/projects/VideoEditorStillPruning.h"

namespace Orvanta {

class VideoEditorProjectStore {
 public:
  static constexpr std::string_view archiveFileName = "projects.json";
  static constexpr std::string_view backupFileName = "projects.backup.json";
  // Decoded, an archive takes about twenty times its bytes.
  static constexpr std::int64_t maximumArchiveBytes = 128'000'000;

  explicit VideoEditorProjectStore(std::filesystem::path rootFolder);

  // <Application Support>/com.kestrelwood.Tessarine/Video Editor.
  static std::filesystem::path defaultRootFolder();

  const std::filesystem::path& rootFolder() const { return rootFolder_; }
  std::filesystem::path archivePath() const { return rootFolder_ / archiveFileName; }
  std::filesystem::path stillsFolder() const { return rootFolder_ / "Stills-v2"; }
  VideoEditorSaveQueue& writer() const { return *writer_; }
  // For work on another thread that may outlive the store.
  std::shared_ptr<VideoEditorSaveQueue> sharedWriter() const { return writer_; }

  // No archive when no file exists; an error when it cannot be read,
  // decoded or validated, or is past `maximumArchiveBytes`.
  std::expected<std::optional<VideoEditorProjectArchive>, VideoEditorArchiveError> load() const {
    return loadFrom(rootFolder_);
  }
  // The same for the store in `rootFolder`, without a store (and its queue).
  static std::expected<std::optional<VideoEditorProjectArchive>, VideoEditorArchiveError> loadFrom(
      const std::filesystem::path& rootFolder);
  // The editor's read: a project that cannot be read is set aside and the
  // others kept (decodeArchiveSettingAside); projects.json as it was is then
  // copied to "projects.json.corrupt" ("-2", … beside an earlier different
  // copy), whose path comes back in `keptCopy`.
  struct Loaded {
    VideoEditorReadArchive read;
    std::filesystem::path keptCopy;
  };
  static std::expected<std::optional<Loaded>, VideoEditorArchiveError> loadSettingAsideFrom(
      const std::filesystem::path& rootFolder);
  // projects.backup.json read the same way; none when it is missing, too
  // large or unreadable.
  static std::optional<VideoEditorReadArchive> readableBackupIn(const std::filesystem::path& rootFolder);
  // A projects.json that could not be read moved aside (moveAsideAsCorrupt),
  // so a save starts afresh; its new path.
  static std::expected<std::filesystem::path, VideoEditorArchiveError> moveArchiveAsideIn(
      const std::filesystem::path& rootFolder);
  std::expected<void, VideoEditorArchiveError> save(const VideoEditorProjectArchive& archive) const;
  // The save of that archive as the queue runs it; it holds the folder and
  // the pruner, never the queue, so the queue always ends on its owner's
  // thread. The stills in `alsoKeeping` (held by the undo history or the
  // clipboard) survive the pruning as the archive's own do.
  VideoEditorSaveQueue::Write writeAction(VideoEditorSharedArchive archive,
                                          std::vector<QString> alsoKeeping = {}) const;
  // Writes the archive under a new name beside projects.json (never over a
  // file that exists) and gives its path.
  std::expected<std::filesystem::path, VideoEditorArchiveError> keepBeside(const VideoEditorProjectArchive& archive,
                                                                           const std::string& fileName) const {
    return keepBesideIn(rootFolder_, sharedArchive(archive), fileName);
  }
  static std::expected<std::filesystem::path, VideoEditorArchiveError> keepBesideIn(
      const std::filesystem::path& rootFolder, const VideoEditorSharedArchive& archive, const std::string& fileName);

 private:
  static std::expected<void, VideoEditorArchiveError> saveArchive(const std::filesystem::path& rootFolder,
                                                                  VideoEditorStillPruner& pruner,
                                                                  const VideoEditorSharedArchive& archive,
                                                                  std::vector<QString> keeping,
                                                                  std::atomic<bool>& holdsBackup);

  std::filesystem::path rootFolder_;
  std::shared_ptr<VideoEditorSaveQueue> writer_;
  std::shared_ptr<VideoEditorStillPruner> pruner_;
  // Once a damaged file was set aside the backup holds the last good file
  // (the set-aside projects' only readable copy) for the rest of the session.
  std::shared_ptr<std::atomic<bool>> holdsBackup_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace Orvanta

#pragma once
// Where the editor's working files go (PCM working copies, reversals,
// silence): a per-user folder "<cache>/com.kestrelwood.Tessarine/Media Work"
// that is a real folder owned by the user with mode 0700, never the shared
// temporary folder. Files are made there with O_EXCL and O_NOFOLLOW, mode 0600,
// named "<prefix><pid>-<UUID>.<extension>" so the sweep can tell whose they are.
// The budget caps one file at 4 GiB and all of them with the reservations at
// 8 GiB, keeps 256 MiB free, and sweeps day-old files of ended processes at
// most hourly.
//
// Thread: any; the budget is behind its own lock. Failures come back as
// VideoEditorArchiveError with the fixed texts.
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <string_view>

#include "app/media-editor/projects/VideoEditorProjectArchive.h"
#include "core/Date.h"

namespace Orvanta {

inline constexpr std::string_view pcmWorkingPrefix = "Tessarine-PCM-";
inline constexpr std::string_view reverseWorkingPrefix = "Tessarine-Reverse-";

// $XDG_CACHE_HOME, else ~/.cache, then the application's folder and "Media Work".
std::filesystem::path defaultWorkingFolder();
// Makes the folder (0700) when missing; refuses a link, a non-folder, or a
// folder of another owner, and closes a folder others could enter.
std::expected<std::filesystem::path, VideoEditorArchiveError> preparedWorkingFolder(const std::filesystem::path& folder);

struct VideoEditorWorkingFile {
  std::filesystem::path path;
  // Owned by the caller.
  int descriptor = -1;
};
std::expected<VideoEditorWorkingFile, VideoEditorArchiveError> createWorkingFile(const std::filesystem::path& folder,
                                                                                 std::string_view prefix,
                                                                                 std::string_view extension);
// Back to owner-only after a writer replaced the reserved file by a rename
// (its new file has the umask's mode).
std::expected<void, VideoEditorArchiveError> keepWorkingFilePrivate(const std::filesystem::path& path);

class VideoEditorWorkingAudio {
 public:
  static constexpr std::int64_t largestFile = 4'294'967'296;
  static constexpr std::int64_t largestTotal = 8'589'934'592;
  static constexpr std::int64_t freeMargin = 268'435'456;

  // Reserves before writing; every exit gives the bytes back with release.
  std::expected<void, VideoEditorArchiveError> reserve(std::int64_t bytes, const std::filesystem::path& folder,
                                                       KestrelwoodCore::Date now = KestrelwoodCore::dateNow());
  void release(std::int64_t bytes);
  std::int64_t reserved() const;
  // Deletes working files modified more than a day ago whose process ended.
  static void sweepStaleFiles(const std::filesystem::path& folder, KestrelwoodCore::Date now);
  static VideoEditorArchiveError workingSpaceError();

 private:
  mutable std::mutex lock_;
  std::int64_t reserved_ = 0;
  std::optional<KestrelwoodCore::Date> lastSweep_;
};

}  // namespace Orvanta

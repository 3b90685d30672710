#include "app/media-editor/projects/VideoEditorStillPruning.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QUuid>

#include <set>
#include <utility>

namespace Orvanta {

namespace {

bool isStillMovieName(const std::string& name) {
  constexpr std::string_view suffix = ".mov";
  if (name.size() != 36 + suffix.size() || !name.ends_with(suffix)) return false;
  const QString stem = QString::fromStdString(name.substr(0, 36));
  for (qsizetype i = 0; i < stem.size(); ++i) {
    const QChar c = stem[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    const bool hex = c.isDigit() || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    if (dash ? c != u'-' : !hex) return false;
  }
  return true;
}

}  // namespace

void VideoEditorStillPruner::prune(const std::filesystem::path& folder, const std::vector<QString>& keeping,
                                   KestrelwoodCore::Date cutoff, double minimumIntervalSeconds,
                                   KestrelwoodCore::Date now) {
  {
    std::lock_guard guard(lock_);
    const auto last = lastPrunes_.find(folder);
    if (last != lastPrunes_.end() && (now - last->second).count() < minimumIntervalSeconds) return;
    lastPrunes_[folder] = now;
  }

  // The folder itself: a real directory, opened without following a link.
  const int folderFD = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folderFD < 0) return;
  DIR* listing = ::fdopendir(folderFD);
  if (listing == nullptr) {
    ::close(folderFD);
    return;
  }

  std::set<std::filesystem::path> keptPaths;
  std::set<std::pair<dev_t, ino_t>> keptFiles;
  for (const auto& path : keeping) {
    const std::filesystem::path reference(path.toStdString());
    std::error_code error;
    const auto canonical = std::filesystem::weakly_canonical(reference, error);
    keptPaths.insert(error ? reference.lexically_normal() : canonical);
    struct stat info {};
    if (::stat(reference.c_str(), &info) == 0) keptFiles.insert({info.st_dev, info.st_ino});
  }
  std::error_code error;
  const auto canonicalFolder = std::filesystem::weakly_canonical(folder, error);

  const auto cutoffSeconds = KestrelwoodCore::unixSeconds(cutoff);
  while (dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (!isStillMovieName(name)) continue;
    struct stat info {};
    if (::fstatat(folderFD, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    const double modified = static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
    if (!(modified < cutoffSeconds)) continue;
    if (keptFiles.contains({info.st_dev, info.st_ino})) continue;
    if (!error && keptPaths.contains(canonicalFolder / name)) continue;
    ::unlinkat(folderFD, name.c_str(), 0);
  }
  ::closedir(listing);
}

}  // namespace Orvanta

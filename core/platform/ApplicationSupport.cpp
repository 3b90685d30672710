#include "core/platform/ApplicationSupport.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

namespace KestrelwoodCore {

std::filesystem::path applicationSupportBaseFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) home = entry->pw_dir;
  }
  if (home != nullptr && home[0] == '/') return std::filesystem::path(home) / ".local" / "share";
  std::error_code ec;
  auto temporary = std::filesystem::temp_directory_path(ec);
  return ec ? std::filesystem::path("/tmp") : temporary;
}

std::filesystem::path applicationSupportFolder() { return applicationSupportBaseFolder() / applicationFolderName; }

namespace fs = std::filesystem;

namespace {

// The folders the program's own ones live in: the data folder and the
// runtime folder. They and everything above them are the user's layout
// (a linked home, data kept on another disk), so links there are followed.
std::vector<fs::path> userLayoutRoots() {
  std::vector<fs::path> roots{applicationSupportFolder().lexically_normal()};
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
    roots.push_back(fs::path(runtime).lexically_normal());
  }
  std::error_code error;
  for (std::size_t index = 0, count = roots.size(); index < count; ++index) {
    if (auto resolved = fs::weakly_canonical(roots[index], error); !error && resolved != roots[index]) {
      roots.push_back(resolved.lexically_normal());
    }
  }
  return roots;
}

std::optional<fs::path> relativeBelow(const fs::path& path, const fs::path& root) {
  auto item = path.begin();
  for (auto part = root.begin(); part != root.end(); ++part, ++item) {
    if (part->empty()) continue;  // a trailing separator
    if (item == path.end() || *item != *part) return std::nullopt;
  }
  fs::path rest;
  for (; item != path.end(); ++item) rest /= *item;
  return rest;
}

}  // namespace

namespace {

// Below one of the roots: whether an existing component there is a link
// (or, when `unreadableCounts`, cannot be looked at).
std::optional<bool> linkBelowRoots(const fs::path& normal, bool unreadableCounts) {
  for (const fs::path& root : userLayoutRoots()) {
    const auto rest = relativeBelow(normal, root);
    if (!rest) continue;
    fs::path partial = root;
    for (const fs::path& part : *rest) {
      if (part.empty()) continue;
      partial /= part;
      struct stat status {};
      // The rest is taken as written.
      if (::lstat(partial.c_str(), &status) != 0) return unreadableCounts && errno != ENOENT;
      if (S_ISLNK(status.st_mode)) return true;
    }
    return false;
  }
  return std::nullopt;
}

}  // namespace

bool isCleanOfSymbolicLinks(const fs::path& path) {
  const fs::path normal = path.lexically_normal();
  if (const auto linked = linkBelowRoots(normal, true)) return !*linked;
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(path, error);
  if (error) return false;
  return resolved == normal;
}

bool leadsThroughLinkBelowOwnFolders(const fs::path& path) {
  return linkBelowRoots(path.lexically_normal(), false).value_or(false);
}

}  // namespace KestrelwoodCore

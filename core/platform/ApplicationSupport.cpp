#include "core/platform/ApplicationSupport.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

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

}  // namespace KestrelwoodCore

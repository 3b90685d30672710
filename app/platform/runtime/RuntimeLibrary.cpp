/*
 * Opens the first library of a list that loads and looks names up in it, keeping the earliest
 * error text in failure_, which isComplete() needs empty. A separate function pins loaded graphics
 * drivers in address-sanitizer builds.
 */
#include "app/platform/runtime/RuntimeLibrary.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

namespace Orvanta {

RuntimeLibrary::RuntimeLibrary(std::initializer_list<const char*> sonames) {
  for (const char* soname : sonames) {
    // Local: its symbols never stand in for another library's.
    handle_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle_ != nullptr) {
      failure_.clear();
      return;
    }
    // When no name opens, the first one's error is reported; a later success clears it.
    if (failure_.isEmpty()) failure_ = QString::fromLocal8Bit(::dlerror());
  }
}

void* RuntimeLibrary::symbol(const char* name) {
  // Leaves failure_ as the constructor set it, so the open error stays the reason.
  if (handle_ == nullptr) return nullptr;
  ::dlerror();
  void* found = ::dlsym(handle_, name);
  if (found == nullptr && failure_.isEmpty()) failure_ = QString::fromLocal8Bit(::dlerror());
  return found;
}

void keepGraphicsDriversLoaded() {
#if defined(__SANITIZE_ADDRESS__)
  std::vector<std::string> drivers;
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* found) {
        const char* path = info->dlpi_name;
        // The main program is usually listed with an empty name.
        if (path == nullptr || *path == '\0') return 0;
        const char* slash = std::strrchr(path, '/');
        const char* name = slash != nullptr ? slash + 1 : path;
        // Matched on the last path component, so a directory name cannot match.
        if (std::strstr(name, "_dri.so") != nullptr || std::strncmp(name, "libGLX_mesa", 11) == 0 ||
            std::strncmp(name, "libEGL_mesa", 11) == 0 || std::strncmp(name, "libgallium", 10) == 0) {
          static_cast<std::vector<std::string>*>(found)->emplace_back(path);
        }
        // Zero continues the walk; any other value would end it.
        return 0;
      },
      &drivers);
  // The extra reference is never given back, so the library stays mapped.
  for (const auto& driver : drivers) ::dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

}  // namespace Orvanta

/*
 * Opens the first library in a list that loads and looks symbols up in it, keeping one failure
 * text.
 */
#include "app/platform/RuntimeLibrary.h"

#include <dlfcn.h>

namespace Orvanta {

RuntimeLibrary::RuntimeLibrary(std::initializer_list<const char*> sonames) {
  for (const char* soname : sonames) {
    // Local: its symbols never stand in for another library's.
    handle_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle_ != nullptr) {
      // Emptied on success, so that symbol() can record the first name it misses.
      failure_.clear();
      return;
    }
    if (failure_.isEmpty()) failure_ = QString::fromLocal8Bit(::dlerror());
  }
}

void* RuntimeLibrary::symbol(const char* name) {
  if (handle_ == nullptr) return nullptr;
  ::dlerror();
  void* found = ::dlsym(handle_, name);
  if (found == nullptr && failure_.isEmpty()) failure_ = QString::fromLocal8Bit(::dlerror());
  return found;
}

}  // namespace Orvanta

/*
 * Derives the path of a local socket from the user's runtime folder, a prefix, the user id and an
 * owner name. It only composes paths and creates nothing; a missing runtime folder passes up
 * through each step as the same error.
 */
#include "core/SocketFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace KestrelwoodCore {

std::string_view message(SocketFolderError error) {
  switch (error) {
    case SocketFolderError::noRuntimeFolder:
      return "Orvanta’s local connections need a private runtime folder, but XDG_RUNTIME_DIR does not name an "
             "absolute folder. Start Orvanta and the assistant from a desktop session that sets it.";
  }
  return {};
}

std::expected<std::filesystem::path, SocketFolderError> userRuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // The null test must come first; an empty value fails the second test on its terminating zero.
  if (runtime == nullptr || runtime[0] != '/') return std::unexpected(SocketFolderError::noRuntimeFolder);
  return std::filesystem::path(runtime);
}

std::expected<std::filesystem::path, SocketFolderError> endpointSocketFolder(std::string_view prefix,
                                                                             std::string_view owner) {
  auto runtime = userRuntimeFolder();
  if (!runtime) return runtime;
  // For user 1000, prefix "p-" and owner "app" give "p-1000-app". A prefix starting with a slash
  // would replace the runtime folder instead of extending it.
  return *runtime / (std::string(prefix) + std::to_string(::getuid()) + "-" + std::string(owner));
}

std::expected<std::filesystem::path, SocketFolderError> endpointSocketPath(std::string_view prefix,
                                                                           std::string_view owner) {
  auto folder = endpointSocketFolder(prefix, owner);
  if (!folder) return folder;
  return *folder / endpointSocketFileName;
}

}  // namespace KestrelwoodCore

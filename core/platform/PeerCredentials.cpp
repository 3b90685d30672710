/*
 * Identifies the process behind a connected socket and decides whether it meets the requirement.
 * The kernel's record supplies a process id, which leads to a process folder; the folder's owner
 * is compared with the recorded user and the program it runs with the required file. The first
 * step that fails ends the check with its own error, and nothing is kept between calls.
 */
#include "core/platform/PeerCredentials.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace KestrelwoodCore {

std::string_view message(PeerCredentialsError error) {
  switch (error) {
    case PeerCredentialsError::unavailable: return "The connection gives no peer credentials.";
    case PeerCredentialsError::processGone: return "The connecting process can no longer be examined.";
    case PeerCredentialsError::userMismatch: return "The connecting process belongs to another user.";
    case PeerCredentialsError::executableMismatch: return "The connecting process is not the application.";
  }
  return "The connection gives no peer credentials.";
}

std::expected<PeerCredentials, PeerCredentialsError> peerCredentials(int socketFd) {
  struct ucred credentials {};
  socklen_t length = sizeof credentials;
  // A record of another size or without a positive id counts as unavailable, since the check turns
  // the id into a folder name.
  if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials ||
      credentials.pid <= 0) {
    return std::unexpected(PeerCredentialsError::unavailable);
  }
  return PeerCredentials{credentials.pid, credentials.uid, credentials.gid};
}

std::expected<PeerCredentials, PeerCredentialsError> PeerRequirement::check(int socketFd) const {
  const auto peer = peerCredentials(socketFd);
  if (!peer) return peer;
  // One handle on the process folder: both checks then see the same process,
  // even if the id is reused meanwhile.
  const auto folder = procRoot_ / std::to_string(peer->pid);
  const int processFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (processFd < 0) return std::unexpected(PeerCredentialsError::processGone);
  struct stat process {}, running {}, required {};
  // Flag 0 follows the exe link, so `running` describes the program file and not the link.
  const bool examined = ::fstat(processFd, &process) == 0 && ::fstatat(processFd, "exe", &running, 0) == 0;
  ::close(processFd);
  if (!examined) return std::unexpected(PeerCredentialsError::processGone);
  if (process.st_uid != peer->uid) return std::unexpected(PeerCredentialsError::userMismatch);
  // The required file is looked up anew on each call: once another file takes its path, a process
  // still running the old one is refused.
  if (::stat(executable_.c_str(), &required) != 0 || running.st_dev != required.st_dev ||
      running.st_ino != required.st_ino) {
    return std::unexpected(PeerCredentialsError::executableMismatch);
  }
  return peer;
}

}  // namespace KestrelwoodCore

#pragma once
// Who is on the other end of a connected Unix-domain socket: the kernel's
// record of the peer (SO_PEERCRED) and the executable that process runs
// (/proc/PID/exe). The fan helper admits only the installed application.
// Plain functions and a value type; safe from any thread. Failures are typed.
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string_view>

namespace KestrelwoodCore {

enum class PeerCredentialsError {
  unavailable,         // the socket gives no peer record
  processGone,         // the peer's process can no longer be examined
  userMismatch,        // the process at that id no longer belongs to the peer's user
  executableMismatch,  // the peer runs another program than the required one
};
std::string_view message(PeerCredentialsError error);

struct PeerCredentials {
  pid_t pid = 0;
  uid_t uid = 0;
  gid_t gid = 0;
};

std::expected<PeerCredentials, PeerCredentialsError> peerCredentials(int socketFd);

// A peer passes when its process still belongs to the user that connected
// (so the id was not reused by another user's process) and runs the very
// file `executable` names (same device and inode, so links and bind mounts
// of it count, a copy does not).
class PeerRequirement {
 public:
  explicit PeerRequirement(std::filesystem::path executable, std::filesystem::path procRoot = "/proc")
      : executable_(std::move(executable)), procRoot_(std::move(procRoot)) {}

  std::expected<PeerCredentials, PeerCredentialsError> check(int socketFd) const;
  const std::filesystem::path& executable() const { return executable_; }

 private:
  std::filesystem::path executable_;
  std::filesystem::path procRoot_;
};

}  // namespace KestrelwoodCore

#include "mcp-bridge/MCPApplicationClient.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace OrvantaMCP {
namespace fs = std::filesystem;

namespace {

std::unexpected<MCPFailure> fails(MCPConnectionError error) { return std::unexpected(MCPFailure(error)); }

struct Descriptor {
  int value;
  ~Descriptor() { ::close(value); }
};

}  // namespace

MCPResult<void> sendAll(std::span<const char> bytes, int descriptor) {
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    const ssize_t sent = ::send(descriptor, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return fails(MCPConnectionError::unavailable);
    offset += static_cast<std::size_t>(sent);
  }
  return {};
}

MCPResult<std::string> forwardToApplication(std::string_view message, const MCPGrant& grant) {
  // The folder is checked on every message: one replaced while the bridge runs is caught.
  const fs::path folder = fs::path(grant.socket).parent_path();
  if (!isCleanOfSymbolicLinks(folder)) return fails(MCPConnectionError::invalidGrant);
  if (auto checked = checkPrivateItem(folder, 0700); !checked) return std::unexpected(checked.error());

  sockaddr_un address{};
  if (grant.socket.size() >= sizeof address.sun_path) return fails(MCPConnectionError::unavailable);
  const int created = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (created < 0) return fails(MCPConnectionError::unavailable);
  const Descriptor socket{created};
  const timeval timeout{.tv_sec = 305, .tv_usec = 0};
  ::setsockopt(socket.value, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(socket.value, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);

  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, grant.socket.data(), grant.socket.size());
  if (::connect(socket.value, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return fails(MCPConnectionError::unavailable);
  }
  ucred peer{};
  socklen_t peerSize = sizeof peer;
  if (::getsockopt(socket.value, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0 || peer.uid != ::getuid()) {
    return fails(MCPConnectionError::invalidGrant);
  }

  std::string line;
  line.reserve(message.size() + 1);
  line.append(message).push_back('\n');
  if (auto sent = sendAll(line, socket.value); !sent) return std::unexpected(sent.error());

  std::string reply;
  std::array<char, 8192> buffer;
  for (;;) {
    const ssize_t count = ::recv(socket.value, buffer.data(), buffer.size(), 0);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return fails(MCPConnectionError::unavailable);
    reply.append(buffer.data(), static_cast<std::size_t>(count));
    if (reply.size() > replyLimit + 1) return fails(MCPConnectionError::tooLarge);
    // Only a chunk that ends in a newline ends the reply.
    if (reply.back() == '\n') {
      reply.pop_back();
      return reply;
    }
  }
}

}  // namespace OrvantaMCP

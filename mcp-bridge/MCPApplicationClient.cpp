#include "mcp-bridge/MCPApplicationClient.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <thread>

namespace OrvantaMCP {
namespace fs = std::filesystem;

namespace {

std::unexpected<MCPFailure> fails(MCPConnectionError error) { return std::unexpected(MCPFailure(error)); }

constexpr int busyRetries = 8;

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

namespace {

// One connection, one line, one reply. A connection the application closed
// without reading the line (all its slots taken) fails as busy: the request
// never reached it, so it may be sent again.
MCPResult<std::string> forwardOnce(std::string_view message, const MCPGrant& grant) {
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
    // A full queue of connections waiting to be taken.
    return fails(errno == EAGAIN ? MCPConnectionError::busy : MCPConnectionError::unavailable);
  }
  ucred peer{};
  socklen_t peerSize = sizeof peer;
  if (::getsockopt(socket.value, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0 || peer.uid != ::getuid()) {
    return fails(MCPConnectionError::invalidGrant);
  }

  std::string line;
  line.reserve(message.size() + 1);
  line.append(message).push_back('\n');
  if (auto sent = sendAll(line, socket.value); !sent) {
    return fails(errno == EPIPE || errno == ECONNRESET ? MCPConnectionError::busy : MCPConnectionError::unavailable);
  }

  std::string reply;
  std::array<char, 8192> buffer;
  for (;;) {
    const ssize_t count = ::recv(socket.value, buffer.data(), buffer.size(), 0);
    if (count < 0 && errno == EINTR) continue;
    // Closed with our line unread: the peer sees a reset, never a plain end.
    if (count < 0 && errno == ECONNRESET && reply.empty()) return fails(MCPConnectionError::busy);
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

bool isBusy(const MCPFailure& failure) {
  const auto* error = std::get_if<MCPConnectionError>(&failure);
  return error && *error == MCPConnectionError::busy;
}

}  // namespace

MCPResult<std::string> forwardToApplication(std::string_view message, const MCPGrant& grant) {
  // The folder is checked on every message: one replaced while the bridge runs is caught.
  const fs::path folder = fs::path(grant.socket).parent_path();
  if (!isCleanOfSymbolicLinks(folder)) return fails(MCPConnectionError::invalidGrant);
  if (auto checked = checkPrivateItem(folder, 0700); !checked) return std::unexpected(checked.error());

  // Many clients at once can take every slot for a moment: a turned-away
  // request waits briefly and goes again, about two seconds in all.
  auto pause = std::chrono::milliseconds(25);
  for (int attempt = 0;; ++attempt) {
    auto forwarded = forwardOnce(message, grant);
    if (forwarded || !isBusy(forwarded.error()) || attempt == busyRetries) return forwarded;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(400));
  }
}

}  // namespace OrvantaMCP

/*
 * Checks how the process behind a connected socket is identified and how its executable is
 * compared with a required one. Both ends of the socket pair belong to the test itself, so the
 * expected process, user and program are known. A folder laid out like /proc supplies the answers
 * the real one would not give.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include "core/platform/PeerCredentials.h"
#include "core/support/FakeTree.h"

using namespace KestrelwoodCore;

namespace {

// Both ends of a connected pair; this process is the peer of either.
struct SocketPair {
  SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0); }
  ~SocketPair() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  int fds[2] = {-1, -1};
};

const std::filesystem::path kOwnExecutable = std::filesystem::read_symlink("/proc/self/exe");

}  // namespace

TEST(PeerCredentials, NameThePeerProcessAndUser) {
  SocketPair pair;
  const auto peer = peerCredentials(pair.fds[0]);
  ASSERT_TRUE(peer.has_value());
  EXPECT_EQ(peer->pid, ::getpid());
  EXPECT_EQ(peer->uid, ::geteuid());
  EXPECT_EQ(peer->gid, ::getegid());

  // A duplicate, so closing it below leaves the real error stream open.
  const int notASocket = ::dup(STDERR_FILENO);
  EXPECT_EQ(peerCredentials(notASocket).error(), PeerCredentialsError::unavailable);
  ::close(notASocket);
}

TEST(PeerRequirement, AdmitsOnlyTheNamedExecutable) {
  SocketPair pair;
  EXPECT_TRUE(PeerRequirement(kOwnExecutable).check(pair.fds[0]).has_value());

  // A link to the same file is the same program; a copy is not.
  FakeTree tree;
  std::filesystem::create_symlink(kOwnExecutable, tree.root() / "link");
  EXPECT_TRUE(PeerRequirement(tree.root() / "link").check(pair.fds[0]).has_value());
  std::filesystem::copy_file(kOwnExecutable, tree.root() / "copy");
  // The copy has the same bytes but is another file, so contents do not count. A path that does
  // not exist gives the same mismatch, not an error of its own.
  for (const auto& other : {tree.root() / "copy", std::filesystem::path("/bin/sh"), tree.root() / "missing"}) {
    EXPECT_EQ(PeerRequirement(other).check(pair.fds[0]).error(), PeerCredentialsError::executableMismatch) << other;
  }
}

TEST(PeerRequirement, RefusesAProcessIdNowHeldByAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "handing the folder to another user needs root";
  SocketPair pair;
  // A process table in which this process's id belongs to someone else.
  FakeTree proc;
  const auto folder = proc.root() / std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  std::filesystem::create_symlink(kOwnExecutable, folder / "exe");
  // As root this makes user 1 the owner, while the socket reports user 0. The link to the
  // executable is right, so only the owner can cause the refusal.
  ASSERT_EQ(::lchown(folder.c_str(), ::geteuid() + 1, ::getegid()), 0);
  EXPECT_EQ(PeerRequirement(kOwnExecutable, proc.root()).check(pair.fds[0]).error(),
            PeerCredentialsError::userMismatch);

  // Without a folder for its id, the process counts as gone.
  std::filesystem::remove_all(folder);
  EXPECT_EQ(PeerRequirement(kOwnExecutable, proc.root()).check(pair.fds[0]).error(),
            PeerCredentialsError::processGone);
}

#pragma once
// The helper's service: one thread, one epoll loop, which runs every session
// call, every change of the client set, the two-second tick (a CLOCK_BOOTTIME
// timerfd, so time asleep counts against the lease) and the SIGTERM shutdown
// (a signalfd; the caller blocks SIGTERM first). Clients reach it over a
// Unix-domain socket (core/FanBoostHelperProtocol.h) that it creates root-owned
// with mode 0660 for one group before it listens; each accepted connection
// must pass the peer requirement, and at most four are served at once.
//
// Owned by main(); borrows the fan device and the journal, which outlive it.
// Not thread-safe: everything runs on the thread that calls run().
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/FanBoostHardware.h"
#include "core/FanBoostHelperProtocol.h"
#include "core/FanBoostSession.h"
#include "core/UUID.h"
#include "core/platform/PeerCredentials.h"
#include "fan-helper/RecoveryJournal.h"
#include "fan-helper/UniqueFd.h"

namespace KestrelwoodFanHelper {

enum class FanServiceError { socketUnavailable, signalUnavailable, timerUnavailable, loopUnavailable };
std::string_view message(FanServiceError error);

struct FanServiceSettings {
  std::filesystem::path socketPath;
  gid_t socketGroup = 0;
  KestrelwoodCore::PeerRequirement peerRequirement;
  std::chrono::milliseconds tickInterval{2000};
  double leaseSeconds = KestrelwoodCore::FanBoostSession::leaseSeconds;
};

// One accepted connection; its id is the owner of whatever it begins.
struct FanClient {
  KestrelwoodCore::UUID id;
  UniqueFd fd;
  KestrelwoodCore::FanBoostLineReader reader;
  std::string output;  // replies the socket has not taken yet
  bool waitsForWritable = false;
};

class FanService {
 public:
  static constexpr std::size_t maximumClients = 4;

  // Creates the session first, which restores automatic control at once when
  // the journal asks for it, and only then the socket.
  static std::expected<std::unique_ptr<FanService>, FanServiceError> create(
      KestrelwoodCore::FanBoostControlling& hardware, RecoveryJournal& journal, FanServiceSettings settings);
  FanService(const FanService&) = delete;
  FanService& operator=(const FanService&) = delete;
  // Removes the socket file it created.
  ~FanService();

  // Serves until SIGTERM has arrived and automatic control is back: then 0.
  // 1 if the loop itself fails (the boost is ended first).
  int run();

 private:
  FanService(KestrelwoodCore::FanBoostControlling& hardware, RecoveryJournal& journal, FanServiceSettings settings);
  std::optional<FanServiceError> listen();

  double uptime() const;
  void dispatch(std::uint64_t token, std::uint32_t events);
  void acceptClients();
  bool admits(int connection) const;
  void readClient(std::uint64_t token, FanClient& client);
  bool handleLine(FanClient& client, std::string_view line);
  void reply(FanClient& client, const KestrelwoodCore::FanBoostStatus& status);
  bool flush(FanClient& client, std::uint64_t token);
  void removeClient(std::uint64_t token);

  void begin(FanClient& client, std::string_view payload);
  void heartbeat(FanClient& client);
  void stop(FanClient& client);
  void shutdown();
  void scheduleTick();
  void tick();

  RecoveryJournal& journal_;
  FanServiceSettings settings_;
  KestrelwoodCore::FanBoostSession session_;
  std::chrono::nanoseconds origin_;
  UniqueFd epoll_;
  UniqueFd listener_;
  UniqueFd timer_;
  UniqueFd signals_;
  bool timerArmed_ = false;
  std::optional<ino_t> socketInode_;
  std::map<std::uint64_t, std::unique_ptr<FanClient>> clients_;
  std::uint64_t nextToken_;
  bool shuttingDown_ = false;
  std::optional<int> exitStatus_;
};

}  // namespace KestrelwoodFanHelper

#pragma once
// The running bridge: the command line, and the loop that reads
// newline-delimited JSON-RPC from standard input, answers at once what needs
// no wait, and queues ready-state requests on one serial worker.
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "mcp-bridge/MCPGrant.h"

namespace OrvantaMCP {

inline constexpr std::size_t pendingLimit = 4;

// Standard output and the table of queued requests, under one lock.
class MCPOutput {
 public:
  explicit MCPOutput(int descriptor = 1) : descriptor_(descriptor) {}
  bool registerKey(const std::string& key);
  void cancel(const std::string& key);
  // False when the key was cancelled before its work started.
  bool isLive(const std::string& key);
  void finish(const std::string& key);
  // One whole line per reply, so replies never interleave.
  void write(const std::optional<std::string>& reply);

 private:
  std::mutex lock_;
  std::map<std::string, bool> pending_;
  int descriptor_;
};

// Returns when standard input ends cleanly; `unavailable` otherwise.
MCPResult<void> relayStandardInput(const MCPGrant& grant, int input = 0, int output = 1);

// The program: its exit status.
int runBridge(std::span<char* const> arguments);

}  // namespace OrvantaMCP

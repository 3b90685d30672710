/*
 * Reads lines, answers or queues each one, and writes replies from two threads through one
 * MCPOutput. The reading thread runs Relay::dispatch, which handles the handshake, notifications
 * and malformed lines itself and gives other requests to the SerialQueue worker. A queued request
 * holds its key in the pending table from registerKey until finish, which bounds the queue and
 * lets a cancellation reach it before it starts. At the end of input the queue is drained before
 * the loop returns.
 */
#include "mcp-bridge/MCPRelay.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <iostream>
#include <string_view>
#include <thread>

#include "mcp-bridge/MCPMessageHandling.h"
#include "mcp-bridge/MCPRejectedRequest.h"
#include "core/JSONWriter.h"

namespace OrvantaMCP {
using nlohmann::json;

bool MCPOutput::registerKey(const std::string& key) {
  std::lock_guard guard(lock_);
  // A cancelled request still takes one of the four places until the worker reaches it.
  if (pending_.size() >= pendingLimit || pending_.contains(key)) return false;
  pending_.emplace(key, true);
  return true;
}

void MCPOutput::cancel(const std::string& key) {
  std::lock_guard guard(lock_);
  // The entry is marked and not erased, so its id cannot be used again while the item is still
  // queued. An unknown key is ignored.
  if (const auto found = pending_.find(key); found != pending_.end()) found->second = false;
}

bool MCPOutput::isLive(const std::string& key) {
  std::lock_guard guard(lock_);
  const auto found = pending_.find(key);
  return found != pending_.end() && found->second;
}

void MCPOutput::finish(const std::string& key) {
  std::lock_guard guard(lock_);
  pending_.erase(key);
}

void MCPOutput::write(const std::optional<std::string>& reply) {
  if (!reply) return;
  std::string line = *reply;
  line.push_back('\n');
  std::lock_guard guard(lock_);
  // A pipe may take a long line in parts; errors are ignored (the client went away).
  std::size_t offset = 0;
  while (offset < line.size()) {
    const ssize_t written = ::write(descriptor_, line.data() + offset, line.size() - offset);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    offset += static_cast<std::size_t>(written);
  }
}

namespace {

// One worker thread running items in submission order; `wait()` returns
// once every submitted item has finished.
class SerialQueue {
 public:
  SerialQueue() : worker_([this] { run(); }) {}
  ~SerialQueue() {
    {
      std::lock_guard guard(lock_);
      // Set under the lock, so the worker cannot miss it between testing its condition and going
      // to sleep.
      stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
  }
  void submit(std::function<void()> item) {
    {
      std::lock_guard guard(lock_);
      items_.push_back(std::move(item));
      // Counts the running item as well as the queued ones, since items_ is already empty while
      // the last one runs.
      ++unfinished_;
    }
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [this] { return unfinished_ == 0; });
  }

 private:
  void run() {
    std::unique_lock guard(lock_);
    for (;;) {
      changed_.wait(guard, [this] { return stopping_ || !items_.empty(); });
      // Reached only when stopping with nothing left, so items queued before the stop still run.
      if (items_.empty()) return;
      auto item = std::move(items_.front());
      items_.pop_front();
      // Unlocked while the item runs, so the reading thread can go on submitting.
      guard.unlock();
      item();
      guard.lock();
      --unfinished_;
      changed_.notify_all();
    }
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> items_;
  std::size_t unfinished_ = 0;
  bool stopping_ = false;
  // Declared last because the thread starts during construction and uses the members above at
  // once.
  std::thread worker_;
};

class Relay {
 public:
  Relay(const MCPGrant& grant, int output) : grant_(grant), output_(output) {}

  void dispatch(std::string line) {
    const json message = KestrelwoodCore::parseJSON(line).value_or(json());
    const bool isObject = message.is_object();
    const json* method = isObject && message.contains("method") ? &message["method"] : nullptr;
    const bool hasMethod = method != nullptr && method->is_string();
    const std::string methodName = hasMethod ? method->get<std::string>() : std::string();
    // The table stops a request that has not started. The message then goes on to handleMessage,
    // which tells the application about one already running.
    if (methodName == "notifications/cancelled") {
      const auto params = message.find("params");
      if (params != message.end() && params->is_object() && params->contains("requestId")) {
        if (const auto key = pendingKey((*params)["requestId"])) output_.cancel(*key);
      }
    }
    const std::optional<std::string> key =
        isObject && message.contains("id") ? pendingKey(message["id"]) : std::nullopt;
    // The handshake flags are read and changed on the reading thread alone, so they need no lock.
    if (!initialized_ || !hasMethod || methodName.starts_with("notifications/") || methodName == "initialize" ||
        !key) {
      output_.write(handleMessage(line, grant_, initialized_, initializeAccepted_));
      return;
    }
    if (!output_.registerKey(*key)) {
      output_.write(errorResponse(message["id"], -32003, "Too many pending MCP requests or a duplicate request id"));
      return;
    }
    queue_.submit([this, line = std::move(line), key = *key] {
      if (output_.isLive(key)) {
        // The worker gets its own copies, both true, because a request is queued only once the
        // handshake is done.
        bool initialized = true;
        bool initializeAccepted = true;
        output_.write(handleMessage(line, grant_, initialized, initializeAccepted));
      }
      // Comes after the write, so an id is free again only when its reply is out.
      output_.finish(key);
    });
  }

  void writeOversize(const json& id) { output_.write(oversizeResponse(id, inputLineLimit)); }
  void waitForQueue() { queue_.wait(); }

 private:
  const MCPGrant& grant_;
  MCPOutput output_;
  bool initialized_ = false;
  bool initializeAccepted_ = false;
  SerialQueue queue_;  // last: its worker stops before the rest goes
};

}  // namespace

MCPResult<void> relayStandardInput(const MCPGrant& grant, int input, int output) {
  Relay relay(grant, output);
  std::array<char, 8192> buffer;
  std::string line;
  std::optional<MCPRejectedRequest> rejected;
  for (;;) {
    const ssize_t count = ::read(input, buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      // Replies to requests already queued are still written before the failure is returned.
      relay.waitForQueue();
      return std::unexpected(MCPFailure(MCPConnectionError::unavailable));
    }
    if (count == 0) {
      relay.waitForQueue();
      // A final line without its newline is neither answered nor forwarded.
      if (line.empty() && !rejected) return {};
      return std::unexpected(MCPFailure(MCPConnectionError::unavailable));
    }
    std::string_view rest(buffer.data(), static_cast<std::size_t>(count));
    while (!rest.empty()) {
      const std::size_t newline = rest.find('\n');
      const bool ended = newline != std::string_view::npos;
      const std::string_view segment = rest.substr(0, ended ? newline : rest.size());
      rest.remove_prefix(ended ? newline + 1 : rest.size());
      if (rejected) {
        // Only the scanner sees the rest of the line, up to its newline.
        rejected->consume(segment);
      } else if (line.size() + segment.size() <= inputLineLimit) {
        line.append(segment);
      } else {
        // From here the line streams through the scanner and is not stored.
        rejected.emplace();
        // The stored beginning goes first, as the scanner needs the line from its first byte.
        rejected->consume(line);
        rejected->consume(segment);
        line.clear();
      }
      // An unfinished line stays in line or rejected until the next read continues it.
      if (!ended) break;
      if (rejected) {
        relay.writeOversize(rejected->id());
        rejected.reset();
      } else if (!line.empty()) {
        // The exchange leaves an empty string for the next line. Blank lines are skipped without
        // an answer.
        relay.dispatch(std::exchange(line, std::string()));
      }
    }
  }
}

int runBridge(std::span<char* const> arguments) {
  if (arguments.size() != 3 || std::string_view(arguments[1]) != "--grant") {
    std::cerr << "Usage: OrvantaMCP --grant /path/to/MCP/grant.json\n";
    return 64;
  }
  // A client that closes our standard output must not end us with SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  auto grant = loadGrant(arguments[2]);
  MCPResult<void> relayed = grant ? relayStandardInput(*grant) : std::unexpected(grant.error());
  if (!relayed) {
    // The one failure the user can fix outside Orvanta is named; the rest share the fixed line.
    if (const auto* folder = std::get_if<KestrelwoodCore::SocketFolderError>(&relayed.error())) {
      std::cerr << KestrelwoodCore::message(*folder) << '\n';
    } else {
      std::cerr << "Orvanta MCP connection unavailable. Keep Orvanta running and enable MCP in Settings.\n";
    }
    return 1;
  }
  return 0;
}

}  // namespace OrvantaMCP

/*
 * Serves JSON requests over a Unix socket on one dedicated thread: a connection sends one line,
 * gets one answer line and is closed. make() binds and starts the thread; its loop polls the
 * listener, a wake eventfd and the connections, reads a line, parses it and passes it to the
 * handler on that same thread. Answers may come from other threads: the responder queues them
 * under the mutex and signals the eventfd, and the loop writes them out. The connection map has no
 * lock, so it belongs to the loop until stop() or the destructor has joined the thread.
 */
#include "app/agent-access/capabilities/OrvanCapabilitySocket.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "app/agent-access/capabilities/OrvanCapabilityJSON.h"
#include "app/agent-access/capabilities/PrivateEndpointFiles.h"
#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t readChunkBytes = 8192;
constexpr int acceptRoundsPerEvent = 8;
constexpr int listenBacklog = 4;

}  // namespace

struct OrvanCapabilitySocket::State {
  // The nesting of a line's bytes so far, outside strings, so that a line
  // deeper than outside JSON may nest is refused once it gets there instead of
  // after it has filled the byte cap.
  struct LineNesting {
    int depth = 0;
    bool inString = false;
    bool escaped = false;

    // False once the bytes nest deeper than the bound.
    bool feed(std::string_view bytes) {
      for (const char byte : bytes) {
        if (inString) {
          // The byte after a backslash is passed over whatever it is, so in "a\"[" the inner quote
          // does not end the string and the bracket is not counted.
          if (escaped)
            escaped = false;
          else if (byte == '\\')
            escaped = true;
          else if (byte == '"')
            inString = false;
        } else if (byte == '"') {
          inString = true;
        } else if (byte == '{' || byte == '[') {
          // A depth equal to the bound still passes. Kinds of bracket are not matched here; that
          // is left to the parser.
          if (++depth > KestrelwoodCore::maximumJSONDepth) return false;
        } else if ((byte == '}' || byte == ']') && depth > 0) {
          // Stops at 0, so stray closers gain no extra room: "]][" counts as depth 1, not -1.
          --depth;
        }
      }
      return true;
    }
  };

  struct Client {
    // Tells connections apart when the kernel gives a closed descriptor's number to a new one.
    std::uint64_t identity = 0;
    std::string data;
    bool handling = false;
    std::stop_source stop;
    // Non-empty means an answer is being written; run() then polls for writability instead of
    // input.
    std::string output;
    std::size_t sent = 0;
    SteadyClock::time_point deadline;
    SteadyClock::time_point lineDeadline = SteadyClock::time_point::max();
    LineNesting nesting;
  };
  struct Answer {
    int descriptor;
    std::uint64_t identity;
    AIJSONValue value;
  };

  std::string path;
  std::chrono::duration<double> requestTimeout{};
  std::size_t maximumResponseBytes = 0;
  Handler handler;
  Options options;
  int listener = -1;
  int wake = -1;  // eventfd: answers queued or stop asked
  std::map<int, Client> clients;
  std::uint64_t nextIdentity = 1;
  std::thread thread;

  std::mutex mutex;  // guards answers, stopping and ended, which other threads touch
  std::deque<Answer> answers;
  bool stopping = false;
  bool ended = false;  // the thread gave up after a failed wait and cleaned up

  ~State() {
    if (listener >= 0) ::close(listener);
    if (wake >= 0) ::close(wake);
  }

  // The eventfd adds up writes, so several signals before a read cause one wake-up and a single
  // read clears them.
  void signal() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake, &one, sizeof one);
  }

  // Asks the request's work to stop, then drops the connection. References to its Client dangle
  // afterwards, so callers return at once.
  void closeClient(int descriptor) {
    const auto found = clients.find(descriptor);
    if (found == clients.end()) return;
    found->second.stop.request_stop();
    clients.erase(found);
    ::close(descriptor);
  }

  void closeAll() {
    while (!clients.empty()) closeClient(clients.begin()->first);
  }

  // A free slot; with a line deadline, one taken from the longest-waiting
  // connection still sending its line when none is free.
  bool makeRoom() {
    if (clients.size() < connectionLimit) return true;
    if (options.lineDeadline.count() <= 0) return false;
    std::optional<int> slowest;
    std::uint64_t earliest = 0;
    for (const auto& [descriptor, client] : clients) {
      // Identities rise in accept order, so the smallest is the oldest. With 3, 7 and 9 open and 3
      // being handled, 7 is closed.
      if (!client.handling && (!slowest || client.identity < earliest)) {
        slowest = descriptor;
        earliest = client.identity;
      }
    }
    if (!slowest) return false;  // every slot holds a request in flight
    closeClient(*slowest);
    return true;
  }

  void acceptClients() {
    // Bounded so that a run of connects cannot hold up the open connections; those left in the
    // backlog make the next poll report the listener again.
    for (int round = 0; round < acceptRoundsPerEvent; ++round) {
      const int descriptor = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (descriptor < 0) return;
      ucred peer{};
      socklen_t length = sizeof peer;
      const bool known = ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0;
      // Only a peer of this user may take a slot from a slow one.
      if (!known || peer.uid != ::getuid() || !makeRoom()) {
        ::close(descriptor);
        continue;
      }
      Client client;
      client.identity = nextIdentity++;
      const auto now = SteadyClock::now();
      client.deadline = now + std::chrono::duration_cast<SteadyClock::duration>(requestTimeout);
      if (options.lineDeadline.count() > 0) client.lineDeadline = now + options.lineDeadline;
      clients.emplace(descriptor, std::move(client));
    }
  }

  // A line that cannot be a request: the owner's answer where it gives one.
  void refuseLine(int descriptor) {
    if (!options.unreadableLineAnswer) return closeClient(descriptor);
    Client& client = clients.at(descriptor);
    client.data.clear();
    client.handling = true;  // nothing more is read: the connection ends with the answer
    // Already on the socket thread, so the answer skips the queue and the mutex.
    respond({descriptor, client.identity, options.unreadableLineAnswer()});
  }

  void receiveRequest(int descriptor, const std::shared_ptr<State>& self) {
    char buffer[readChunkBytes];
    const ssize_t count = ::recv(descriptor, buffer, sizeof buffer, 0);
    // This also ends a connection whose request is being handled, and stops that request: a client
    // has to keep its sending side open until the answer arrives.
    if (count == 0) return closeClient(descriptor);
    if (count < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
      return closeClient(descriptor);
    }
    Client& client = clients.at(descriptor);
    if (client.handling) return closeClient(descriptor);  // bytes during handling break the protocol
    client.data.append(buffer, static_cast<std::size_t>(count));
    // Checked after the append, so the buffer can exceed the limit by up to one chunk. Unlike a
    // line that nests too deep, this gets no answer.
    if (client.data.size() > requestByteLimit) return closeClient(descriptor);
    if (!client.nesting.feed(std::string_view(buffer, static_cast<std::size_t>(count)))) return refuseLine(descriptor);
    // Only a newline at the end of a read completes the request; one with more bytes behind it in
    // the same read is kept as part of the data.
    if (client.data.back() != '\n') return;
    auto request = KestrelwoodCore::parseOrderedJSON(client.data);
    if (!request || !request->is_object()) return refuseLine(descriptor);
    client.data.clear();
    client.handling = true;
    // The responder may outlive the server, so it holds the state weakly and a late answer is
    // dropped.
    const std::weak_ptr<State> weak = self;
    const std::uint64_t identity = client.identity;
    Responder respond = [weak, descriptor, identity](AIJSONValue answer) {
      const auto state = weak.lock();
      if (!state) return;
      std::lock_guard lock(state->mutex);
      if (state->stopping || state->ended) return;
      state->answers.push_back({descriptor, identity, std::move(answer)});
      state->signal();
    };
    // Called without the mutex held, so a handler may answer at once. No other connection is
    // served until it returns.
    handler(std::move(*request), client.stop.get_token(), std::move(respond));
  }

  void respond(Answer answer) {
    const auto found = clients.find(answer.descriptor);
    // If descriptor 9 was closed and accepted again meanwhile, an answer for identity 4 is dropped
    // because 9 now holds, say, identity 6.
    if (found == clients.end() || found->second.identity != answer.identity) return;
    const auto bytes = capabilityJSON(answer.value);
    // The limit leaves out the newline added below. An answer over it, or one that cannot be
    // encoded, closes the connection without a line.
    if (!bytes || bytes->size() > maximumResponseBytes) return closeClient(answer.descriptor);
    found->second.output = *bytes + '\n';
    writeOutput(answer.descriptor);
  }

  void writeOutput(int descriptor) {
    Client& client = clients.at(descriptor);
    while (client.sent < client.output.size()) {
      const ssize_t count =
          ::send(descriptor, client.output.data() + client.sent, client.output.size() - client.sent, MSG_NOSIGNAL);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // wait for writability
      if (count <= 0) return closeClient(descriptor);
      // Progress survives between calls: if 3000 of 5000 bytes went out before the buffer filled,
      // the next call starts at byte 3000.
      client.sent += static_cast<std::size_t>(count);
    }
    closeClient(descriptor);  // one answer per connection
  }

  // The wait failed, so nothing can be served any more: everything held
  // ends, the socket file goes, and the owner hears why.
  void fail(int number) {
    closeAll();
    ::close(listener);
    // Keeps ~State from closing the same number a second time.
    listener = -1;
    ::unlink(path.c_str());
    {
      std::lock_guard lock(mutex);
      ended = true;
      answers.clear();
    }
    // Runs on the socket thread with the mutex released. The callback must not call stop(), which
    // would join the thread it is on.
    if (options.failed) {
      options.failed(std::string("poll: ") + strerrordesc_np(number) + " (" + strerrorname_np(number) + ")");
    }
  }

  void run(const std::shared_ptr<State>& self) {
    pthread_setname_np(pthread_self(), "Orvanta.socket");
    while (true) {
      std::vector<pollfd> watched{{wake, POLLIN, 0}, {listener, POLLIN, 0}};
      auto timeout = SteadyClock::time_point::max();
      for (const auto& [descriptor, client] : clients) {
        const bool writing = !client.output.empty();
        watched.push_back({descriptor, static_cast<short>(writing ? POLLOUT : POLLIN), 0});
        // The line deadline counts only until the request is taken; the other covers handling and
        // writing too.
        timeout = std::min({timeout, client.deadline, client.handling ? timeout : client.lineDeadline});
      }
      int waitMs = -1;
      if (timeout != SteadyClock::time_point::max()) {
        // Rounded up, so 0.4 ms left waits 1 ms instead of spinning on zero waits. With 90 s left
        // the wait is cut to 60 s and the loop computes the rest anew.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(timeout - SteadyClock::now()).count();
        waitMs = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
      }
      if (options.poll(watched.data(), watched.size(), waitMs) < 0 && errno != EINTR) return fail(errno);

      if (watched[0].revents & POLLIN) {
        std::uint64_t ignored = 0;
        [[maybe_unused]] const auto read = ::read(wake, &ignored, sizeof ignored);
        std::deque<Answer> ready;
        bool last = false;
        {
          // Both are read under one lock: the responder refuses answers once stopping is set, so
          // the batch taken with it is the last.
          std::lock_guard lock(mutex);
          last = stopping;
          ready.swap(answers);
        }
        // Answers given before a stop still go out, as far as the peers'
        // buffers take them without waiting.
        for (auto& answer : ready) respond(std::move(answer));
        if (last) return;
      }
      for (std::size_t index = 2; index < watched.size(); ++index) {
        const int descriptor = watched[index].fd;
        // An answer written above may have closed this connection since the poll.
        if (!clients.contains(descriptor) || watched[index].revents == 0) continue;
        if (!clients.at(descriptor).output.empty()) {
          if (watched[index].revents & (POLLERR | POLLHUP))
            closeClient(descriptor);
          else
            writeOutput(descriptor);
        } else {
          receiveRequest(descriptor, self);
        }
      }
      const auto now = SteadyClock::now();
      std::vector<int> expired;
      for (const auto& [descriptor, client] : clients) {
        if (client.deadline <= now || (!client.handling && client.lineDeadline <= now)) expired.push_back(descriptor);
      }
      for (const int descriptor : expired) closeClient(descriptor);
      // Accepting comes last: a new connection may reuse a number closed in this pass, and the
      // loop above would apply the old events to it.
      if (watched[1].revents & POLLIN) acceptClients();
    }
  }
};

OrvanCapabilitySocket::OrvanCapabilitySocket(std::shared_ptr<State> state) : state_(std::move(state)) {}

OrvanCapabilityResult<std::unique_ptr<OrvanCapabilitySocket>> OrvanCapabilitySocket::make(
    std::string path, double requestTimeoutSeconds, std::size_t maximumResponseBytes, Handler handler,
    Options options) {
  if (path.size() > pathByteLimit) return capabilityFailure("socket_path", "Socket path is too long.");
  auto state = std::make_shared<State>();
  state->path = std::move(path);
  state->requestTimeout = std::chrono::duration<double>(requestTimeoutSeconds);
  state->maximumResponseBytes = maximumResponseBytes;
  state->handler = std::move(handler);
  state->options = std::move(options);
  if (!state->options.poll) state->options.poll = [](pollfd* watched, nfds_t count, int waitMs) {
    return ::poll(watched, count, waitMs);
  };

  state->listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (state->listener < 0) return PrivateEndpointFiles::errnoFailure(EIO, "socket");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The copy has no bound of its own; the length check at the top must keep the path shorter than
  // sun_path.
  std::memcpy(address.sun_path, state->path.data(), state->path.size());
  const bool bound = ::bind(state->listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  // The mode is set before listening, so no peer can connect under the wider one.
  const bool listening = bound && ::chmod(state->path.c_str(), 0600) == 0 && ::listen(state->listener, listenBacklog) == 0;
  if (!listening) {
    // Saved first, since close() may overwrite errno.
    const int number = errno;
    ::close(state->listener);
    state->listener = -1;
    // A file this bind made stays: the owner's stale-file check removes it
    // before the next start, and a refused bind may name another's.
    return PrivateEndpointFiles::errnoFailure(EADDRINUSE, std::string("bind: ") + strerrorname_np(number));
  }
  state->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (state->wake < 0) {
    ::unlink(state->path.c_str());
    return PrivateEndpointFiles::errnoFailure(EIO, "eventfd");
  }
  // Started last because the loop polls both descriptors. The captured copy keeps the state alive
  // while the thread runs.
  state->thread = std::thread([state] { state->run(state); });
  return std::unique_ptr<OrvanCapabilitySocket>(new OrvanCapabilitySocket(std::move(state)));
}

const std::string& OrvanCapabilitySocket::path() const { return state_->path; }

// Call it from outside the socket thread. A second call finds nothing to join and returns; after a
// failed wait the thread still has to be joined here.
void OrvanCapabilitySocket::stop() {
  if (!state_->thread.joinable()) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->signal();
  state_->thread.join();
  // With the thread joined, the map and the ended flag can be read without the mutex.
  state_->closeAll();
  // A server that failed has closed and removed both already.
  if (state_->ended) return;
  ::close(state_->listener);
  state_->listener = -1;
  ::unlink(state_->path.c_str());
}

// The listener and eventfd are left to ~State, which closes them with the last reference.
OrvanCapabilitySocket::~OrvanCapabilitySocket() {
  if (!state_->thread.joinable()) return;
  // As stop(), but the socket file stays for the next start's probe.
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->signal();
  state_->thread.join();
  state_->closeAll();
}

}  // namespace Orvanta

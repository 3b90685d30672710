/*
 * Runs fan boosts for socket clients from a single epoll loop. create() sets up epoll, the
 * signalfd, the timerfd and the listening socket in that order; run() then waits and dispatch()
 * routes each event by the token registered with its descriptor. Client bytes pass through
 * readClient() to handleLine(), which calls the shared session and queues a reply for flush() to
 * send. Session calls made for a client end in scheduleTick(), which keeps the timer in step with
 * what the session needs. The loop ends once exitStatus_ is set.
 */
#include "fan-helper/FanService.h"

#include <signal.h>
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/platform/ThermalState.h"

namespace KestrelwoodFanHelper {

using namespace KestrelwoodCore;

namespace {

// Fixed tokens stay below 16 and client tokens count up from 16, so the two can never be confused.
constexpr std::uint64_t listenerToken = 1;
constexpr std::uint64_t timerToken = 2;
constexpr std::uint64_t signalToken = 3;
constexpr std::uint64_t firstClientToken = 16;
constexpr std::size_t maximumPendingOutputBytes = 64 * 1024;

std::chrono::nanoseconds bootTime() {
  timespec now {};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Splits the interval because tv_nsec must stay below one second: 2500 ms becomes 2 s and
// 500000000 ns.
timespec asTimespec(std::chrono::milliseconds interval) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(interval);
  return {static_cast<time_t>(seconds.count()),
          static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(interval - seconds).count())};
}

// Without EPOLLET the watch is level-triggered, so input left unread is reported again.
// EPOLL_CTL_MOD replaces the token along with the events, so the same token must be passed again.
bool watch(int epoll, int fd, std::uint64_t token, std::uint32_t events, int operation = EPOLL_CTL_ADD) {
  epoll_event event{};
  event.events = events;
  event.data.u64 = token;
  return ::epoll_ctl(epoll, operation, fd, &event) == 0;
}

}  // namespace

std::string_view message(FanServiceError error) {
  switch (error) {
    case FanServiceError::socketUnavailable: return "The helper's socket cannot be created.";
    case FanServiceError::signalUnavailable: return "The termination signal cannot be watched.";
    case FanServiceError::timerUnavailable: return "The helper's timer cannot be created.";
    case FanServiceError::loopUnavailable: return "The helper's event loop cannot be created.";
  }
  return "The helper's event loop cannot be created.";
}

// The parameter has been moved from by the time session_ is built, so the lease is read from
// settings_. That relies on the class declaring settings_ before session_.
FanService::FanService(FanBoostControlling& hardware, RecoveryJournal& journal, FanServiceSettings settings)
    : journal_(journal),
      settings_(std::move(settings)),
      session_(
          hardware, journal, [] { return nominalThermalStateSource()->thermalState(); }, [] { return dateNow(); },
          settings_.leaseSeconds),
      origin_(bootTime()),
      nextToken_(firstClientToken) {}

std::expected<std::unique_ptr<FanService>, FanServiceError> FanService::create(FanBoostControlling& hardware,
                                                                               RecoveryJournal& journal,
                                                                               FanServiceSettings settings) {
  std::unique_ptr<FanService> service(new FanService(hardware, journal, std::move(settings)));

  service->epoll_.reset(::epoll_create1(EPOLL_CLOEXEC));
  if (!service->epoll_) return std::unexpected(FanServiceError::loopUnavailable);

  sigset_t terminate;
  sigemptyset(&terminate);
  sigaddset(&terminate, SIGTERM);
  service->signals_.reset(::signalfd(-1, &terminate, SFD_NONBLOCK | SFD_CLOEXEC));
  if (!service->signals_ || !watch(service->epoll_.get(), service->signals_.get(), signalToken, EPOLLIN)) {
    return std::unexpected(FanServiceError::signalUnavailable);
  }

  // The timer starts disarmed; scheduleTick() arms it when the session first needs a tick.
  service->timer_.reset(::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC));
  if (!service->timer_ || !watch(service->epoll_.get(), service->timer_.get(), timerToken, EPOLLIN)) {
    return std::unexpected(FanServiceError::timerUnavailable);
  }

  // listen() returns an error or nothing, so a value here means failure.
  if (auto failed = service->listen()) return std::unexpected(*failed);
  return service;
}

std::optional<FanServiceError> FanService::listen() {
  const auto& path = settings_.socketPath;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The strict bound leaves room for the terminating zero, which memcpy does not copy but the
  // zeroed address supplies.
  if (path.native().size() >= sizeof address.sun_path) return FanServiceError::socketUnavailable;
  std::memcpy(address.sun_path, path.c_str(), path.native().size());

  // A socket left by an earlier run is ours to replace (the journal's lock
  // keeps a second helper out); anything else at the path is not.
  struct stat existing {};
  // lstat() judges a symbolic link itself, not its target, so a link at the path is refused even
  // if it leads to a socket.
  if (::lstat(path.c_str(), &existing) == 0) {
    if (!S_ISSOCK(existing.st_mode) || ::unlink(path.c_str()) != 0) return FanServiceError::socketUnavailable;
  }

  listener_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!listener_) return FanServiceError::socketUnavailable;
  // The file gets mode 0660 as it is made, and its group before listen(), so
  // no one outside the group can ever reach it.
  const mode_t previousMask = ::umask(0117);
  // The mask turns 0777 into 0777 & ~0117 = 0660. It is put back before the result is looked at,
  // so a failed bind() does not leave it changed.
  const bool bound = ::bind(listener_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::umask(previousMask);
  if (!bound) return FanServiceError::socketUnavailable;
  struct stat created {};
  if (::lstat(path.c_str(), &created) != 0) return FanServiceError::socketUnavailable;
  // Recorded before the remaining steps, so that if one of them fails the destructor still removes
  // the socket file.
  socketInode_ = created.st_ino;
  if (::lchown(path.c_str(), static_cast<uid_t>(-1), settings_.socketGroup) != 0 ||
      ::listen(listener_.get(), 16) != 0 || !watch(epoll_.get(), listener_.get(), listenerToken, EPOLLIN)) {
    return FanServiceError::socketUnavailable;
  }
  return std::nullopt;
}

FanService::~FanService() {
  struct stat current {};
  // A file with another inode number has taken the path since, and is left in place.
  if (socketInode_ && ::lstat(settings_.socketPath.c_str(), &current) == 0 && current.st_ino == *socketInode_) {
    ::unlink(settings_.socketPath.c_str());
  }
}

// Seconds since construction. begin, heartbeat and tick must all pass the session times from this
// one origin, or they could not be compared.
double FanService::uptime() const { return std::chrono::duration<double>(bootTime() - origin_).count(); }

int FanService::run() {
  // A restoration left pending by the session's creation is retried by the timer.
  scheduleTick();
  epoll_event events[16];
  while (!exitStatus_) {
    const int count = ::epoll_wait(epoll_.get(), events, 16, -1);
    if (count < 0) {
      if (errno == EINTR) continue;
      for (const auto& [token, client] : clients_) session_.stop(client->id);
      return 1;
    }
    // Once the exit status is set, the rest of the batch is dropped.
    for (int i = 0; i < count && !exitStatus_; ++i) dispatch(events[i].data.u64, events[i].events);
  }
  return *exitStatus_;
}

void FanService::dispatch(std::uint64_t token, std::uint32_t events) {
  switch (token) {
    case listenerToken: acceptClients(); return;
    case timerToken: {
      // The read clears the timer's readiness. Several missed expirations give one tick, which is
      // enough because tick() passes the current uptime. If an earlier event in the batch disarmed
      // the timer, the read fails and no tick runs.
      std::uint64_t expirations = 0;
      if (::read(timer_.get(), &expirations, sizeof expirations) == sizeof expirations) tick();
      return;
    }
    case signalToken: {
      signalfd_siginfo info{};
      // Drains the descriptor so that it stops being readable; however many records it held,
      // shutdown() runs once.
      bool received = false;
      while (::read(signals_.get(), &info, sizeof info) == sizeof info) received = true;
      if (received) shutdown();
      return;
    }
    default: break;
  }
  // A client removed earlier in this batch has no entry any more.
  const auto found = clients_.find(token);
  if (found == clients_.end()) return;
  FanClient& client = *found->second;
  // Hang-ups and errors take the read path too, so requests that arrived before the peer left are
  // still served and recv() then reports the end. Writability can wait: readClient() flushes as
  // well, and epoll reports it again.
  if (events & (EPOLLIN | EPOLLHUP | EPOLLRDHUP | EPOLLERR)) {
    readClient(token, client);
  } else if ((events & EPOLLOUT) && !flush(client, token)) {
    removeClient(token);
  }
}

void FanService::acceptClients() {
  for (;;) {
    const int fd = ::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      // These two errors do not mean the queue is empty, so accepting goes on. EAGAIN, the usual
      // end of the queue, leaves the loop.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    UniqueFd connection(fd);
    // A refused connection is closed unanswered.
    if (!admits(connection.get())) continue;
    // Tokens are not reused, so a stale event can never reach a newer client.
    const auto token = nextToken_++;
    if (!watch(epoll_.get(), connection.get(), token, EPOLLIN | EPOLLRDHUP)) continue;
    auto client = std::make_unique<FanClient>();
    client->id = UUID::random();
    client->fd = std::move(connection);
    clients_.emplace(token, std::move(client));
  }
}

bool FanService::admits(int connection) const {
  if (shuttingDown_ || clients_.size() >= maximumClients) return false;
  return settings_.peerRequirement.check(connection).has_value();
}

// Reads until the socket would block, handling and flushing each chunk in turn. Removal waits
// until the end because removeClient() destroys the object that client refers to.
void FanService::readClient(std::uint64_t token, FanClient& client) {
  bool closed = false;
  char buffer[4096];
  while (!closed) {
    const ssize_t count = ::recv(client.fd.get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      // Zero is the peer's orderly end; EAGAIN only means that nothing more is there now, and the
      // connection stays.
      closed = count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
      break;
    }
    client.reader.append(std::string_view(buffer, static_cast<std::size_t>(count)));
    // Served chunk by chunk, so a client that floods the socket is held to
    // the reply budget instead of piling up requests.
    while (auto line = client.reader.next()) {
      // A bad line closes the connection without a flush, so replies still queued from earlier
      // lines of the chunk are not sent.
      if (!handleLine(client, *line)) {
        closed = true;
        break;
      }
      if (exitStatus_) return;
    }
    if (!closed && !flush(client, token)) closed = true;
  }
  if (closed) removeClient(token);
}

bool FanService::handleLine(FanClient& client, std::string_view line) {
  const auto request = parseRequestLine(line);
  // Not one of the three calls: the connection is dropped, as a stop.
  if (!request) return false;
  switch (request->call) {
    case FanBoostHelperCall::begin: begin(client, request->payload); break;
    case FanBoostHelperCall::heartbeat: heartbeat(client); break;
    case FanBoostHelperCall::stop: stop(client); break;
  }
  return true;
}

void FanService::reply(FanClient& client, const FanBoostStatus& status) {
  client.output += encodeStatusReply(status);
  client.output += '\n';
}

// Returns false when the connection is beyond use; the caller must then remove the client, since
// flush() does not do so itself.
bool FanService::flush(FanClient& client, std::uint64_t token) {
  while (!client.output.empty()) {
    // MSG_NOSIGNAL turns a write to a vanished peer into an EPIPE error, where SIGPIPE would by
    // default kill the helper.
    const ssize_t count = ::send(client.fd.get(), client.output.data(), client.output.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (count > 0) {
      client.output.erase(0, static_cast<std::size_t>(count));
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return false;
  }
  // A client that never reads its replies is not buffered for without end.
  if (client.output.size() > maximumPendingOutputBytes) return false;
  // EPOLLOUT is requested only while output is waiting. A socket is writable most of the time, so
  // a permanent request would wake the loop over and over.
  const bool wantsWritable = !client.output.empty();
  if (wantsWritable != client.waitsForWritable) {
    const std::uint32_t events = EPOLLIN | EPOLLRDHUP | (wantsWritable ? EPOLLOUT : 0u);
    if (!watch(epoll_.get(), client.fd.get(), token, events, EPOLL_CTL_MOD)) return false;
    client.waitsForWritable = wantsWritable;
  }
  return true;
}

void FanService::removeClient(std::uint64_t token) {
  const auto found = clients_.find(token);
  if (found == clients_.end()) return;
  ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, found->second->fd.get(), nullptr);
  // Copied first, because erasing the entry destroys the client that holds the id.
  const auto id = found->second->id;
  clients_.erase(found);
  session_.stop(id);
  scheduleTick();
}

void FanService::begin(FanClient& client, std::string_view payload) {
  const auto configuration = decodeBeginPayload(payload);
  if (!configuration) {
    reply(client, FanBoostStatus::inactive(FanBoostMessage::invalidConfiguration));
    return;
  }
  // Once stopping, no new boost may keep the fans forced past the service
  // manager's patience.
  if (shuttingDown_) {
    reply(client, FanBoostStatus::inactive(FanBoostMessage::busy, journal_.needsRestoration()));
    return;
  }
  reply(client, session_.begin(*configuration, client.id, uptime()));
  scheduleTick();
}

void FanService::heartbeat(FanClient& client) {
  reply(client, session_.heartbeat(client.id, uptime()));
  scheduleTick();
}

void FanService::stop(FanClient& client) {
  session_.stop(client.id);
  // Read after the stop, so the reply shows its outcome.
  reply(client, session_.status());
  scheduleTick();
}

void FanService::shutdown() {
  shuttingDown_ = true;
  // Only the current owner's stop has an effect; it restores automatic control.
  for (const auto& [token, client] : clients_) session_.stop(client->id);
  // With nothing left to restore the loop can end now. Otherwise the timer keeps running and
  // tick() sets the exit status once the session needs no more ticks.
  if (!session_.needsTick()) {
    exitStatus_ = 0;
    return;
  }
  scheduleTick();
}

void FanService::scheduleTick() {
  if (!session_.needsTick()) {
    if (timerArmed_) {
      // An all-zero setting disarms a timerfd.
      const itimerspec disarmed{};
      ::timerfd_settime(timer_.get(), 0, &disarmed, nullptr);
      timerArmed_ = false;
    }
    return;
  }
  // A running timer keeps its phase: requests do not push the tick back.
  if (timerArmed_) return;
  const auto interval = asTimespec(settings_.tickInterval);
  // The first value is the delay to the first tick, the second the period: with the default 2000
  // ms, ticks come 2 s after arming and every 2 s from then on.
  const itimerspec armed{interval, interval};
  // If arming fails the flag stays false, so the next scheduleTick() tries again.
  timerArmed_ = ::timerfd_settime(timer_.get(), 0, &armed, nullptr) == 0;
}

void FanService::tick() {
  session_.tick(uptime());
  if (shuttingDown_ && !session_.needsTick()) {
    exitStatus_ = 0;
    return;
  }
  scheduleTick();
}

}  // namespace KestrelwoodFanHelper

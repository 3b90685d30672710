#include "app/platform/stall/StallMonitor.h"

#include <QAbstractEventDispatcher>
#include <QLoggingCategory>
#include <QMetaEnum>

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <pthread.h>
#include <unistd.h>

#include <execinfo.h>
#include <semaphore.h>
#include <signal.h>

#include <cerrno>
#include <ctime>

#include "app/platform/stall/CodeSymbols.h"

#ifdef ORVANTA_STALL_STACKS
#include <sanitizer/common_interface_defs.h>
#endif

Q_LOGGING_CATEGORY(lcStall, "orvanta.stall")

namespace Orvanta {

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t nowNs() { return Clock::now().time_since_epoch().count(); }

// How long the thread has been ready to run without a processor, in
// nanoseconds: the second field of its schedstat.
std::optional<std::int64_t> runQueueWaitNs(pid_t thread) {
  QFile file(QStringLiteral("/proc/self/task/%1/schedstat").arg(thread));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QList<QByteArray> fields = file.readAll().simplified().split(' ');
  bool ok = false;
  const qint64 waited = fields.size() >= 2 ? fields[1].toLongLong(&ok) : 0;
  return ok ? std::optional<std::int64_t>(waited) : std::nullopt;
}

// What the GUI thread was dispatching: static strings only (class names
// from the meta-objects), so the watcher can read them at any time.
struct EventFrame {
  const char* receiverClass = nullptr;
  const char* parentClass = nullptr;
  int type = 0;
  bool resumed = false;  // back in this event after a nested event loop
};

constexpr int maximumDepth = 64;

QString eventName(const EventFrame& frame) {
  const char* key = QMetaEnum::fromType<QEvent::Type>().valueToKey(frame.type);
  QString text = key ? QString::fromLatin1(key) : QStringLiteral("event %1").arg(frame.type);
  if (frame.receiverClass) text += QStringLiteral(" to ") + QString::fromLatin1(frame.receiverClass);
  if (frame.parentClass) text += QStringLiteral(" (child of ") + QString::fromLatin1(frame.parentClass) + u')';
  if (frame.resumed) text += QStringLiteral(", after a nested event loop");
  return text;
}

// The GUI thread's stack, taken by a signal sent to it while it is stalled.
// The handler only walks the stack into static memory: backtrace() is safe
// there once its unwinder is loaded, which installing does; names come
// afterwards, on the watcher thread.
struct StackCapture {
  void* frames[64];
  int count = 0;
  // Set by the watcher before it signals; a handler that comes after the
  // watcher gave up finds it clear and writes nothing.
  std::atomic<bool> wanted{false};
  sem_t taken;
};
StackCapture capture;
const int captureSignal = SIGRTMIN + 3;

void takeStack(int) {
  const int saved = errno;
  if (capture.wanted.exchange(false)) {
    capture.count = ::backtrace(capture.frames, 64);
    ::sem_post(&capture.taken);
  }
  errno = saved;
}

void installStackCapture() {
  static const bool installed = [] {
    ::sem_init(&capture.taken, 0, 0);
    // The first backtrace loads the unwinder; never in the signal handler.
    void* warm[4];
    ::backtrace(warm, 4);
    struct sigaction action {};
    action.sa_handler = takeStack;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(captureSignal, &action, nullptr);
    return true;
  }();
  (void)installed;
}

#ifdef ORVANTA_STALL_STACKS
// "function file:line" through the sanitizers' symbolizer; the address
// before a return address, which is the call.
QString symbolized(void* frame) {
  char text[512] = {};
  __sanitizer_symbolize_pc(static_cast<char*>(frame) - 1, "%f %S", text, sizeof text);
  return QString::fromLocal8Bit(text).replace(QStringLiteral(" <null>"), QString());
}
// The interceptor's frame, the handler's and the signal trampoline's.
constexpr int handlerFrames = 3;
#else
// From the files' symbol tables: no debug information in this build.
QString symbolized(void* frame) { return codeSymbol(static_cast<char*>(frame) - 1); }
// The handler's frame and the signal trampoline's.
constexpr int handlerFrames = 2;
#endif

QStringList stackOf(pthread_t thread) {
  while (::sem_trywait(&capture.taken) == 0) {
  }
  capture.wanted.store(true);
  if (::pthread_kill(thread, captureSignal) != 0) {
    capture.wanted.store(false);
    return {};
  }
  timespec deadline {};
  ::clock_gettime(CLOCK_REALTIME, &deadline);
  // A loaded machine may take a while to run the handler.
  deadline.tv_sec += 1;
  while (::sem_timedwait(&capture.taken, &deadline) != 0) {
    if (errno == EINTR) continue;
    // Not begun: it will write nothing. Begun: it is about to finish.
    if (capture.wanted.exchange(false)) return {};
    while (::sem_wait(&capture.taken) != 0) {
    }
    break;
  }
  QStringList stack;
  for (int at = handlerFrames; at < capture.count; ++at) stack << symbolized(capture.frames[at]);
  return stack;
}

}  // namespace

QString stallLogLine(const GUIStall& stall) {
  QString line = stall.ended ? QStringLiteral("the GUI thread was away from its event loop for %1 ms in %2")
                             : QStringLiteral("the GUI thread has been away from its event loop for %1 ms so far, in %2");
  line = line.arg(stall.duration.count()).arg(stall.event);
  if (stall.processorWait.count() > 0)
    line += QStringLiteral("; %1 ms of it waiting for a processor").arg(stall.processorWait.count());
  for (const QString& frame : stall.stack) line += QStringLiteral("\n    ") + frame;
  return line;
}

struct StallMonitor::State {
  Observer observer;
  std::chrono::nanoseconds threshold;
  std::chrono::nanoseconds stackAfter;

  // GUI thread only.
  int depth = 0;
  bool busy = false;
  EventFrame frames[maximumDepth];
  QObject loopMarks;

  // Written by the GUI thread, read by the watcher. `stretch` counts the
  // stretches of work; it is odd while the fields below are being written.
  std::atomic<std::uint64_t> stretch{0};
  std::atomic<bool> working{false};
  std::atomic<std::int64_t> startedNs{0};
  std::atomic<const char*> receiverClass{nullptr};
  std::atomic<const char*> parentClass{nullptr};
  std::atomic<int> type{0};
  std::atomic<bool> resumed{false};
  std::atomic<std::int64_t> endedNs{0};
  std::atomic<std::uint64_t> endedStretch{0};

  // The watcher's: asleep until the GUI thread starts work; the stretch it
  // reports, whose end the GUI thread then tells it.
  std::mutex mutex;
  std::condition_variable wake;
  std::atomic<bool> parked{false};
  std::atomic<std::uint64_t> reporting{0};
  std::uint64_t reportedEndOf = 0;  // under mutex
  std::int64_t reportedEndNs = 0;   // under mutex
  bool stopping = false;            // under mutex
  bool finished = false;            // under mutex: the watcher has returned
  pthread_t guiThread = ::pthread_self();
  pid_t guiThreadID = ::gettid();
  std::thread watcher;

  void begin(QObject* receiver, QEvent* event) {
    if (depth < maximumDepth) {
      const QObject* parent = receiver ? receiver->parent() : nullptr;
      frames[depth] = {receiver ? receiver->metaObject()->className() : nullptr,
                       parent ? parent->metaObject()->className() : nullptr, static_cast<int>(event->type()), false};
      if (!busy) startStretch(frames[depth]);
    }
    ++depth;
  }

  void end() {
    if (depth == 0) return;
    --depth;
    if (depth == 0) {
      if (busy) endStretch();
    } else if (!busy && depth <= maximumDepth) {
      // A nested event loop has returned into the event below.
      EventFrame frame = frames[depth - 1];
      frame.resumed = true;
      startStretch(frame);
    }
  }

  // In an event loop between dispatches. `awake` also comes just before a
  // nested loop returns to the event that ran it, whose work then goes on.
  void returnedToLoop(bool awake) {
    if (busy) endStretch();
    if (awake && depth > 0 && depth <= maximumDepth) {
      EventFrame frame = frames[depth - 1];
      frame.resumed = true;
      startStretch(frame);
    }
  }

  void startStretch(const EventFrame& frame) {
    busy = true;
    const std::uint64_t odd = stretch.load(std::memory_order_relaxed) + 1;
    stretch.store(odd, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    receiverClass.store(frame.receiverClass, std::memory_order_relaxed);
    parentClass.store(frame.parentClass, std::memory_order_relaxed);
    type.store(frame.type, std::memory_order_relaxed);
    resumed.store(frame.resumed, std::memory_order_relaxed);
    startedNs.store(nowNs(), std::memory_order_relaxed);
    working.store(true, std::memory_order_relaxed);
    stretch.store(odd + 1, std::memory_order_seq_cst);
    if (parked.load(std::memory_order_seq_cst)) {
      {
        const std::lock_guard lock(mutex);
        parked.store(false);
      }
      wake.notify_all();
    }
  }

  void endStretch() {
    busy = false;
    const std::uint64_t current = stretch.load(std::memory_order_relaxed);
    const std::int64_t now = nowNs();
    endedNs.store(now, std::memory_order_relaxed);
    endedStretch.store(current, std::memory_order_release);
    working.store(false, std::memory_order_seq_cst);
    if (reporting.load(std::memory_order_seq_cst) == current) {
      {
        const std::lock_guard lock(mutex);
        reportedEndOf = current;
        reportedEndNs = now;
      }
      wake.notify_all();
    }
  }

  struct Snapshot {
    std::uint64_t stretch = 0;
    bool working = false;
    std::int64_t startedNs = 0;
    EventFrame frame;
  };

  Snapshot read() const {
    while (true) {
      Snapshot seen;
      seen.stretch = stretch.load(std::memory_order_acquire);
      if (seen.stretch % 2 != 0) {
        std::this_thread::yield();
        continue;
      }
      seen.working = working.load(std::memory_order_relaxed);
      seen.startedNs = startedNs.load(std::memory_order_relaxed);
      seen.frame = {receiverClass.load(std::memory_order_relaxed), parentClass.load(std::memory_order_relaxed),
                    type.load(std::memory_order_relaxed), resumed.load(std::memory_order_relaxed)};
      std::atomic_thread_fence(std::memory_order_acquire);
      if (stretch.load(std::memory_order_relaxed) == seen.stretch) return seen;
    }
  }

  void report(const GUIStall& stall) {
    qCWarning(lcStall).noquote() << stallLogLine(stall);
    if (observer) observer(stall);
  }

  void watch() {
    std::unique_lock lock(mutex);
    while (!stopping) {
      const Snapshot seen = read();
      if (!seen.working) {
        // Nothing dispatched: sleep until the GUI thread starts work.
        parked.store(true, std::memory_order_seq_cst);
        const Snapshot again = read();
        if (again.working || again.stretch != seen.stretch) {
          parked.store(false);
          continue;
        }
        wake.wait(lock, [&] { return stopping || !parked.load(); });
        continue;
      }
      const auto started = Clock::time_point(Clock::duration(seen.startedNs));
      if (Clock::now() < started + threshold) {
        wake.wait_until(lock, started + threshold, [&] { return stopping; });
        continue;
      }
      watchStall(lock, seen, started);
    }
  }

  void watchStall(std::unique_lock<std::mutex>& lock, const Snapshot& seen, Clock::time_point started) {
    reporting.store(seen.stretch, std::memory_order_seq_cst);
    // The wait for a processor is counted from here, the threshold's end.
    const std::optional<std::int64_t> waitedBefore = runQueueWaitNs(guiThreadID);
    const std::int64_t countedFrom = nowNs();
    GUIStall stall;
    stall.event = eventName(seen.frame);
    const auto endedAt = [&]() -> std::optional<std::int64_t> {
      if (reportedEndOf == seen.stretch) return reportedEndNs;
      const Snapshot now = read();
      if (now.working && now.stretch == seen.stretch) return std::nullopt;
      // Ended before the GUI thread saw it reported; its end time, unless
      // a later stretch has written over it.
      return endedStretch.load(std::memory_order_acquire) == seen.stretch ? endedNs.load() : nowNs();
    };
    bool stackTaken = false;
    bool toldOngoing = false;
    std::optional<std::int64_t> end;
    while (!stopping && !(end = endedAt())) {
      if (!stackTaken && Clock::now() >= started + stackAfter) {
        stackTaken = true;
        lock.unlock();
        stall.stack = stackOf(guiThread);
        lock.lock();
        continue;
      }
      if (!toldOngoing && Clock::now() >= started + ongoingReportAfter) {
        toldOngoing = true;
        GUIStall ongoing = stall;
        ongoing.ended = false;
        ongoing.duration = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
        lock.unlock();
        report(ongoing);
        lock.lock();
        continue;
      }
      const auto until = toldOngoing    ? Clock::now() + std::chrono::seconds(1)
                         : !stackTaken  ? std::min(started + stackAfter, started + ongoingReportAfter)
                                        : started + ongoingReportAfter;
      wake.wait_until(lock, until, [&] { return stopping || reportedEndOf == seen.stretch; });
    }
    reporting.store(0);
    if (!end) return;
    stall.duration =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(*end - seen.startedNs));
    if (const auto waitedAfter = runQueueWaitNs(guiThreadID); waitedBefore && waitedAfter) {
      // Read just after the end: what the thread waited past it is not the stall's.
      const std::int64_t waited = std::clamp<std::int64_t>(*waitedAfter - *waitedBefore, 0, *end - countedFrom);
      stall.processorWait = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(waited));
    }
    lock.unlock();
    report(stall);
    lock.lock();
  }
};

namespace {
// The monitored thread's monitor; touched only on that thread.
thread_local StallMonitor::State* watching = nullptr;
}  // namespace

StallMonitor::StallMonitor(Observer observer, std::chrono::milliseconds threshold, std::chrono::milliseconds stackAfter)
    : state_(std::make_unique<State>()) {
  state_->observer = std::move(observer);
  state_->threshold = threshold;
  state_->stackAfter = std::max(threshold, stackAfter);
  installStackCapture();
  // Both marks mean the thread is in an event loop between dispatches: one
  // before it may block, the other when it polls without blocking (and, in
  // the GLib loop, after each round of dispatches).
  if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
    State* state = state_.get();
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &state_->loopMarks,
                     [state] { state->returnedToLoop(false); }, Qt::DirectConnection);
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &state_->loopMarks,
                     [state] { state->returnedToLoop(true); }, Qt::DirectConnection);
  }
  state_->watcher = std::thread([state = state_.get()] {
    pthread_setname_np(pthread_self(), "stall-watch");
    state->watch();
    {
      const std::lock_guard lock(state->mutex);
      state->finished = true;
    }
    state->wake.notify_all();
  });
  watching = state_.get();
}

StallMonitor::~StallMonitor() {
  watching = nullptr;
  bool finished = false;
  {
    std::unique_lock lock(state_->mutex);
    state_->stopping = true;
    state_->wake.notify_all();
    // A stack being named (the symbolizer's first use reads every library's
    // debug information) can take many seconds on a loaded machine; a quit
    // does not wait for it.
    finished = state_->wake.wait_for(lock, std::chrono::seconds(2), [&] { return state_->finished; });
  }
  if (finished) {
    state_->watcher.join();
    return;
  }
  // The watcher still reads its state: both stay until the process ends,
  // kept where the leak checker sees them.
  state_->watcher.detach();
  static auto* const leftToEnd = new std::vector<State*>;
  leftToEnd->push_back(state_.release());
}


std::chrono::milliseconds StallMonitor::defaultStackAfter() {
#ifdef ORVANTA_STALL_STACKS
  return std::chrono::milliseconds(0);
#else
  return std::chrono::milliseconds(2000);
#endif
}

void StallMonitor::eventBegins(QObject* receiver, QEvent* event) noexcept {
  if (State* state = watching) state->begin(receiver, event);
}

void StallMonitor::eventEnds() noexcept {
  if (State* state = watching) state->end();
}

}  // namespace Orvanta

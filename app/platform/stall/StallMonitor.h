#pragma once
// Watches the GUI thread for stalls: a watcher thread notices when that
// thread has been inside one dispatched event (or timer) for longer than the
// threshold without returning to its event loop, and once it returns logs in
// "orvanta.stall" how long it was away and in which event, with the thread's
// stack, taken while it was stalled: in a sanitizer build for every stall,
// with file and line, otherwise for a stall past two seconds, with the
// functions' names and the files' offsets. A stall still going after five
// seconds is logged then as well, so that a hang says where.
//
// The application object must be a StallWatchedApplication, whose notify
// tells the monitor where each event begins and ends. At idle the watcher
// sleeps until the GUI thread starts an event; while events come it wakes at
// most about once per threshold.
// Owner: main(), made after the application object and before its event
// loop; one monitor at a time. Thread: made and destroyed on the GUI thread;
// the observer is called on the watcher thread.
#include <QEvent>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace Orvanta {

struct GUIStall {
  std::chrono::milliseconds duration{0};
  // The dispatched event, as "Timer to QTimer (child of Orvanta::Foo)".
  QString event;
  // The GUI thread's frames while it was stalled, innermost first; empty
  // for a stall shorter than the monitor's stackAfter.
  QStringList stack;
  // False for the report of a stall still going on.
  bool ended = true;
  // Of `duration`, the time the GUI thread was ready to run but waited for a
  // processor, from the kernel's scheduler statistics (zero where it keeps
  // none). Counted from the threshold on, so at most `duration` less it.
  std::chrono::milliseconds processorWait{0};

  // The stall's own time: what the program did or waited for, less what a
  // busy machine kept it from running.
  std::chrono::milliseconds ownTime() const { return duration - processorWait; }
};

// The log line of a stall, as the monitor writes it in "orvanta.stall"; a
// wait for a processor of 1 ms or more follows the event after "; ".
QString stallLogLine(const GUIStall& stall);

class StallMonitor {
 public:
  using Observer = std::function<void(const GUIStall&)>;
  static constexpr std::chrono::milliseconds defaultThreshold{200};
  static constexpr std::chrono::milliseconds ongoingReportAfter{5000};
  // When a stall's stack is taken: at once (at the threshold) where the
  // sanitizers' symbolizer names lines, else once a stall is long enough
  // to be worth the signal.
  static std::chrono::milliseconds defaultStackAfter();

  // Logs every stall over `threshold`; `observer` hears of each as well. A
  // stall still going at `stackAfter` (at the threshold at the earliest)
  // carries the GUI thread's stack.
  explicit StallMonitor(Observer observer = {}, std::chrono::milliseconds threshold = defaultThreshold,
                        std::chrono::milliseconds stackAfter = defaultStackAfter());
  // Waits at most 2 s for the watcher; one still busy (naming a stack,
  // in the observer) is left to end with the process.
  ~StallMonitor();
  StallMonitor(const StallMonitor&) = delete;
  StallMonitor& operator=(const StallMonitor&) = delete;

  // Called by StallWatchedApplication::notify around every event, on any
  // thread; only the monitored thread's count.
  static void eventBegins(QObject* receiver, QEvent* event) noexcept;
  static void eventEnds() noexcept;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// The application class with the monitor's marks around each event.
template <typename Application>
class StallWatchedApplication : public Application {
 public:
  using Application::Application;

  bool notify(QObject* receiver, QEvent* event) override {
    StallMonitor::eventBegins(receiver, event);
    struct Ends {
      ~Ends() { StallMonitor::eventEnds(); }
    } ends;
    return Application::notify(receiver, event);
  }
};

}  // namespace Orvanta

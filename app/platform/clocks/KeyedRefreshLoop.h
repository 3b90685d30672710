#pragma once
// KeyedRefreshLoop: keeps one result fresh for a key made of its inputs'
// text (a place, a filter, a query). The first key refreshes at once; a
// changed key after the debounce, so that typing refreshes once; then again
// every interval, waited on the continuous clock, so a wait of hours counts
// the time the computer slept.
//
// One refresh runs at a time. A result is applied only while its key is
// still the current one; a key change asks the running refresh to stop and
// drops what it returns. A refresh asked for while one runs for an older key
// is kept and runs when that one ends; asked for the key that is running, it
// is the running one.
//
// Owner: the model that shows the results; destroying the loop drops any
// result still to come. Thread: the thread whose event loop the clock's
// timers fire on. Failures are the refresh's own, carried in `Result`.
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

#include "app/platform/clocks/Clock.h"

namespace Orvanta {

struct KeyedRefreshTiming {
  double debounceSeconds = 0;
  // No interval: a key refreshes once, and again only when asked.
  std::optional<double> intervalSeconds;
};

template <typename Result>
class KeyedRefreshLoop {
 public:
  // Fetches for `key`; may return early once `cancellation` stops.
  using Refresh = std::function<QCoro::Task<Result>(QString key, std::stop_token cancellation)>;
  // Shows a result; may change the key, ask again or destroy the loop.
  using Apply = std::function<void(const QString& key, Result result)>;

  KeyedRefreshLoop(std::shared_ptr<Clock> clock, KeyedRefreshTiming timing, Refresh refresh, Apply apply)
      : core_(std::make_shared<Core>(std::move(clock), timing, std::move(refresh), std::move(apply))) {}
  ~KeyedRefreshLoop() { core_->stop(true); }
  KeyedRefreshLoop(const KeyedRefreshLoop&) = delete;
  KeyedRefreshLoop& operator=(const KeyedRefreshLoop&) = delete;

  // An equal key changes nothing.
  void setKey(const QString& key) { core_->setKey(key); }
  // Refreshes the current key now (or after the running refresh), in place
  // of any wait.
  void refreshNow() { core_->ask(); }
  // No key: waits end and a running refresh's result is dropped. The next
  // key refreshes at once.
  void stop() { core_->stop(false); }

  const std::optional<QString>& key() const { return core_->key; }
  bool isRefreshing() const { return core_->running.has_value(); }

 private:
  // Outlives the loop while a refresh runs, which holds it.
  struct Core : std::enable_shared_from_this<Core> {
    Core(std::shared_ptr<Clock> clock, KeyedRefreshTiming timing, Refresh refresh, Apply apply)
        : clock(std::move(clock)), timing(timing), refresh(std::move(refresh)), apply(std::move(apply)) {}

    void setKey(const QString& next) {
      if (ended || key == next) return;
      const bool first = !key;
      key = next;
      asked = false;
      if (running) running->request_stop();
      if (first) {
        ask();
        return;
      }
      waitThen(timing.debounceSeconds);
    }

    void ask() {
      if (ended || !key) return;
      wait.reset();
      if (running) {
        if (runningKey != key || running->stop_requested()) asked = true;
        return;
      }
      run();
    }

    void stop(bool ending) {
      ended = ended || ending;
      key.reset();
      asked = false;
      wait.reset();
      if (running) running->request_stop();
    }

    void waitThen(double seconds) {
      wait = clock->startTimer(seconds, [weak = this->weak_from_this()] {
        if (auto core = weak.lock()) core->ask();
      });
    }

    void run() {
      running.emplace();
      runningKey = key;
      [[maybe_unused]] auto passing = pass(this->shared_from_this(), *key, running->get_token());
    }

    static QCoro::Task<void> pass(std::shared_ptr<Core> self, QString passKey, std::stop_token cancellation) {
      // Copied: `apply` may replace or destroy what the loop holds.
      const Refresh refreshing = self->refresh;
      auto fetching = refreshing(passKey, cancellation);
      Result result = co_await fetching;
      self->running.reset();
      self->runningKey.reset();
      if (self->ended) co_return;
      if (self->key == passKey && !cancellation.stop_requested()) {
        const Apply applying = self->apply;
        applying(passKey, std::move(result));
        if (self->ended) co_return;
      }
      // `apply` asked again, and that refresh runs already.
      if (self->running) co_return;
      if (std::exchange(self->asked, false)) {
        self->run();
      } else if (self->key == passKey && !self->wait && self->timing.intervalSeconds) {
        self->waitThen(*self->timing.intervalSeconds);
      }
    }

    std::shared_ptr<Clock> clock;
    KeyedRefreshTiming timing;
    Refresh refresh;
    Apply apply;
    std::optional<QString> key;
    // While a refresh runs: its key and its cancellation.
    std::optional<QString> runningKey;
    std::optional<std::stop_source> running;
    // A refresh for a newer key waits for the running one.
    bool asked = false;
    // The debounce or the interval, whichever comes next.
    std::unique_ptr<ClockTimer> wait;
    bool ended = false;
  };

  std::shared_ptr<Core> core_;
};

}  // namespace Orvanta

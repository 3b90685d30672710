/*
 * Polls the services' busy flags and suspends the waiting coroutine on a clock timer between
 * polls, so the thread stays free while work runs. Each round of waitUntilIdle builds a
 * ClockPause, whose timer callback resumes the loop for another look at the stop token and then at
 * isBusy.
 */
#include "app/model/PendingWork.h"

#include <coroutine>

namespace Orvanta {

namespace {

// Suspends for a pause on the clock; the timer, kept in the coroutine's
// `timer`, resumes it on the main thread.
class ClockPause {
 public:
  ClockPause(Clock& clock, double seconds, std::unique_ptr<ClockTimer>& timer)
      : clock_(clock), seconds_(seconds), timer_(timer) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) {
    // The assignment lands in the waiting coroutine's own variable, so the timer outlives this
    // awaiter and the next pause replaces it.
    timer_ = clock_.startTimer(seconds_, [handle] { handle.resume(); });
  }
  void await_resume() const noexcept {}

 private:
  Clock& clock_;
  double seconds_;
  std::unique_ptr<ClockTimer>& timer_;
};

}  // namespace

// An absent service counts as idle: its pointer is tested before its flags are read.
bool hasPendingWork(const AppModelServices& services) {
  const auto* chatSession = services.aiChatSession.get();
  const bool chat = chatSession && (chatSession->isLoadingHistory() || chatSession->isSending());
  const bool editor = services.videoEditor && (services.videoEditor->isExporting() ||
                                               services.videoEditor->isImporting() ||
                                               services.videoEditor->isRebuilding());
  const bool studio =
      services.synthesizer && (services.synthesizer->studioBusy() || services.synthesizer->studioTakeRuns());
  const bool documents = services.documents && services.documents->isBusy();
  const auto& creatorService = services.workServices.moduleCreator;
  const bool creator = creatorService && creatorService->isBusy();
  return chat || editor || studio || documents || creator;
}

QCoro::Task<void> waitUntilIdle(std::shared_ptr<Clock> clock, std::function<bool()> isBusy,
                                std::stop_token cancellation) {
  std::unique_ptr<ClockTimer> timer;
  // The token is read first, so a cancelled wait ends without calling isBusy. For work lasting 0.5
  // s the polls fall at about 0, 0.2, 0.4 and 0.6 s, and the last one ends the wait.
  while (!cancellation.stop_requested() && isBusy()) {
    // Named, not a temporary: GCC 12 may destroy a co_await temporary twice.
    ClockPause pause(*clock, pendingWorkPollSeconds, timer);
    co_await pause;
  }
}

}  // namespace Orvanta

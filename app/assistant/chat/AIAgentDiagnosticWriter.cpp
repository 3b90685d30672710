#include "app/assistant/chat/AIAgentDiagnosticWriter.h"

#include <pthread.h>

namespace Orvanta {

AIAgentDiagnosticWriter::AIAgentDiagnosticWriter(AIAgentDiagnosticStore store)
    : state_(std::make_shared<State>(std::move(store))) {}

AIAgentDiagnosticWriter::~AIAgentDiagnosticWriter() {
  {
    std::lock_guard guard(state_->lock);
    state_->stopping = true;
  }
  state_->wake.notify_one();
  if (worker_.joinable()) worker_.join();
}

void AIAgentDiagnosticWriter::record(AIAgentDiagnosticEvent event) {
  {
    std::lock_guard guard(state_->lock);
    state_->waiting.push_back(std::move(event));
  }
  // Its thread comes with the first event, not with the chat's start.
  std::call_once(started_, [this] { worker_ = std::thread([this] { run(); }); });
  state_->wake.notify_one();
}

void AIAgentDiagnosticWriter::flush() const {
  std::lock_guard writing(state_->writing);
  drain(*state_);
}

// Taken under `writing`, so a flush never writes an event before an earlier
// one the worker holds.
void AIAgentDiagnosticWriter::drain(State& state) {
  std::deque<AIAgentDiagnosticEvent> events;
  {
    std::lock_guard guard(state.lock);
    events.swap(state.waiting);
  }
  for (const auto& event : events) [[maybe_unused]] auto recorded = state.store.record(event);
}

void AIAgentDiagnosticWriter::run() {
  pthread_setname_np(pthread_self(), "chat.diagnose");
  for (;;) {
    {
      std::unique_lock guard(state_->lock);
      state_->wake.wait(guard, [this] { return state_->stopping || !state_->waiting.empty(); });
      if (state_->waiting.empty()) return;
    }
    std::lock_guard writing(state_->writing);
    drain(*state_);
  }
}

}  // namespace Orvanta

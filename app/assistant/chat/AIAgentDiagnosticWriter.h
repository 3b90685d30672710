#pragma once
// The one writer of the chat's diagnostic log: events are appended in order
// on the writer's own "chat.diagnose" thread, so no open, write or sync of
// the log runs on the chat's. A failed append is dropped, as the log is a
// debugging aid.
//
// Thread: record and flush from any thread; the writer's thread starts with
// the first event. Destruction writes what waits.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "app/assistant/chat/AIAgentDiagnosticStore.h"
#include "app/platform/threads/ExclusiveWrites.h"

namespace Orvanta {

class AIAgentDiagnosticWriter {
  struct State : WriteOutbox<std::deque<AIAgentDiagnosticEvent>> {
    explicit State(AIAgentDiagnosticStore store) : store(std::move(store)) {}
    const AIAgentDiagnosticStore store;
    std::condition_variable wake;
    bool stopping = false;
  };

 public:
  explicit AIAgentDiagnosticWriter(AIAgentDiagnosticStore store);
  ~AIAgentDiagnosticWriter();
  AIAgentDiagnosticWriter(const AIAgentDiagnosticWriter&) = delete;
  AIAgentDiagnosticWriter& operator=(const AIAgentDiagnosticWriter&) = delete;

  void record(AIAgentDiagnosticEvent event);
  // Every waiting event written on the caller's thread, after the running
  // append: for the few callers that read the log right after.
  void flush() const;

  // Work on another thread that no waiting event may follow (erasing the
  // log).
  using Exclusive = ExclusiveWrites<State>;
  Exclusive exclusive() const { return Exclusive(state_); }

  // Work on another thread that reads the log (a debug report): every
  // waiting event is written first, and none that comes later until the
  // work is done. Usable after the writer is gone.
  class Reading {
   public:
    explicit Reading(std::shared_ptr<State> state) : state_(std::move(state)) {}
    template <typename Work>
    auto run(Work&& work) const {
      std::lock_guard writing(state_->writing);
      drain(*state_);
      return std::forward<Work>(work)();
    }

   private:
    std::shared_ptr<State> state_;
  };
  Reading reading() const { return Reading(state_); }

 private:
  static void drain(State& state);
  void run();

  std::shared_ptr<State> state_;
  std::once_flag started_;
  std::thread worker_;
};

}  // namespace Orvanta

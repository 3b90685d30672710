#pragma once
// Holds back one waiting coroutine until the test opens it; opened first, it
// does not suspend at all. The state lives behind a pointer and copies share
// it: with GCC 12 and QCoro's await_transform the awaiter that is suspended
// is a copy in the coroutine frame, and a copy that kept the handle to
// itself would never be resumed by open().
#include <coroutine>
#include <memory>
#include <utility>

namespace OrvantaTest {

class Gate {
 public:
  void open() {
    state_->isOpen = true;
    if (auto waiting = std::exchange(state_->waiting, {})) waiting.resume();
  }
  bool await_ready() const noexcept { return state_->isOpen; }
  void await_suspend(std::coroutine_handle<> waiting) noexcept { state_->waiting = waiting; }
  void await_resume() const noexcept {}

 private:
  struct State {
    bool isOpen = false;
    std::coroutine_handle<> waiting;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace OrvantaTest

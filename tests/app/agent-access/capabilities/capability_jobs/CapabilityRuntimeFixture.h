#pragma once
// The runtime on a temporary journal folder with an executor whose calls
// wait until the test answers them, and the small plans the suites share.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <map>

#include "app/agent-access/capabilities/OrvanCapabilityRuntime.h"
#include "tests/app/agent-access/capabilities/CapabilityFailureCode.h"
#include "tests/app/support/EventWait.h"
#include "tests/app/support/Gate.h"

namespace Orvanta {

namespace fs = std::filesystem;
using State = OrvanCapabilityState;

// An executor whose calls wait until the test answers them; a stop request
// ends a call with a cancellation.
struct HeldExecutor {
  struct Call {
    OrvanCapabilityInvocation invocation;
    std::stop_token stop;
    OrvantaTest::Gate gate;
    std::shared_ptr<OrvanCapabilityReply> answer = std::make_shared<OrvanCapabilityReply>();
  };
  std::vector<std::shared_ptr<Call>> calls;

  OrvanCapabilityRuntime::Executor executor() {
    return [this](OrvanCapabilityInvocation invocation, std::stop_token stop) -> QCoro::Task<OrvanCapabilityReply> {
      auto call = std::make_shared<Call>();
      call->invocation = std::move(invocation);
      call->stop = stop;
      calls.push_back(call);
      std::stop_callback wake(stop, [call] {
        *call->answer = std::unexpected<OrvanCapabilityError>(OrvanCancellation{});
        call->gate.open();
      });
      auto gate = call->gate;
      co_await gate;
      co_return *call->answer;
    };
  }
  void answer(std::size_t index, OrvanCapabilityReply reply) {
    *calls.at(index)->answer = std::move(reply);
    calls.at(index)->gate.open();
  }
};

// Runs the event loop until condition holds or the deadline passes (the
// journal's writes finish on their own thread).
template <typename Condition>
bool settleUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  return static_cast<bool>(OrvantaTest::waitUntil(condition, timeout));
}

inline OrvanCapabilityStep read(std::string id, AIJSONValue path = "a.md", std::vector<std::string> after = {}) {
  return {std::move(id), "workspace.read.v1", AIJSONValue{{"project", "p"}, {"path", std::move(path)}},
          std::move(after)};
}

inline OrvanCapabilityStep write(std::string id) {
  return {std::move(id), "workspace.write.v1", AIJSONValue{{"project", "p"}, {"path", "a.md"}, {"text", "t"}}, {}};
}

inline AIJSONValue readOutput(std::string text = "t") {
  return AIJSONValue{{"project", "p"}, {"path", "a.md"}, {"text", std::move(text)}};
}

class CapabilityJobsTest : public ::testing::Test {
 protected:
  // A step still waiting for its checkpoint resumes before the runtime goes.
  void TearDown() override { settle(); }
  fs::path directory() const { return fs::path(root_.path().toStdString()) / "Capability Jobs"; }
  // A fresh runtime, its load awaited (a failed one is tried again by the next call).
  std::unique_ptr<OrvanCapabilityRuntime> makeRuntime() {
    auto made = unloadedRuntime();
    static_cast<void>(loaded(*made));
    return made;
  }
  std::unique_ptr<OrvanCapabilityRuntime> unloadedRuntime() {
    return std::make_unique<OrvanCapabilityRuntime>(directory(), held_.executor());
  }
  static OrvanCapabilityResult<void> loaded(OrvanCapabilityRuntime& runtime) { return QCoro::waitFor(runtime.load()); }
  OrvanCapabilityJob submitted(OrvanCapabilityPlan plan, const std::string& owner = "local") {
    auto job = runtime_->submit(plan, owner);
    EXPECT_TRUE(job) << (job ? "" : describe(job.error()));
    settle();
    return job ? *job : OrvanCapabilityJob{};
  }
  OrvanCapabilityJob current(const UUID& id) { return *runtime_->job(id); }
  // Runs the event loop until the journal's writer and everything waiting on
  // it are done, and what they started has run.
  void settle() {
    ASSERT_TRUE(OrvantaTest::waitUntilQuiet([&] { return !runtime_ || runtime_->checkpointsSettled(); }))
        << "the journal's writer and what waits on it did not finish";
  }

  QTemporaryDir root_;
  HeldExecutor held_;
  std::unique_ptr<OrvanCapabilityRuntime> runtime_ = makeRuntime();
};

}  // namespace Orvanta

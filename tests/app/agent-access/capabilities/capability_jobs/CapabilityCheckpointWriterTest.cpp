// The journal's writes and fsyncs leave the GUI thread, keep their order,
// and an agent's answer still waits for them.
#include <dlfcn.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <fstream>
#include <iterator>

#include "tests/app/agent-access/capabilities/capability_jobs/CapabilityRuntimeFixture.h"

namespace {
std::atomic<int> fsyncsOnGUIThread{0};
std::atomic<int> fsyncsElsewhere{0};
}  // namespace

// Counts where the program syncs, then syncs for real.
extern "C" int fsync(int descriptor) {
  using Real = int (*)(int);
  static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fsync"));
  const auto* application = QCoreApplication::instance();
  if (application != nullptr && QThread::currentThread() == application->thread()) {
    ++fsyncsOnGUIThread;
  } else {
    ++fsyncsElsewhere;
  }
  return real(descriptor);
}

namespace Orvanta {
namespace {

AIJSONValue submission(const std::string& request) {
  AIJSONValue step{{"id", "a"},
                   {"capability", "workspace.read.v1"},
                   {"inputs", AIJSONValue{{"project", "p"}, {"path", "a.md"}}}};
  return AIJSONValue{{"request_id", request}, {"steps", AIJSONValue::array({step})}};
}

// The jobs file as another process would read it now.
std::string storedJobs(const fs::path& directory) {
  std::ifstream stored(directory / "jobs.json");
  return {std::istreambuf_iterator<char>(stored), std::istreambuf_iterator<char>()};
}

OrvanCapabilityReply answered(OrvanCapabilityRuntime& runtime, std::string method, AIJSONValue params) {
  return QCoro::waitFor(runtime.handle(std::move(method), std::move(params), "local", std::nullopt));
}

TEST_F(CapabilityJobsTest, CheckpointsSyncOffTheGUIThreadInOrderBeforeTheAnswer) {
  ASSERT_TRUE(loaded(*runtime_));
  fsyncsOnGUIThread = 0;
  fsyncsElsewhere = 0;
  std::vector<std::string> ids;
  for (const auto* request : {"one", "two", "three"}) {
    const auto reply = answered(*runtime_, "submit", submission(request));
    ASSERT_TRUE(reply) << describe(reply.error());
    ids.push_back(reply->json["id"].get<std::string>());
    // Answered means stored: another runtime reading the files now finds the job.
    EXPECT_NE(storedJobs(directory()).find(ids.back()), std::string::npos) << request;
  }
  held_.answer(0, OrvanCapabilityValue{readOutput()});
  ASSERT_TRUE(settleUntil([&] { return held_.calls.size() == 3; }));
  const auto cancelled = answered(*runtime_, "cancel", AIJSONValue{{"id", ids[2]}});
  ASSERT_TRUE(cancelled) << describe(cancelled.error());
  const auto third = UUID::parse(ids[2]).value();
  ASSERT_TRUE(settleUntil([&] { return jobState(current(third)) == State::cancelled; }));
  ASSERT_TRUE(answered(*runtime_, "list", AIJSONValue::object()));  // flushes what the cancel's end queued
  EXPECT_EQ(fsyncsOnGUIThread.load(), 0);
  EXPECT_GT(fsyncsElsewhere.load(), 0);

  // The last state queued is the one on disk.
  const auto kept = runtime_->jobs();
  const auto events = runtime_->control();
  runtime_.reset();
  runtime_ = makeRuntime();
  ASSERT_TRUE(loaded(*runtime_));
  ASSERT_EQ(runtime_->jobs().size(), kept.size());
  EXPECT_EQ(jobState(current(UUID::parse(ids[0]).value())), State::succeeded);
  EXPECT_EQ(jobState(current(UUID::parse(ids[2]).value())), State::cancelled);
  EXPECT_EQ(runtime_->control().sequence, events.sequence);
}

// A start's load reads the journal and saves the suspension of unfinished
// work on the writer; commands that come meanwhile wait for that one load.
TEST_F(CapabilityJobsTest, TheLoadAndTheSuspensionItSavesStayOffTheGUIThread) {
  const auto reading = submitted({"read", {read("a")}});
  runtime_.reset();
  held_.calls.clear();
  runtime_ = unloadedRuntime();
  fsyncsOnGUIThread = 0;
  fsyncsElsewhere = 0;
  auto listing = runtime_->handle("list", AIJSONValue::object(), "local", std::nullopt);
  auto asking = runtime_->handle("status", AIJSONValue{{"id", reading.id.uuidString()}}, "local", std::nullopt);
  const auto listed = QCoro::waitFor(std::move(listing));
  const auto status = QCoro::waitFor(std::move(asking));
  ASSERT_TRUE(listed) << describe(listed.error());
  ASSERT_TRUE(status) << describe(status.error());
  EXPECT_EQ(listed->json["jobs"].size(), 1u);
  EXPECT_EQ(status->json["state"], "interrupted");
  EXPECT_EQ(fsyncsOnGUIThread.load(), 0);
  EXPECT_GT(fsyncsElsewhere.load(), 0);
  const std::string bytes = storedJobs(directory());
  EXPECT_NE(bytes.find("\"interrupted\""), std::string::npos) << bytes;
  settle();
  EXPECT_TRUE(held_.calls.empty()) << "nothing is replayed";
}

TEST_F(CapabilityJobsTest, AStepStartsOnlyOnceItsRunningRecordIsOnDisk) {
  // What the journal holds at the moment the executor is called: after a
  // crash there, the step must read as started, never as still pending.
  std::vector<std::string> onDisk;
  runtime_.reset();
  runtime_ = std::make_unique<OrvanCapabilityRuntime>(
      directory(), [&, inner = held_.executor()](OrvanCapabilityInvocation invocation, std::stop_token stop) {
        onDisk.push_back(storedJobs(directory()));
        return inner(std::move(invocation), stop);
      });
  ASSERT_TRUE(loaded(*runtime_));
  ASSERT_TRUE(runtime_->submit({"q", {read("a")}}, "local"));
  ASSERT_TRUE(settleUntil([&] { return onDisk.size() == 1; }));
  EXPECT_NE(onDisk[0].find("\"running\""), std::string::npos) << onDisk[0];
}

TEST_F(CapabilityJobsTest, AnAnswerAwaitsAFailedWriteAndReportsIt) {
  ASSERT_TRUE(loaded(*runtime_));
  // A folder in place of the jobs file makes the writer's rename fail (tests run as root).
  fs::create_directories(directory() / "jobs.json" / "keep");
  const auto reply = answered(*runtime_, "submit", submission("lost"));
  ASSERT_FALSE(reply);
  EXPECT_EQ(code(reply.error()), "storage_failure");
  ASSERT_TRUE(settleUntil([&] { return runtime_->storageFailure().has_value(); }));
  EXPECT_EQ(runtime_->storageFailure()->message.rfind("Job checkpoint failed.", 0), 0u);
  EXPECT_EQ(code(answered(*runtime_, "submit", submission("next")).error()), "storage_failure");
  settle();
  EXPECT_TRUE(held_.calls.empty() || held_.calls.front()->stop.stop_requested());
}

}  // namespace
}  // namespace Orvanta

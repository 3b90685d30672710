/*
 * Drives a capability runtime through whole job lives: a plan is submitted, its steps reach an
 * executor that holds each call until the test answers it, and the resulting states, errors,
 * events and reloaded journal are checked. The tests alternate held_.answer with settle(), because
 * an outcome and the steps it releases show only after the event loop and the journal's writer
 * have run. held_.calls grows in the order the steps start, so an index names one particular call.
 * The second suite runs event reads as coroutines and checks what ends them: a page, a timeout, a
 * stop or a storage failure.
 */
#include "tests/app/agent-access/capabilities/capability_jobs/CapabilityRuntimeFixture.h"

namespace Orvanta {
namespace {

TEST_F(CapabilityJobsTest, RepeatedSubmissionsAreIdempotentPerOwner) {
  const OrvanCapabilityPlan plan{"r", {read("a")}};
  const auto first = submitted(plan);
  // The sequence counts recorded events. If it stands still across the repeat, the second submit
  // answered with the stored job and recorded no change.
  const auto events = runtime_->control().sequence;
  EXPECT_EQ(submitted(plan).id, first.id);
  EXPECT_EQ(runtime_->control().sequence, events);
  // The same owner and request ID with a different step is a conflict, not a repeat. Under another
  // owner the same request ID makes a separate job.
  const auto conflict = runtime_->submit({"r", {read("b")}}, "local");
  ASSERT_FALSE(conflict);
  EXPECT_EQ(code(conflict.error()), "request_conflict");
  EXPECT_NE(submitted(plan, "agent").id, first.id);
  // Refused owners: one of 81 characters, an empty one and one with a dot.
  for (const std::string& bad : {std::string(81, 'o'), std::string(), std::string("a.b")}) {
    EXPECT_EQ(code(runtime_->submit({"q", {read("a")}}, bad).error()), "invalid_owner");
  }
}

TEST_F(CapabilityJobsTest, EightJobsAreRetainedUntilOneIsForgotten) {
  std::vector<UUID> ids;
  // Each round finishes its job before the next begins, so the limit is reached by completed jobs.
  // They keep their places until they are forgotten.
  for (int index = 0; index < 8; ++index) {
    ids.push_back(submitted({"r" + std::to_string(index), {read("a")}}).id);
    held_.answer(held_.calls.size() - 1, OrvanCapabilityValue{readOutput()});
    settle();
  }
  EXPECT_EQ(code(runtime_->submit({"r9", {read("a")}}, "local").error()), "capacity");
  ASSERT_TRUE(runtime_->forget(ids[0]));
  EXPECT_EQ(runtime_->control().events.back().kind, "job_forgotten");
  EXPECT_EQ(runtime_->control().events.back().state, "forgotten");
  // The refused r9 left nothing that stands in the way, so the same request is accepted once a
  // place is free.
  EXPECT_TRUE(runtime_->submit({"r9", {read("a")}}, "local"));
}

TEST_F(CapabilityJobsTest, AtMostTwoPiecesOfWorkAndWritesShareTheirResourceWithNothing) {
  // The three reads do not depend on each other, so the limit of two is the one thing that holds c
  // back.
  const auto job = submitted({"r", {read("a"), read("b"), read("c")}});
  ASSERT_EQ(held_.calls.size(), 2u);
  EXPECT_EQ(current(job.id).steps[2].state, State::pending);
  held_.answer(0, OrvanCapabilityValue{readOutput()});
  settle();
  ASSERT_EQ(held_.calls.size(), 3u);
  EXPECT_EQ(held_.calls[2]->invocation.stepID, "c");

  // The write names the same project p as the reads. With b and c both answered, nothing else uses
  // that project and the write becomes the fourth call.
  const auto writing = submitted({"w", {write("w")}});
  EXPECT_EQ(held_.calls.size(), 3u);  // the reads of the workspace still run
  held_.answer(1, OrvanCapabilityValue{readOutput()});
  held_.answer(2, OrvanCapabilityValue{readOutput()});
  settle();
  ASSERT_EQ(held_.calls.size(), 4u);
  EXPECT_EQ(held_.calls[3]->invocation.capability, "workspace.write.v1");
  EXPECT_EQ(jobState(current(job.id)), State::succeeded);
  static_cast<void>(writing);
}

TEST_F(CapabilityJobsTest, AFailureBlocksEverythingDownstreamInOnePass) {
  // Two kinds of dependency hang on a: b takes its path from a's output through a reference, while
  // c lists a in its after list. d depends on b alone, so it is two levels away from the failure.
  const auto job = submitted({"r",
                              {read("a"), read("b", AIJSONValue{{"step", "a"}, {"field", "text"}}),
                               read("c", "x", {"a"}), read("d", "x", {"b"})}});
  ASSERT_EQ(held_.calls.size(), 1u);
  held_.answer(0, capabilityFailure("nope", "Failed."));
  settle();
  const auto after = current(job.id);
  EXPECT_EQ(after.steps[0].state, State::failed);
  // d is blocked although b never ran and so never failed itself: blocking travels along the chain
  // after one answer, without a further event to push it on.
  for (std::size_t index = 1; index < 4; ++index) {
    EXPECT_EQ(after.steps[index].state, State::blocked) << index;
    EXPECT_EQ(after.steps[index].error->code, "dependency_failed");
  }
  EXPECT_EQ(jobState(after), State::failed);
}

// An error of the executor's own keeps its first 500 characters as the user
// sees them, and no more whole ones than the 2,048 UTF-8 bytes a stored error
// may hold: an accented letter is one character of three bytes, a thumb with
// its skin tone one of eight. The journal loads them again after a restart.
TEST_F(CapabilityJobsTest, AnExecutorsOwnErrorIsCutAtWholeCharactersTheJournalKeeps) {
  struct Case {
    const char* character;
    std::size_t kept;
  };
  std::vector<UUID> jobs;
  // The first character takes 3 bytes, so 500 of them make 1,500 bytes and the character limit
  // decides. The second takes 8 bytes, so the byte limit decides: 2,048 / 8 = 256 whole
  // characters, well short of 500.
  for (const auto& [character, kept] : {Case{"e\u0301", 500}, Case{"\U0001F44D\U0001F3FD", 256}}) {
    SCOPED_TRACE(character);
    // The request ID changes with each round, because a repeated ID with the same plan would
    // return the first job and start no new call to answer.
    const auto job = submitted({"cut" + std::to_string(jobs.size()), {read("a")}});
    jobs.push_back(job.id);
    std::string message;
    for (int i = 0; i < 600; ++i) message += character;
    // This is a system error and not a capability failure, so the stored step error gets the code
    // operation_failed together with the shortened message.
    held_.answer(held_.calls.size() - 1, std::unexpected<OrvanCapabilityError>(OrvanSystemError{message}));
    settle();
    const auto after = current(job.id);
    const auto& error = after.steps[0].error;
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, "operation_failed");
    EXPECT_EQ(error->message, message.substr(0, kept * std::string(character).size()));
  }
  // The old runtime must be gone before the new one loads. Assignment alone would build the new
  // one first, while the old one still holds the folder, and its load would be refused.
  runtime_.reset();
  runtime_ = makeRuntime();
  ASSERT_TRUE(loaded(*runtime_));
  for (const auto& id : jobs) EXPECT_EQ(current(id).steps[0].error->code, "operation_failed");
}

TEST_F(CapabilityJobsTest, ReferencesResolveFromEarlierOutputsOrFailTheStep) {
  // Both references point at a's output. The one in b names its text, while the one in c asks for
  // a member below that text, which a plain string does not have.
  const auto job = submitted({"r",
                              {read("a"), read("b", AIJSONValue{{"step", "a"}, {"field", "text"}}),
                               read("c", AIJSONValue{{"step", "a"}, {"field", "text.missing"}})}});
  held_.answer(0, OrvanCapabilityValue{readOutput("chosen.md")});
  settle();
  // Only b becomes a call. The step c fails while its inputs are resolved and never reaches the
  // executor.
  ASSERT_EQ(held_.calls.size(), 2u);
  EXPECT_EQ(held_.calls[1]->invocation.inputs["path"], "chosen.md");
  const auto after = current(job.id);
  EXPECT_EQ(after.steps[2].state, State::failed);
  EXPECT_EQ(after.steps[2].error->message, "Resolved dependency inputs do not match the operation schema.");
}

TEST_F(CapabilityJobsTest, ResultsAreCheckedAndCancellationDependsOnWrites) {
  const auto job = submitted({"r", {read("a")}});
  // The text alone is 16,385 bytes, one more than 16,384. The executor reported success, yet the
  // step ends as an error because the result is checked before it is accepted.
  held_.answer(0, OrvanCapabilityValue{readOutput(std::string(16385, 'x'))});
  settle();
  EXPECT_EQ(current(job.id).steps[0].error->code, "result_limit");

  const auto reading = submitted({"read", {read("a"), read("b", "x", {"a"})}});
  // This write waits behind the running read of the same project. It starts once the cancelled
  // read has ended, which is checked below before the write is cancelled in turn.
  const auto writing = submitted({"write", {write("w")}});
  ASSERT_TRUE(runtime_->cancel(reading.id));
  settle();
  auto after = current(reading.id);
  EXPECT_EQ(after.steps[0].state, State::cancelled);
  EXPECT_EQ(after.steps[0].error->message, "Read cancelled.");
  EXPECT_EQ(after.steps[1].state, State::cancelled);
  EXPECT_EQ(jobState(after), State::cancelled);
  settle();
  ASSERT_EQ(held_.calls.back()->invocation.capability, "workspace.write.v1");
  ASSERT_TRUE(runtime_->cancel(writing.id));
  settle();
  after = current(writing.id);
  // A read that is stopped has changed nothing and counts as cancelled. A stopped write may
  // already have taken effect, so it is recorded as failed with an unknown outcome.
  EXPECT_EQ(after.steps[0].state, State::failed);
  EXPECT_EQ(after.steps[0].error->code, "outcome_unknown");
  const auto unchanged = runtime_->control().sequence;
  // Cancelling a job that has already ended answers with that job and records no event.
  EXPECT_EQ(runtime_->cancel(writing.id)->id, writing.id);
  EXPECT_EQ(runtime_->control().sequence, unchanged);
}

TEST_F(CapabilityJobsTest, ARestartSuspendsUnfinishedWorkAndNeverReplaysIt) {
  const auto reading = submitted({"read", {read("a")}});
  const auto writing = submitted({"write", {write("w")}});
  ASSERT_EQ(held_.calls.size(), 1u);  // the write waits for the read of its resource
  runtime_.reset();
  // Calls of the old runtime are dropped, so whatever the list holds from here on was started by
  // the new one.
  held_.calls.clear();
  runtime_ = makeRuntime();
  ASSERT_TRUE(loaded(*runtime_));
  for (const auto& id : {reading.id, writing.id}) EXPECT_EQ(jobState(current(id)), State::interrupted);
  EXPECT_EQ(current(reading.id).steps[0].state, State::interrupted);
  EXPECT_EQ(current(reading.id).steps[0].error->code, "interrupted");
  // Only the step that was running is marked interrupted. The write never started, so its step is
  // still pending although its job counts as interrupted.
  EXPECT_EQ(current(writing.id).steps[0].state, State::pending);
  settle();
  EXPECT_TRUE(held_.calls.empty());

  ASSERT_TRUE(runtime_->resume(reading.id));
  settle();
  ASSERT_EQ(held_.calls.size(), 1u);
  // Once resumed, the read is running again, so a second resume has nothing to take up.
  EXPECT_EQ(code(runtime_->resume(reading.id).error()), "not_resumable");
  // A suspended job still counts as active and cannot be forgotten. Cancelling it leaves its state
  // reading interrupted, but afterwards it may be forgotten.
  EXPECT_EQ(code(runtime_->forget(writing.id).error()), "job_active");
  ASSERT_TRUE(runtime_->cancel(writing.id));
  EXPECT_EQ(jobState(current(writing.id)), State::interrupted);
  EXPECT_TRUE(runtime_->forget(writing.id));
}

TEST_F(CapabilityJobsTest, AnInterruptedWriteCannotResume) {
  held_.calls.clear();
  const auto writing = submitted({"write", {write("w")}});
  ASSERT_EQ(held_.calls.size(), 1u);
  runtime_.reset();
  runtime_ = makeRuntime();
  // Unlike the pending write of the previous test, this one had reached the executor before the
  // restart. Running it again could repeat its effect, so resume refuses and the job stays
  // suspended.
  const auto refused = runtime_->resume(writing.id);
  ASSERT_FALSE(refused);
  EXPECT_EQ(code(refused.error()), "outcome_unknown");
  EXPECT_TRUE(current(writing.id).suspended);
}

TEST_F(CapabilityJobsTest, EachChangeAddsOneEventAndAFailedCheckpointStopsTheRuntime) {
  const auto job = submitted({"r", {read("a")}});
  const auto& events = runtime_->control().events;
  ASSERT_EQ(events.size(), 2u);  // submitted pending, then running
  EXPECT_EQ(events[0].state, "pending");
  EXPECT_EQ(events[1].state, "running");
  EXPECT_EQ(events[1].sequence, 2);
  // A folder in place of the jobs file makes the next save fail (tests run as root).
  fs::remove(directory() / "jobs.json");
  fs::create_directories(directory() / "jobs.json" / "keep");
  held_.answer(0, OrvanCapabilityValue{readOutput()});
  // Waits for the failure itself, since the save runs on the writer's thread and fails some time
  // after the answer.
  ASSERT_TRUE(settleUntil([&] { return runtime_->storageFailure().has_value(); }));
  EXPECT_EQ(code(runtime_->submit({"q", {read("a")}}, "local").error()), "storage_failure");
  // A search that may match only at position 0 is a prefix test, so the rest of the message is
  // left open.
  EXPECT_EQ(runtime_->storageFailure()->message.rfind("Job checkpoint failed.", 0), 0u);
  // After the failure even looking up a known job is refused, not just new work.
  EXPECT_EQ(code(runtime_->job(job.id).error()), "storage_failure");
}

TEST_F(CapabilityJobsTest, AnotherRuntimeOnTheSameFolderIsRefused) {
  ASSERT_TRUE(loaded(*runtime_));
  auto second = makeRuntime();
  // makeRuntime() discards the outcome of its own load, so the load is asked for again here to see
  // the error.
  const auto refused = loaded(*second);
  ASSERT_FALSE(refused);
  EXPECT_EQ(code(refused.error()), "runtime_in_use");
  // The synchronous operations answer with the load's failure.
  EXPECT_EQ(code(second->submit({"q", {read("a")}}, "local").error()), "runtime_in_use");
}

}  // namespace
}  // namespace Orvanta

namespace Orvanta {
namespace {

class CapabilityEventsTest : public CapabilityJobsTest {
 protected:
  // Starts a read and keeps its task so the test can look at it later.
  struct Read {
    // The coroutine and the test share this value, so either may outlive the other. The outer
    // optional is empty while the read is parked; once filled, it holds either a page or an error,
    // hence the double dereference in the tests.
    std::shared_ptr<std::optional<OrvanCapabilityPageResult>> result =
        std::make_shared<std::optional<OrvanCapabilityPageResult>>();
  };
  Read startRead(std::int64_t after, std::optional<std::string> owner, double timeout, std::stop_token stop = {}) {
    Read read;
    // A QCoro task starts at the call, so a read that need not wait has its result when startRead
    // returns. All values are passed as parameters because the lambda object is gone after this
    // statement, while the parameters live on in the coroutine's frame.
    [](OrvanCapabilityRuntime* runtime, Read read, std::int64_t after, std::optional<std::string> owner, double timeout,
       std::stop_token stop) -> QCoro::Task<void> {
      auto waiting = runtime->events(after, std::move(owner), timeout, stop);
      *read.result = co_await waiting;
    }(runtime_.get(), read, after, std::move(owner), timeout, stop);
    return read;
  }
};

TEST_F(CapabilityEventsTest, ImmediatePagesAndResynchronisation) {
  auto empty = startRead(0, std::nullopt, 0);
  ASSERT_TRUE(empty.result->has_value());
  EXPECT_EQ((**empty.result)->cursor, 0);
  EXPECT_FALSE((**empty.result)->resyncRequired);
  EXPECT_EQ((**empty.result)->epoch, runtime_->epoch());
  // Position 5 lies beyond a sequence of 0, so the caller's position cannot belong to this
  // history. The answer comes at once, despite the ten seconds allowed.
  auto beyond = startRead(5, std::nullopt, 10);
  ASSERT_TRUE(beyond.result->has_value());
  EXPECT_TRUE((**beyond.result)->resyncRequired);
  EXPECT_EQ(code((*startRead(-1, std::nullopt, 1).result)->error()), "invalid_wait");
  EXPECT_EQ(code((*startRead(0, std::nullopt, 31).result)->error()), "invalid_wait");

  // Each submit, answer and forget adds four events; 68 keep the last 64.
  for (int round = 0; round < 17; ++round) {
    const auto job = submitted({"r" + std::to_string(round), {read("a")}});
    held_.answer(held_.calls.size() - 1, OrvanCapabilityValue{readOutput()});
    settle();
    ASSERT_TRUE(runtime_->forget(job.id));
  }
  ASSERT_EQ(runtime_->control().sequence, 68);
  // With 68 events recorded and 64 kept, the oldest one left is 5. A reader at 4 has missed
  // nothing, while a reader at 3 has lost event 4 and must resynchronise; it still gets all 64
  // events.
  const auto first = runtime_->control().events.front().sequence;
  EXPECT_FALSE(runtime_->eventPage(first - 1, std::nullopt).resyncRequired);
  EXPECT_TRUE(runtime_->eventPage(first - 2, std::nullopt).resyncRequired);
  EXPECT_EQ(runtime_->eventPage(first - 2, std::nullopt).events.size(), 64u);
}

TEST_F(CapabilityEventsTest, AParkedReadIsWokenOnceAndOnlyByItsOwnersEvents) {
  auto local = startRead(0, std::nullopt, 10);
  auto agent = startRead(0, "agent", 0.3);
  EXPECT_EQ(runtime_->parkedReads(), 2u);
  submitted({"r", {read("a")}});
  settle();
  ASSERT_TRUE(local.result->has_value());
  ASSERT_TRUE(**local.result);
  EXPECT_EQ((**local.result)->events.front().kind, "job_changed");
  EXPECT_FALSE(agent.result->has_value());  // another owner's events do not wake it
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return agent.result->has_value(); })) << "the agent's read did not end";
  EXPECT_TRUE((**agent.result)->events.empty());
  // The timed-out read moves its cursor past the other owner's events, so the next read need not
  // go over them again.
  EXPECT_EQ((**agent.result)->cursor, runtime_->control().sequence);
  EXPECT_EQ(runtime_->parkedReads(), 0u);
}

TEST_F(CapabilityEventsTest, EightReadsParkAndCancellationFreesAPlace) {
  ASSERT_TRUE(loaded(*runtime_));
  std::stop_source first;
  std::vector<Read> reads;
  // Another owner's reads: the job below wakes none of them with its events.
  reads.push_back(startRead(0, "agent", 10, first.get_token()));
  for (int index = 1; index < 8; ++index) reads.push_back(startRead(0, "agent", 10));
  EXPECT_EQ(code((*startRead(0, "agent", 10).result)->error()), "wait_capacity");
  first.request_stop();
  settle();
  ASSERT_TRUE(reads[0].result->has_value());
  // The stop shows up as its own kind of error and not as a failure with a code.
  EXPECT_TRUE(std::holds_alternative<OrvanCancellation>((*reads[0].result)->error()));
  EXPECT_EQ(runtime_->parkedReads(), 7u);
  first.request_stop();  // a second stop finds the read gone
  settle();

  // A failed checkpoint ends every parked read with the storage failure.
  fs::create_directories(directory() / "jobs.json" / "keep");
  // Queued, and the write fails on the writer; a writer that fails before the
  // job's first step is staged makes the submit itself answer the failure.
  const auto submitted = runtime_->submit({"r", {read("a")}}, "local");
  if (!submitted) EXPECT_EQ(code(submitted.error()), "storage_failure");
  ASSERT_TRUE(settleUntil([&] {
    return std::all_of(reads.begin(), reads.end(), [](const Read& read) { return read.result->has_value(); });
  }));
  EXPECT_EQ(runtime_->parkedReads(), 0u);
  // The first read ended earlier with its cancellation, so only the other seven can carry the
  // storage failure.
  for (std::size_t index = 1; index < reads.size(); ++index) {
    EXPECT_EQ(code((*reads[index].result)->error()), "storage_failure");
  }
}

}  // namespace
}  // namespace Orvanta

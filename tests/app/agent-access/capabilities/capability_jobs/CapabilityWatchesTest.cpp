/*
 * Tests capability runs that repeat on an interval: the limits at creation, backoff and pausing,
 * expiry, removal, and how these runs share places and resources with jobs. A test moves the clock
 * with advance(), starts what is due with runDueWatches(), settles, answers the held call and
 * settles again; runAndAnswer bundles everything after the advance. Watches and events are read
 * back from control(), because the value returned at creation is a copy that later runs do not
 * update.
 */
#include "tests/app/agent-access/capabilities/capability_jobs/CapabilityRuntimeFixture.h"

namespace Orvanta {
namespace {

// Subscriptions on a clock the test moves by hand; runs are started by
// calling the timer's work directly.
class CapabilityWatchesTest : public CapabilityJobsTest {
 protected:
  void SetUp() override {
    // The clock reads now_ through the fixture at each call, so advance() takes effect without
    // setting the clock again.
    runtime_->setClock([this] { return now_; });
    ASSERT_TRUE(loaded(*runtime_));
  }
  void advance(double seconds) { now_ += KestrelwoodCore::TimeInterval(seconds); }
  OrvanCapabilityWatch add(const std::string& capability = "state.note.v1", double interval = 60,
                           const std::string& owner = "local") {
    // These watches last 3,600 seconds, and the expiry test advances by exactly that much.
    auto watch = runtime_->addWatch(capability, AIJSONValue::object(), owner, interval, 3600);
    EXPECT_TRUE(watch) << (watch ? "" : describe(watch.error()));
    return watch ? *watch : OrvanCapabilityWatch{};
  }
  // Gives a default watch when the ID is no longer stored, so an expectation on a removed watch
  // compares against default values.
  OrvanCapabilityWatch stored(const UUID& id) {
    for (const auto& watch : runtime_->control().watches) {
      if (watch.id == id) return watch;
    }
    return {};
  }
  // Runs what is due and answers the run with `reply`.
  void runAndAnswer(OrvanCapabilityReply reply) {
    // The count before the run is also the index of the call it will add. Exactly one run must
    // start, or the reply would go to the wrong call.
    const auto before = held_.calls.size();
    runtime_->runDueWatches();
    settle();
    ASSERT_EQ(held_.calls.size(), before + 1);
    held_.answer(before, std::move(reply));
    settle();
  }
  std::string lastEvent() const {
    const auto& event = runtime_->control().events.back();
    return event.kind + "/" + event.state;
  }

  Date now_ = KestrelwoodCore::dateFromUnixSeconds(1.8e9);
};

AIJSONValue note(std::string text) { return AIJSONValue{{"text", std::move(text)}, {"revision", "r"}}; }

TEST_F(CapabilityWatchesTest, CreationChecksItsLimits) {
  const auto refused = [&](const std::string& capability, double interval, double duration, const std::string& owner) {
    const auto result = runtime_->addWatch(capability, AIJSONValue::object(), owner, interval, duration);
    return result ? std::string("ok") : code(result.error());
  };
  // These values lie just outside what is accepted: an interval under 60 seconds or over a day of
  // 86,400 seconds, and a duration one second above the 604,800 that is accepted further down.
  // Infinity is refused as an interval too.
  EXPECT_EQ(refused("state.note.v1", 59.9, 600, "local"), "invalid_watch");
  EXPECT_EQ(refused("state.note.v1", 86400.5, 600, "local"), "invalid_watch");
  EXPECT_EQ(refused("state.note.v1", std::numeric_limits<double>::infinity(), 600, "local"), "invalid_watch");
  EXPECT_EQ(refused("state.note.v1", 60, 604801, "local"), "invalid_watch");
  EXPECT_EQ(refused("state.note.v1", 60, 600, "a.b"), "invalid_watch");
  // A capability that writes is known but cannot be watched, so its code differs from the one for
  // an unknown name.
  EXPECT_EQ(refused("note.set.v1", 60, 600, "local"), "invalid_input");
  EXPECT_EQ(refused("state.nope.v1", 60, 600, "local"), "unknown_capability");
  const auto first = add("state.note.v1", 60);
  EXPECT_EQ(first.nextDue, now_ + KestrelwoodCore::TimeInterval(60));
  EXPECT_EQ(lastEvent(), "watch_created/scheduled");
  EXPECT_TRUE(runtime_->isWatchTimerArmed());
  add("state.todos.v1", 60, "agent");
  add("state.system.v1", 60);
  EXPECT_EQ(refused("tracker.refresh.v1", 60, 600, "local"), "invalid_input");  // its inputs are required
  ASSERT_TRUE(runtime_->addWatch("tracker.refresh.v1", AIJSONValue{{"module_id", "m"}, {"component_id", "c"}}, "local",
                                 60, 604800));
  EXPECT_EQ(refused("state.clocks.v1", 60, 600, "other"), "invalid_watch");  // a fifth, whoever owns the four
}

TEST_F(CapabilityWatchesTest, FailuresBackOffThenPauseAndResumeStartsAgain) {
  const auto watch = add("state.note.v1", 60);
  runtime_->runDueWatches();
  settle();
  EXPECT_TRUE(held_.calls.empty());  // not due before one interval
  advance(60);
  // Each failure doubles the wait: 60 * 2 = 120 seconds after the first and 120 * 2 = 240 after
  // the second. The third pauses the watch.
  runAndAnswer(capabilityFailure("nope", "Failed."));
  EXPECT_EQ(stored(watch.id).failures, 1);
  EXPECT_EQ(lastEvent(), "watch_failed/backoff");
  EXPECT_EQ(stored(watch.id).nextDue, now_ + KestrelwoodCore::TimeInterval(120));
  advance(120);
  runAndAnswer(capabilityFailure("nope", "Failed."));
  EXPECT_EQ(stored(watch.id).nextDue, now_ + KestrelwoodCore::TimeInterval(240));
  advance(240);
  runAndAnswer(OrvanCapabilityValue{AIJSONValue{{"text", 1}}});  // a result off its schema fails too
  EXPECT_EQ(stored(watch.id).failures, 3);
  EXPECT_EQ(stored(watch.id).error->code, "result_limit");
  EXPECT_TRUE(stored(watch.id).paused);
  EXPECT_EQ(lastEvent(), "watch_failed/paused");

  // The second argument is the paused state, so false resumes. Resuming clears the failure count
  // and the error, and the next run is due a plain interval of 60 seconds later.
  ASSERT_TRUE(runtime_->setWatch(watch.id, false));
  EXPECT_EQ(stored(watch.id).failures, 0);
  EXPECT_FALSE(stored(watch.id).error);
  advance(60);
  runAndAnswer(OrvanCapabilityValue{note("a")});
  EXPECT_EQ(lastEvent(), "watch_changed/updated");
  const auto sequence = runtime_->control().sequence;
  advance(60);
  runAndAnswer(OrvanCapabilityValue{note("a")});
  EXPECT_EQ(runtime_->control().sequence, sequence);  // the same output is no news
  EXPECT_EQ(stored(watch.id).output, note("a"));
}

TEST_F(CapabilityWatchesTest, APaidRefreshPausesAtItsFirstFailureAndExpiryPauses) {
  const auto refresh = runtime_->addWatch("tracker.refresh.v1", AIJSONValue{{"module_id", "m"}, {"component_id", "c"}},
                                          "local", 60, 120);
  ASSERT_TRUE(refresh);
  advance(60);
  // One failure is enough to pause this capability, where state.note.v1 took three.
  runAndAnswer(capabilityFailure("spend_limit", "Limit."));
  EXPECT_TRUE(stored(refresh->id).paused);
  EXPECT_EQ(stored(refresh->id).failures, 1);
  const auto reader = add("state.note.v1", 60);
  // The reader lives 3,600 seconds, so at exactly that age it already counts as expired.
  advance(3600);
  runtime_->runDueWatches();
  settle();
  EXPECT_TRUE(stored(reader.id).paused);
  EXPECT_EQ(lastEvent(), "watch_expired/expired");
  const auto resumed = runtime_->setWatch(reader.id, false);
  ASSERT_FALSE(resumed);
  EXPECT_EQ(code(resumed.error()), "expired");
  // An expired watch cannot be resumed, but pausing it again is accepted and recorded as an event.
  EXPECT_TRUE(runtime_->setWatch(reader.id, true));
  EXPECT_EQ(lastEvent(), "watch_changed/paused");
}

TEST_F(CapabilityWatchesTest, RemovingARunningSubscriptionDropsItsOutcome) {
  const auto watch = add("state.note.v1", 60);
  advance(60);
  runtime_->runDueWatches();
  settle();
  ASSERT_EQ(held_.calls.size(), 1u);
  ASSERT_TRUE(runtime_->removeWatch(watch.id));
  settle();
  // The removal is still the last event after the stopped call has ended, so the run's outcome was
  // not recorded. Its place among the running work is free again as well.
  EXPECT_EQ(lastEvent(), "watch_removed/removed");
  EXPECT_TRUE(held_.calls[0]->stop.stop_requested());
  EXPECT_EQ(runtime_->workInFlight(), 0u);
  EXPECT_TRUE(runtime_->control().watches.empty());
}

TEST_F(CapabilityWatchesTest, ARunCountsTowardsTheBudgetAndTheResourceRule) {
  add("state.note.v1", 60);
  advance(60);
  runtime_->runDueWatches();
  settle();
  ASSERT_EQ(held_.calls.size(), 1u);
  // One running call leaves a second place free, so it is the shared note and not the limit of two
  // that holds this write back.
  const auto job = submitted({"n", {{"w", "note.set.v1", AIJSONValue{{"text", "t"}, {"expected_revision", "r"}}, {}}}});
  EXPECT_EQ(held_.calls.size(), 1u);  // the note's write waits for the run reading the note
  held_.answer(0, OrvanCapabilityValue{note("a")});
  settle();
  ASSERT_EQ(held_.calls.size(), 2u);
  EXPECT_EQ(held_.calls[1]->invocation.capability, "note.set.v1");
  static_cast<void>(job);
}

TEST_F(CapabilityWatchesTest, TwoRunningStepsDisarmTheTimerUntilOneEnds) {
  add("state.note.v1", 60);
  ASSERT_TRUE(runtime_->isWatchTimerArmed());
  submitted({"r", {read("a"), read("b", "b.md"), read("c", "c.md", {"a", "b"})}});
  ASSERT_EQ(held_.calls.size(), 2u);
  // With both places taken no watch could start, so the timer has nothing useful to do until a
  // step ends.
  EXPECT_FALSE(runtime_->isWatchTimerArmed());
  held_.answer(0, OrvanCapabilityValue{readOutput()});
  settle();
  // The freed place is not taken by c, which also needs b. A watch could use it, so the timer is
  // armed again.
  EXPECT_TRUE(runtime_->isWatchTimerArmed());
  EXPECT_EQ(held_.calls.size(), 2u);  // the third step still waits for the second
}

TEST_F(CapabilityWatchesTest, RevokingAnOwnerCancelsItsJobsAndRemovesItsSubscriptions) {
  add("state.note.v1", 60, "agent");
  add("state.todos.v1", 60, "other");
  const auto job = submitted({"r", {read("a")}}, "agent");
  auto revoking = runtime_->revokeWork("agent");
  ASSERT_TRUE(QCoro::waitFor(revoking));
  settle();
  EXPECT_EQ(jobState(current(job.id)), State::cancelled);
  // Revoking reaches only the named owner's work: the agent's watch is gone and the other owner's
  // stays.
  ASSERT_EQ(runtime_->control().watches.size(), 1u);
  EXPECT_EQ(runtime_->control().watches[0].owner, "other");
}

}  // namespace
}  // namespace Orvanta

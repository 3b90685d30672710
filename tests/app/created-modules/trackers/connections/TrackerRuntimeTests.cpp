// The tracker runtime's state machine on a hand-driven clock with a fake
// read and search and the real cache store: spacing, the two-runs limit and
// its retry, the daily search limit, back-off, the pause rule, pauses and
// invalidations during a run, suspension reasons and an agent's lease.
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <deque>

#include <gtest/gtest.h>

#include "app/created-modules/trackers/ModuleTrackerLive.h"
#include "app/support/Gate.h"
#include "app/support/ManualClock.h"
#include "app/support/QtPrinters.h"

namespace {

using namespace Orvanta;
using OrvantaTest::ManualClock;

// Each call waits for the test to answer it.
struct PendingCall {
  // The fake awaits a copy of this gate, and opening this one releases the copy.
  OrvantaTest::Gate gate;
  // A read takes its result from here and a search from the next field, so a test must answer with
  // the kind that was called. After a stop neither field is looked at, which is why a stopped
  // search can be released with a read's answer.
  std::optional<std::expected<QString, ModuleConnectionFailure>> readAnswer;
  std::optional<std::expected<ModuleTrackerResult, ModuleConnectionFailure>> searchAnswer;
  // The run's own token, checked once the gate opens.
  std::stop_token stop;
  QString url;
};

// Stands in for the network. Each read or search counts itself, queues a PendingCall and suspends
// on its gate; the answer methods take the oldest call, fill it in and open the gate. Answers
// therefore go out in order of arrival, whichever tracker asked. The operations capture this
// object, so it must outlive the runs that use them.
struct FakeService {
  std::deque<std::shared_ptr<PendingCall>> calls;
  int reads = 0;
  int searches = 0;

  void answerRead(std::expected<QString, ModuleConnectionFailure> answer) {
    auto call = take();
    // Stored before the gate opens, because the resumed call reads it.
    call->readAnswer = std::move(answer);
    call->gate.open();
  }
  void answerSearch(std::expected<ModuleTrackerResult, ModuleConnectionFailure> answer) {
    auto call = take();
    call->searchAnswer = std::move(answer);
    call->gate.open();
  }
  // Keeps the event loop running for up to five seconds until a call arrives, so a test may answer
  // before its run has got as far as asking.
  std::shared_ptr<PendingCall> take() {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !calls.empty(); }, 5000));
    auto call = calls.front();
    calls.pop_front();
    return call;
  }

  // The token is what loadToken reports; nullopt plays a tracker whose token was never stored.
  ModuleTrackerOperations operations(std::optional<QString> token = QStringLiteral("secret")) {
    ModuleTrackerOperations made;
    made.read = [this](ModuleRecipe::Connection connection, QUuid, ModuleRecipe::Component,
                       std::stop_token stop) -> QCoro::Task<std::expected<QString, ModuleConnectionFailure>> {
      ++reads;
      // Shared between the queue and this coroutine: the record must live on here after take() has
      // removed it from the queue.
      auto call = std::make_shared<PendingCall>();
      call->stop = stop;
      call->url = connection.url;
      calls.push_back(call);
      OrvantaTest::Gate gate = call->gate;
      co_await gate;
      // A stop wins over whatever answer was given. The tests of pausing, hiding and stopping rely
      // on this: their late answer just opens the gate, and the run sees a cancellation.
      if (call->stop.stop_requested()) co_return std::unexpected(ModuleConnectionFailure::cancelled());
      co_return std::move(*call->readAnswer);
    };
    made.search = [this](QString, std::stop_token stop)
        -> QCoro::Task<std::expected<ModuleTrackerResult, ModuleConnectionFailure>> {
      ++searches;
      auto call = std::make_shared<PendingCall>();
      call->stop = stop;
      calls.push_back(call);
      OrvantaTest::Gate gate = call->gate;
      co_await gate;
      if (call->stop.stop_requested()) co_return std::unexpected(ModuleConnectionFailure::cancelled());
      co_return std::move(*call->searchAnswer);
    };
    made.loadToken = [token](QUuid, ModuleRecipe::Component)
        -> QCoro::Task<std::expected<std::optional<QString>, ModuleCreatorError>> { co_return token; };
    return made;
  }
};

// An API tracker that needs no token. The id keeps trackers apart in the shared cache, so a test
// gives separate trackers separate ids and repeats an id to load what an earlier runtime saved.
ModuleRecipe::Component apiTracker(QString id = QStringLiteral("price"), std::int64_t minutes = 30) {
  ModuleRecipe::Component component(u"tracker", 100);
  component.id = std::move(id);
  component.title = QStringLiteral("Price");
  component.tracking = ModuleTracker{QStringLiteral("price of tea"), minutes};
  component.connection = ModuleRecipe::Connection{QStringLiteral("https://api.example.com/tea"),
                                                  QStringLiteral("/price"), QString(), false};
  return component;
}

// Without a connection the tracker has to search. 720 minutes is half a day, which fits the limit
// of two lookups per day.
ModuleRecipe::Component searchTracker(QString id = QStringLiteral("news")) {
  auto component = apiTracker(std::move(id), 720);
  component.connection.reset();
  return component;
}

ModuleTrackerResult answer(QString value, QString sourceURL = QStringLiteral("https://news.example.org/a")) {
  ModuleTrackerResult result;
  result.value = std::move(value);
  result.sources = {{QStringLiteral("News"), std::move(sourceURL)}};
  return result;
}

// Fixed, so that a second runtime with the same component id finds the first one's cache entry.
const QUuid moduleID = QUuid::fromString(QStringLiteral("{0f8e3c2a-1b4d-4e6f-8a9b-0c1d2e3f4a5b}"));

// Gives the runtimes of a test one cache folder, one clock and one service. Making a second
// runtime with an id already used plays a restart of the application, since the two share nothing
// but the store and these fakes.
class TrackerRuntime : public ::testing::Test {
 protected:
  // Order matters: invalidating first asks the runs to stop, so the answers that follow only
  // release them, and the final wait sees them out. The suspension reasons and the count of active
  // runs are shared by the whole process and would otherwise leak into the next test.
  void TearDown() override {
    auto& lifecycle = ModuleTrackerLifecycle::shared();
    // Loops over a copy, because changed() removes reasons from the set being walked.
    for (const auto& reason : QSet<QString>(lifecycle.reasons())) lifecycle.changed(reason, false);
    for (auto& runtime : made_) runtime->invalidate();
    // Let cancelled runs end before the fakes go.
    while (!service.calls.empty()) service.answerRead(std::unexpected(ModuleConnectionFailure::cancelled()));
    // A run left over would hold one of the application's two places in the next test and could
    // still reach a service that is gone.
    QTest::qWaitFor([] { return ModuleTrackerLive::activeRefreshCount() == 0; }, 5000);
  }

  std::shared_ptr<ModuleTrackerLive> make(ModuleRecipe::Component component,
                                          std::optional<QString> token = QStringLiteral("secret")) {
    auto runtime = ModuleTrackerLive::make(moduleID, std::move(component), store, service.operations(token), clock);
    // Remembered so that TearDown can invalidate it, even when a failed assertion ends the test
    // early.
    made_.push_back(runtime);
    return runtime;
  }

  // Starts a refresh and lets it reach its first wait.
  QCoro::Task<void> started(const std::shared_ptr<ModuleTrackerLive>& runtime) {
    auto task = runtime->refresh();
    QCoreApplication::processEvents();
    // Usually still unfinished: the caller answers the service and then passes the task to
    // finish(). A refresh that is refused needs no answer and can be finished directly.
    return task;
  }

  void finish(QCoro::Task<void>& task) { QCoro::waitFor(task); }

  // Two other trackers reading: the application's two runs are in flight.
  void holdBothRuns() {
    // Uses the ids "a" and "b", so a test that calls this names its own tracker differently.
    for (const auto* id : {"a", "b"}) running_.push_back(started(make(apiTracker(QString::fromLatin1(id)))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.calls.size() == 2; }, 5000));
  }
  void releaseBothRuns() {
    // Which of the two gets which value does not matter; both runs just have to end and free their
    // places.
    service.answerRead(QStringLiteral("1"));
    service.answerRead(QStringLiteral("2"));
    for (auto& run : running_) finish(run);
    running_.clear();
  }

  // Members are destroyed in reverse order, so the runtimes and tasks below go first, then the
  // service they call, and the folder under the store last.
  QTemporaryDir root;
  std::shared_ptr<ModuleTrackerCacheStore> store =
      std::make_shared<ModuleTrackerCacheStore>(std::filesystem::path(root.path().toStdString()) / "Tracker Cache");
  // Time moves only when a test advances it, which lets the tests check the second before a limit
  // and the limit itself.
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  FakeService service;

 private:
  std::vector<std::shared_ptr<ModuleTrackerLive>> made_;
  std::vector<QCoro::Task<void>> running_;
};

TEST_F(TrackerRuntime, ASuccessfulReadIsStoredAndSurvivesANewRuntime) {
  auto runtime = make(apiTracker());
  auto run = started(runtime);
  service.answerRead(QStringLiteral("4.20"));
  finish(run);
  EXPECT_EQ(runtime->state().result->value, u"4.20");
  // A plain API answer carries no source of its own, so the title is the host of the connection's
  // address.
  EXPECT_EQ(runtime->state().result->sources.front().title, u"api.example.com");
  EXPECT_TRUE(runtime->state().updatedAt);
  EXPECT_EQ(runtime->status(), QString());
  EXPECT_FALSE(runtime->busy());

  auto again = make(apiTracker());
  // Loads from the store without starting a run, so the state compared below can only have come
  // from disk.
  QCoro::waitFor(again->ensureLoaded());
  EXPECT_EQ(again->state(), runtime->state());
}

TEST_F(TrackerRuntime, SpacingIsMeasuredFromTheLastAttempt) {
  struct Case {
    bool search;
    // Seconds since the last attempt: a read may repeat after 300, a search after 3600.
    double tooSoon;
    double enough;
  };
  for (const Case& each : {Case{false, 299, 300}, Case{true, 3599, 3600}}) {
    SCOPED_TRACE(each.search);
    auto runtime = make(each.search ? searchTracker() : apiTracker());
    auto first = started(runtime);
    if (each.search) {
      service.answerSearch(answer(QStringLiteral("one")));
    } else {
      service.answerRead(QStringLiteral("one"));
    }
    finish(first);
    clock->advance(each.tooSoon);
    auto early = started(runtime);
    finish(early);
    EXPECT_EQ(runtime->status(), QString::fromUtf8(ModuleTrackerTexts::waitingInterval));
    EXPECT_TRUE(service.calls.empty());
    // For a read, 300 − 299 leaves one second. The refused try in between must not count as an
    // attempt, or this second would not be enough.
    clock->advance(each.enough - each.tooSoon);
    auto due = started(runtime);
    if (each.search) {
      service.answerSearch(answer(QStringLiteral("two")));
    } else {
      service.answerRead(QStringLiteral("two"));
    }
    finish(due);
    EXPECT_EQ(runtime->state().result->value, u"two");
    runtime->invalidate();
  }
}

TEST_F(TrackerRuntime, AThirdRunWaitsForAnotherTrackerAndRetriesAfterThirtySeconds) {
  auto c = make(apiTracker(QStringLiteral("c")));
  holdBothRuns();
  // No place is free, so the refresh ends without calling the service and can be finished
  // unanswered.
  auto runC = started(c);
  finish(runC);
  EXPECT_EQ(c->status(), QString::fromUtf8(ModuleTrackerTexts::waitingTracker));
  // No view shows this tracker, so the timer can only be the retry and not the regular schedule.
  EXPECT_TRUE(c->hasTimer());
  // Frees both places before the thirty seconds are over; otherwise the retry would find them
  // taken again. A freed place alone does not start the waiting tracker, which is still idle after
  // 29 seconds.
  releaseBothRuns();
  clock->advance(29);
  EXPECT_FALSE(c->busy());
  clock->advance(1);
  service.answerRead(QStringLiteral("3"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return c->hasCachedValue(); }, 5000));
  EXPECT_EQ(c->state().result->value, u"3");
}

TEST_F(TrackerRuntime, ASearchTrackerMakesTwoLookupsPerDay) {
  auto runtime = make(searchTracker());
  for (int lookup = 0; lookup < 2; ++lookup) {
    auto run = started(runtime);
    service.answerSearch(answer(QStringLiteral("v%1").arg(lookup)));
    finish(run);
    // Steps past the hourly spacing each time. The third try comes at 7200 s, an hour after the
    // second lookup, so what refuses it is the daily limit and not the spacing.
    clock->advance(3600);
  }
  auto third = started(runtime);
  finish(third);
  EXPECT_EQ(runtime->status(), QString::fromUtf8(ModuleTrackerTexts::dailyLimit));
  EXPECT_EQ(service.searches, 2);
  // The first lookup ages out of the window after a day.
  clock->advance(86'400 - 2 * 3600);
  // The clock now stands at 86,400 s: 7200 from the loop plus 79,200. The lookup at 0 s no longer
  // counts, the one at 3600 s still does.
  auto next = started(runtime);
  service.answerSearch(answer(QStringLiteral("v2")));
  finish(next);
  EXPECT_EQ(service.searches, 3);
  // The lookup at 3600 s and the new one; the aged attempt is dropped from the state, not just
  // skipped in the count.
  EXPECT_EQ(runtime->state().searchAttempts.size(), 2);
}

TEST_F(TrackerRuntime, FailuresStretchTheTimerAndPauseAtTheLimit) {
  auto runtime = make(apiTracker(QStringLiteral("price"), 30));
  // A visible view is what arms the regular timer; without one a tracker runs only when asked.
  runtime->setPresentation(QUuid::createUuid(), true);
  // No attempt yet: due as soon as the cache has loaded.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // Fires what is due without moving time. It is repeated because the timer cannot be due until
    // the cache has loaded, and that needs turns of the event loop.
    clock->advance(0);
    return !service.calls.empty();
  }, 5000));
  service.answerRead(std::unexpected(ModuleConnectionFailure::platform(QStringLiteral("reset"))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return runtime->state().failures == 1 && !runtime->busy(); }, 5000));
  EXPECT_EQ(runtime->status(), QString::fromUtf8(ModuleTrackerTexts::generic));
  EXPECT_FALSE(runtime->isPaused());
  // 30 minutes × 2, then × 4: a third failure pauses it.
  for (const std::int64_t factor : {2, 4}) {
    SCOPED_TRACE(factor);
    QCoreApplication::processEvents();
    // The second before the next try: 1800 × 2 − 1 = 3599 s after the first failure, then 1800 × 4
    // − 1 = 7199 s after the second.
    clock->advance(30.0 * 60 * static_cast<double>(factor) - 1);
    EXPECT_FALSE(runtime->busy());
    clock->advance(1);
    service.answerRead(std::unexpected(ModuleConnectionFailure::invalid(QStringLiteral("The selected JSON field is missing."))));
    // The count makes sure the expected run was made: two reads in all after the first pass, three
    // after the second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !runtime->busy() && service.reads == (factor == 2 ? 2 : 3); }, 5000));
  }
  EXPECT_EQ(runtime->state().failures, 3);
  EXPECT_TRUE(runtime->isPaused());
  // The latest failure is a rule's own text and is shown as it stands, while the platform failure
  // at the start got the generic one.
  EXPECT_EQ(runtime->status(), u"The selected JSON field is missing.");
  // A paused tracker keeps no timer even though its view is still showing.
  EXPECT_FALSE(runtime->hasTimer());
  // Resuming clears the back-off: the next one is due after the plain 30 minutes.
  QCoro::waitFor(runtime->setPaused(false));
  EXPECT_EQ(runtime->state().failures, 0);
  clock->advance(30 * 60);
  service.answerRead(QStringLiteral("ok"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return runtime->hasCachedValue(); }, 5000));
}

// One failure is enough for these two kinds, where an API tracker without a token pauses at its
// third.
TEST_F(TrackerRuntime, TheFirstFailurePausesASearchOrTokenTracker) {
  auto search = make(searchTracker());
  auto run = started(search);
  service.answerSearch(std::unexpected(ModuleConnectionFailure::invalid(QStringLiteral("Search could not update."))));
  finish(run);
  EXPECT_TRUE(search->isPaused());
  EXPECT_EQ(search->status(), u"Search could not update.");

  auto withToken = apiTracker(QStringLiteral("private"));
  withToken.connection->requiresToken = true;
  // The component requires a token and the loader reports none, so the run ends by itself and the
  // service is never called.
  auto tokenless = make(withToken, std::nullopt);
  auto tokenRun = started(tokenless);
  finish(tokenRun);
  EXPECT_TRUE(tokenless->isPaused());
  EXPECT_EQ(tokenless->status(), QString::fromUtf8(ModuleTrackerTexts::tokenMissing));
  // Refused before the attempt: the spacing does not hold the next try back.
  EXPECT_FALSE(tokenless->state().attemptedAt);
  EXPECT_EQ(service.reads, 0);
}

TEST_F(TrackerRuntime, APauseDuringARunIsKeptAndAnInvalidationDropsTheResult) {
  auto paused = make(apiTracker(QStringLiteral("a")));
  auto run = started(paused);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !service.calls.empty(); }, 5000));
  // Pausing stops the run; the interrupted run saves the pause with it.
  auto pausing = paused->setPaused(true);
  // Opens the gate of the stopped read. The value is discarded, but without it the run would stay
  // suspended and finish() would not return.
  service.answerRead(QStringLiteral("late"));
  finish(run);
  QCoro::waitFor(pausing);
  EXPECT_TRUE(paused->isPaused());
  EXPECT_FALSE(paused->hasCachedValue());
  // Being stopped by a pause is not a failure, so it adds nothing to the back-off.
  EXPECT_EQ(paused->state().failures, 0);
  // A new runtime with the same id shows that the pause reached the disk and not just the running
  // object.
  auto reloaded = make(apiTracker(QStringLiteral("a")));
  QCoro::waitFor(reloaded->ensureLoaded());
  EXPECT_TRUE(reloaded->isPaused());

  auto dropped = make(apiTracker(QStringLiteral("b")));
  auto second = started(dropped);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !service.calls.empty(); }, 5000));
  // Taken while the read is under way, when the attempt has already been saved.
  const auto attempted = dropped->state();
  dropped->invalidate();
  service.answerRead(QStringLiteral("stale"));
  finish(second);
  EXPECT_FALSE(dropped->hasCachedValue());
  EXPECT_FALSE(dropped->busy());
  auto fresh = make(apiTracker(QStringLiteral("b")));
  QCoro::waitFor(fresh->ensureLoaded());
  // The stored state is the one from before the invalidation: the dropped run wrote neither its
  // value nor a failure afterwards.
  EXPECT_EQ(fresh->state(), attempted);
}

TEST_F(TrackerRuntime, HidingTheLastViewInterruptsTheRunWithoutCountingIt) {
  auto runtime = make(apiTracker());
  // Kept in a variable because hiding has to name the same view that was shown.
  const QUuid view = QUuid::createUuid();
  runtime->setPresentation(view, true);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    clock->advance(0);
    return !service.calls.empty();
  }, 5000));
  // This was the only view, so nothing needs the value any more and the run is asked to stop.
  runtime->setPresentation(view, false);
  service.answerRead(QStringLiteral("never"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !runtime->busy(); }, 5000));
  EXPECT_EQ(runtime->status(), QString::fromUtf8(ModuleTrackerTexts::interrupted));
  // An interruption shows its own status but counts neither as a failure nor towards a pause.
  EXPECT_EQ(runtime->state().failures, 0);
  EXPECT_FALSE(runtime->isPaused());
  EXPECT_FALSE(runtime->hasCachedValue());
}

// A re-arm while a run reads: the timer's run is no longer the timer and
// carries on; the retry stays the timer while its run reads, so the re-arm
// cancels it and its run ends as interrupted.
TEST_F(TrackerRuntime, AReArmKeepsTheTimersRunAndCancelsTheRetriedOne) {
  auto timed = make(apiTracker(QStringLiteral("t")));
  timed->setPresentation(QUuid::createUuid(), true);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        clock->advance(1);
        return !service.calls.empty();
      },
      5000));
  // The timer has fired and given up its place, so re-arming below has no hold on the run it
  // started.
  EXPECT_FALSE(timed->hasTimer());
  // A second view with a new id, which arms the timer afresh while the first run is still reading.
  timed->setPresentation(QUuid::createUuid(), true);
  service.answerRead(QStringLiteral("1"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !timed->busy(); }, 5000));
  ASSERT_TRUE(timed->state().result);
  EXPECT_EQ(timed->state().result->value, u"1");
  timed->invalidate();

  auto retried = make(apiTracker(QStringLiteral("c")));
  holdBothRuns();
  auto run = started(retried);
  finish(run);
  releaseBothRuns();
  clock->advance(30);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !service.calls.empty(); }, 5000));
  // The opposite of the first half: the retry still counts as the timer although its run is
  // reading, so replacing the timer takes that run with it.
  EXPECT_TRUE(retried->hasTimer());
  // A view appearing re-arms the timer while the retried run reads.
  retried->setPresentation(QUuid::createUuid(), true);
  // Releases the cancelled read; the value must not appear in the state below.
  service.answerRead(QStringLiteral("3"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !retried->busy(); }, 5000));
  EXPECT_FALSE(retried->state().result);
  EXPECT_EQ(retried->status(), QString::fromUtf8(ModuleTrackerTexts::interrupted));
  EXPECT_EQ(retried->state().failures, 0);
}

TEST_F(TrackerRuntime, SuspensionReasonsAndAnAgentsLease) {
  auto& lifecycle = ModuleTrackerLifecycle::shared();
  // Reasons are held by name for the whole process, so a runtime made afterwards starts out
  // suspended as well.
  lifecycle.changed(QStringLiteral("sleep"), true);
  auto asleep = make(apiTracker(QStringLiteral("a")));
  asleep->setPresentation(QUuid::createUuid(), true);
  EXPECT_TRUE(asleep->isSuspended());
  EXPECT_FALSE(asleep->hasTimer());
  lifecycle.changed(QStringLiteral("sleep"), false);
  // Clearing the last reason arms the timer of a tracker whose view is showing, with no new call
  // on the runtime.
  EXPECT_TRUE(asleep->hasTimer());

  // The screens sleeping hold back the timer, not an agent's refresh; the
  // machine's sleep holds back both.
  lifecycle.changed(QStringLiteral("screens"), true);
  auto leased = make(apiTracker(QStringLiteral("b")));
  // An empty stop token can never request a stop, so this refresh runs to its end.
  auto asking = leased->refreshForCapability({});
  service.answerRead(QStringLiteral("7"));
  // An agent's refresh answers nullopt on success and the text of the failure otherwise.
  EXPECT_EQ(QCoro::waitFor(asking), std::nullopt);
  lifecycle.changed(QStringLiteral("screens"), false);
  lifecycle.changed(QStringLiteral("sleep"), true);
  auto held = make(apiTracker(QStringLiteral("c")));
  auto blocked = held->refreshForCapability({});
  (void)QCoro::waitFor(blocked);
  // The one read is the leased tracker's. The held refresh made none, and the first tracker's
  // timer has not fired because the clock has not moved.
  EXPECT_EQ(service.reads, 1);
  lifecycle.changed(QStringLiteral("sleep"), false);
}

TEST_F(TrackerRuntime, AnAgentsStopEndsItsRefreshAsAnInterruptedRun) {
  auto runtime = make(apiTracker());
  std::stop_source agent;
  auto asking = runtime->refreshForCapability(agent.get_token());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !service.calls.empty(); }, 5000));
  agent.request_stop();
  QCoreApplication::sendPostedEvents();  // the stop reaches the run
  // The fake checks the token when its gate opens, so the stop has to be requested and delivered
  // before this answer.
  service.answerRead(QStringLiteral("7"));  // the late answer changes nothing
  EXPECT_EQ(QCoro::waitFor(asking), std::optional<QString>(QString::fromUtf8(ModuleTrackerTexts::interrupted)));
  EXPECT_FALSE(runtime->state().result);
  EXPECT_FALSE(runtime->busy());
}

// A save the file system refuses gets the generic text; the store's own
// refusal (a cache folder reached through a link) says what it is.
TEST_F(TrackerRuntime, ACacheThatCannotBeSavedIsWordedByWhoRefusedIt) {
  const QString folder = root.filePath(QStringLiteral("Tracker Cache"));
  // Pairs an action that spoils the cache folder with the text the agent should get.
  const std::pair<std::function<bool()>, QString> cases[] = {
      {[&] {  // a file where the folder goes
         QFile blocker(folder);
         return blocker.open(QIODevice::WriteOnly);
       },
       QString::fromUtf8(ModuleTrackerTexts::generic)},
      {[&] { return QDir(root.path()).mkdir(QStringLiteral("elsewhere")) &&
                    QFile::link(root.filePath(QStringLiteral("elsewhere")), folder); },
       QString::fromUtf8(ModuleTrackerCacheStore::storageMessage)},
  };
  int n = 0;
  for (const auto& [block, shown] : cases) {
    SCOPED_TRACE(shown.toStdString());
    // Removes what the previous round put at this path, so the next action can place its own
    // obstacle there.
    QFile::remove(folder);
    auto runtime = make(apiTracker(QStringLiteral("saved%1").arg(n++)));
    // Loads while the path is still free. The obstacle comes after, so the failure is one of
    // saving and not of loading.
    QCoro::waitFor(runtime->ensureLoaded());
    ASSERT_TRUE(block());
    auto asking = runtime->refreshForCapability({});
    EXPECT_EQ(QCoro::waitFor(asking), std::optional<QString>(shown));
    // The attempt is saved before the request goes out, so a save that fails means no read at all.
    EXPECT_EQ(service.reads, 0);
    runtime->invalidate();
  }
}

TEST_F(TrackerRuntime, AnAgentsRefreshRunsOnceAndAnswersTheFailure) {
  auto runtime = make(apiTracker());
  auto asking = runtime->refreshForCapability({});
  service.answerRead(std::unexpected(ModuleConnectionFailure::invalid(QStringLiteral("The endpoint must return JSON."))));
  const auto answered = QCoro::waitFor(asking);
  EXPECT_EQ(answered, std::optional<QString>(QStringLiteral("The endpoint must return JSON.")));
  EXPECT_EQ(service.reads, 1);
  // An hour is well past both the 300 s spacing and the 30 minute interval. Nothing runs, because
  // no view is showing and an agent's request leaves no timer behind.
  clock->advance(3600);
  EXPECT_FALSE(runtime->busy());
  EXPECT_EQ(service.reads, 1);
  EXPECT_FALSE(runtime->hasTimer());
}

// A discovered API is read at once, on any host: its text and one source
// from its address are stored with the API; a failed read keeps the
// search's own answer without it, and a cancelled read ends the run.
TEST_F(TrackerRuntime, ADiscoveredAPIIsReadAtOnce) {
  struct Case {
    const char* name;
    std::optional<std::expected<QString, ModuleConnectionFailure>> read;
    QString value;
    QString sourceTitle;
    bool keepsAPI;
  };
  const Case cases[] = {
      {"read", QStringLiteral("from api"), QStringLiteral("from api"), QStringLiteral("elsewhere.example.net"), true},
      {"failed", std::unexpected(ModuleConnectionFailure::platform(QStringLiteral("offline"))),
       QStringLiteral("from search"), QStringLiteral("News"), false},
      {"cancelled", std::unexpected(ModuleConnectionFailure::cancelled()), QString(), QString(), false},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    auto runtime = make(searchTracker(QString::fromLatin1(each.name)));
    auto found = answer(QStringLiteral("from search"));
    // Spent by the search. The count must stay on the stored result even when the API's text
    // replaces the search's value.
    found.creditsUsed = 2;
    found.api = ModuleRecipe::Connection{QStringLiteral("https://elsewhere.example.net/v1/level"),
                                         QStringLiteral("/level"), QString(), false};
    auto run = started(runtime);
    service.answerSearch(found);
    // The same run makes this second call once the search has answered, so both answers are given
    // before the run is finished.
    service.answerRead(*each.read);
    finish(run);
    // The empty value marks the cancelled row, where not even the search's own answer is kept.
    if (each.value.isEmpty()) {
      EXPECT_FALSE(runtime->state().result);
      EXPECT_EQ(runtime->status(), QString::fromUtf8(ModuleTrackerTexts::generic));
    } else {
      ASSERT_TRUE(runtime->state().result);
      const auto& stored = *runtime->state().result;
      EXPECT_EQ(stored.value, each.value);
      ASSERT_EQ(stored.sources.size(), 1);
      EXPECT_EQ(stored.sources.front().title, each.sourceTitle);
      EXPECT_EQ(stored.creditsUsed, 2);
      EXPECT_EQ(stored.api.has_value(), each.keepsAPI);
      // With the API stored, later runs read it directly; without it the tracker goes on
      // searching.
      EXPECT_EQ(runtime->usesSearch(), !each.keepsAPI);
    }
    runtime->invalidate();
  }
}

// Only a failure that is a rule's own text is shown as it stands; any other
// search failure shows the generic text.
TEST_F(TrackerRuntime, SearchFailuresAreWordedByTheirKind) {
  const std::pair<ModuleConnectionFailure, QString> cases[] = {
      {ModuleConnectionFailure::invalid(QStringLiteral("Search sources could not be verified.")),
       QStringLiteral("Search sources could not be verified.")},
      {ModuleConnectionFailure::platform(QStringLiteral("Connection refused")), QString::fromUtf8(ModuleTrackerTexts::generic)},
  };
  int n = 0;
  for (const auto& [failure, shown] : cases) {
    auto runtime = make(searchTracker(QStringLiteral("kind%1").arg(n++)));
    auto run = started(runtime);
    service.answerSearch(std::unexpected(failure));
    finish(run);
    EXPECT_EQ(runtime->status(), shown);
    // The state keeps the shown wording, so the raw platform text is not stored either.
    EXPECT_EQ(runtime->state().failure, shown);
    runtime->invalidate();
  }
}

TEST_F(TrackerRuntime, ASecondRefreshJoinsTheRunInProgress) {
  auto runtime = make(apiTracker());
  auto first = started(runtime);
  // Starts while the first run is waiting for its answer and so must attach to it instead of
  // calling the service again.
  auto second = started(runtime);
  service.answerRead(QStringLiteral("once"));
  // Finished before the first on purpose: the joined refresh has to complete from the single
  // answer too.
  finish(second);
  finish(first);
  EXPECT_EQ(service.reads, 1);
  EXPECT_EQ(runtime->state().result->value, u"once");
  EXPECT_TRUE(service.calls.empty());
}

TEST_F(TrackerRuntime, AResumeThatCannotBeSavedStaysPaused) {
  // A file where the cache folder belongs: nothing loads or saves.
  QFile blocker(root.filePath(QStringLiteral("Tracker Cache")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  // Closing leaves the empty file in place, and that is what keeps the folder from being created.
  blocker.close();
  auto runtime = make(apiTracker());
  // A resume counts only once it is saved. This save fails, so the tracker stays paused and says
  // that its settings could not be stored.
  QCoro::waitFor(runtime->setPaused(false));
  EXPECT_TRUE(runtime->isPaused());
  EXPECT_EQ(runtime->status(), QString::fromUtf8(ModuleTrackerTexts::settingsSave));
  // A refresh of a paused tracker ends without calling the service, so there is no answer to give.
  auto ignored = started(runtime);
  finish(ignored);
  EXPECT_EQ(service.reads, 0);
}

TEST_F(TrackerRuntime, TheIntervalInWords) {
  struct Case {
    std::optional<std::int64_t> minutes;
    const char* text;
  };
  // Sits on both sides of the changes of unit at 60 and 1440 minutes. Larger units are rounded
  // down: 90 minutes is one hour, 1439 is 23 hours, and 10080 / 1440 gives seven days.
  for (const Case& each : {Case{5, "Every 5 minutes"}, Case{59, "Every 59 minutes"}, Case{60, "Every 1 hour(s)"},
                           Case{90, "Every 1 hour(s)"}, Case{1439, "Every 23 hour(s)"}, Case{1440, "Every 1 day(s)"},
                           Case{10080, "Every 7 day(s)"}, Case{std::nullopt, "Every 1 day(s)"}}) {
    SCOPED_TRACE(each.text);
    auto component = apiTracker(QStringLiteral("interval"), each.minutes.value_or(30));
    // The 30 above only fills the constructor; dropping the tracking leaves no interval at all,
    // which reads as one day.
    if (!each.minutes) component.tracking.reset();
    auto runtime = make(component);
    EXPECT_EQ(runtime->scheduleDescription(), QString::fromUtf8(each.text));
    runtime->invalidate();
  }
}

}  // namespace

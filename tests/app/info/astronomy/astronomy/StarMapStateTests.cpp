/*
 * Tests how the star map's state loads skies and keeps a selection. HeldSkies blocks each
 * computation until the test answers it by index, so a scenario decides which of several loads
 * ends first, and the star's magnitude tells which sky was stored. Each scenario builds its own
 * HeldSkies before its state, so the state is destroyed first. The selection test uses a
 * computation that answers at once and checks centre, zoom and signals.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QThreadPool>

#include "HeldSkies.h"
#include "app/support/PoolWorkDrain.h"

namespace Orvanta {
namespace {

using namespace AstronomyTesting;

// Gives -1 while no sky is stored, a value the scenarios do not use as a mark. A stored sky must
// hold a star, since front() on an empty list is undefined.
double shownMark(const StarMapState& state) {
  return state.snapshot() ? state.snapshot()->stars.front().catalog.magnitude : -1;
}

TEST(StarMapStateLoad, Protocol) {
  const StarMapRequest a = requestAt(1e9);
  const StarMapRequest b = requestAt(2e9);
  const QString failure = StarMapState::catalogFailureMessage();

  {
    SCOPED_TRACE("join: two loads of one request share one computation");
    HeldSkies skies;
    StarMapState state(skies.computation());
    auto first = state.load(a);
    auto second = state.load(a);
    // Waiting comes before answering, because answer() indexes the list of started computations
    // and entry 0 exists only once the pool has begun it.
    ASSERT_TRUE(skies.waitForCalls(1));
    skies.answer(0, skyMarked(1));
    ASSERT_TRUE(finishes(first) && finishes(second));
    EXPECT_EQ(skies.callCount(), 1u);
    EXPECT_EQ(shownMark(state), 1);
    EXPECT_EQ(state.loadedRequest(), a);
    EXPECT_FALSE(state.isLoading());
    // Already shown: at once, nothing computed.
    auto again = state.load(a);
    // Read without running the event loop, so the task has to be finished when load() returns.
    EXPECT_TRUE(again.isReady());
    EXPECT_EQ(skies.callCount(), 1u);
  }
  {
    SCOPED_TRACE("supersede: A then B, A answers last and is dropped");
    HeldSkies skies;
    StarMapState state(skies.computation());
    auto loadA = state.load(a);
    ASSERT_TRUE(skies.waitForCalls(1));
    auto loadB = state.load(b);
    ASSERT_TRUE(skies.waitForCalls(2));
    // Index 1 is B's computation. B is answered and stored first, so A's late answer meets a newer
    // request and must not replace mark 2 with mark 1.
    skies.answer(1, skyMarked(2));
    ASSERT_TRUE(finishes(loadB));
    skies.answer(0, skyMarked(1));
    ASSERT_TRUE(finishes(loadA));
    EXPECT_EQ(shownMark(state), 2);
    EXPECT_EQ(state.loadedRequest(), b);
    EXPECT_FALSE(state.isLoading());
  }
  {
    SCOPED_TRACE("cancel: a cancelled caller stores nothing and leaves no bookkeeping");
    HeldSkies skies;
    StarMapState state(skies.computation());
    std::stop_source stop;
    auto load = state.load(a, stop.get_token());
    ASSERT_TRUE(skies.waitForCalls(1));
    // The stop comes while the computation is still held. Its answer then arrives as a normal
    // success, and the state must still drop it.
    stop.request_stop();
    skies.answer(0, skyMarked(1));
    ASSERT_TRUE(finishes(load));
    EXPECT_EQ(state.snapshot(), nullptr);
    EXPECT_FALSE(state.isLoading());
    // The next load of the same request computes afresh.
    auto retry = state.load(a);
    ASSERT_TRUE(skies.waitForCalls(2));
    skies.answer(1, skyMarked(3));
    ASSERT_TRUE(finishes(retry));
    EXPECT_EQ(shownMark(state), 3);
  }
  {
    SCOPED_TRACE("kept failure, then cleared by a new computation");
    HeldSkies skies;
    StarMapState state(skies.computation());
    auto good = state.load(a);
    ASSERT_TRUE(skies.waitForCalls(1));
    skies.answer(0, skyMarked(1));
    ASSERT_TRUE(finishes(good));
    auto bad = state.load(b);
    ASSERT_TRUE(skies.waitForCalls(2));
    skies.answer(1, std::unexpected(QStringLiteral("no file")));
    ASSERT_TRUE(finishes(bad));
    // The state shows its own fixed message, not the computation's "no file", and keeps the
    // earlier sky together with the request it belongs to.
    EXPECT_EQ(state.errorMessage(), failure);
    EXPECT_EQ(shownMark(state), 1);
    EXPECT_EQ(state.loadedRequest(), a);
    // The sky already shown returns at once and leaves the message.
    auto shown = state.load(a);
    EXPECT_TRUE(shown.isReady());
    EXPECT_EQ(state.errorMessage(), failure);
    // A new computation clears it when it starts.
    QSignalSpy cleared(&state, &StarMapState::errorMessageChanged);
    auto retry = state.load(b);
    EXPECT_EQ(state.errorMessage(), std::nullopt);
    EXPECT_EQ(cleared.count(), 1);
    ASSERT_TRUE(skies.waitForCalls(3));
    skies.answer(2, skyMarked(2));
    ASSERT_TRUE(finishes(retry));
    EXPECT_EQ(state.loadedRequest(), b);
  }
  {
    SCOPED_TRACE("the state's end releases a caller still waiting");
    HeldSkies skies;
    // Declared outside the inner block so that the task outlives the state and can be asked
    // afterwards whether it was released.
    std::optional<QCoro::Task<void>> waiting;
    {
      StarMapState state(skies.computation());
      waiting = state.load(a);
      ASSERT_TRUE(skies.waitForCalls(1));
    }
    EXPECT_TRUE(waiting->isReady());
    // The computation is still blocked on the pool after the state is gone. It is answered and
    // drained here, so its result arrives with no state left to take it.
    skies.answer(0, skyMarked(1));
    OrvantaTest::finishPoolWork();
  }
}

TEST(StarMapStateSelection, SelectCentresAboveAndResetsBelowTheHorizon) {
  StarMapState state([](const StarMapRequest&) { return StarMapSnapshot{}; });
  state.setSelectedConstellation(QStringLiteral("Ori"));
  SkyStar above;
  above.catalog.id = 5;
  above.position.altitude = 30;
  above.position.point = {0.2, -0.3};
  state.select(above);
  EXPECT_EQ(state.selectedStar(), 5);
  EXPECT_EQ(state.selectedConstellation(), std::nullopt);
  EXPECT_EQ(state.center(), QPointF(0.2, -0.3));
  // Selecting a star above the horizon raises the zoom to at least 1.6: from 1 it goes to 1.6,
  // while the 2.5 set next is kept. A star below the horizon has no place on the chart, so zoom
  // and centre go back to 1 and (0, 0).
  EXPECT_EQ(state.zoom(), 1.6);
  state.setZoom(2.5);
  state.select(above);
  EXPECT_EQ(state.zoom(), 2.5);
  SkyStar below = above;
  below.catalog.id = 6;
  below.position.altitude = -1;
  state.select(below);
  EXPECT_EQ(state.selectedStar(), 6);
  EXPECT_EQ(state.zoom(), 1);
  EXPECT_EQ(state.center(), QPointF(0, 0));
  // An equal value is silent, the centre's as every other.
  QSignalSpy zoom(&state, &StarMapState::zoomChanged);
  QSignalSpy center(&state, &StarMapState::centerChanged);
  state.setZoom(1);
  state.setCenter({0, 0});
  EXPECT_EQ(zoom.count(), 0);
  EXPECT_EQ(center.count(), 0);
  state.setCenter({0.5, 0});
  EXPECT_EQ(center.count(), 1);
}

}  // namespace
}  // namespace Orvanta

/*
 * Drives the workspace model and the Mars geometry run directly, without a window. The model tests
 * pass dates, offsets and camera values beyond their limits and read back what was kept, let
 * playback run on the event loop, and carry a saved state into a second model. The geometry test
 * holds one computation on a latch, so that the older of two requests finishes last. Ticks and
 * computed figures arrive through the Qt event loop, so those steps wait in qWaitFor with a time
 * limit instead of reading at once.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <latch>
#include <limits>

#include "HeldSkies.h"
#include "app/info/astronomy/AstronomyWorkspaceModel.h"
#include "app/info/astronomy/MarsGeometryRun.h"
#include "app/support/PoolWorkDrain.h"

namespace Orvanta {
namespace {

using KestrelwoodCore::Date;
using KestrelwoodCore::dateFromUnixSeconds;
using KestrelwoodCore::parseISO8601;
using KestrelwoodCore::unixSeconds;

// value() throws when the text does not parse, so a mistyped date stops the test there instead of
// going on as a wrong instant.
Date utc(const char* text) { return parseISO8601(text).value(); }

// The offset range is ten years of 365.25 days each way, cut where the date shown would leave the
// supported years. From 1 December 2050 the lower end is the full -3652.5, while the upper end
// stops 30 days and 86399 seconds on, at that year's last second.
TEST(AstronomyWorkspaceModel, ClampsDatesOffsetsAndTheCamera) {
  AstronomyWorkspaceModel model(utc("2050-12-01T00:00:00Z"));
  const OffsetDaysRange range = model.offsetDaysRange();
  EXPECT_EQ(range.lower, -3652.5);
  EXPECT_NEAR(range.upper, 30 + 86399.0 / 86400, 1e-9);

  AstronomyWorkspaceModel fresh(utc("2000-06-01T00:00:00Z"));
  const AstronomyRestartState initial = fresh.restartState();
  EXPECT_TRUE(initial.followsCurrentDate);
  EXPECT_EQ(initial.offsetDays, 0);
  EXPECT_EQ(initial.speed, AstronomySpeed::month);
  EXPECT_EQ(initial.selectedBody, AstronomyBody::earth);
  EXPECT_EQ(initial.zoom, 1);
  EXPECT_EQ(initial.yaw, -18);
  EXPECT_EQ(initial.tilt, 42);
  EXPECT_FALSE(initial.wasPlaying);

  // Playback runs first, so that one call shows three effects: 5000 is cut to 3652.5, the model
  // stops following the current date, and playback ends.
  fresh.play();
  fresh.setOffsetDays(5000);
  EXPECT_EQ(fresh.offsetDays(), 3652.5);
  EXPECT_FALSE(fresh.followsCurrentDate());
  EXPECT_FALSE(fresh.isPlaying());

  fresh.showDate(utc("1700-01-01T00:00:00Z"));
  EXPECT_EQ(unixSeconds(fresh.referenceDate()), astronomySupportedFirstSeconds);
  EXPECT_EQ(fresh.offsetDays(), 0);
  // The reference date already stands on the first supported second, so the range's lower end is 0
  // and an offset of -10 is cut to it.
  fresh.setOffsetDays(-10);
  EXPECT_EQ(fresh.offsetDays(), 0);

  // Detached, a sync changes nothing; following again, it moves.
  const Date shown = fresh.referenceDate();
  fresh.syncWithCurrentDate(utc("2020-01-01T00:00:00Z"));
  EXPECT_EQ(fresh.referenceDate(), shown);
  fresh.followCurrentDate(utc("2020-01-01T00:00:00Z"));
  fresh.syncWithCurrentDate(utc("2021-01-01T00:00:00Z"));
  EXPECT_EQ(fresh.referenceDate(), utc("2021-01-01T00:00:00Z"));

  // Zoom is held to 0.55...3 and tilt stops at 180, while yaw drops whole turns and keeps its
  // sign: -400 becomes -40, and 370 further down becomes 10. An empty argument leaves its value
  // alone and sends no signal.
  fresh.setView(10, -400, 200);
  EXPECT_EQ(fresh.orbitalZoom(), 3);
  EXPECT_EQ(fresh.orbitalYawDegrees(), -40);
  EXPECT_EQ(fresh.orbitalTiltDegrees(), 180);
  QSignalSpy yaw(&fresh, &AstronomyWorkspaceModel::orbitalYawDegreesChanged);
  fresh.setView(0.1, std::nullopt, std::nullopt);
  EXPECT_EQ(fresh.orbitalZoom(), 0.55);
  EXPECT_EQ(fresh.orbitalTiltDegrees(), 180);
  EXPECT_EQ(yaw.count(), 0);
  fresh.setView(std::nullopt, 370, std::nullopt);
  EXPECT_EQ(fresh.orbitalYawDegrees(), 10);
}

TEST(AstronomyWorkspaceModel, PlaybackAdvancesOneStepPerSecondAndStopsAtTheBound) {
  AstronomyWorkspaceModel model(utc("2000-06-01T00:00:00Z"));
  int ticks = 0;
  // pause() is called from inside the model's own signal. Twenty ticks at the default month speed
  // add 30 days, 1.5 each. The count is past 20 by the second playback, so there the bound ends
  // it, not this handler.
  QObject::connect(&model, &AstronomyWorkspaceModel::offsetDaysChanged, [&] {
    if (++ticks == 20) model.pause();
  });
  model.play();
  model.play();  // a second play keeps the one timer
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isPlaying(); }, 5000));
  EXPECT_EQ(ticks, 20);
  EXPECT_EQ(model.offsetDays(), 30);
  EXPECT_FALSE(model.followsCurrentDate());

  // At the upper bound, the first tick stops playback there.
  model.setOffsetDays(3652.5);
  model.play();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isPlaying(); }, 5000));
  EXPECT_EQ(model.offsetDays(), 3652.5);
}

TEST(AstronomyWorkspaceModel, RestartStateRoundTripsAndKeepsARestoredOffsetAsStored) {
  AstronomyWorkspaceModel saved(utc("2010-03-04T05:06:07Z"));
  saved.setOffsetDays(-120.25);
  saved.setSpeed(AstronomySpeed::year);
  saved.selectBody(AstronomyBody::mars);
  saved.setView(2, 33, -12);
  AstronomyRestartState state = saved.restartState();
  state.wasPlaying = true;

  AstronomyWorkspaceModel restored(utc("2026-01-01T00:00:00Z"));
  restored.restore(state);
  // Read before pause() and before the event loop runs again: a tick would move the offset, and
  // pausing would clear the playing flag that is compared.
  AstronomyRestartState back = restored.restartState();
  EXPECT_TRUE(restored.isPlaying());
  restored.pause();
  EXPECT_EQ(back, state);

  // An offset past ten years, or past the range's end, comes back as it was
  // saved; the date shown stays in the supported range.
  state.wasPlaying = false;
  state.offsetDays = 9000;
  restored.restore(state);
  EXPECT_EQ(restored.offsetDays(), 9000);
  state.referenceDate = utc("2050-12-01T00:00:00Z");
  restored.restore(state);
  EXPECT_EQ(restored.offsetDays(), 9000);
  EXPECT_LE(unixSeconds(restored.displayDate()), astronomySupportedLastSeconds + 1e-3);
  // NaN compares false with both bounds, so a plain clamp would keep it; restoring has to turn it
  // into 0.
  state.offsetDays = std::numeric_limits<double>::quiet_NaN();
  restored.restore(state);
  EXPECT_EQ(restored.offsetDays(), 0);
}

TEST(MarsGeometryRun, ALateResultForAnOldKeyIsDropped) {
  std::latch oldMayFinish(1);
  const Date oldKey = utc("2020-01-01T00:00:00Z");
  const Date newKey = utc("2024-01-01T00:00:00Z");
  MarsGeometryRun run([&](Date key) {
    KestrelwoodCore::MarsMissionGeometry g;
    // The old key's computation occupies its thread until the latch opens, so the new key's one
    // has to run on another thread to finish first.
    if (key == oldKey) oldMayFinish.wait();
    g.closestApproach.date = key;
    return g;
  });
  int changes = 0;
  QObject::connect(&run, &MarsGeometryRun::geometryChanged, [&] { ++changes; });
  // The number in a key is the UTC day since 1970: 18262 is 1 January 2020 and 19723 is 1 January
  // 2024.
  run.request(QStringLiteral("Mars-18262-false"), oldKey);
  run.request(QStringLiteral("Mars-19723-false"), newKey);
  ASSERT_TRUE(QTest::qWaitFor([&] { return run.geometry().has_value(); }, 5000));
  EXPECT_EQ(run.geometry()->closestApproach.date, newKey);
  oldMayFinish.count_down();
  // Draining the pool lets the old computation end before the checks, so an unchanged date and a
  // count of 1 mean that its result was dropped and not merely late.
  OrvantaTest::finishPoolWork();
  EXPECT_EQ(run.geometry()->closestApproach.date, newKey);
  EXPECT_EQ(changes, 1);

  // A later day keeps the figures on hand until its own arrive.
  const Date laterKey = utc("2024-01-02T00:00:00Z");
  run.request(QStringLiteral("Mars-19724-false"), laterKey);
  ASSERT_TRUE(run.geometry());
  EXPECT_EQ(run.geometry()->closestApproach.date, newKey);
  ASSERT_TRUE(QTest::qWaitFor([&] { return run.geometry()->closestApproach.date == laterKey; }, 5000));
  run.clear();  // playback: nothing is held
  EXPECT_FALSE(run.geometry());
}

}  // namespace
}  // namespace Orvanta

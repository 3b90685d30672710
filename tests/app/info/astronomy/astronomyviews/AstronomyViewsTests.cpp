/*
 * Tests the astronomy cards, the atlas and the star map through their real widgets, found by
 * object name, and the plain functions that format their texts and geometry. Most tests build a
 * model or workspace, change it or send input to a view, and then read labels, colours, frames and
 * accessible names. Layout and model changes settle through posted events, so many steps run the
 * event loop before measuring. Tide tests script their fetch results and move a manual clock; star
 * map tests replace the sky computation, which runs off the main thread.
 */
#include <gtest/gtest.h>

#include <QDateTimeEdit>
#include <QFrame>
#include <QLayout>
#include <QImage>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>
#include <QTimeZone>
#include <QPushButton>
#include <QNativeGestureEvent>
#include <QPointingDevice>

#include <atomic>
#include <map>
#include <cmath>

#include "app/commands/control/AIModuleHandlers.h"
#include "app/info/astronomy/AstronomyInstallation.h"
#include "app/info/astronomy/AstronomyWorkspaceModel.h"
#include "app/info/astronomy/StarMapState.h"
#include "app/info/astronomy/views/AstronomyAtlasView.h"
#include "app/info/astronomy/views/AstronomyModuleViews.h"
#include "app/info/astronomy/views/AstronomyViewText.h"
#include "app/info/astronomy/views/MoonDashboardView.h"
#include "app/info/astronomy/views/MoonPhaseGraphic.h"
#include "app/info/astronomy/views/PlaceNameLabel.h"
#include "app/info/astronomy/views/OrbitalGestures.h"
#include "app/info/astronomy/views/PlanetRow.h"
#include "app/kit/geometry/DesktopColumnGeometry.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/module-views/DesktopModuleTitle.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/cards/ModuleCard.h"
#include "app/info/astronomy/views/StarMapViews.h"
#include "app/info/astronomy/views/MoonExpandedView.h"
#include "app/info/astronomy/views/TideDashboardView.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/platform/desktop/DesktopPictureSettings.h"
#include "app/support/EventWait.h"
#include "app/support/FreshViewComparison.h"
#include "app/support/ManualClock.h"
#include "app/support/ModelFixture.h"
#include "app/support/PointerHover.h"
#include "core/PlanetaryMath.h"

namespace Orvanta {
namespace {

using KestrelwoodCore::addingSeconds;
using KestrelwoodCore::Date;

// Halves round away from zero: 12.5% reads 13% and 405.5 thousand reads 406K. The sign is chosen
// after rounding, so -0.3 reads +0° and not -0°. A bearing is not wrapped, so 359.7 reads 360°,
// and NaN becomes a dash instead of a number.
TEST(AstronomyViewText, FixedFormsOfTheCards) {
  const struct {
    QString shown, expected;
  } cases[] = {
      {illuminatedText(0.004), QStringLiteral("0% illuminated")},
      {illuminatedText(0.995), QStringLiteral("100% illuminated")},
      {illuminatedText(0.125), QStringLiteral("13% illuminated")},
      {thousandKilometresText(384400), QStringLiteral("384K km")},
      {thousandKilometresText(405500), QStringLiteral("406K km")},
      {signedDegreesText(-12.4), QStringLiteral("-12°")},
      {signedDegreesText(0.3), QStringLiteral("+0°")},
      {signedDegreesText(-0.3), QStringLiteral("+0°")},
      {signedDegreesText(37.6), QStringLiteral("+38°")},
      {degreesText(359.7), QStringLiteral("360°")},
      {tideLevelText(0), QStringLiteral("+0.00 m")},
      {tideLevelText(-0.456), QStringLiteral("-0.46 m")},
      {illuminatedText(std::nan("")), QStringLiteral("–")},
  };
  for (const auto& c : cases) EXPECT_EQ(c.shown, c.expected);
}

// Adds the cross products of neighbouring points and halves the total. It adds no closing edge, so
// the polygon has to end on its starting point: a closed unit square has five points, sums to 2
// and gives 1. The absolute value makes the drawing direction irrelevant, and an empty path gives
// 0.
double area(const QPainterPath& path) {
  // The shoelace sum over the polygon the path is made of.
  const QPolygonF polygon = path.toFillPolygon();
  double sum = 0;
  for (int i = 0; i + 1 < polygon.size(); ++i) {
    sum += polygon[i].x() * polygon[i + 1].y() - polygon[i + 1].x() * polygon[i].y();
  }
  return std::abs(sum) / 2;
}

TEST(MoonWorkspace, TheEightFiguresInTheirFixedForms) {
  struct Case {
    double hours;
    const char* text;
  };
  // Minutes are rounded first and then carried: 5.125 h is 5 h 7.5 min and reads 08m, while
  // 23.9999 h is 1439.994 min, rounds to a full day and has to wrap to 00h 00m instead of showing
  // 24h or 60m.
  for (const auto& c : {Case{5.125, "05h 08m"}, Case{23.9999, "00h 00m"}, Case{0, "00h 00m"}, Case{12.5, "12h 30m"}}) {
    EXPECT_EQ(rightAscensionText(c.hours), c.text) << c.hours;
  }
  KestrelwoodCore::LunarSnapshot moon;
  moon.ageDays = 7.3825;
  moon.distanceKilometers = 384'400.4;
  moon.altitudeDegrees = -3.456;
  moon.azimuthDegrees = 271.5;
  moon.rightAscensionHours = 5.125;
  moon.declinationDegrees = 18.25;
  moon.eclipticLongitudeDegrees = 81.004;
  moon.eclipticLatitudeDegrees = 4.9;
  // A default-built QLocale copies the current default, so this keeps it for later. The texts are
  // collected under the German locale, which would write a decimal comma, and the old default is
  // back before the comparison.
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::German));  // the distance has no grouping in any locale
  QStringList shown;
  for (const auto& figure : moonWorkspaceFigures(moon)) shown << figure.title + u'=' + figure.value;
  QLocale::setDefault(previous);
  EXPECT_EQ(shown, (QStringList{"LUNAR AGE=7.38 d", "DISTANCE=384400 km", "ALTITUDE=-3.46°", "AZIMUTH=271.50°",
                                "RIGHT ASCENSION=05h 08m", "DECLINATION=+18.25°", "ECLIPTIC LONG.=81.00°",
                                "ECLIPTIC LAT.=+4.90°"}));
}

// Here the decimal sign does follow the locale, unlike in the eight figures. The phase fraction
// decides the word: 0.4999 is still waxing and exactly 0.5 already waning. An illumination of
// 0.0004 is 0.04% and rounds to 0.0%.
TEST(MoonWorkspace, TheHeroReadsTheIlluminationToATenthInTheUsersLocale) {
  KestrelwoodCore::LunarSnapshot moon;
  moon.illumination = 0.9734;
  moon.phaseFraction = 0.4999;
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::German));
  const QString comma = moonHeroIlluminationText(moon);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const QString point = moonHeroIlluminationText(moon);
  moon.phaseFraction = 0.5;
  moon.illumination = 0.0004;
  const QString waning = moonHeroIlluminationText(moon);
  QLocale::setDefault(previous);
  EXPECT_EQ(comma, QStringLiteral("97,3% illuminated · Waxing"));
  EXPECT_EQ(point, QStringLiteral("97.3% illuminated · Waxing"));
  EXPECT_EQ(waning, QStringLiteral("0.0% illuminated · Waning"));
}

// The full disc has radius 20, so its area is 400 pi, about 1257; 0.2% is allowed because the
// curve is measured as a polygon. The partial areas are divided by the measured disc rather than
// the exact one, which keeps most of that flattening error out of the ratio.
TEST(MoonPhaseGraphic, LitAreaIsTheFractionAndTheSidesMirror) {
  const QRectF rect(0, 0, 60, 40);  // a disc of diameter 40, centred
  const double disc = area(moonIlluminatedPath(rect, 1, true));
  EXPECT_NEAR(disc, M_PI * 400, M_PI * 400 * 0.002);
  for (double i : {0.0, 0.25, 0.5, 0.75}) {
    EXPECT_NEAR(area(moonIlluminatedPath(rect, i, true)) / disc, i, 0.002) << i;
  }
  // Fractions outside 0...1 are held to the nearest end, and NaN counts as nothing lit.
  EXPECT_NEAR(area(moonIlluminatedPath(rect, -0.3, true)), 0, 1e-9);
  EXPECT_NEAR(area(moonIlluminatedPath(rect, std::nan(""), true)), 0, 1e-9);
  EXPECT_NEAR(area(moonIlluminatedPath(rect, 1.7, false)), disc, 1e-6);
  // Waxing lights the right, waning the left, as mirror images.
  const QRectF waxing = moonIlluminatedPath(rect, 0.25, true).boundingRect();
  const QRectF waning = moonIlluminatedPath(rect, 0.25, false).boundingRect();
  // The disc is centred at x = 30 and runs from 10 to 50, so the waxing shape touches the right
  // edge and the waning one the left. The last check compares how far each reaches from the centre
  // line.
  EXPECT_DOUBLE_EQ(waxing.right(), 50);
  EXPECT_DOUBLE_EQ(waning.left(), 10);
  EXPECT_NEAR(waxing.left() - 30, 30 - waning.right(), 1e-9);
}

TEST(OrbitalGestures, DragAndPinchTable) {
  const QPointF sun(250, 192);
  // Each case is one pointer step: the start state, the new location and the yaw and tilt expected
  // from it. Tilt changes by 0.3 degrees per point, so 50 points outward add 15, and 10 points
  // upward in the dead zone add 3. In the first two cases the distance from the Sun stays 100, so
  // tilt does not move. The last would reach 179 + 30 = 209 and is cut to 180.
  const struct {
    const char* name;
    OrbitalDragState start;
    QPointF to;
    double yaw, tilt;
  } cases[] = {
      // A quarter turn clockwise around the Sun at 100 points: +90°.
      {"turn", {{350, 192}, -18, 42}, {250, 292}, 72, 42},
      // Turned over (cos tilt < 0) the same sweep turns the other way.
      {"turned over", {{350, 192}, -18, 120}, {250, 292}, -108, 120},
      // Outward by 50 points: tilt +15.
      {"radial", {{300, 192}, 0, 10}, {350, 192}, 0, 25},
      // Inside the 24-point dead zone only the height moves tilt.
      {"dead zone", {{260, 192}, 5, 10}, {265, 182}, 5, 13},
      // Tilt stops at 180.
      {"clamped", {{300, 192}, 0, 179}, {400, 192}, 0, 180},
  };
  for (const auto& c : cases) {
    const OrbitalDragState end = orbitalDragStep(c.start, c.to, sun);
    EXPECT_NEAR(end.yaw, c.yaw, 1e-9) << c.name;
    EXPECT_NEAR(end.tilt, c.tilt, 1e-9) << c.name;
    EXPECT_EQ(end.previousLocation, c.to) << c.name;
  }
  // A pinch multiplies while it runs and hands its whole factor over at its end.
  auto gesture = [](Qt::NativeGestureType type, double value) {
    // Builds a trackpad event with two fingers and empty positions; followPinch is tested here by
    // the gesture's type and value alone.
    return QNativeGestureEvent(type, QPointingDevice::primaryPointingDevice(), 2, {}, {}, {}, value, {});
  };
  double magnification = 1;
  std::optional<double> ended;
  // Each event carries a relative change, so the factors multiply: 1.5 × 1.2 = 1.8. Nothing is
  // handed over while the fingers still move.
  for (double step : {0.5, 0.2}) {
    auto zoom = gesture(Qt::ZoomNativeGesture, step);
    EXPECT_TRUE(followPinch(&zoom, magnification, ended));
    EXPECT_FALSE(ended);
  }
  EXPECT_DOUBLE_EQ(magnification, 1.8);
  // The end event moves the factor into `ended` and puts the running one back to 1, so that the
  // next pinch starts fresh and does not apply the old factor twice.
  auto end = gesture(Qt::EndNativeGesture, 0);
  EXPECT_TRUE(followPinch(&end, magnification, ended));
  ASSERT_TRUE(ended);
  EXPECT_DOUBLE_EQ(*ended, 1.8);
  EXPECT_EQ(magnification, 1);
  QEvent other(QEvent::MouseMove);
  EXPECT_FALSE(followPinch(&other, magnification, ended));
  // The stored zoom times the pinch factor is held to 0.55...3: 2 × 1.8 = 3.6 becomes 3, 1 × 0.1
  // becomes 0.55, and 1.2 × 1.5 lies inside the range and passes unchanged.
  EXPECT_EQ(orbitalLiveZoom(2, *ended), 3);
  EXPECT_EQ(orbitalLiveZoom(1, 0.1), 0.55);
  EXPECT_EQ(orbitalLiveZoom(2, 2), 3);
  EXPECT_EQ(orbitalLiveZoom(1.2, 1.5), 1.2 * 1.5);
}

// Before the first sky a spinner shows over "Mapping the sky…"; a failed
// sky shows the unavailable placeholder, its symbol, the message as it
// stands and Retry, which loads again.
TEST(StarMapWorkspace, AFailureOffersRetryWhichLoadsAgain) {
  // Atomic because the computation runs on a pool thread while the test reads the count here. The
  // first call fails and later ones succeed, so a retry can be told from the first load by its
  // outcome as well as by the count.
  std::atomic<int> calls = 0;
  StarMapState state([&calls](const StarMapRequest&) -> std::expected<StarMapSnapshot, QString> {
    if (calls++ == 0) return std::unexpected(QStringLiteral("The star catalogue could not be read."));
    return StarMapSnapshot{};
  });
  StarMapWorkspaceView view(state);
  view.resize(480, 480);
  view.show();
  EXPECT_EQ(view.accessibleDescription(),
            QStringLiteral("Drag to pan. Pinch to zoom. Use the right panel to select a star or constellation."));
  auto* mapping = view.findChild<QWidget*>(QStringLiteral("starMapMapping"));
  ASSERT_NE(mapping, nullptr);
  EXPECT_TRUE(mapping->isVisible());
  EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("starMapMappingLabel"))->text(), QStringLiteral("Mapping the sky…"));
  EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("starMapMappingSpinner"))->isVisible());
  // The view is already visible, so setting a request starts the load at once; no further call is
  // needed.
  view.setRequest(StarMapRequest{KestrelwoodCore::dateFromUnixSeconds(1.8e9), 35.68, 139.77});
  auto* placeholder = view.findChild<QWidget*>(QStringLiteral("starMapUnavailable"));
  ASSERT_NE(placeholder, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return placeholder->isVisible(); }, 10'000));
  EXPECT_FALSE(mapping->isVisible());
  EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("starMapUnavailableTitle"))->text(), QStringLiteral("Star Map Unavailable"));
  ASSERT_TRUE(state.errorMessage());
  // Compared with the state's own message and not with the computation's text, since the state
  // chooses the wording that is shown.
  EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("starMapUnavailableMessage"))->text(), *state.errorMessage());
  EXPECT_FALSE(view.findChild<QLabel*>(QStringLiteral("starMapUnavailableSymbol"))->pixmap().isNull());
  view.findChild<QPushButton*>(QStringLiteral("starMapRetry"))->click();
  // The wait runs the event loop until the second result is stored. Two calls in total mean that
  // one click started exactly one new load.
  ASSERT_TRUE(QTest::qWaitFor([&] { return state.snapshot() != nullptr; }, 10'000));
  EXPECT_EQ(calls.load(), 2);
  EXPECT_FALSE(placeholder->isVisible());
  EXPECT_FALSE(mapping->isVisible());
}

// The view loads only while shown: a request set while hidden waits for the
// view, a sky that arrives after the view went away is not kept, and
// showing it again maps the sky anew.
TEST(StarMapWorkspace, ItLoadsWhileShownAndDropsALoadWhenHidden) {
  // Both values are shared with the pool thread. held.wait(true) blocks while the flag is true and
  // passes straight through otherwise, so the test can stop a computation after it has been
  // counted.
  std::atomic<int> calls = 0;
  std::atomic<bool> held = false;
  StarMapState state([&](const StarMapRequest&) -> std::expected<StarMapSnapshot, QString> {
    ++calls;
    held.wait(true);
    return StarMapSnapshot{};
  });
  StarMapWorkspaceView view(state);
  view.resize(480, 480);
  view.setRequest(StarMapRequest{KestrelwoodCore::dateFromUnixSeconds(1.8e9), 35.68, 139.77});
  EXPECT_EQ(calls.load(), 0);
  // Set before the view is shown, because showing starts the load and the computation reads the
  // flag as soon as it runs.
  held = true;
  view.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return calls.load() == 1; }, 10'000));
  // Hidden while the computation is known to be running, since the count has already reached 1.
  // Releasing it takes both the store and notify_all(): a waiting thread need not notice a changed
  // value without the notification.
  view.hide();
  held = false;
  held.notify_all();
  // The load has to end even though its sky is dropped; a loading flag left on would make a later
  // wait on it run out.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !state.isLoading(); }, 10'000));
  EXPECT_EQ(state.snapshot(), nullptr);
  view.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return state.snapshot() != nullptr; }, 10'000));
  // One call for the load that was dropped and one for the view's return: the first result was not
  // kept aside and reused.
  EXPECT_EQ(calls.load(), 2);
}

// During a drag the chart follows the pointer past the edge; the centre
// kept at the end is held to the chart.
TEST(StarMapWorkspace, ADragFollowsThePointerAndStoresAClampedCentre) {
  StarMapState state([](const StarMapRequest&) -> std::expected<StarMapSnapshot, QString> { return StarMapSnapshot{}; });
  StarMapWorkspaceView view(state);
  view.resize(480, 480);
  view.show();
  const QPoint start(240, 240);
  // A press and a small move come first, so the far move below belongs to a drag that is already
  // running.
  QTest::mousePress(&view, Qt::LeftButton, {}, start);
  QTest::mouseMove(&view, start + QPoint(5, 0));
  // Built by hand and sent straight to the view, because the point lies far outside its 480 by 480
  // area. The move reports no changed button but a held left one; the release does the opposite.
  QMouseEvent move(QEvent::MouseMove, QPointF(start) + QPointF(2000, -3000), QPointF(start) + QPointF(2000, -3000),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&view, &move);
  const StarChartFrame live = view.frame();
  // Chart units per point are one over radius times zoom, and the zoom here is 1. Moving the sky
  // right by 2000 points moves the centre left, so x is negative, and the upward drag makes y
  // positive.
  const double step = live.radius * 1;
  EXPECT_NEAR(live.centre.x(), -2000 / step, 1e-9);
  EXPECT_NEAR(live.centre.y(), 3000 / step, 1e-9);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(start) + QPointF(2000, -3000),
                      QPointF(start) + QPointF(2000, -3000), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&view, &release);
  // Both coordinates were far beyond the chart while dragging; at the release each is held to
  // -1...1, so the stored centre is the corner (-1, 1).
  EXPECT_EQ(state.center(), QPointF(-1, 1));
}

TEST(StarChart, AClickSelectsTheNearestStarAboveTheHorizonWithinTwelvePoints) {
  StarMapSnapshot sky;
  auto star = [](int id, double altitude, QPointF point) {
    SkyStar s;
    s.catalog.id = id;
    s.position.altitude = altitude;
    s.position.point = point;
    return s;
  };
  const StarChartFrame frame = starChartFrame({400, 400}, 1, {});  // radius 172
  // Stars 1 and 3 share one point, which tests the tie; star 2 is below the horizon. With a radius
  // of 172 the two places are 17.2 points apart, so a click near star 2 cannot reach star 1 within
  // the limit of 12.
  sky.stars = {star(1, 40, {0.1, 0}), star(2, -5, {0.2, 0}), star(3, 40, {0.1, 0})};
  const QPointF first = frame.screenPoint({0.1, 0});
  EXPECT_EQ(starAtPoint(sky, frame, first), 1);  // the first of two equal
  // Exactly 12 points still counts as a hit; the next check, a hundredth further, finds nothing.
  EXPECT_EQ(starAtPoint(sky, frame, first + QPointF(0, 12)), 1);
  EXPECT_EQ(starAtPoint(sky, frame, first + QPointF(0, 12.01)), std::nullopt);
  // Below the horizon never.
  EXPECT_EQ(starAtPoint(sky, frame, frame.screenPoint({0.2, 0}) + QPointF(3, 0)), std::nullopt);
  // A window too small for any chart still gets a radius of 1, so dividing by the radius never
  // means dividing by zero or by a negative number.
  EXPECT_EQ(starChartFrame({2, 2}, 1, {}).radius, 1);
}

// Builds a forecast whose parts disagree on purpose: the samples rise by 0.1 m an hour while the
// trend says falling, and the current level is 0.3 m above the sample at `now`. A reading that
// worked out either value from the samples would therefore show.
TideForecast forecastAround(Date now, double level) {
  TideForecast forecast;
  forecast.providerName = QStringLiteral("NOAA");
  forecast.stationName = QStringLiteral("San Francisco");
  forecast.datumDescription = QStringLiteral("MLLW");
  forecast.currentLevelMeters = level + 0.3;  // the forecast's own, not the samples' at the instant
  forecast.trend = TideTrend::falling;
  // 33 hourly samples, from two hours before `now` to thirty hours after it, so a window of one
  // day finds samples outside it at both ends.
  for (int hour = -2; hour <= 30; ++hour) {
    forecast.samples.push_back({addingSeconds(now, hour * 3600.0), level + 0.1 * hour});
  }
  // Five events at hours 1, 7, 13, 19 and 25, alternating from high to low, so a card that shows
  // three has more to leave out.
  for (int i = 0; i < 5; ++i) {
    forecast.events.push_back({i % 2 ? TideEventKind::low : TideEventKind::high, addingSeconds(now, (i * 6 + 1) * 3600.0),
                               level + i});
  }
  return forecast;
}

TEST(TideReading, ShowsTheForecastsOwnLevelTrendAndEventsAndTheNextDaysChart) {
  const Date now = KestrelwoodCore::dateFromUnixSeconds(1.8e9);
  const TideForecast forecast = forecastAround(now, 1);
  // Half an hour past `now` the window runs from hour 0.5 to hour 24.5 and holds the samples of
  // hours 1 to 24, which makes 24.
  const TideReading reading = tideReading(forecast, addingSeconds(now, 1800));
  EXPECT_EQ(reading.levelMeters, 1.3);
  EXPECT_EQ(reading.trend, TideTrend::falling);
  // From now to a day later, both ends included.
  EXPECT_EQ(reading.chart.size(), 24u);
  ASSERT_EQ(reading.nextEvents.size(), 3u);
  EXPECT_EQ(reading.nextEvents[0].date, forecast.events[0].date);
  // Later the events stay the forecast's first three: the card filters none.
  const TideReading later = tideReading(forecast, addingSeconds(now, 8 * 3600.0));
  // Eight hours on, the events at hours 1 and 7 have passed, yet the first one is still listed
  // first.
  ASSERT_EQ(later.nextEvents.size(), 3u);
  EXPECT_EQ(later.nextEvents[0].date, forecast.events[0].date);
  EXPECT_EQ(later.levelMeters, 1.3);
  // All samples in the past: an empty chart on -1...1.
  const TideReading past = tideReading(forecast, addingSeconds(now, 40 * 3600.0));
  // The last sample lies at hour 30, ten hours before this reading. The fixed range of -1...1
  // gives the empty chart a height to scale by, where the lowest and highest of no samples would
  // give none.
  EXPECT_TRUE(past.chart.empty());
  EXPECT_EQ(past.lower, -1);
  EXPECT_EQ(past.upper, 1);
}

// Gives the tide tests a model, a manual clock, a list of scripted fetch results and a counter of
// fetches. Tests that need no tide card use it for the model alone.
class TideCard : public OrvantaTest::ModelFixture {
 protected:
  // The card is built on the model, so it has to be gone before the base fixture takes its own
  // things down.
  void TearDown() override {
    card_.reset();
    ModelFixture::TearDown();
  }

  // Each call counts itself and takes the first scripted outcome off the list; with the list empty
  // it reports invalid official data. The coroutine awaits nothing, and QCoro tasks start at once,
  // so the outcome is ready when the call returns. That lets tests check calls_ straight after
  // show() or advance().
  TideFetch fetch() {
    return [this](double, double, Date, std::stop_token) -> QCoro::Task<OfficialDataResult<TideForecast>> {
      ++calls_;
      auto next = outcomes_.empty() ? OfficialDataResult<TideForecast>(std::unexpected(TideServiceError::invalidOfficialData))
                                    : outcomes_.front();
      if (!outcomes_.empty()) outcomes_.erase(outcomes_.begin());
      co_return next;
    };
  }
  std::vector<QString> eventTimes() const {
    std::vector<QString> texts;
    for (auto* label : card_->findChildren<QLabel*>(QStringLiteral("tideEventTime"))) texts.push_back(label->text());
    return texts;
  }

  // Time for the card moves when a test calls advance() or assigns `wall`, so waits of hours take
  // no real time.
  std::shared_ptr<OrvantaTest::ManualClock> clock_ = std::make_shared<OrvantaTest::ManualClock>();
  // Taken from the front, one for each fetch, so the order here is the order in which the card
  // receives them.
  std::vector<OfficialDataResult<TideForecast>> outcomes_;
  int calls_ = 0;
  std::unique_ptr<TideDashboardView> card_;
};

// The expanded moon's painted figures reach a reader too, as the grid shows them.
TEST_F(TideCard, TheExpandedMoonsFiguresAreReadAloud) {
  MoonExpandedView view(model());
  view.resize(560, 700);
  // Grabbing paints the view without showing it, so the canvas has gone through a paint before its
  // description is read.
  view.grab();
  auto* canvas = view.findChild<QWidget*>(QStringLiteral("moonExpandedCanvas"));
  ASSERT_NE(canvas, nullptr);
  const QStringList read = canvas->accessibleDescription().split(QStringLiteral("; "));
  // Eight parts, one for each figure of the grid, joined by "; ". The first and the last are
  // checked by name to fix the order.
  ASSERT_EQ(read.size(), 8) << canvas->accessibleDescription().toStdString();
  EXPECT_TRUE(read.front().startsWith(QStringLiteral("LUNAR AGE: ")));
  EXPECT_TRUE(read.back().startsWith(QStringLiteral("ECLIPTIC LAT.: ")));
}

// Every text the workspace paints reaches a reader as an element of its
// own, where it is drawn; at any text size no two of them overlap and the
// sections below move down to make room.
TEST_F(TideCard, TheExpandedMoonsTextsAreElementsThatNeverOverlap) {
  model().setWeatherLocationName(QStringLiteral("Tokyo"));
  // The panel follows the model's text size and passes it to the view, which is its child and is
  // deleted with it.
  QWidget panel;
  followingAppFontSize(panel, model());
  auto* view = new MoonExpandedView(model(), &panel);
  view->resize(560, 700);
  panel.show();
  auto* canvas = view->findChild<QWidget*>(QStringLiteral("moonExpandedCanvas"));
  ASSERT_NE(canvas, nullptr);
  std::map<AppFontSize, int> heights;
  for (const AppFontSize size : {AppFontSize::small, AppFontSize::extraLarge}) {
    model().setAppFontSize(size);
    // A new text size reaches the layout through posted events; measuring before they have run
    // would read the old frames.
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(canvas);
    ASSERT_NE(access, nullptr);
    QStringList names;
    std::vector<QRect> rects;
    // The painted texts are not widgets, so they are read as children of the canvas's accessible
    // interface, each with a name, a frame and the role of static text.
    for (int i = 0; i < access->childCount(); ++i) {
      names << access->child(i)->text(QAccessible::Name);
      rects.push_back(access->child(i)->rect());
      EXPECT_EQ(access->child(i)->role(), QAccessible::StaticText);
    }
    const std::string at = rawValueString(size).toStdString();
    for (const char* expected : {"TOKYO", "NEXT NEW", "NEXT FULL", "ALTITUDE · NEXT 24 HOURS", "HORIZON 0°",
                                 "PHASE PROGRESSION", "NOW", "+24D",
                                 "Calculated locally · no network · planning accuracy, not for navigation"}) {
      EXPECT_TRUE(names.contains(QString::fromUtf8(expected))) << at << ": " << expected;
    }
    // The expected age is calculated for the model's own time and place, so the check does not
    // depend on the date on which the test runs.
    EXPECT_TRUE(names.contains(QStringLiteral("LUNAR AGE: ") + moonWorkspaceFigures(KestrelwoodCore::LunarCalculator::snapshot(
        model().now(), model().weatherLatitude(), model().weatherLongitude()))[0].value)) << at;
    for (std::size_t i = 0; i < rects.size(); ++i) {
      for (std::size_t j = i + 1; j < rects.size(); ++j) {
        // Each pair is compared once. One pixel is taken off the right and bottom of both frames,
        // so neighbours that share a pixel row or column do not count as overlapping.
        EXPECT_FALSE(rects[i].adjusted(0, 0, -1, -1).intersects(rects[j].adjusted(0, 0, -1, -1)))
            << at << ": " << names[static_cast<qsizetype>(i)].toStdString() << " over "
            << names[static_cast<qsizetype>(j)].toStdString();
      }
    }
    // Kept for each size, because the canvas must ask for more height at the larger text: sections
    // that moved down need the room.
    heights[size] = canvas->minimumHeight();
  }
  EXPECT_GT(heights[AppFontSize::extraLarge], heights[AppFontSize::small]);
}

TEST_F(TideCard, ALongPlaceNameShrinksThenEndsInAnEllipsisWithoutWideningEitherCard) {
  const QString name = QStringLiteral("Llanfairpwllgwyngyllgogerychwyrndrobwllllantysiliogogogoch Harbour, Isle of Anglesey, Wales, United Kingdom");
  model().setWeatherLocationName(QStringLiteral("Tokyo"));
  MoonDashboardView moon(model());
  card_ = std::make_unique<TideDashboardView>(model(), fetch(), clock_, false);
  const QList<QWidget*> cards{&moon, card_.get()};
  QList<int> shortWidths;
  QCoreApplication::processEvents();
  // Measured with a short name first. The long name must leave this width alone, since a card that
  // asked for more would widen the column it stands in.
  for (QWidget* card : cards) shortWidths << card->minimumSizeHint().width();
  model().setWeatherLocationName(name);
  QCoreApplication::processEvents();
  for (qsizetype i = 0; i < cards.size(); ++i) {
    QWidget* card = cards[i];
    EXPECT_EQ(card->minimumSizeHint().width(), shortWidths[i]) << card->objectName().toStdString();
    // Each card gets just its minimum width, which leaves the long name too little room and forces
    // it to shrink and then to be cut.
    card->resize(shortWidths[i], 150);
    card->show();
    // The moon's place stands in its card's title row, beside the title.
    if (QWidget* header = moduleTitleAccessory(card)) header->resize(160, header->sizeHint().height());
    QCoreApplication::processEvents();
    auto* place = card->findChild<PlaceNameLabel*>();
    ASSERT_NE(place, nullptr);
    // text() keeps the whole name in capitals; what is cut is shownText(), the form that is
    // painted.
    EXPECT_EQ(place->text(), name.toUpper());
    // The label shrinks to three quarters of its size and no further, rounded up to a whole pixel:
    // 9 pixels would give 6.75 and so 7. What still does not fit ends in the ellipsis.
    EXPECT_EQ(place->shownPixelSize(), static_cast<int>(std::ceil(place->font().pixelSize() * 0.75)));
    EXPECT_TRUE(place->shownText().endsWith(QStringLiteral("…")));
  }
  // A name that fits is shown whole, at its own size.
  model().setWeatherLocationName(QStringLiteral("Tokyo Bay"));
  auto* place = moon.findChild<PlaceNameLabel*>();
  EXPECT_EQ(place->shownText(), QStringLiteral("TOKYO BAY"));
  EXPECT_EQ(place->shownPixelSize(), place->font().pixelSize());
}

// The card names the next rise or set after the model's time: once the one
// it shows has passed, the next tick names the event after it.
TEST_F(TideCard, TheMoonCardMovesOnOnceItsRiseOrSetHasPassed) {
  constexpr double latitude = 35.68, longitude = 139.69;
  const QString zone = QStringLiteral("Asia/Tokyo");
  model().setWeatherLatitude(latitude);
  model().setWeatherLongitude(longitude);
  model().setWeatherTimeZoneIdentifier(zone);
  // Finds a real rise or set for this place first, so that the test can stand 20 seconds before it
  // and then 20 seconds after it without relying on a date worked out by hand.
  const auto first =
      KestrelwoodCore::LunarCalculator::snapshot(KestrelwoodCore::dateFromUnixSeconds(1.8e9), latitude, longitude)
          .nextHorizonEvent;
  ASSERT_TRUE(first);
  // Calculates the texts anew for a given instant, as a reference that does not pass through the
  // card.
  const auto expected = [&](Date at) {
    return moonCardTexts(KestrelwoodCore::LunarCalculator::snapshot(at, latitude, longitude), zone);
  };
  model().setNow(addingSeconds(first->date, -20));
  MoonDashboardView card(model());
  // Found once and read again after the tick, so the card has to change these same labels and not
  // replace them.
  const auto* event = card.findChild<QLabel*>(QStringLiteral("moonHorizonEvent"));
  const auto* time = card.findChild<QLabel*>(QStringLiteral("moonHorizonTime"));
  ASSERT_TRUE(event && time);
  const QString shown = event->text();
  EXPECT_EQ(shown, first->kind == KestrelwoodCore::LunarHorizonEventKind::rise ? QStringLiteral("Moonrise")
                                                                               : QStringLiteral("Moonset"));
  EXPECT_EQ(time->text(), expected(addingSeconds(first->date, -20)).horizonTime);
  const Date after = addingSeconds(first->date, 20);
  // Setting the model's time is the tick. The event has passed by now, so the card must name the
  // next one, which is of the other kind.
  model().setNow(after);
  EXPECT_NE(event->text(), shown) << "a rise is followed by a set, and a set by a rise";
  EXPECT_EQ(event->text(), expected(after).horizonEvent);
  EXPECT_EQ(time->text(), expected(after).horizonTime);
}

// In a card as wide as a column the module's name reads whole at Small and
// Standard: where it and the header do not fit one row, the header (the
// place, the toggle and the Rado Redozuz button) takes the line below, and
// the place is shown there, a long one at three quarters of its size.
TEST_F(TideCard, TheMoonCardsNameReadsWholeWithItsHeaderOnTheLineBelow) {
  // Registers the astronomy views, so that a ModuleCard made for the moon module contains the real
  // card and its header.
  installAstronomyViews(fetch(), {});
  model().setWeatherLocationName(QStringLiteral("San Francisco, California, United States"));
  for (const AppFontSize size : {AppFontSize::small, AppFontSize::standard, AppFontSize::extraLarge}) {
    SCOPED_TRACE(rawValueString(size).toStdString());
    model().setAppFontSize(size);
    ModuleCard card(model(), DesktopModule::moon, nullptr);
    card.resize(static_cast<int>(desktopColumnWidth) - 28, 200);
    card.show();
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    const auto* title = card.findChild<DesktopModuleTitle*>();
    auto* place = card.findChild<PlaceNameLabel*>();
    ASSERT_NE(place, nullptr);
    // At the largest text the name may be cut even on a line of its own, so the whole title is
    // asked for at the two smaller sizes.
    if (size != AppFontSize::extraLarge) EXPECT_EQ(title->shownTitle(), QStringLiteral("MOON & SOLAR SYSTEM"));
    // The title and the place have different parents, so both frames are brought into the card's
    // coordinates before they are compared.
    const QRect titleFrame(title->mapTo(&card, QPoint()), title->size());
    const QRect placeFrame(place->mapTo(&card, QPoint()), place->size());
    // A place beside the title would start above the title's lower edge. The message names that
    // case, because a header in the same row is what takes width from the name.
    EXPECT_GE(placeFrame.top(), titleFrame.bottom()) << "the header beside a name it cuts";
    EXPECT_TRUE(place->isVisible());
    EXPECT_GT(place->width(), 0);
    EXPECT_TRUE(place->shownText().startsWith(QStringLiteral("SAN FRANCISCO"))) << place->shownText().toStdString();
  }
}

// The place stands in the card's title row after the title, one line at 8
// medium; the source and the note keep one line each while the row has room
// and wrap only in a card too narrow for both.
TEST_F(TideCard, ThePlaceStandsInTheTitleRowAndTheFooterKeepsOneLineWhileItHasRoom) {
  installAstronomyViews(fetch(), {});
  model().setWeatherLocationName(QStringLiteral("Santa Monica"));
  // In a window that follows the text size, as the desktop's columns do.
  QWidget window;
  // Fonts follow the model through this window, so it has to be set up before the cards are built
  // inside it.
  followingAppFontSize(window, model());
  for (const AppFontSize size : {AppFontSize::small, AppFontSize::standard}) {
    SCOPED_TRACE(rawValueString(size).toStdString());
    model().setAppFontSize(size);
    ModuleCard card(model(), DesktopModule::tides, &window);
    card.resize(static_cast<int>(desktopColumnWidth) - 28, 260);
    window.show();
    card.show();
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    auto* title = card.findChild<DesktopModuleTitle*>();
    auto* place = card.findChild<PlaceNameLabel*>(QStringLiteral("tidePlace"));
    ASSERT_NE(place, nullptr);
    const QRect placeFrame(place->mapTo(&card, QPoint()), place->size());
    const QRect titleFrame(title->mapTo(&card, QPoint()), title->size());
    // The middle of the place lies inside the title row, and its left edge beyond the title's
    // right edge: the same line, after the title.
    EXPECT_LT(placeFrame.center().y(), moduleCardTitleRowHeight);
    EXPECT_GT(placeFrame.left(), titleFrame.right());
    EXPECT_EQ(title->shownTitle(), QStringLiteral("TIDES"));
    EXPECT_EQ(place->shownText(), QStringLiteral("SANTA MONICA"));
    // The nominal size of 8 is scaled by the text size and rounded to whole pixels, so the
    // expected value is worked out the same way for both sizes.
    EXPECT_EQ(place->font().pixelSize(), static_cast<int>(std::lround(8 * scale(size))));
    EXPECT_EQ(place->font().weight(), QFont::Medium);
    for (const char* name : {"tideSource", "tideNote"}) {
      auto* caption = card.findChild<QLabel*>(QString::fromLatin1(name));
      ASSERT_NE(caption, nullptr) << name;
      // Three checks together mean one whole line: wrapping is off, the height is at most one line
      // and 2 points, and the width holds the full text, so nothing is cut either.
      EXPECT_FALSE(caption->wordWrap()) << name;
      EXPECT_LE(caption->height(), caption->fontMetrics().height() + 2) << name;
      EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(caption->text())) << name;
    }
  }
  // At 180 points the footer has too little room for one line, so wrapping must switch on and the
  // label must grow past a single line.
  ModuleCard narrow(model(), DesktopModule::tides, nullptr);
  narrow.resize(180, 300);
  narrow.show();
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
  auto* note = narrow.findChild<QLabel*>(QStringLiteral("tideNote"));
  EXPECT_TRUE(note->wordWrap());
  EXPECT_GT(note->height(), note->fontMetrics().height() + 2);
}

// The installed card fetches on show, except in a website capture run, where
// the variable's presence alone (an empty value too) keeps it from fetching.
TEST_F(TideCard, TheInstalledCardFetchesOnShowUnlessAWebsiteCaptureRuns) {
  installAstronomyViews(fetch(), {});
  // The first round has no variable at all and the second has one with an empty value. The
  // fixture's outcomes are empty here, so the ordinary fetch fails, but what counts is whether it
  // was made.
  for (const std::optional<QByteArray> capture : {std::optional<QByteArray>(), std::optional(QByteArray())}) {
    calls_ = 0;
    if (capture) {
      qputenv("TESSARINE_WEBSITE_CAPTURE_DIR", *capture);
    } else {
      qunsetenv("TESSARINE_WEBSITE_CAPTURE_DIR");
    }
    // Made without a parent, so the smart pointer owns the view and deletes it before the next
    // round changes the environment.
    std::unique_ptr<QWidget> view(moduleView(DesktopModule::tides, model(), nullptr));
    ASSERT_NE(qobject_cast<TideDashboardView*>(view.get()), nullptr);
    view->show();
    EXPECT_EQ(calls_, capture ? 0 : 1) << (capture ? "capture run" : "ordinary run");
    // Without a fetch nothing can load or fail, so the card stays in its first state.
    if (capture) EXPECT_EQ(static_cast<TideDashboardView*>(view.get())->state(), TideDashboardView::LoadState::loading);
  }
  // The environment belongs to the whole process; left set, the variable would keep cards in later
  // tests from fetching.
  qunsetenv("TESSARINE_WEBSITE_CAPTURE_DIR");
}

// Rows of the picture that hold ink, from the first to the last.
int inkedRows(const QImage& picture) {
  // The top left pixel stands for the background, so the picture must have no ink in that corner.
  const QRgb background = picture.pixel(0, 0);
  int first = -1, last = -1;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      // One differing pixel marks the row, and the rest of it is skipped. Rows are visited from
      // the top, so `first` is set once while `last` moves on with each inked row.
      if (picture.pixel(x, y) == background) continue;
      if (first < 0) first = y;
      last = y;
      break;
    }
  }
  // Counts from the first inked row to the last, blank rows between them included: ink in rows 4
  // and 9 gives 6. A picture without ink gives 0.
  return first < 0 ? 0 : last - first + 1;
}

// At the cards' small sizes the macron of "Ō" rises above the font's ascent;
// the place's line shows it rather than reading "OSAKA".
TEST_F(TideCard, APlaceNamesMarksOverCapitalsAreDrawn) {
  MoonDashboardView moon(model());
  card_ = std::make_unique<TideDashboardView>(model(), fetch(), clock_, false);
  for (QWidget* card : {static_cast<QWidget*>(&moon), static_cast<QWidget*>(card_.get())}) {
    card->resize(420, 150);
    card->show();
    // The moon card's place stands in a title accessory that no ModuleCard lays out here, so it is
    // given a width by hand, wide enough to show the name whole.
    if (QWidget* header = moduleTitleAccessory(card)) header->resize(300, header->sizeHint().height());
    auto* place = card->findChild<PlaceNameLabel*>();
    ASSERT_NE(place, nullptr);
    QList<int> heights;
    // The two names differ in one letter's macron alone, so a difference in inked height can come
    // from nothing but that mark.
    for (const QString& name : {QStringLiteral("Osaka, Osaka, Japan"), QStringLiteral("Osaka, \u014csaka, Japan")}) {
      model().setWeatherLocationName(name);
      QCoreApplication::processEvents();
      // Asserted first, because a shortened name would be drawn smaller and the two heights could
      // not be compared.
      ASSERT_EQ(place->shownText(), name.toUpper());
      heights << inkedRows(place->grab().toImage());
    }
    EXPECT_GT(heights[1], heights[0]) << card->objectName().toStdString();
  }
}

// The tide card with a forecast, switched while shown, draws what one built
// in that state draws.
TEST_F(TideCard, SwitchedWhileShownItLooksAsOneBuiltFresh) {
  model().cachedTideForecast = std::make_shared<const TideForecast>(forecastAround(clock_->wall, 1));
  // The comparison builds and switches several cards, and each may fetch. Eight equal outcomes
  // keep those fetches from running into the empty list, which would count as a failure.
  for (int i = 0; i < 8; ++i) outcomes_.push_back(forecastAround(clock_->wall, 1));
  OrvantaTest::expectSwitchedAsBuiltFresh(
      model(), [&](QWidget& panel) { return new TideDashboardView(model(), fetch(), clock_, true, &panel); }, {340, 240});
}

// The level is the system's title 3 at every text size, and the datum and
// the trend beside it stand on its baseline.
TEST_F(TideCard, TheLevelRowStandsOnOneBaseline) {
  model().cachedTideForecast = std::make_shared<const TideForecast>(forecastAround(clock_->wall, 1));
  outcomes_ = {forecastAround(clock_->wall, 1), forecastAround(clock_->wall, 1)};
  QWidget panel;
  followingAppFontSize(panel, model());
  panel.resize(340, 240);
  auto* card = new TideDashboardView(model(), fetch(), clock_, true, &panel);
  card->resize(340, 240);
  panel.show();
  // Each text stands on the bottom of its box.
  const auto baseline = [&](const QLabel* label) {
    // The box's bottom less the font's descent is the baseline, and that holds only for text
    // aligned to the bottom; hence the check before the sum. The point is mapped to the panel so
    // that labels with different parents can be compared.
    EXPECT_TRUE(label->alignment() & Qt::AlignBottom);
    return label->mapTo(&panel, QPoint(0, label->contentsRect().bottom() + 1)).y() - label->fontMetrics().descent();
  };
  for (const AppFontSize size : {AppFontSize::small, AppFontSize::extraLarge}) {
    model().setAppFontSize(size);
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    auto* level = card->findChild<QLabel*>(QStringLiteral("tideLevel"));
    auto* trend = card->findChild<QLabel*>(QStringLiteral("tideTrend"));
    auto* datum = card->findChild<QLabel*>(QStringLiteral("tideDatum"));
    ASSERT_TRUE(level && trend && datum);
    // The level keeps 15 pixels at both text sizes while its neighbours follow the setting, so
    // their baselines would drift apart if the row were aligned by its centre.
    EXPECT_EQ(level->font().pixelSize(), 15);
    EXPECT_EQ(baseline(trend), baseline(level)) << rawValueString(size).toStdString();
    EXPECT_EQ(baseline(datum), baseline(level)) << rawValueString(size).toStdString();
  }
}

TEST_F(TideCard, KeepsItsForecastThroughFailuresRetriesSoonAndStopsWhereThereIsNoData) {
  const TideForecast cached = forecastAround(clock_->wall, 1);
  model().cachedTideForecast = std::make_shared<const TideForecast>(cached);
  const TideForecast fresh = forecastAround(clock_->wall, 2);
  // The script of the first four fetches: a failure on show, a success, a second failure and then
  // no data for the place. Each one sets how long the card waits before the next.
  outcomes_ = {std::unexpected(TideServiceError::invalidOfficialData), fresh,
               std::unexpected(TideServiceError::invalidOfficialData),
               std::unexpected(TideServiceError::unavailableForLocation)};
  card_ = std::make_unique<TideDashboardView>(model(), fetch(), clock_, true);
  card_->show();
  ASSERT_EQ(calls_, 1);
  // The failed refresh leaves the cached forecast on screen.
  EXPECT_EQ(card_->state(), TideDashboardView::LoadState::loaded);
  EXPECT_EQ(card_->forecast(), cached);
  // A failure is tried again after five minutes, not six hours.
  clock_->advance(299);
  // One second short of five minutes, so the next single second shows the exact length of the
  // wait.
  EXPECT_EQ(calls_, 1);
  clock_->advance(1);
  ASSERT_EQ(calls_, 2);
  EXPECT_EQ(card_->forecast(), fresh);
  ASSERT_TRUE(model().cachedTideForecast);
  EXPECT_EQ(*model().cachedTideForecast, fresh);
  // A success waits six hours.
  clock_->advance(21599);
  // 21600 seconds are six hours; at 21599 no new fetch may have been made.
  EXPECT_EQ(calls_, 2);
  clock_->advance(1);
  EXPECT_EQ(calls_, 3);
  // The third fetch failed, and the forecast of the second stays on screen. The wait is five
  // minutes again, so 300 seconds bring the fourth.
  EXPECT_EQ(card_->forecast(), fresh);
  clock_->advance(300);
  EXPECT_EQ(calls_, 4);
  // No official data here: the loop ends.
  EXPECT_EQ(card_->state(), TideDashboardView::LoadState::unavailable);
  // Longer than both the retry and the six-hour wait, so a loop still running would have fetched
  // again.
  clock_->advance(100000);
  EXPECT_EQ(calls_, 4);
  // Until the regional source may choose otherwise (the area map arrived).
  outcomes_ = {fresh};
  card_->chooseSourceAgain();
  EXPECT_EQ(calls_, 5);
  // One new fetch brings the card from unavailable back to loaded. The same call with a forecast
  // on screen does nothing, which keeps the count at 5.
  EXPECT_EQ(card_->state(), TideDashboardView::LoadState::loaded);
  card_->chooseSourceAgain();  // a forecast on screen stays
  EXPECT_EQ(calls_, 5);
}

TEST_F(TideCard, TheChartMovesOnWithTheClockAndAFailureWithoutForecastShowsFailed) {
  const TideForecast forecast = forecastAround(clock_->wall, 1);
  outcomes_ = {forecast};
  card_ = std::make_unique<TideDashboardView>(model(), fetch(), clock_, true);
  card_->show();
  ASSERT_EQ(card_->state(), TideDashboardView::LoadState::loaded);
  const auto before = eventTimes();
  ASSERT_EQ(before.size(), 3u);
  // QPointers turn null when their widget is deleted. Checked again after the tick, they show that
  // the card changed these widgets in place and did not build new ones.
  const QPointer<QLabel> level = card_->findChild<QLabel*>(QStringLiteral("tideLevel"));
  const QPointer<QWidget> chart = card_->findChild<QWidget*>(QStringLiteral("tideChart"));
  ASSERT_TRUE(level && chart);
  EXPECT_EQ(level->text(), QStringLiteral("+1.30 m"));
  // Titles led by the icon set's symbols, with no arrow character in the text.
  EXPECT_EQ(card_->findChild<QLabel*>(QStringLiteral("tideTrend"))->text(), QStringLiteral("Falling"));
  EXPECT_EQ(card_->findChild<QLabel*>(QStringLiteral("tideTrendSymbol"))->property("symbolName").toString(),
            QStringLiteral("arrow.down.right"));
  std::vector<std::pair<QString, QString>> kinds;
  const auto kindTitles = card_->findChildren<QLabel*>(QStringLiteral("tideEventKind"));
  const auto kindSymbols = card_->findChildren<QLabel*>(QStringLiteral("tideEventKindSymbol"));
  ASSERT_EQ(kindTitles.size(), kindSymbols.size());
  // The kinds and their symbols are separate labels, paired by their order in the card, which is
  // why their counts are compared first.
  for (qsizetype i = 0; i < kindTitles.size(); ++i) {
    kinds.emplace_back(kindTitles[i]->text(), kindSymbols[i]->property("symbolName").toString());
    EXPECT_FALSE(kindSymbols[i]->pixmap().isNull());
  }
  const std::vector<std::pair<QString, QString>> expectedKinds{{"High tide", "arrow.up.to.line"},
                                                               {"Low tide", "arrow.down.to.line"},
                                                               {"High tide", "arrow.up.to.line"}};
  EXPECT_EQ(kinds, expectedKinds);
  // The chart's values are named for a reader.
  EXPECT_EQ(chart->accessibleName(), QStringLiteral("Sea level"));
  const QString valuesBefore = chart->accessibleDescription();
  EXPECT_TRUE(valuesBefore.startsWith(QStringLiteral("Time "))) << valuesBefore.toStdString();
  EXPECT_TRUE(valuesBefore.contains(QStringLiteral(", Sea level +")));
  // Assigning `wall` changes what the clock reads without calling advance(), which the refresh
  // test uses to run out the waits. The model's tick is then sent by hand.
  clock_->wall = addingSeconds(clock_->wall, 8 * 3600.0);
  model().setNow(clock_->wall);
  // The tick moved the chart's window in the widgets on screen; the events
  // and the level stay the forecast's.
  ASSERT_TRUE(level && chart);
  EXPECT_NE(chart->accessibleDescription(), valuesBefore);
  // Hours 1 and 7 have passed after eight hours, yet the three times are the same: the chart's
  // window moves, the list does not.
  EXPECT_EQ(eventTimes(), before);
  EXPECT_EQ(level->text(), QStringLiteral("+1.30 m"));

  card_.reset();
  // With a cached forecast the failed fetch would leave the card loaded, so the cache is emptied
  // before the second card is built.
  model().cachedTideForecast.reset();
  outcomes_ = {std::unexpected(TideServiceError::invalidOfficialData)};
  card_ = std::make_unique<TideDashboardView>(model(), fetch(), clock_, true);
  card_->show();
  EXPECT_EQ(card_->state(), TideDashboardView::LoadState::failed);
  // The message row carries its symbol.
  auto* symbol = card_->findChild<QLabel*>(QStringLiteral("tideMessageSymbol"));
  ASSERT_NE(symbol, nullptr);
  EXPECT_FALSE(symbol->pixmap().isNull());
}

}  // namespace
}  // namespace Orvanta

namespace Orvanta {
namespace {

// The installed workspace is what the assistant drives: its moon status
// with Mars selected carries the mission geometry.
class InstalledWorkspace : public OrvantaTest::ModelFixture {
 protected:
  // Puts the real workspace into the model's services, as the installed app does, and fixes the
  // zone to UTC so that the status does not depend on a place's zone. The workspace goes in
  // through the services, so it has to exist before the model.
  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    services.workServices.astronomy = makeAstronomyWorkspace(KestrelwoodCore::dateFromUnixSeconds(1767268800));
    auto made = std::make_unique<AppModel>(store(), std::move(services));
    made->setWeatherTimeZoneIdentifier("UTC");
    return made;
  }
};

TEST_F(InstalledWorkspace, MoonStatusWithMarsIncludesTheGeometry) {
  AstronomyWorkspaceControlling* atlas = model().astronomyWorkspace();
  ASSERT_NE(atlas, nullptr);
  // The choice of Mars is what adds the mission geometry; the status is asked for right after it
  // and has to contain the figures without waiting for the atlas.
  atlas->selectBody(AstronomyBody::mars);
  const auto status = controlMoon(model(), QStringLiteral("status"), {});
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->contains(QStringLiteral("Mars mission geometry"))) << status->toStdString();
  EXPECT_TRUE(status->contains(QStringLiteral("Next closest Earth approach")));
  EXPECT_TRUE(model().astronomyWorkspaceState().has_value());
}

}  // namespace
}  // namespace Orvanta

namespace Orvanta {
namespace {

TEST(AstronomyAtlas, MarsKeyIsPlanetUTCDayAndPlayback) {
  using KestrelwoodCore::parseISO8601;
  // The number is the whole days since 1970 in UTC: 20454 days reach 1 January 2026 and 63 more
  // reach 5 March, which makes 20517. The hour does not matter, so the figures are calculated once
  // a day at most.
  EXPECT_EQ(marsGeometryKey(AstronomyBody::mars, *parseISO8601("2026-03-05T10:00:00Z"), false),
            QStringLiteral("Mars-20517-false"));
  // Toward zero: both sides of the epoch are day 0.
  EXPECT_EQ(marsGeometryKey(AstronomyBody::venus, *parseISO8601("1969-12-31T12:00:00Z"), true),
            QStringLiteral("Venus-0-true"));
  // Twelve hours before and after the epoch are -0.5 and 0.5 days, and cutting the fraction gives
  // 0 for both; rounding down would have given -1 for the first.
  EXPECT_EQ(marsGeometryKey(AstronomyBody::venus, *parseISO8601("1970-01-01T12:00:00Z"), true),
            QStringLiteral("Venus-0-true"));
}

using AtlasView = OrvantaTest::ModelFixture;

TEST_F(AtlasView, SwitchingTabsStopsTheTimelapseAndTheHourStepsDetach) {
  AstronomyWorkspaceModel workspace(KestrelwoodCore::dateFromUnixSeconds(1767268800),
                                    [](const StarMapRequest&) { return StarMapSnapshot{}; });
  AstronomyAtlasView atlas(model(), workspace);
  // The two tabs form one picker that assistive technology names.
  auto* picker = atlas.findChild<QWidget*>(QStringLiteral("astronomyViewPicker"));
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->accessibleName(), QStringLiteral("Astronomy view"));
  EXPECT_EQ(atlas.findChild<QAbstractButton*>(QStringLiteral("starMapTab"))->parentWidget(), picker);
  // Playback starts before the tab changes, so the stop seen next comes from the switch to the
  // star map.
  workspace.play();
  workspace.setShowsStarMap(true);
  EXPECT_FALSE(workspace.isPlaying());
  EXPECT_TRUE(atlas.findChild<QAbstractButton*>(QStringLiteral("starMapTab"))->isChecked());
  EXPECT_FALSE(atlas.findChild<QAbstractButton*>(QStringLiteral("solarSystemTab"))->isChecked());
  auto* earlier = atlas.findChild<QAbstractButton*>(QStringLiteral("hourBack"));
  ASSERT_NE(earlier, nullptr);
  // Each click goes back one hour, 1/24 of a day, so three make -0.125. Moving by hand also
  // detaches the workspace from the current date, and "now" attaches it again.
  for (int i = 0; i < 3; ++i) earlier->click();
  EXPECT_DOUBLE_EQ(workspace.offsetDays(), -0.125);
  EXPECT_FALSE(workspace.followsCurrentDate());
  atlas.findChild<QAbstractButton*>(QStringLiteral("observingNow"))->click();
  EXPECT_EQ(workspace.offsetDays(), 0);
  EXPECT_TRUE(workspace.followsCurrentDate());
}

TEST_F(AtlasView, ThePlanetPanelsFiguresChangeInPlaceAtEachStep) {
  AstronomyWorkspaceModel workspace(KestrelwoodCore::dateFromUnixSeconds(1767268800),
                                    [](const StarMapRequest&) { return StarMapSnapshot{}; });
  workspace.selectBody(AstronomyBody::earth);
  AstronomyAtlasView atlas(model(), workspace);
  auto labelTexts = [](const QWidget* block) {
    QStringList texts;
    for (const QLabel* label : block->findChildren<QLabel*>()) texts << label->text();
    return texts;
  };
  // Held in QPointers, because the test has to tell a changed widget from a deleted and rebuilt
  // one.
  const QPointer<QAbstractButton> mars = atlas.findChild<QAbstractButton*>(QStringLiteral("planet-Mars"));
  const QPointer<QWidget> details = atlas.findChild<QWidget*>(QStringLiteral("planetDetails"));
  ASSERT_TRUE(mars && details);
  EXPECT_EQ(mars->height(), 29);
  // Longitudes with three integer digits and one decimal, whatever their size.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("\\d{3}\\.\\d°$")).match(mars->accessibleName()).hasMatch())
      << mars->accessibleName().toStdString();
  const QStringList earth = labelTexts(details);
  for (const char* label : {"EARTH", "SUN DISTANCE", "ECLIPTIC HEIGHT", "LIGHT TIME FROM SUN", "MOON", "CYCLE",
                            "LUNAR AGE"}) {
    EXPECT_TRUE(earth.contains(QString::fromLatin1(label))) << label;
  }
  // The height above the ecliptic always carries a sign, which sets it apart from the Sun distance
  // in the same unit; exactly one label may match.
  EXPECT_TRUE(earth.filter(QRegularExpression(QStringLiteral("^[+-]0\\.\\d{4} AU$"))).size() == 1)
      << earth.join(u'|').toStdString();
  EXPECT_TRUE(earth.filter(QRegularExpression(QStringLiteral("^\\d+\\.\\d{2} days$"))).size() == 1);

  const QString before = mars->accessibleName();
  // Thirty days move Mars and the Earth far enough to change their figures, so equal texts would
  // mean that the panel was not updated.
  workspace.setOffsetDays(30);
  ASSERT_TRUE(mars && details);  // the same widgets, new figures
  EXPECT_NE(mars->accessibleName(), before);
  EXPECT_NE(labelTexts(details), earth);

  mars->click();
  EXPECT_EQ(workspace.selectedBody(), AstronomyBody::mars);
  EXPECT_TRUE(mars->isChecked());
  // The panel is reached again through its title, since choosing another planet changes which rows
  // it holds. The moon's rows belong to the Earth, so "CYCLE" must be gone.
  const auto* title = atlas.findChild<QLabel*>(QStringLiteral("planetDetailsTitle"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), "MARS");
  EXPECT_FALSE(labelTexts(title->parentWidget()).contains("CYCLE"));
}

TEST(AstronomyAtlas, TheTimelapseCaptionNamesTheOffset) {
  struct Case {
    double days;
    const char* text;
  };
  for (const auto& c : {Case{0, "NOW"}, Case{0.3, "NOW"}, Case{-0.3, "NOW"}, Case{-0.5, "\u22121 d"}, Case{12, "+12 d"},
                        Case{61, "+2 mo"}, Case{700, "+22 mo 30 d"}, Case{800, "+2 y 2 mo"},
                        Case{-3652.5, "\u221210 y"}}) {
    EXPECT_EQ(timelapseOffsetDescription(c.days), QString::fromUtf8(c.text)) << c.days;
  }
}

TEST_F(AtlasView, TheTimelineAndTheMarsFiguresOfThePausedTimelapse) {
  AstronomyWorkspaceModel workspace(KestrelwoodCore::dateFromUnixSeconds(1767268800),
                                    [](const StarMapRequest&) { return StarMapSnapshot{}; });
  // Mars is chosen before the atlas is built, so its section has to appear from the first state
  // and not from a change.
  workspace.selectBody(AstronomyBody::mars);
  AstronomyAtlasView atlas(model(), workspace);
  auto* timeline = atlas.findChild<QSlider*>(QStringLiteral("timelapseTimeline"));
  ASSERT_NE(timeline, nullptr);
  EXPECT_EQ(timeline->value(), 0);
  // The row: step back, play, step forward, the timeline, "Now", then the
  // 150-point speed picker with its three segments.
  atlas.resize(1100, 760);
  atlas.show();
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
  // x() is measured from the parent, so these numbers can be compared because the controls stand
  // in one row of the same parent.
  const auto x = [&](const char* name) { return atlas.findChild<QWidget*>(QLatin1String(name))->x(); };
  auto* speed = atlas.findChild<QWidget*>(QStringLiteral("timelapseSpeed"));
  ASSERT_NE(speed, nullptr);
  EXPECT_EQ(speed->accessibleName(), QStringLiteral("Speed"));
  EXPECT_EQ(speed->width(), 150);
  QStringList segments;
  for (const QAbstractButton* segment : speed->findChildren<QAbstractButton*>()) segments << segment->text();
  EXPECT_EQ(segments, (QStringList{"DAY", "MONTH", "YEAR"}));
  // Drawn in the scheme of the desktop's appearance, the chosen one raised.
  auto* day = speed->findChild<DesktopPaintedButton*>(QStringLiteral("speed-day"));
  auto* year = speed->findChild<DesktopPaintedButton*>(QStringLiteral("speed-year"));
  ASSERT_TRUE(day && year);
  day->click();
  EXPECT_EQ(workspace.speed(), AstronomySpeed::day);
  for (const AppFontSize size : {AppFontSize::small, AppFontSize::standard}) {
    model().setAppFontSize(size);
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    for (const QAbstractButton* segment : speed->findChildren<QAbstractButton*>()) {
      // The text must leave 4 points of the segment free; a label wider than that would be cut or
      // touch the edge.
      EXPECT_LE(segment->fontMetrics().horizontalAdvance(segment->text()), segment->width() - 4)
          << segment->text().toStdString() << " is cut";
    }
  }
  for (const bool dark : {true, false}) {
    model().setUsesDarkDesktopAppearance(dark);
    const QColor ink = DesktopDashboardPalette::forDarkAppearance(dark).ink;
    EXPECT_EQ(day->look().text, withAlpha(ink, 0.82)) << dark;
    EXPECT_TRUE(day->isChecked());
    EXPECT_FALSE(year->isChecked());
    // One pixel is read just above each segment's lower edge, below the letters, so the fills are
    // compared and not the text.
    const QImage picture = speed->grab().toImage();
    EXPECT_NE(picture.pixelColor(day->geometry().center() + QPoint(0, day->height() / 2 - 2)),
              picture.pixelColor(year->geometry().center() + QPoint(0, year->height() / 2 - 2)))
        << "the chosen segment is raised, dark " << dark;
  }
  EXPECT_LT(x("stepBack"), x("playPause"));
  EXPECT_LT(x("playPause"), x("stepForward"));
  EXPECT_LT(x("stepForward"), x("timelapseTimeline"));
  EXPECT_LT(x("timelapseTimeline"), x("timelapseNow"));
  EXPECT_LT(x("timelapseNow"), speed->x());
  EXPECT_EQ(atlas.findChild<QLabel*>(QStringLiteral("timelapseOffset"))->text(), "NOW");
  workspace.play();
  // The slider counts hundredths of a day, so 6100 is 61 days. Moving it ends playback, as setting
  // an offset does in the model.
  timeline->setValue(6100);  // the user drags to 61 days on
  EXPECT_FALSE(workspace.isPlaying());
  EXPECT_DOUBLE_EQ(workspace.offsetDays(), 61);
  EXPECT_EQ(atlas.findChild<QLabel*>(QStringLiteral("timelapseOffset"))->text(), "+2 mo");
  // The date the header shows is the timeline's value, not its description.
  QAccessibleInterface* read = QAccessible::queryAccessibleInterface(timeline);
  const QString date = read->text(QAccessible::Value);
  EXPECT_FALSE(date.isEmpty());
  // The header shows the date in capitals, so the spoken value is raised to capitals before the
  // two are compared.
  EXPECT_EQ(date.toUpper(), atlas.findChild<QLabel*>(QStringLiteral("atlasDate"))->text());
  EXPECT_EQ(read->text(QAccessible::Description), "");
  EXPECT_EQ(read->text(QAccessible::Name), "Solar system date");

  // Paused with Mars: the six figures and the caveat, once computed.
  const auto* caveat = atlas.findChild<QLabel*>(QStringLiteral("marsCaveat"));
  ASSERT_NE(caveat, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return caveat->isVisibleTo(&atlas); }, 20'000));
  QStringList texts;
  // The labels are taken from the caveat's parent, so that texts of the same wording elsewhere in
  // the atlas cannot satisfy the checks.
  for (const QLabel* label : caveat->parentWidget()->findChildren<QLabel*>()) texts << label->text();
  for (const char* label : {"CLOSEST TO EARTH", "DISTANCE", "HOHMANN FLIGHT", "EARTH \u2192 MARS", "EST. ARRIVAL",
                            "MARS \u2192 EARTH"}) {
    EXPECT_TRUE(texts.contains(QString::fromUtf8(label))) << label;
  }
  EXPECT_EQ(texts.filter(QRegularExpression(QStringLiteral("^\\d+\\.\\d million km$"))).size(), 1) << texts.join(u'|').toStdString();
  // A day on, the figures stay on screen while the new ones are computed.
  atlas.findChild<QAbstractButton*>(QStringLiteral("stepForward"))->click();
  EXPECT_TRUE(caveat->isVisibleTo(&atlas));
}

// The planet rows, the timelapse controls (spaced 10) and "Reset View" rest
// in their ink and turn to the full ink while the pointer is over them.
TEST_F(AtlasView, ItsControlsTurnToTheHoverColourUnderThePointer) {
  AstronomyWorkspaceModel workspace(KestrelwoodCore::dateFromUnixSeconds(1767268800),
                                    [](const StarMapRequest&) { return StarMapSnapshot{}; });
  AstronomyAtlasView atlas(model(), workspace);
  atlas.resize(1100, 760);
  atlas.show();
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
  using OrvantaTest::pointerEnters, OrvantaTest::pointerLeaves;
  // Dark comes first and light last; the orbit view's checks after the loop rely on the light
  // appearance being left on.
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark);
    model().setUsesDarkDesktopAppearance(dark);
    const QColor ink = DesktopDashboardPalette::forDarkAppearance(dark).ink;
    // The hover colour is pure white or black, not the palette's ink at full strength, so it is
    // written out here for each appearance.
    const QColor full = dark ? QColor(Qt::white) : QColor(Qt::black);

    auto* mars = atlas.findChild<PlanetRow*>(QStringLiteral("planet-Mars"));
    ASSERT_NE(mars, nullptr);
    // At rest the name uses 0.82 of the ink and the longitude 0.42; under the pointer both turn to
    // the same full colour, so the row reads as one control.
    EXPECT_EQ(mars->nameColor(), withAlpha(ink, 0.82));
    EXPECT_EQ(mars->longitudeColor(), withAlpha(ink, 0.42));
    pointerEnters(*mars);
    EXPECT_EQ(mars->nameColor(), full);
    EXPECT_EQ(mars->longitudeColor(), full);
    pointerLeaves(*mars);
    EXPECT_EQ(mars->nameColor(), withAlpha(ink, 0.82));

    for (const char* name : {"stepBack", "playPause", "stepForward", "timelapseNow"}) {
      auto* control = atlas.findChild<HoverButton*>(QString::fromLatin1(name));
      ASSERT_NE(control, nullptr) << name;
      EXPECT_EQ(control->titleColor(), withAlpha(ink, 0.64)) << name;
      pointerEnters(*control);
      EXPECT_EQ(control->titleColor(), full) << name;
      EXPECT_EQ(control->leadingSymbolColor(), full) << name;
      pointerLeaves(*control);
      EXPECT_EQ(control->titleColor(), withAlpha(ink, 0.64)) << name;
    }
  }
  // Frames are given in the atlas's coordinates, so that controls can be compared whatever their
  // parents are.
  const auto frame = [&](const char* name) {
    const auto* widget = atlas.findChild<QWidget*>(QString::fromLatin1(name));
    return QRect(widget->mapTo(&atlas, QPoint()), widget->size());
  };
  // QRect::right() is the last column inside the frame, so one is subtracted to get the free
  // columns between two buttons.
  EXPECT_EQ(frame("playPause").left() - frame("stepBack").right() - 1, 10);
  EXPECT_EQ(frame("stepForward").left() - frame("playPause").right() - 1, 10);

  auto* orbit = atlas.findChild<OrbitView*>(QStringLiteral("orbitView"));
  ASSERT_NE(orbit, nullptr);
  // The capsule offers "Reset View" when the camera is away from its resting pose, so the zoom is
  // changed before painting. The area of the button is known after a paint.
  workspace.setOrbitalZoom(2);
  orbit->grab();  // draws the capsule with "Reset View"
  const QRectF reset = orbit->resetButtonArea();
  ASSERT_FALSE(reset.isEmpty());
  const QColor ink = DesktopDashboardPalette::forDarkAppearance(false).ink;
  EXPECT_EQ(orbit->resetColor(), withAlpha(ink, 0.32));
  // "Reset View" is painted and is no widget of its own, so hover events go to the orbit view,
  // which has to decide from the position whether the pointer is on the words.
  const auto hoverAt = [&](QEvent::Type type, QPointF at) {
    QHoverEvent event(type, at, at, QPointF());
    QCoreApplication::sendEvent(orbit, &event);
  };
  // Forty points above the words the pointer is inside the view but off the button, so the colour
  // must not change yet.
  hoverAt(QEvent::HoverEnter, reset.center() - QPointF(0, 40));
  EXPECT_EQ(orbit->resetColor(), withAlpha(ink, 0.32));
  hoverAt(QEvent::HoverMove, reset.center());
  EXPECT_EQ(orbit->resetColor(), QColor(Qt::black));
  hoverAt(QEvent::HoverLeave, QPointF());
  EXPECT_EQ(orbit->resetColor(), withAlpha(ink, 0.32));
}

TEST_F(AtlasView, TheOrbitViewAndTheStarChartOfferTheirActionsToAssistiveTools) {
  AstronomyWorkspaceModel workspace(KestrelwoodCore::dateFromUnixSeconds(1767268800),
                                    [](const StarMapRequest&) { return StarMapSnapshot{}; });
  AstronomyAtlasView atlas(model(), workspace);
  auto* orbit = atlas.findChild<OrbitView*>(QStringLiteral("orbitView"));
  ASSERT_NE(orbit, nullptr);
  EXPECT_TRUE(orbit->accessibleName().startsWith("Top-down solar system positions for ")) << orbit->accessibleName().toStdString();
  EXPECT_EQ(orbit->accessibleDescription(),
            "Drag around the Sun to rotate, or toward and away from it to tilt. Pinch to zoom. Double-click to reset.");
  QAccessibleInterface* orbitAccess = QAccessible::queryAccessibleInterface(orbit);
  ASSERT_TRUE(orbitAccess && orbitAccess->actionInterface());
  EXPECT_EQ(orbitAccess->actionInterface()->actionNames(), (QStringList{"Zoom In", "Zoom Out", "Reset View"}));
  // The action goes through the accessibility interface, as a screen reader would use it, and has
  // to change the workspace itself. Eleven steps in all run into the upper limit of 3.
  orbitAccess->actionInterface()->doAction("Zoom In");
  EXPECT_DOUBLE_EQ(workspace.orbitalZoom(), 1.2);
  for (int i = 0; i < 10; ++i) orbitAccess->actionInterface()->doAction("Zoom In");
  EXPECT_DOUBLE_EQ(workspace.orbitalZoom(), 3.0);  // clamped

  // Away from the reset pose the hint capsule's "· Reset View" resets it.
  orbit->resize(800, 500);
  orbit->grab();  // draws the capsule
  QTest::mouseClick(orbit, Qt::LeftButton, {}, QPoint(orbit->width() / 2, orbit->height() / 2));
  EXPECT_DOUBLE_EQ(workspace.orbitalZoom(), 3.0);  // a click elsewhere is no reset
  // The planets are chosen in the panel; the canvas only turns, tilts and
  // zooms, and the hint is for assistive technology, not a tooltip.
  EXPECT_TRUE(orbit->toolTip().isEmpty());
  const AstronomyBody before = workspace.selectedBody();
  // Each planet is clicked where it is drawn at present. At zoom 3 some may lie outside the view,
  // and those are skipped because a click there would not belong to the canvas.
  for (const auto& p : KestrelwoodCore::PlanetaryEphemeris::positions(workspace.displayDate())) {
    const QPointF at = orbitScreenPoint(orbit->liveScene(), orbit->size(), p);
    if (orbit->rect().contains(at.toPoint())) QTest::mouseClick(orbit, Qt::LeftButton, {}, at.toPoint());
  }
  EXPECT_EQ(workspace.selectedBody(), before);
  const QRectF reset = orbit->resetButtonArea();
  ASSERT_FALSE(reset.isEmpty());
  // After the hand symbol and the hint, inside the capsule 18 points from the corner.
  EXPECT_GT(reset.left(), 18 + 10 + 9);
  // Unlike QRect, QRectF's bottom is the edge itself, so the capsule's 18-point margin can be
  // compared without a correction.
  EXPECT_EQ(reset.bottom(), orbit->height() - 18);
  QTest::mouseClick(orbit, Qt::LeftButton, {}, reset.center().toPoint());
  EXPECT_DOUBLE_EQ(workspace.orbitalZoom(), 1);
  EXPECT_DOUBLE_EQ(workspace.orbitalYawDegrees(), -18);
  // The model is reset at once; the picture eases there over 0.24 s.
  if (!desktopInterfaceDisablesAnimations()) {
    // The workspace already reads zoom 1 while the drawn scene is still near 3. Where the desktop
    // turns animations off, the scene has to be at rest at once, so this part is skipped and the
    // checks below hold for both.
    EXPECT_TRUE(orbit->isAnimatingReset());
    EXPECT_GT(orbit->liveScene().zoomScale, 2.9);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !orbit->isAnimatingReset(); }, 5000));
  }
  EXPECT_DOUBLE_EQ(orbit->liveScene().zoomScale, 1);
  EXPECT_DOUBLE_EQ(orbit->liveScene().tiltDegrees, 42);

  auto* chart = atlas.findChild<QWidget*>(QStringLiteral("starMapWorkspace"));
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->accessibleName(), "Star chart of the sky above the configured location");
  QAccessibleInterface* chartAccess = QAccessible::queryAccessibleInterface(chart);
  ASSERT_TRUE(chartAccess && chartAccess->actionInterface());
  EXPECT_EQ(chartAccess->actionInterface()->actionNames(), (QStringList{"Reset View", "Zoom In", "Zoom Out"}));
  // The zoom is already at its lower limit of 1, so the action may run but must leave the value
  // alone; the next step in goes to 1.3.
  chartAccess->actionInterface()->doAction("Zoom Out");
  EXPECT_DOUBLE_EQ(workspace.starMap().zoom(), 1);  // never below 1
  chartAccess->actionInterface()->doAction("Zoom In");
  EXPECT_DOUBLE_EQ(workspace.starMap().zoom(), 1.3);
}

// Above 0 degrees it is day, from 0 down to just above -18 twilight, and at -18 exactly night. The
// symbol changes at another altitude, -6, so during the darker part of twilight the moon stands
// beside the twilight text. A latitude or longitude of 0 counts as north or east.
TEST(StarMapInspectorTexts, SkyConditionAndCoordinates) {
  EXPECT_EQ(starMapSkyCondition(0.1), "Daylight · stars shown for reference");
  for (double altitude : {0.0, -6.0, -17.9}) EXPECT_EQ(starMapSkyCondition(altitude), "Twilight · faint stars may be hidden");
  EXPECT_EQ(starMapSkyCondition(-18), "Night sky · clear-horizon chart");
  EXPECT_EQ(starMapSkySymbol(0), "sun.max");
  EXPECT_EQ(starMapSkySymbol(-5.9), "sun.max");
  EXPECT_EQ(starMapSkySymbol(-6), "moon.stars");
  EXPECT_EQ(starMapCoordinatesText(-33.5, -70.25), "33.50° S · 70.25° W");
  EXPECT_EQ(starMapCoordinatesText(0, 0), "0.00° N · 0.00° E");
}

TEST_F(AtlasView, TheInspectorListsTheSkyAndFindsWhatIsTyped) {
  StarMapSnapshot sky;
  // Below -18 degrees, so the inspector has to call this a night sky.
  sky.sunAltitude = -20;
  sky.stars = {{{32349, 0, 0, -1.46, 0, QStringLiteral("Sirius"), QStringLiteral("CMa")}, {5.04, 7.5, {}}},
               {{11767, 0, 0, 1.97, 0, QStringLiteral("Polaris"), QStringLiteral("UMi")}, {-3, 0, {}}}};
  // Orion has one drawn path and Crux has none. In this snapshot that is the difference between a
  // constellation above the horizon and one below it.
  sky.constellations = {{{QStringLiteral("Ori"), QStringLiteral("Orion"), {}}, {}, {{{0, 0}, {1, 1}}}},
                        {{QStringLiteral("Cru"), QStringLiteral("Crux"), {}}, {}, {}}};
  AstronomyWorkspaceModel workspace(KestrelwoodCore::dateFromUnixSeconds(1767268800),
                                    [sky](const StarMapRequest&) { return sky; });
  workspace.setShowsStarMap(true);
  AstronomyAtlasView atlas(model(), workspace);
  // The chart maps its sky once it is seen.
  atlas.show();
  auto* inspector = atlas.findChild<StarMapInspector*>();
  ASSERT_NE(inspector, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace.starMap().snapshot() != nullptr; }, 10'000));
  // Rows are read by their accessible names, which hold both the title and whether the object is
  // up, so one list checks order, content and state. It looks the rows up anew at each call
  // because a search rebuilds them.
  auto rows = [&] {
    QStringList names;
    for (const QAbstractButton* row : inspector->findChildren<QAbstractButton*>(QStringLiteral("starMapResult"))) {
      names << row->accessibleName();
    }
    return names;
  };
  EXPECT_EQ(inspector->findChild<QLabel*>(QStringLiteral("starMapSkyCondition"))->text(), "Night sky · clear-horizon chart");
  // The condition reads as its words, never as the symbol's name.
  EXPECT_TRUE(isHiddenFromAccessibility(*inspector->findChild<QLabel*>(QStringLiteral("starMapSkySymbol"))));
  // An empty search lists the constellations with lines above the horizon.
  EXPECT_EQ(rows(), QStringList{"Orion, Above horizon"});
  // A row's title rests at ink 0.85 and turns to the full ink under the pointer.
  auto* orion = inspector->findChild<HoverButton*>(QStringLiteral("starMapResult"));
  ASSERT_NE(orion, nullptr);
  const QColor ink = DesktopDashboardPalette::forDarkAppearance(model().usesDarkDesktopAppearance()).ink;
  EXPECT_EQ(orion->titleColor(), withAlpha(ink, 0.85));
  OrvantaTest::pointerEnters(*orion);
  EXPECT_EQ(orion->titleColor().rgba(), withAlpha(ink, 1).rgba());
  auto* search = inspector->findChild<QLineEdit*>(QStringLiteral("starMapSearch"));
  // The letter occurs in four names. The constellations come before the stars, and what lies below
  // the horizon is listed too, unlike in the empty search.
  search->setText(QStringLiteral("r"));
  EXPECT_EQ(rows(), (QStringList{"Orion, Above horizon", "Crux, Below horizon", "Sirius, Above horizon",
                                 "Polaris, Below horizon"}));
  search->setText(QStringLiteral("zzz"));
  EXPECT_TRUE(rows().isEmpty());
  EXPECT_NE(inspector->findChild<QLabel*>(QStringLiteral("starMapNoMatch")), nullptr);
  search->setText(QStringLiteral("Sir"));
  // The click that selects redraws the list; the clicked row outlives its own click.
  QPointer<QAbstractButton> clicked;
  // The row is kept in a QPointer, because the list it belongs to is rebuilt by its own click.
  for (QAbstractButton* row : inspector->findChildren<QAbstractButton*>(QStringLiteral("starMapResult"))) {
    if (row->text() == u"Sirius") clicked = row;
  }
  ASSERT_NE(clicked, nullptr);
  clicked->click();
  EXPECT_FALSE(clicked.isNull()) << "the row was deleted inside its own click";
  EXPECT_EQ(rows(), QStringList{"Sirius, Above horizon"});
  // The old row still has to go once the event loop runs; otherwise each selection would leave a
  // hidden row behind.
  EXPECT_TRUE(QTest::qWaitFor([&] { return clicked.isNull(); }, 5'000));
  const auto shown = [&](const char* name) { return inspector->findChild<QLabel*>(QString::fromLatin1(name))->text(); };
  EXPECT_EQ(shown("starMapSelectionTitle"), "Sirius");
  // An altitude of 5.04 is shown with a sign and one decimal, and the azimuth with three digits
  // before the point, so 7.5 reads 007.5.
  EXPECT_EQ(shown("starMapSelectionPosition"), "ALT +5.0°   AZ 007.5°");
  EXPECT_EQ(shown("starMapSelection"), "Magnitude -1.46 · Above horizon");

  // A search set elsewhere, as the assistant's, shows in the field.
  workspace.starMap().setQuery(QStringLiteral("Orion"));
  // The field takes over a query set on the state, and the state still holds it afterwards:
  // writing to the field has not sent something else back.
  EXPECT_EQ(search->text(), "Orion");
  EXPECT_EQ(workspace.starMap().query(), "Orion");
  EXPECT_EQ(rows(), QStringList{"Orion, Above horizon"});
}

// The picker writes the place's wall clock in the user's locale, the year
// in full and to the minute; a place whose zone is unknown works in the
// computer's zone and names no abbreviation, never the computer's.
TEST_F(AtlasView, TheObservingTimeIsThePlacesWallClock) {
  const QLocale before;
  // The deleter runs when this pointer goes out of scope, though it holds null. The old locale is
  // therefore restored even when an ASSERT leaves the test early.
  const std::shared_ptr<void> restore(nullptr, [before](void*) { QLocale::setDefault(before); });
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  model().setWeatherTimeZoneIdentifier(QStringLiteral("Asia/Tokyo"));
  AstronomyWorkspaceModel workspace(KestrelwoodCore::dateFromUnixSeconds(1767268800),  // 2026-01-01T12:00Z
                                    [](const StarMapRequest&) { return StarMapSnapshot{}; });
  workspace.setShowsStarMap(true);
  AstronomyAtlasView atlas(model(), workspace);
  auto* edit = atlas.findChild<QDateTimeEdit*>(QStringLiteral("observingTime"));
  ASSERT_NE(edit, nullptr);
  // 12:00 UTC is 21:00 in Tokyo, nine hours ahead, whatever zone the computer uses.
  EXPECT_EQ(edit->time(), QTime(21, 0));
  EXPECT_EQ(edit->displayFormat(), QStringLiteral("dd.MM.yyyy HH:mm"));
  {
    // A locale whose short time has seconds shows the minute.
    QLocale::setDefault(QLocale::c());
    // A second atlas is built because this check needs the other locale from the start; the first
    // one keeps its German format.
    AstronomyAtlasView plain(model(), workspace);
    EXPECT_EQ(plain.findChild<QDateTimeEdit*>(QStringLiteral("observingTime"))->displayFormat(),
              QStringLiteral("d MMM yyyy HH:mm"));
  }
  // The clock symbol leads the bar.
  auto* clock = atlas.findChild<QLabel*>(QStringLiteral("observingSymbol"));
  ASSERT_NE(clock, nullptr);
  EXPECT_FALSE(clock->pixmap().isNull());
  auto* bar = edit->parentWidget()->layout();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->indexOf(clock), 0);
  // The picker shows its title, which is also what a reader calls it.
  auto* title = atlas.findChild<QLabel*>(QStringLiteral("observingTitle"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(bar->indexOf(title), 1);
  EXPECT_EQ(bar->indexOf(edit), 2);
  EXPECT_EQ(title->text(), QStringLiteral("Observing time"));
  EXPECT_EQ(edit->accessibleName(), QStringLiteral("Observing time"));
  EXPECT_EQ(atlas.findChild<QLabel*>(QStringLiteral("observingZone"))->text(), QStringLiteral("JST"));
  // The value is marked as UTC, but the picker reads its digits as the place's wall clock. A value
  // in the computer's zone could fall into that zone's clock change and be shifted.
  edit->setDateTime(QDateTime(QDate(2026, 1, 2), QTime(6, 0), Qt::UTC));
  // 06:00 in Tokyo is 21:00 UTC the day before.
  EXPECT_EQ(KestrelwoodCore::unixSeconds(workspace.referenceDate()), 1767268800 + 9 * 3600);
  EXPECT_FALSE(workspace.followsCurrentDate());
  model().setWeatherTimeZoneIdentifier(QStringLiteral("Nowhere/Unknown"));
  // The expected time is the same instant in the computer's zone, worked out by Qt, so the test
  // holds on a machine in any zone.
  const QDateTime local = QDateTime::fromSecsSinceEpoch(1767268800 + 9 * 3600).toLocalTime();
  EXPECT_EQ(edit->time(), QTime(local.time().hour(), local.time().minute()));
  EXPECT_EQ(atlas.findChild<QLabel*>(QStringLiteral("observingZone"))->text(), QString());
}

// Reduce Motion turning on while the atlas is shown stops the timelapse;
// turning off, or being on when the atlas appears, does not. The setting is
// watched only while the atlas is shown: hidden, nothing wakes for it.
TEST_F(AtlasView, ReduceMotionTurningOnWhileShownPausesAndIsWatchedOnlyWhileShown) {
  // Counts itself up when built and down when destroyed, so `live` tells whether the atlas holds a
  // watch at that moment.
  struct Watch final : DesktopAnimationsWatch {
    explicit Watch(int& live) : live_(live) { ++live_; }
    ~Watch() override { --live_; }
    int& live_;
  };
  int live = 0;
  std::function<void(bool)> changed;
  AstronomyWorkspaceModel workspace(KestrelwoodCore::dateFromUnixSeconds(1767268800),
                                    [](const StarMapRequest&) { return StarMapSnapshot{}; });
  // Stands in for the system setting: it keeps the atlas's callback, so the test can report a
  // change when it likes, and returns the counted watch.
  AstronomyAtlasView atlas(model(), workspace, nullptr, [&](std::function<void(bool)> report) {
    changed = std::move(report);
    return std::make_unique<Watch>(live);
  });
  // Building the atlas is not enough to start the watch; it begins with show() and ends with
  // hide().
  EXPECT_EQ(live, 0);
  atlas.show();
  ASSERT_EQ(live, 1);
  ASSERT_TRUE(changed);
  auto* play = atlas.findChild<QAbstractButton*>(QStringLiteral("playPause"));
  ASSERT_NE(play, nullptr);
  workspace.play();
  // A report that Reduce Motion is off must leave a running timelapse alone.
  changed(false);
  EXPECT_TRUE(workspace.isPlaying());
  changed(true);
  EXPECT_FALSE(workspace.isPlaying());
  EXPECT_FALSE(play->isEnabled());
  changed(false);
  // Turning the setting off makes the button usable again, but playback stays stopped until the
  // user starts it.
  EXPECT_TRUE(play->isEnabled());
  EXPECT_FALSE(workspace.isPlaying());
  atlas.hide();
  EXPECT_EQ(live, 0);
}

// Each astronomy view switched while shown draws what one built in that
// state draws.
TEST_F(AtlasView, EachViewSwitchedWhileShownLooksAsOneBuiltFresh) {
  model().setWeatherLocationName(QStringLiteral("Tokyo, Japan"));
  model().setWeatherTimeZoneIdentifier(QStringLiteral("Asia/Tokyo"));
  SCOPED_TRACE("moon card");
  OrvantaTest::expectSwitchedAsBuiltFresh(model(), [&](QWidget& panel) { return new MoonDashboardView(model(), &panel); },
                                          {340, 190});
  SCOPED_TRACE("moon expanded");
  OrvantaTest::expectSwitchedAsBuiltFresh(model(), [&](QWidget& panel) { return new MoonExpandedView(model(), &panel); },
                                          {700, 700});
  // Two equal workspaces are made, so the atlas that is switched and the one built fresh share no
  // state. Both are put on the same tab before the first view exists.
  for (const bool stars : {false, true}) {
    SCOPED_TRACE(stars ? "star map" : "solar system");
    AstronomyWorkspaceModel live(KestrelwoodCore::dateFromUnixSeconds(1767268800),
                                 [](const StarMapRequest&) { return StarMapSnapshot{}; });
    AstronomyWorkspaceModel fresh(KestrelwoodCore::dateFromUnixSeconds(1767268800),
                                  [](const StarMapRequest&) { return StarMapSnapshot{}; });
    for (auto* workspace : {&live, &fresh}) workspace->setShowsStarMap(stars);
    // The builder's first call makes the atlas that will be switched and gets `live`; later calls
    // get `fresh`. The flag is changed inside the builder, because the helper calls it without
    // saying which view it wants.
    bool first = true;
    OrvantaTest::expectSwitchedAsBuiltFresh(model(), [&](QWidget& panel) {
      auto* atlas = new AstronomyAtlasView(model(), first ? live : fresh, &panel);
      first = false;
      return atlas;
    }, {1100, 760});
  }
}

// How far `text` over `ground` stands out, 1 to 21, the text's alpha laid
// over the ground first.
static double contrastOver(const QColor& text, const QColor& ground) {
  // Relative luminance as WCAG defines it: each sRGB channel is made linear and then weighted by
  // how bright the eye finds it.
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  // Half-transparent white on black is first mixed to mid grey, with a luminance of about 0.21. It
  // is that mixed colour which is compared with the ground, giving about 5.3 instead of the 21 of
  // opaque white.
  const double a = text.alphaF();
  const QColor laid = QColor::fromRgbF(text.redF() * a + ground.redF() * (1 - a), text.greenF() * a + ground.greenF() * (1 - a),
                                       text.blueF() * a + ground.blueF() * (1 - a));
  const double one = luminance(laid), two = luminance(ground);
  // The lighter of the two goes on top, so the order of the colours does not matter and equal
  // colours give 1.
  return (std::max(one, two) + 0.05) / (std::min(one, two) + 0.05);
}

// The observing-time bar keeps the system's 11-point text at every text
// size; its field and the inspector's search field stay readable with a
// query typed, light → dark → light; its buttons take the hover colour.
TEST_F(AtlasView, TheObservingBarAndTheSearchFieldReadInBothAppearances) {
  AstronomyWorkspaceModel workspace(KestrelwoodCore::dateFromUnixSeconds(1767268800),
                                    [](const StarMapRequest&) { return StarMapSnapshot{}; });
  workspace.setShowsStarMap(true);
  AstronomyAtlasView atlas(model(), workspace);
  auto* edit = atlas.findChild<QDateTimeEdit*>(QStringLiteral("observingTime"));
  auto* search = atlas.findChild<QLineEdit*>(QStringLiteral("starMapSearch"));
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(search, nullptr);
  search->setText(QStringLiteral("Sirius"));
  // The reference font is fixed at 11 and does not follow the text size, which is set to both ends
  // of its range below.
  const QFont eleven = fixedFont(11, QFont::Normal);
  for (const AppFontSize size : {AppFontSize::small, AppFontSize::extraLarge}) {
    model().setAppFontSize(size);
    for (const char* name : {"observingTime", "observingZone", "hourBack", "observingNow", "hourForward"}) {
      auto* widget = atlas.findChild<QWidget*>(QString::fromLatin1(name));
      ASSERT_NE(widget, nullptr) << name;
      // A QFont is sized in pixels or in points and reports -1 for the other, so both are compared
      // to be sure that the size is given the same way.
      EXPECT_EQ(widget->font().pixelSize(), eleven.pixelSize()) << name;
      EXPECT_EQ(widget->font().pointSizeF(), eleven.pointSizeF()) << name;
    }
  }
  // Light comes back at the end to catch colours that were set for the dark appearance and not set
  // again.
  for (const bool dark : {false, true, false}) {
    SCOPED_TRACE(dark);
    model().setUsesDarkDesktopAppearance(dark);
    for (const QWidget* field : {static_cast<QWidget*>(edit), static_cast<QWidget*>(search)}) {
      const QPalette& colours = field->palette();
      // 4.5 is the WCAG minimum for normal text. The field's own palette is read, since that is
      // what it paints the typed query with.
      EXPECT_GE(contrastOver(colours.color(QPalette::Text), colours.color(QPalette::Base)), 4.5)
          << field->objectName().toStdString();
    }
    const QColor ink = DesktopDashboardPalette::forDarkAppearance(dark).ink;
    for (const char* name : {"hourBack", "observingNow", "hourForward"}) {
      auto* button = atlas.findChild<HoverButton*>(QString::fromLatin1(name));
      ASSERT_NE(button, nullptr) << name;
      EXPECT_EQ(button->titleColor(), withAlpha(ink, 0.82)) << name;
      OrvantaTest::pointerEnters(*button);
      EXPECT_EQ(button->titleColor(), ink) << name;
      OrvantaTest::pointerLeaves(*button);
    }
  }
}

// DAY, MONTH and YEAR read whole in the 150-point picker at every text size.
TEST_F(AtlasView, TheSpeedPickerShowsItsLabelsWholeAtEveryTextSize) {
  AstronomyWorkspaceModel workspace(KestrelwoodCore::dateFromUnixSeconds(1767268800),
                                    [](const StarMapRequest&) { return StarMapSnapshot{}; });
  AstronomyAtlasView atlas(model(), workspace);
  atlas.resize(1100, 760);
  atlas.show();
  // The picker's width is fixed at 150 points, so larger text cannot be answered with more room;
  // the labels have to fit by their own font.
  for (const AppFontSize size : {AppFontSize::small, AppFontSize::standard, AppFontSize::large, AppFontSize::extraLarge}) {
    model().setAppFontSize(size);
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    for (const char* name : {"speed-day", "speed-month", "speed-year"}) {
      auto* segment = atlas.findChild<DesktopPaintedButton*>(QString::fromLatin1(name));
      ASSERT_NE(segment, nullptr) << name;
      // Measured with the font the segment really uses, plus 4 points, so a label that only just
      // fits still counts as too wide.
      const int needed = QFontMetrics(segment->font()).horizontalAdvance(segment->text()) + 4;
      EXPECT_LE(needed, segment->width()) << name << " at " << static_cast<int>(size);
    }
  }
}

// The zoom row's buttons are plain hover buttons that keep their steps.
TEST_F(AtlasView, TheInspectorsZoomRowTakesTheHoverLookAndKeepsItsSteps) {
  AstronomyWorkspaceModel workspace(KestrelwoodCore::dateFromUnixSeconds(1767268800),
                                    [](const StarMapRequest&) { return StarMapSnapshot{}; });
  workspace.setShowsStarMap(true);
  AstronomyAtlasView atlas(model(), workspace);
  const QColor ink = DesktopDashboardPalette::forDarkAppearance(model().usesDarkDesktopAppearance()).ink;
  // The buttons rest at 0.85 of the ink and turn, with their symbols, to the full ink. The pointer
  // is taken away again so that each one starts from rest.
  for (const char* name : {"starMapZoomOut", "starMapZoomIn", "starMapResetView"}) {
    auto* button = atlas.findChild<HoverButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    EXPECT_EQ(button->titleColor(), withAlpha(ink, 0.85)) << name;
    OrvantaTest::pointerEnters(*button);
    EXPECT_EQ(button->titleColor(), ink) << name;
    EXPECT_EQ(button->leadingSymbolColor(), ink) << name;
    OrvantaTest::pointerLeaves(*button);
  }
  auto& stars = workspace.starMap();
  atlas.findChild<HoverButton*>(QStringLiteral("starMapZoomIn"))->click();
  EXPECT_DOUBLE_EQ(stars.zoom(), 1.3);
  // One step out from 1.3 is back at 1; the second click meets the lower limit and changes
  // nothing.
  atlas.findChild<HoverButton*>(QStringLiteral("starMapZoomOut"))->click();
  atlas.findChild<HoverButton*>(QStringLiteral("starMapZoomOut"))->click();
  EXPECT_DOUBLE_EQ(stars.zoom(), 1);
  // The steps multiply by 1.3: five reach 3.71 and the sixth passes 4 and is held there. Adding
  // 0.3 each time would have stopped at 3.4 after eight clicks.
  for (int i = 0; i < 8; ++i) atlas.findChild<HoverButton*>(QStringLiteral("starMapZoomIn"))->click();
  EXPECT_DOUBLE_EQ(stars.zoom(), 4);
  atlas.findChild<HoverButton*>(QStringLiteral("starMapResetView"))->click();
  EXPECT_DOUBLE_EQ(stars.zoom(), 1);
}

// The planet panel's and the timelapse's texts at their sizes, trackings and
// inks, following the text size; the Mars section's three states.
TEST_F(AtlasView, PanelTextsTakeTheirLooksAndTheMarsSectionShowsProgressWhilePaused) {
  AstronomyWorkspaceModel workspace(KestrelwoodCore::dateFromUnixSeconds(1767268800),
                                    [](const StarMapRequest&) { return StarMapSnapshot{}; });
  workspace.selectBody(AstronomyBody::earth);
  AstronomyAtlasView atlas(model(), workspace);
  const QColor ink = DesktopDashboardPalette::forDarkAppearance(model().usesDarkDesktopAppearance()).ink;
  // One row for each text: object name, nominal size, weight, tracking and the share of the ink. A
  // negative ink skips the colour check, for a widget that colours itself in another way.
  struct Case {
    const char* name;
    double points;
    QFont::Weight weight;
    double tracking;
    double ink;  // below 0: not its own
  };
  // The expected font is built from the model's present text size at each call, so the same table
  // can be checked again after the size changes.
  const auto check = [&](const std::vector<Case>& cases) {
    for (const auto& c : cases) {
      auto* widget = atlas.findChild<QWidget*>(QString::fromLatin1(c.name));
      ASSERT_NE(widget, nullptr) << c.name;
      EXPECT_EQ(widget->font(), atlasTextFont(c.points, c.weight, c.tracking, model().appFontSize())) << c.name;
      if (c.ink >= 0) EXPECT_EQ(widget->palette().color(QPalette::WindowText), withAlpha(ink, c.ink)) << c.name;
    }
  };
  const std::vector<Case> earth{{"planetFootnote", 6, QFont::Bold, 0.55, 0.27},
                                {"planetDetailsTitle", 12, QFont::Light, 1.2, 0.82},
                                {"detailRowLabel", 7, QFont::Bold, 0, 0.36},
                                {"detailRowValue", 7, QFont::Bold, 0, 0.82},
                                {"moonHeading", 8, QFont::Bold, 0.9, 0.42},
                                {"timelapseEarliest", 6, QFont::Bold, 0.65, 0.28},
                                {"timelapseOffset", 6, QFont::Bold, 0.65, 0.28},
                                {"timelapseLatest", 6, QFont::Bold, 0.65, 0.28},
                                {"timelapseNow", 8, QFont::Bold, 0, -1}};
  check(earth);
  auto* divider = atlas.findChild<QWidget*>(QStringLiteral("moonDivider"));
  ASSERT_NE(divider, nullptr);
  // Three points above and below the line belong to the divider's own layout, so its spacing goes
  // where the divider goes.
  EXPECT_EQ(divider->layout()->contentsMargins(), QMargins(0, 3, 0, 3));
  auto* line = divider->findChild<QFrame*>();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->palette().color(QPalette::Window), withAlpha(ink, 0.08));
  model().setAppFontSize(AppFontSize::extraLarge);
  check(earth);  // the looks follow the text size

  // Playback starts before Mars is chosen, so the section opens in the state where nothing is
  // calculated and shows the notice instead of progress.
  workspace.play();
  workspace.selectBody(AstronomyBody::mars);
  check({{"marsHeading", 8, QFont::Bold, 0.9, 0.42}, {"marsDetails", 7, QFont::Bold, 0, 0.32},
         {"marsCaveat", 6, QFont::Bold, 0.45, 0.25}});
  ASSERT_NE(atlas.findChild<QWidget*>(QStringLiteral("marsDivider")), nullptr);
  auto* progress = atlas.findChild<QWidget*>(QStringLiteral("marsProgress"));
  auto* notice = atlas.findChild<QLabel*>(QStringLiteral("marsDetails"));
  ASSERT_TRUE(progress && notice);
  EXPECT_EQ(notice->text(), "PAUSE TO CALCULATE WINDOWS");
  EXPECT_TRUE(notice->isVisibleTo(&atlas));
  EXPECT_FALSE(progress->isVisibleTo(&atlas));
  // Pausing asks for the figures. Until they arrive the progress takes the notice's place, read
  // here before the event loop can deliver a result; the caveat then replaces the progress.
  workspace.pause();
  EXPECT_FALSE(notice->isVisibleTo(&atlas));
  EXPECT_TRUE(progress->isVisibleTo(&atlas));  // until the figures arrive
  const auto* caveat = atlas.findChild<QLabel*>(QStringLiteral("marsCaveat"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return caveat->isVisibleTo(&atlas); }, 20'000));
  EXPECT_FALSE(progress->isVisibleTo(&atlas));
}

}  // namespace
}  // namespace Orvanta

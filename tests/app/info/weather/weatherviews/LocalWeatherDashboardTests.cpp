// The dashboard's forecast timing on a manual clock (a handed-in forecast
// shows at once and is refreshed when it is 3 hours old), its states after
// failures, the hourly fetch for JMA places only, which map each layer
// shows, and the workspace's map size and the model's caches.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QEnterEvent>
#include <QToolButton>

#include <functional>

#include "app/info/weather/views/ApplePrecipitationTimelineView.h"
#include "app/info/weather/views/GFSWindMapView.h"
#include "app/info/weather/views/JMAPrecipitationRadarView.h"
#include "app/info/weather/views/LocalWeatherDashboardView.h"
#include "app/info/weather/views/WeatherLocationButton.h"
#include "app/info/weather/views/WeatherWarningsView.h"
#include "app/info/weather/views/WeatherWorkspaceView.h"
#include "app/info/weather-maps/GFSWindField.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/module-views/DesktopModuleTitle.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/model/DesktopContentMetrics.h"
#include "app/kit/geometry/DesktopColumnGeometry.h"
#include "app/kit/cards/ModuleCard.h"
#include "app/kit/cards/ModuleDiscoveryViews.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/kit/module-views/WeatherWorkspaceRow.h"
#include "app/support/EventWait.h"
#include "app/support/ModelFixture.h"
#include "WeatherDashboardScript.h"
#include "app/support/FreshViewComparison.h"

using namespace Orvanta;
using State = LocalWeatherDashboardView::LoadState;

namespace {

ServerlessWeatherForecast tokyoForecast(const QDateTime& now) {
  JMAForecast forecast;
  forecast.areaName = QStringLiteral("東京地方");
  forecast.areaEnglishName = QStringLiteral("Tokyo");
  forecast.publishingOffice = QStringLiteral("気象庁");
  forecast.issuedAt = now.addSecs(-3600);
  forecast.periods = {{now, QStringLiteral("200"), QStringLiteral("くもり")}};
  forecast.hourly = {{now.addSecs(600), QStringLiteral("くもり"), 18.0, 20}};
  forecast.precipitationPeriods = {{now, now.addSecs(6 * 3600), 20}};
  return {forecast};
}

ServerlessWeatherForecast parisForecast(const QDateTime& now) {
  AppleWeatherForecast forecast;
  forecast.currentTemperatureCelsius = 11;
  forecast.currentCondition = QStringLiteral("Cloudy");
  forecast.hourly = {{now.addSecs(3600), QStringLiteral("Rain"), QStringLiteral("cloud.rain"), 10, 60}};
  forecast.daily = {{now, QStringLiteral("Rain"), QStringLiteral("cloud.rain"), 12, 6}};
  return {forecast};
}

class WeatherDashboard : public OrvantaTest::ModelFixture {
 protected:
  OrvantaTest::WeatherDashboardScript script;

  LocalWeatherDashboardInputs tokyoInputs() {
    LocalWeatherDashboardInputs inputs;
    inputs.locationName = QStringLiteral("Tokyo, Japan");
    inputs.latitude = 35.68;
    inputs.longitude = 139.77;
    inputs.timeZoneIdentifier = QStringLiteral("Asia/Tokyo");
    inputs.mapSize = LocalWeatherDashboardView::cardMapSize;
    return inputs;
  }

  std::unique_ptr<LocalWeatherDashboardView> shown(LocalWeatherDashboardInputs inputs) {
    auto view = std::make_unique<LocalWeatherDashboardView>(script.services(), model().defaults(), std::move(inputs));
    view->resize(360, 600);
    view->show();
    QCoreApplication::processEvents();
    return view;
  }
};

}  // namespace

TEST_F(WeatherDashboard, AHandedInForecastWaitsOutItsThreeHours) {
  struct Case {
    const char* name;
    std::optional<double> fetchedHoursAgo;  // none: no fetch time
    bool refreshesData;
    State shownFirst;
    int callsAtOnce;
    double firstRequestAfter;  // seconds; 0 for none expected later
  };
  for (const auto& c : {Case{"1 h old", 1, true, State::loaded, 0, 7200},
                        Case{"4 h old", 4, true, State::loaded, 1, 0},
                        Case{"no fetch time", std::nullopt, true, State::loading, 1, 0}}) {
    script = {};
    auto inputs = tokyoInputs();
    inputs.initialForecast = tokyoForecast(script.now);
    if (c.fetchedHoursAgo) inputs.initialForecastFetchedAt = script.now.addSecs(qint64(-*c.fetchedHoursAgo * 3600));
    inputs.refreshesData = c.refreshesData;
    script.forecastGate.emplace();  // the first answer waits, so the state before it shows
    auto view = shown(std::move(inputs));
    EXPECT_EQ(view->state(), c.shownFirst) << c.name;
    EXPECT_EQ(script.forecastCalls, c.callsAtOnce) << c.name;
    if (c.firstRequestAfter > 0) {
      script.advance(c.firstRequestAfter - 1);
      EXPECT_EQ(script.forecastCalls, 0) << c.name;
      script.advance(1);
      EXPECT_EQ(script.forecastCalls, 1) << c.name;
      EXPECT_EQ(view->state(), State::loaded) << c.name;
    }
    script.forecastGate->open();
  }
}

TEST_F(WeatherDashboard, ShownAgainItKeepsTheNewerForecastAndWaitsFromItsFetch) {
  auto inputs = tokyoInputs();
  inputs.initialForecast = tokyoForecast(script.now.addSecs(-4 * 3600));
  inputs.initialForecastFetchedAt = script.now.addSecs(-4 * 3600);
  const auto fresh = tokyoForecast(script.now);
  script.forecasts = {fresh};
  auto view = shown(std::move(inputs));
  ASSERT_EQ(script.forecastCalls, 1);
  EXPECT_EQ(script.forecastZone, "Asia/Tokyo");  // WeatherKit's days are the place's
  ASSERT_EQ(view->forecast(), fresh);
  view->hide();
  script.advance(3600);
  view->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(view->forecast(), fresh);  // not the handed-in one
  EXPECT_EQ(script.forecastCalls, 1);  // two of its three hours are left
  script.advance(2 * 3600);
  EXPECT_EQ(script.forecastCalls, 2);
}

TEST_F(WeatherDashboard, TheDayPopoverFitsItsContentAndItsScreen) {
  auto inputs = tokyoInputs();
  inputs.initialForecast = tokyoForecast(script.now);
  inputs.initialForecastFetchedAt = script.now;
  auto view = shown(std::move(inputs));
  const QRect screen = view->screen()->availableGeometry();
  // Low on the screen: a popover placed below would leave it.
  view->move(screen.left() + 10, screen.bottom() - 120);
  QCoreApplication::processEvents();
  view->selectDay(script.now);
  auto* popover = view->findChild<QWidget*>(QStringLiteral("weatherDayPopover"));
  ASSERT_NE(popover, nullptr);
  ASSERT_NE(view->dayDetail(), nullptr);
  auto fits = [&] {
    // The offscreen platform shows a window up to 2 pixels from where it was moved.
    EXPECT_TRUE(screen.adjusted(0, 0, 2, 2).contains(popover->geometry())) << popover->y() << "+" << popover->height();
    EXPECT_EQ(popover->height(), popover->sizeHint().height());
    EXPECT_EQ(view->dayDetail()->layout()->count(), 1);  // one body in the layout, the replaced one gone from it
  };
  fits();
  // A rebuild (the hourly answer) leaves one body in the popover, not two.
  view->dayDetail()->setHourly(std::nullopt, true);
  QCoreApplication::processEvents();
  fits();
}

// A new appearance or text size restyles the open day popover in place, as
// one opened fresh in that state; it does not close.
TEST_F(WeatherDashboard, TheDayPopoverStaysOpenThroughANewLook) {
  auto inputs = tokyoInputs();
  inputs.initialForecast = parisForecast(script.now);
  inputs.initialForecastFetchedAt = script.now;
  auto view = shown(std::move(inputs));
  const auto look = [&] {
    auto* popover = view->findChild<QWidget*>(QStringLiteral("weatherDayPopover"));
    auto* headline = popover ? popover->findChild<QLabel*>(QStringLiteral("weatherDayHeadline")) : nullptr;
    return std::tuple{popover, headline ? headline->font().pointSizeF() : 0.0, popover ? popover->height() : 0};
  };
  view->selectDay(script.now);
  QPointer<QWidget> opened = std::get<0>(look());
  ASSERT_TRUE(opened);
  for (const auto& [dark, scale] : {std::pair{false, 1.36}, std::pair{true, 0.88}}) {
    view->setAppearance(DesktopDashboardPalette::forDarkAppearance(dark), scale);
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    ASSERT_TRUE(opened && opened->isVisible()) << scale;
    const auto [switched, switchedHeadline, switchedHeight] = look();
    EXPECT_EQ(switched, opened.data());
    EXPECT_DOUBLE_EQ(switchedHeadline, QApplication::font().pointSizeF() * scale);
    view->selectDay(script.now);  // a fresh one in its place
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    const auto [fresh, freshHeadline, freshHeight] = look();
    EXPECT_DOUBLE_EQ(switchedHeadline, freshHeadline) << scale;
    EXPECT_EQ(switchedHeight, freshHeight) << scale;
    opened = fresh;
  }
  opened->close();
}

TEST_F(WeatherDashboard, WithoutRefreshingItNeverAsks) {
  auto inputs = tokyoInputs();
  inputs.refreshesData = false;
  auto view = shown(std::move(inputs));
  script.advance(4 * 3600);
  EXPECT_EQ(view->state(), State::loading);
  EXPECT_EQ(script.forecastCalls, 0);
}

TEST_F(WeatherDashboard, AFailureShowsOnlyWhileNothingIsOnScreen) {
  std::vector<QDateTime> reported;
  auto inputs = tokyoInputs();
  inputs.locationModel = &model();
  inputs.onForecastUpdate = [&](const ServerlessWeatherForecast&, const QDateTime& at) { reported.push_back(at); };
  script.forecasts = {std::unexpected(script.failure()), tokyoForecast(script.now),
                      std::unexpected(script.failure())};
  auto view = shown(std::move(inputs));
  EXPECT_EQ(view->state(), State::failed);
  // Only the status row and the way to a place: the failure is not put in words.
  EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("weatherFailureText")), nullptr);
  const auto labels = view->findChildren<QLabel*>();
  for (auto* label : labels) EXPECT_NE(label->text(), localizedDescription(script.failure()));
  ASSERT_NE(view->findChild<ModuleSettingsButton*>(), nullptr);
  EXPECT_EQ(view->findChild<ModuleSettingsButton*>()->button()->text(), QStringLiteral("Choose a location"));
  EXPECT_TRUE(reported.empty());
  EXPECT_EQ(view->map(), nullptr);

  script.advance(3 * 3600);  // the same 3-hour wait after a failure
  EXPECT_EQ(view->state(), State::loaded);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], script.now);
  EXPECT_EQ(view->forecastRevision(), 1);

  script.advance(3 * 3600);
  EXPECT_EQ(script.forecastCalls, 3);
  EXPECT_EQ(view->state(), State::loaded);  // the old forecast stays
  EXPECT_EQ(view->findChild<ModuleSettingsButton*>(), nullptr);

  view->hide();  // nothing wakes while hidden
  script.advance(10 * 3600);
  EXPECT_EQ(script.forecastCalls, 3);
}

// The texts with no colour of their own, the way to a place and the
// warnings' line, take the card's ink and follow the appearance; the way
// to a place is set as a caption.
TEST_F(WeatherDashboard, TheWayToAPlaceAndTheWarningsTakeTheCardsInk) {
  auto inputs = tokyoInputs();
  inputs.locationModel = &model();
  inputs.palette = DesktopDashboardPalette::forDarkAppearance(true);
  script.forecasts = {std::unexpected(script.failure())};
  auto view = shown(std::move(inputs));
  ASSERT_EQ(view->state(), State::failed);
  for (const auto& [dark, scale] : {std::pair{true, 1.0}, std::pair{false, 1.3}}) {
    const QColor ink = DesktopDashboardPalette::forDarkAppearance(dark).ink;
    view->setAppearance(DesktopDashboardPalette::forDarkAppearance(dark), scale);
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    const QAbstractButton* choose = view->findChild<ModuleSettingsButton*>()->button();
    EXPECT_EQ(choose->palette().color(QPalette::ButtonText), ink) << dark;
    EXPECT_EQ(choose->font(), fixedFont(10 * scale, QFont::Normal));
    const auto* warnings = view->findChild<WeatherWarningsView*>();
    ASSERT_NE(warnings, nullptr);
    int lines = 0;
    for (const QLabel* label : warnings->findChildren<QLabel*>()) {
      if (label->text().isEmpty() || !label->isVisibleTo(view.get())) continue;
      ++lines;
      EXPECT_EQ(label->palette().color(QPalette::WindowText), ink) << label->text().toStdString() << " dark " << dark;
    }
    EXPECT_GT(lines, 0);
  }
}

TEST_F(WeatherDashboard, FetchesHourlyDataOnlyForJMAPlacesOnTheHourlyInterval) {
  struct Case {
    const char* name;
    bool jma;
    WeatherForecastInterval interval;
    int hourlyCalls;
  };
  for (const auto& c : {Case{"JMA, 1 hour", true, WeatherForecastInterval::hourly, 1},
                        Case{"JMA, 3 hours", true, WeatherForecastInterval::threeHourly, 0},
                        Case{"Apple, 1 hour", false, WeatherForecastInterval::hourly, 0}}) {
    script = {};
    storeWeatherForecastInterval(model().defaults(), c.interval);
    script.hourly = {std::get<AppleWeatherForecast>(parisForecast(script.now).forecast)};
    script.forecasts = {c.jma ? tokyoForecast(script.now) : parisForecast(script.now)};
    auto view = shown(tokyoInputs());
    EXPECT_EQ(script.hourlyCalls, c.hourlyCalls) << c.name;
    EXPECT_EQ(view->hourlyForecast().has_value(), c.hourlyCalls > 0) << c.name;
    EXPECT_TRUE(view->hourlyTaskID().startsWith(view->placeKey() + u':')) << c.name;
  }
  // A failed hourly fetch falls back; Retry asks again.
  script = {};
  storeWeatherForecastInterval(model().defaults(), WeatherForecastInterval::hourly);
  script.forecasts = {tokyoForecast(script.now)};
  auto view = shown(tokyoInputs());
  EXPECT_TRUE(view->hourlyFailed());
  EXPECT_EQ(view->findChildren<QWidget*>(QStringLiteral("weatherThreeHourSection")).size(), 1);
  view->retryHourlyForecast();
  EXPECT_EQ(script.hourlyCalls, 2);
}

TEST_F(WeatherDashboard, ShowsTheMapOfTheStoredLayer) {
  struct Case {
    const char* name;
    bool jma;
    WeatherMapLayer layer;
    const char* map;
  };
  for (const auto& c : {Case{"JMA radar", true, WeatherMapLayer::precipitation, "jmaPrecipitationRadar"},
                        Case{"Apple timeline", false, WeatherMapLayer::precipitation, "applePrecipitationTimeline"},
                        Case{"JMA wind", true, WeatherMapLayer::hybrid, "gfsWindMap"},
                        Case{"Apple wind", false, WeatherMapLayer::wind, "gfsWindMap"}}) {
    script = {};
    storeWeatherMapLayer(model().defaults(), c.layer);
    script.forecasts = {c.jma ? tokyoForecast(script.now) : parisForecast(script.now)};
    auto view = shown(tokyoInputs());
    ASSERT_NE(view->map(), nullptr) << c.name;
    EXPECT_EQ(view->map()->objectName(), c.map) << c.name;
  }
  // The compact card's timeline is 66 points high.
  auto timeline = [&] {
    script = {};
    storeWeatherMapLayer(model().defaults(), WeatherMapLayer::precipitation);
    script.forecasts = {parisForecast(script.now)};
    return shown(tokyoInputs());
  }();
  auto* bars = timeline->findChild<QWidget*>(QStringLiteral("precipitationBars"));
  ASSERT_NE(bars, nullptr);
  EXPECT_EQ(bars->height(), 66);
}

using WeatherWorkspace = WeatherDashboard;

TEST(WeatherWorkspaceMap, IsSizedFromItsSpace) {
  struct Case {
    QSizeF space;
    bool fullDesktop;
    QSizeF map;
  };
  for (const auto& c : {Case{{400, 500}, true, {336, 280}}, Case{{400, 500}, false, {400, 280}},
                        Case{{50, 900}, true, {1, 540}}, Case{{0, 0}, false, {1, 280}}}) {
    EXPECT_EQ(WeatherWorkspaceView::mapSize(c.space, c.fullDesktop), c.map) << c.space.width() << "x" << c.space.height();
  }
}

TEST_F(WeatherWorkspace, WritesEachForecastToTheModelAndTheNextStartsFromIt) {
  model().setWeatherLatitude(48.85);
  model().setWeatherLongitude(2.35);
  model().setWeatherTimeZoneIdentifier(QStringLiteral("Europe/Paris"));
  script.forecasts = {parisForecast(script.now)};
  {
    WeatherWorkspaceView workspace(model(), script.services(), false);
    workspace.resize(600, 800);
    workspace.show();
    QCoreApplication::processEvents();
    ASSERT_NE(workspace.dashboard(), nullptr);
    EXPECT_NE(workspace.dashboard()->findChild<QWidget*>(QStringLiteral("weatherFullDesktopButton")), nullptr);
    ASSERT_TRUE(model().cachedWeatherForecast);
    EXPECT_EQ(*model().cachedWeatherForecast, parisForecast(script.now));
    EXPECT_EQ(model().cachedWeatherFetchedAt, script.now);
  }
  script.advance(3600);
  WeatherWorkspaceView next(model(), script.services(), true);
  next.resize(600, 800);
  next.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(script.forecastCalls, 1);  // 2 hours are left
  EXPECT_EQ(next.dashboard()->state(), State::loaded);
  EXPECT_EQ(next.dashboard()->findChild<QWidget*>(QStringLiteral("weatherFullDesktopButton")), nullptr);
}

namespace {

// The space between `upper`'s bottom and `lower`'s top, in `root`.
int gapBetween(const QWidget* upper, const QWidget* lower, const QWidget* root) {
  return lower->mapTo(root, QPoint(0, 0)).y() - (upper->mapTo(root, QPoint(0, 0)).y() + upper->height());
}

}  // namespace

// The dashboard's parts stand 8 apart in each state, the loaded forecast's
// panel, outlook and map among them, with no empty map slot adding a gap.
TEST_F(WeatherDashboard, ItsPartsStandEightApartInEachState) {
  OrvantaTest::Gate answer;
  script.forecastGate = answer;
  script.forecasts = {tokyoForecast(script.now)};
  auto inputs = tokyoInputs();
  inputs.locationModel = &model();
  inputs.refreshesData = true;
  auto view = shown(std::move(inputs));
  ASSERT_EQ(view->state(), State::loading);
  const auto gap = [&](const char* upper, const char* lower) {
    // At its own height, as its hosts hold it.
    QCoreApplication::processEvents();
    const int natural = view->heightForWidth(360);
    view->resize(360, natural > 0 ? natural : view->sizeHint().height());
    QCoreApplication::processEvents();
    auto* a = view->findChild<QWidget*>(QString::fromLatin1(upper));
    auto* b = view->findChild<QWidget*>(QString::fromLatin1(lower));
    if (!a || !b) return -1;
    return gapBetween(a, b, view.get());
  };
  EXPECT_EQ(gap("weatherStatusRow", "weatherWarnings"), 8);
  answer.open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->state() == State::loaded; }, 5000));
  EXPECT_EQ(gap("jmaForecastPanel", "weatherRainOutlook"), 8);
  ASSERT_NE(view->map(), nullptr);
  EXPECT_EQ(gapBetween(view->findChild<QWidget*>(QStringLiteral("weatherRainOutlook")), view->map(), view.get()), 8);
  EXPECT_EQ(gapBetween(view->map(), view->warnings(), view.get()), 8);
}

// A dashboard shorter than the workspace stands at its own height from the
// top, below the bar 16 points over it, its parts not spread over the space.
TEST_F(WeatherWorkspace, AShortDashboardStandsAtItsOwnHeightFromTheTop) {
  for (const bool fullDesktop : {false, true}) {
    SCOPED_TRACE(fullDesktop);
    script.forecasts = {std::unexpected(script.failure())};
    WeatherWorkspaceView workspace(model(), script.services(), fullDesktop);
    workspace.resize(1200, 900);
    workspace.show();
    ASSERT_TRUE(QTest::qWaitFor([&] {
      return workspace.dashboard() && workspace.dashboard()->state() == State::failed;
    }, 5000));
    QCoreApplication::processEvents();
    auto* dashboard = workspace.dashboard();
    auto* status = dashboard->findChild<QWidget*>(QStringLiteral("weatherStatusRow"));
    auto* choose = dashboard->findChild<ModuleSettingsButton*>();
    ASSERT_TRUE(status && choose);
    EXPECT_EQ(gapBetween(status, choose, dashboard), 8);
    EXPECT_EQ(gapBetween(choose, dashboard->warnings(), dashboard), 8);
    EXPECT_EQ(dashboard->height(), dashboard->layout()->totalHeightForWidth(dashboard->width()) > 0
                                       ? dashboard->layout()->totalHeightForWidth(dashboard->width())
                                       : dashboard->sizeHint().height());
    const int top = dashboard->mapTo(&workspace, QPoint(0, 0)).y();
    EXPECT_EQ(top, fullDesktop ? 32 + workspace.findChild<QWidget*>(QStringLiteral("weatherWorkspaceTitle"))
                                          ->parentWidget()->height() + 16
                               : 0);
    EXPECT_LT(dashboard->height(), 400);
  }
}

// A dashboard still showing the previous place finishes its fetch after the
// move: that forecast is no forecast of the new place.
TEST_F(WeatherWorkspace, AForecastOfThePreviousPlaceStaysOutOfTheNewPlacesCache) {
  model().setWeatherLatitude(48.85);
  model().setWeatherLongitude(2.35);
  model().setWeatherTimeZoneIdentifier(QStringLiteral("Europe/Paris"));
  auto inputs = weatherDashboardInputs(model());
  inputs.mapSize = LocalWeatherDashboardView::cardMapSize;
  WeatherLocation tokyo;
  tokyo.name = QStringLiteral("Tokyo, Japan");
  tokyo.latitude = 35.68;
  tokyo.longitude = 139.77;
  tokyo.timeZoneIdentifier = QStringLiteral("Asia/Tokyo");
  tokyo.countryCode = QStringLiteral("JP");
  ASSERT_TRUE(model().applyWeatherLocation(tokyo).has_value());
  script.forecasts = {parisForecast(script.now)};
  LocalWeatherDashboardView previous(script.services(), model().defaults(), std::move(inputs));
  previous.resize(360, 600);
  previous.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return previous.state() == State::loaded; }, 5000));
  EXPECT_FALSE(model().cachedWeatherForecast);
  EXPECT_FALSE(model().cachedWeatherFetchedAt);
}

TEST_F(WeatherWorkspace, TheRadoRedozuzTitleFollowsTheAppearanceAndTheTextSize) {
  model().setUsesDarkDesktopAppearance(true);
  WeatherWorkspaceView workspace(model(), script.services(), true);
  auto* title = workspace.findChild<DesktopModuleTitle*>(QStringLiteral("weatherWorkspaceTitle"));
  ASSERT_NE(title, nullptr);
  const auto titleInk = [title] {
    return title->findChild<QLabel*>()->palette().color(QPalette::WindowText).rgb();
  };
  const auto titleSize = [title] { return title->findChild<QLabel*>()->font().pixelSize(); };
  const QRgb darkInk = titleInk();
  const int standardSize = titleSize();
  model().setUsesDarkDesktopAppearance(false);
  EXPECT_EQ(titleInk(), DesktopDashboardPalette::forDarkAppearance(false).ink.rgb());
  EXPECT_NE(titleInk(), darkInk);
  model().setAppFontSize(AppFontSize::large);
  EXPECT_GT(titleSize(), standardSize);
}

// In Rado Redozuz the dashboard stands straight on the desktop: its title
// and dashboard take the ink of the backdrop's shade where it is measured
// (a light look over a dark desktop without a compositor), and follow it
// while shown; the expanded panel keeps the appearance's.
TEST_F(WeatherWorkspace, InRadoRedozuzItTakesTheInkOfTheBackdropItStandsOn) {
  for (const bool fullDesktop : {true, false}) {
    SCOPED_TRACE(fullDesktop ? "Rado Redozuz" : "expanded");
    model().setUsesDarkDesktopAppearance(false);
    model().setDesktopBackdropIsDark(std::nullopt);
    WeatherWorkspaceView workspace(model(), script.services(), fullDesktop);
    const struct {
      bool dark;
      std::optional<bool> backdropIsDark;
    } looks[] = {{false, true}, {false, std::nullopt}, {true, false}, {true, std::nullopt}, {false, true}};
    for (const auto& look : looks) {
      model().setUsesDarkDesktopAppearance(look.dark);
      model().setDesktopBackdropIsDark(look.backdropIsDark);
      const bool onDark = fullDesktop ? look.backdropIsDark.value_or(look.dark) : look.dark;
      SCOPED_TRACE(::testing::Message() << "dark " << look.dark << ", backdrop " << look.backdropIsDark.value_or(-1));
      ASSERT_NE(workspace.dashboard(), nullptr);
      EXPECT_EQ(workspace.dashboard()->palette().isForDarkWallpaper, onDark);
      if (auto* title = workspace.findChild<DesktopModuleTitle*>(QStringLiteral("weatherWorkspaceTitle"))) {
        EXPECT_EQ(title->findChild<QLabel*>()->palette().color(QPalette::WindowText).rgb(),
                  DesktopDashboardPalette::forDarkAppearance(onDark).ink.rgb());
      }
    }
  }
  model().setDesktopBackdropIsDark(std::nullopt);
}

TEST_F(WeatherWorkspace, TheAppearanceAndTextSizeRestyleTheDashboardWithoutAskingAgain) {
  // Paris on the wind map: the forecast, the wind field and the zoom are
  // the dashboard's own and must outlive a change of colours.
  model().setWeatherLatitude(48.85);
  model().setWeatherLongitude(2.35);
  model().setWeatherTimeZoneIdentifier(QStringLiteral("Europe/Paris"));
  model().setUsesDarkDesktopAppearance(true);
  storeWeatherMapLayer(model().defaults(), WeatherMapLayer::wind);
  GFSWindField field;
  field.validAt = script.now;
  field.southLatitude = 40;
  field.northLatitude = 56;
  field.westLongitude = 355;
  field.eastLongitude = 370;
  field.columns = 2;
  field.rows = 2;
  field.eastwardValues = {3, 3, 3, 3};
  field.northwardValues = {1, 1, 1, 1};
  script.forecasts = {parisForecast(script.now)};
  script.winds = {GFSWindResult(field)};
  WeatherWorkspaceView workspace(model(), script.services(), true);
  workspace.resize(700, 900);
  workspace.show();
  auto* dashboard = workspace.dashboard();
  ASSERT_NE(dashboard, nullptr);
  // The desktop shows through the dashboard: no light ground under its
  // light ink (its scroll area would fill one).
  EXPECT_FALSE(dashboard->autoFillBackground());
  auto* wind = qobject_cast<GFSWindMapView*>(dashboard->map());
  ASSERT_NE(wind, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return wind->field().has_value(); }, 5000));
  wind->zoomOut();
  const int zoom = wind->zoomStep();
  const int forecasts = script.forecastCalls;
  ASSERT_EQ(workspace.dashboard(), dashboard);

  model().setUsesDarkDesktopAppearance(false);
  model().setAppFontSize(AppFontSize::large);
  QCoreApplication::processEvents();

  EXPECT_EQ(workspace.dashboard(), dashboard);
  // The warnings block takes the text size with the rest.
  EXPECT_EQ(dashboard->warnings()->textScale(), scale(AppFontSize::large));
  EXPECT_GT(dashboard->warnings()->textScale(), 1);
  EXPECT_EQ(dashboard->state(), State::loaded);
  EXPECT_FALSE(dashboard->palette().isForDarkWallpaper);
  EXPECT_EQ(script.forecastCalls, forecasts);
  auto* restyled = qobject_cast<GFSWindMapView*>(dashboard->map());
  ASSERT_NE(restyled, nullptr);
  EXPECT_EQ(restyled->zoomStep(), zoom);
  // The field on hand shows at once; the client answers a repeat from memory.
  EXPECT_TRUE(restyled->field().has_value());
  // The panels below the header are drawn in the light wallpaper's ink.
  bool darkInk = false;
  for (auto* label : dashboard->findChildren<QLabel*>()) {
    if (label->isVisible() && !label->text().isEmpty() &&
        label->palette().color(QPalette::WindowText).rgb() == DesktopDashboardPalette::lightWallpaper().ink.rgb()) {
      darkInk = true;
    }
  }
  EXPECT_TRUE(darkInk);
}

// The card and the workspace with a forecast, switched while shown, draw
// what ones built in that state draw.
TEST_F(WeatherWorkspace, SwitchedWhileShownItLooksAsOneBuiltFresh) {
  for (const bool jma : {true, false}) {
    SCOPED_TRACE(jma ? "Tokyo" : "Paris");
    script.forecasts.clear();
    for (int i = 0; i < 8; ++i) script.forecasts.push_back(jma ? tokyoForecast(script.now) : parisForecast(script.now));
    const auto loaded = [&](LocalWeatherDashboardView* dashboard) {
      EXPECT_TRUE(dashboard && QTest::qWaitFor([&] { return dashboard->state() == State::loaded; }, 5000));
    };
    OrvantaTest::expectSwitchedAsBuiltFresh(model(), [&](QWidget& panel) {
      auto* card = new DesktopWeatherModule(model(), script.services(), &panel);
      panel.show();
      loaded(card->dashboard());
      return card;
    }, {358, 320});
    OrvantaTest::expectSwitchedAsBuiltFresh(model(), [&](QWidget& panel) {
      auto* workspace = new WeatherWorkspaceView(model(), script.services(), false, &panel);
      panel.show();
      loaded(workspace->dashboard());
      return workspace;
    }, {600, 800});
  }
}

// The workspace's texts that set no colour of their own (the warnings, the
// place button) stand in the ink at 0.82, in either appearance and after a
// switch.
TEST_F(WeatherWorkspace, ItsPlainTextsTakeTheInkAtEightyTwoPercent) {
  script.forecasts = {tokyoForecast(script.now)};
  WeatherWorkspaceView workspace(model(), script.services(), false);
  workspace.resize(600, 800);
  workspace.show();
  for (const bool dark : {false, true, false}) {
    model().setUsesDarkDesktopAppearance(dark);
    QCoreApplication::processEvents();
    ASSERT_NE(workspace.dashboard(), nullptr);
    const QColor ink = DesktopDashboardPalette::forDarkAppearance(dark).ink;
    const QColor drawn = workspace.dashboard()->warnings()->palette().color(QPalette::WindowText);
    EXPECT_EQ(drawn.rgb(), ink.rgb()) << dark;
    EXPECT_NEAR(drawn.alphaF(), 0.82, 0.01) << dark;
  }
}

// The card's title row holds the header's controls beside "WEATHER": the
// place, the interval picker at the mini size whatever the text size, the
// expand button in the control grey with the blue hover, and Rado Redozuz.
TEST_F(WeatherWorkspace, TheCardsHeaderControlsStandInItsTitleRow) {
  DesktopWeatherModule card(model(), script.services());
  QWidget* accessory = moduleTitleAccessory(&card);
  ASSERT_NE(accessory, nullptr);
  EXPECT_TRUE(moduleTitleAccessoryHoldsPresentation(&card));
  ASSERT_NE(card.dashboard(), nullptr);
  EXPECT_TRUE(accessory->isAncestorOf(card.dashboard()->header()));
  EXPECT_FALSE(card.dashboard()->isAncestorOf(card.dashboard()->header()));
  EXPECT_NE(accessory->findChild<WeatherLocationButton*>(), nullptr);
  EXPECT_NE(accessory->findChild<QWidget*>(QStringLiteral("weatherFullDesktopButton")), nullptr);
  auto* expand = accessory->findChild<HoverButton*>(QStringLiteral("weatherExpandButton"));
  ASSERT_NE(expand, nullptr);
  EXPECT_EQ(expand->leadingSymbol(), QStringLiteral("arrow.up.left.and.arrow.down.right"));
  EXPECT_EQ(expand->accessibleName(), QStringLiteral("Expand weather"));
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QCoreApplication::sendEvent(expand, &enter);
  ASSERT_TRUE(expand->isHovered());
  EXPECT_EQ(expand->labelColor().rgb(), systemBlue().rgb());

  const auto segmentFonts = [&] {
    QList<QFont> fonts;
    auto* picker = accessory->findChild<QWidget*>(QStringLiteral("weatherForecastInterval"));
    if (picker) {
      for (auto* segment : picker->findChildren<QAbstractButton*>()) fonts << segment->font();
    }
    return fonts;
  };
  ASSERT_FALSE(segmentFonts().isEmpty());
  for (const QFont& font : segmentFonts()) EXPECT_EQ(font.pointSizeF(), fixedFont(9, QFont::Normal).pointSizeF());
  model().setAppFontSize(AppFontSize::extraLarge);
  QCoreApplication::processEvents();
  ASSERT_FALSE(segmentFonts().isEmpty());
  for (const QFont& font : segmentFonts()) EXPECT_EQ(font.pointSizeF(), fixedFont(9, QFont::Normal).pointSizeF());
}

// In a column's card the header's controls stand on the line under the
// title row at every text size, with "WEATHER" whole above them, and they
// come back there, once, when weather returns from the larger workspace.
TEST_F(WeatherWorkspace, TheCardShowsTheWholeNameAboveTheHeader) {
  registerModuleView(DesktopModule::weather, [this](AppModel& shown, QWidget* parent) -> QWidget* {
    return new DesktopWeatherModule(shown, script.services(), parent);
  });
  const auto shownLocationButtons = [](const QWidget& card) {
    int shown = 0;
    for (const auto* button : card.findChildren<WeatherLocationButton*>()) shown += button->isVisibleTo(&card);
    return shown;
  };
  for (const AppFontSize size : {AppFontSize::small, AppFontSize::standard, AppFontSize::extraLarge}) {
    model().setAppFontSize(size);
    ModuleCard card(model(), DesktopModule::weather, nullptr);
    card.resize(static_cast<int>(desktopColumnWidth) - 28, 330);
    card.show();
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    const auto* title = card.findChild<DesktopModuleTitle*>();
    ASSERT_NE(title, nullptr);
    // The header's controls leave the name no room beside the option
    // buttons: they take the line below, and the name reads whole.
    EXPECT_EQ(title->shownTitle(), QStringLiteral("WEATHER")) << rawValueString(size).toStdString();
    auto* location = card.findChild<WeatherLocationButton*>();
    ASSERT_NE(location, nullptr);
    EXPECT_TRUE(card.findChild<QWidget*>("titleAccessoryRow")->isAncestorOf(location)) << "the place is not under the title";
    EXPECT_EQ(location->mapTo(&card, QPoint()).y() / 28, 1);
    EXPECT_EQ(shownLocationButtons(card), 1);
    // Rearranged, the card keeps its lines: the options give way to the
    // remove button and the handle, the header stays under the whole name.
    const int restingHeight = card.sizeHint().height();
    model().setIsReorderingDesktopModules(true);
    ASSERT_TRUE(card.isReorderForm());
    EXPECT_EQ(title->shownTitle(), QStringLiteral("WEATHER")) << rawValueString(size).toStdString() << " rearranged";
    EXPECT_TRUE(card.findChild<QWidget*>("titleAccessoryRow")->isAncestorOf(location));
    EXPECT_EQ(card.sizeHint().height(), restingHeight);
    model().setIsReorderingDesktopModules(false);
    if (size != AppFontSize::standard) continue;
    model().expandModule(DesktopModule::weather, false);
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    EXPECT_EQ(shownLocationButtons(card), 0);
    model().collapseModule(DesktopModule::weather);
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    EXPECT_EQ(shownLocationButtons(card), 1);
    location = card.findChild<WeatherLocationButton*>();
    EXPECT_TRUE(card.findChild<QWidget*>("titleAccessoryRow")->isAncestorOf(location));
  }
  registerModuleView(DesktopModule::weather, {});
}

// While weather is open in the expanded window or in Rado Redozuz its card
// is the compact row alone, from the card's top: the name once, no option
// buttons. Rearranged, the row keeps the remove button and the handle over
// its end; when weather comes back the whole card returns.
TEST_F(WeatherWorkspace, WhileOpenElsewhereTheCardIsTheCompactRowAlone) {
  registerModuleView(DesktopModule::weather, [this](AppModel& shown, QWidget* parent) -> QWidget* {
    return new DesktopWeatherModule(shown, script.services(), parent);
  });
  ModuleCard card(model(), DesktopModule::weather, nullptr);
  const auto fit = [&] { card.resize(static_cast<int>(desktopColumnWidth) - 28, card.sizeHint().height()); };
  fit();
  card.show();
  auto* slot = card.findChild<WeatherModuleSlot*>();
  ASSERT_NE(slot, nullptr);
  const auto* title = card.findChild<DesktopModuleTitle*>();
  const auto* options = card.findChild<ModulePresentationControls*>();
  const auto* toggle = card.findChild<QWidget*>(QStringLiteral("expandToggle"));
  const auto* remove = card.findChild<QWidget*>(QStringLiteral("removeButton"));
  ASSERT_TRUE(title && options && toggle && remove);
  const struct {
    const char* where;
    std::function<void()> open, close;
  } places[] = {
      {"expanded", [&] { model().expandModule(DesktopModule::weather, false); },
       [&] { model().collapseModule(DesktopModule::weather); }},
      {"in Rado Redozuz", [&] { model().showFullDesktop(DesktopModule::weather); }, [&] { model().exitFullDesktop(); }},
  };
  for (const auto& place : places) {
    SCOPED_TRACE(place.where);
    place.open();
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    auto* row = qobject_cast<WeatherWorkspaceRow*>(slot->content());
    ASSERT_NE(row, nullptr);
    fit();
    EXPECT_FALSE(title->isVisibleTo(&card));
    EXPECT_FALSE(options->isVisibleTo(&card));
    EXPECT_FALSE(toggle->isVisibleTo(&card));
    EXPECT_TRUE(row->returnButton()->isVisibleTo(&card));
    // From the top, as tall as the row itself.
    EXPECT_EQ(row->mapTo(&card, QPoint()).y(), 0);
    EXPECT_EQ(card.height(), row->sizeHint().height());
    EXPECT_LT(row->returnButton()->mapTo(&card, QPoint()).y(), 10);

    model().setIsReorderingDesktopModules(true);
    EXPECT_TRUE(remove->isVisibleTo(&card));
    EXPECT_FALSE(title->isVisibleTo(&card));
    EXPECT_EQ(card.sizeHint().height(), row->sizeHint().height());
    const QRect removeArea(remove->mapTo(&card, QPoint()), remove->size());
    EXPECT_TRUE(card.rect().contains(removeArea));
    EXPECT_NEAR(removeArea.center().y(), card.rect().center().y(), 1);
    model().setIsReorderingDesktopModules(false);
    EXPECT_FALSE(remove->isVisibleTo(&card));

    place.close();
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    ASSERT_EQ(qobject_cast<WeatherWorkspaceRow*>(slot->content()), nullptr);
    fit();
    EXPECT_TRUE(title->isVisibleTo(&card));
    EXPECT_TRUE(options->isVisibleTo(&card));
    EXPECT_TRUE(toggle->isVisibleTo(&card));
    EXPECT_EQ(title->shownTitle(), QStringLiteral("WEATHER"));
    auto* location = card.findChild<WeatherLocationButton*>();
    ASSERT_NE(location, nullptr);
    EXPECT_TRUE(card.findChild<QWidget*>("titleAccessoryRow")->isAncestorOf(location));
  }
  registerModuleView(DesktopModule::weather, {});
}

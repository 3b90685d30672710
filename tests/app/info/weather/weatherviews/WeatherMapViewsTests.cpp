// The radar panel and the wind map on scripted services and a manual clock:
// a failed first fetch, the 300 s passes, the map's cover, frames reported
// every time; the wind map's title rule, its wind failure, the rain loop's
// reports and the loops stopping while hidden. And the timeline's hours.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QVBoxLayout>

#include <functional>

#include <algorithm>

#include <QTest>

#include "app/info/weather/views/ApplePrecipitationTimelineView.h"
#include "app/info/weather/views/GFSWindMapView.h"
#include "app/info/weather/views/JMAPrecipitationRadarView.h"
#include "app/info/weather/views/WeatherMapCanvas.h"
#include "app/info/weather/views/WindParticleLayer.h"
#include "app/support/ModelFixture.h"
#include "app/support/PointerHover.h"
#include "WeatherDashboardScript.h"

using namespace Orvanta;

namespace {

JMARadarFrame frameAt(const QString& validTime) {
  return {QStringLiteral("20260510010000"), validTime, QDateTime(QDate(2026, 5, 10), QTime(1, 0), Qt::UTC)};
}

GFSWindField calmField(const QDateTime& validAt) {
  GFSWindField field;
  field.validAt = validAt;
  field.southLatitude = 30;
  field.northLatitude = 40;
  field.westLongitude = 135;
  field.eastLongitude = 145;
  field.columns = 2;
  field.rows = 2;
  field.eastwardValues = {3, 3, 3, 3};
  field.northwardValues = {1, 1, 1, 1};
  return field;
}

class WeatherMaps : public OrvantaTest::ModelFixture {
 protected:
  OrvantaTest::WeatherDashboardScript script;
  const DesktopDashboardPalette& palette = DesktopDashboardPalette::darkWallpaper();
};

}  // namespace

TEST_F(WeatherMaps, RadarKeepsItsLastFrameAndReportsEachFetch) {
  script.frames = {std::unexpected(WeatherFailure(WeatherResponseError::badServerResponse)),
                   frameAt(QStringLiteral("20260510010000")), frameAt(QStringLiteral("20260510010000")),
                   std::unexpected(WeatherFailure(WeatherResponseError::badServerResponse))};
  script.frameGate.emplace();  // the first answer waits: the badge reads LIVE meanwhile
  std::vector<QDateTime> reported;
  JMAPrecipitationRadarView radar(script.services(), model().defaults(), 35.68, 139.77, 108, palette, 1);
  radar.onFrameUpdate = [&](const JMARadarFrame&, const QDateTime& at) { reported.push_back(at); };
  radar.resize(302, 160);
  radar.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(radar.state(), JMAPrecipitationRadarView::LoadState::loading);
  EXPECT_EQ(radar.badgeText(), "LIVE");
  script.frameGate->open();
  QCoreApplication::processEvents();
  EXPECT_EQ(radar.state(), JMAPrecipitationRadarView::LoadState::failed);
  EXPECT_TRUE(radar.badgeText().isEmpty());  // the no-network mark
  EXPECT_TRUE(reported.empty());

  script.advance(299);
  EXPECT_EQ(script.frameCalls, 1);
  script.advance(1);
  ASSERT_EQ(radar.state(), JMAPrecipitationRadarView::LoadState::loaded);
  EXPECT_EQ(reported.size(), 1u);
  EXPECT_FALSE(radar.badgeText().isEmpty());
  // The map's first picture takes the cover away, or 1.25 s at the latest.
  script.picturesFail = true;
  script.advance(0.3);
  EXPECT_TRUE(radar.showsMapCover());
  // The cover's loading mark is the moving spinner, not a still symbol.
  const auto spinners = radar.findChildren<QProgressBar*>(QStringLiteral("weatherMapPlaceholderSpinner"));
  EXPECT_TRUE(std::any_of(spinners.begin(), spinners.end(), [&](QProgressBar* spinner) {
    return spinner->isVisibleTo(&radar) && spinner->minimum() == spinner->maximum();
  }));
  script.advance(1);
  EXPECT_FALSE(radar.showsMapCover());
  EXPECT_EQ(radar.renderedFrameID(), QStringLiteral("20260510010000"));

  script.advance(300);  // the same frame again is reported again
  EXPECT_EQ(reported.size(), 2u);
  EXPECT_NE(reported[0], reported[1]);
  script.advance(300);  // a failure keeps the frame
  EXPECT_EQ(radar.state(), JMAPrecipitationRadarView::LoadState::loaded);
  EXPECT_EQ(reported.size(), 2u);

  radar.hide();
  script.advance(3000);
  EXPECT_EQ(script.frameCalls, 4);
}

TEST_F(WeatherMaps, RadarMapZoomsInThreeStepsAndKeepsItsPictureOnFailure) {
  JapanRadarMap map(script.services(), frameAt(QStringLiteral("20260510010000")), 35.68, 139.77, palette, 1);
  int ready = 0;
  map.onMapReady = [&] { ++ready; };
  map.resize(302, 108);
  map.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(ready, 0);  // every render waits 0.2 s first
  script.advance(0.2);
  EXPECT_EQ(map.zoomStep(), 2);
  EXPECT_EQ(ready, 1);
  EXPECT_FALSE(map.canvas()->isFading());  // nothing under the first picture
  EXPECT_FALSE(map.canvas()->zoomInButton()->isEnabled());
  // Drawn symbols, not text characters.
  for (auto* button : {map.canvas()->zoomOutButton(), map.canvas()->zoomInButton()}) {
    EXPECT_TRUE(button->text().isEmpty());
    EXPECT_FALSE(button->leadingSymbol().isEmpty());
  }
  map.zoomOut();
  EXPECT_TRUE(map.isRendering());
  EXPECT_FALSE(map.canvas()->zoomOutButton()->isEnabled());  // both off while rendering
  script.advance(0.18);
  EXPECT_TRUE(map.showsZoomLoadingIndicator());
  auto* waiting = map.findChild<QWidget*>(QStringLiteral("radarZoomLoading"));
  ASSERT_NE(waiting, nullptr);
  EXPECT_TRUE(waiting->isVisible());
  // Centred in the whole map.
  const QPoint centre = waiting->mapTo(map.canvas(), waiting->rect().center());
  EXPECT_NEAR(centre.x(), map.canvas()->rect().center().x(), 1);
  EXPECT_NEAR(centre.y(), map.canvas()->rect().center().y(), 1);
  script.advance(0.02);
  EXPECT_EQ(map.zoomStep(), 0);
  EXPECT_EQ(ready, 2);
  EXPECT_FALSE(map.showsZoomLoadingIndicator());
  EXPECT_TRUE(map.canvas()->isFading());  // the new picture comes in over the old
  EXPECT_TRUE(QTest::qWaitFor([&] { return !map.canvas()->isFading(); }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !waiting->isVisible(); }, 5000));  // the spinner fades out
  script.picturesFail = true;
  map.zoomOut();
  script.advance(0.2);
  EXPECT_EQ(map.zoomStep(), -2);
  EXPECT_TRUE(map.failed());
  EXPECT_FALSE(map.canvas()->picture().isNull());  // the last picture stays
  EXPECT_FALSE(map.canvas()->zoomOutButton()->isEnabled());
  EXPECT_TRUE(map.canvas()->zoomInButton()->isEnabled());
  EXPECT_EQ(ready, 2);
}

// The zoom buttons' white on their black capsule rests softer and turns
// pure under the pointer in either appearance, and reads 0.3 at a limit.
TEST_F(WeatherMaps, TheRadarZoomButtonsTakeTheHoverLook) {
  for (const auto& palette : {DesktopDashboardPalette::darkWallpaper(), DesktopDashboardPalette::lightWallpaper()}) {
    SCOPED_TRACE(palette.isForDarkWallpaper ? "dark" : "light");
    JapanRadarMap map(script.services(), frameAt(QStringLiteral("20260510010000")), 35.68, 139.77, palette, 1);
    map.resize(302, 108);
    map.show();
    script.advance(0.2);
    ASSERT_EQ(map.zoomStep(), 2);
    auto* out = map.canvas()->zoomOutButton();
    auto* in = map.canvas()->zoomInButton();
    ASSERT_TRUE(out->isEnabled());
    EXPECT_NEAR(out->leadingSymbolColor().alphaF(), 0.86, 0.005);
    OrvantaTest::pointerEnters(*out);
    EXPECT_EQ(out->leadingSymbolColor(), QColor(Qt::white));
    OrvantaTest::pointerLeaves(*out);
    EXPECT_NEAR(in->leadingSymbolColor().alphaF(), 0.3, 0.005);  // at the limit
  }
}

TEST_F(WeatherMaps, AFailedFirstRadarPictureSaysSoWithTheMapSymbolUntilTheNextRender) {
  script.picturesFail = true;
  // At a larger text size: caption 2 keeps its one size.
  JapanRadarMap map(script.services(), frameAt(QStringLiteral("20260510010000")), 35.68, 139.77, palette, 1.5);
  map.resize(302, 108);
  map.show();
  script.advance(0.2);
  auto* failure = map.findChild<QWidget*>(QStringLiteral("radarMapFailure"));
  ASSERT_NE(failure, nullptr);
  EXPECT_TRUE(failure->isVisible());
  EXPECT_EQ(failure->accessibleName(), "Radar map unavailable");
  ASSERT_NE(failure->findChild<QLabel*>(), nullptr);
  // Caption 2: 10-point regular, as the wind map's failure.
  for (auto* label : failure->findChildren<QLabel*>()) {
    if (label->text().isEmpty()) continue;
    EXPECT_EQ(label->font().pixelSize(), 10);
    EXPECT_EQ(label->font().weight(), QFont::Normal);
  }
  EXPECT_FALSE(failure->findChild<QLabel*>()->pixmap().isNull());  // the map symbol
  script.picturesFail = false;
  map.zoomOut();  // the next render clears the failure as it starts
  EXPECT_FALSE(failure->isVisible());
  script.advance(0.2);
  EXPECT_FALSE(failure->isVisible());
  EXPECT_FALSE(map.canvas()->picture().isNull());
  EXPECT_EQ(map.findChild<QWidget*>(QStringLiteral("radarZoomLoading"))->accessibleName(), "Loading radar zoom…");
}

// Given more height than they take, the radar's and the timeline's rows
// stay at their own heights, 6 and 7 apart; the radar's no-network badge
// stands at its 9-point text size.
TEST_F(WeatherMaps, RadarAndTimelineRowsStandAtTheirSpacingInATallSlot) {
  script.frames = {std::unexpected(WeatherFailure(WeatherResponseError::badServerResponse))};
  AppleWeatherForecast paris;
  for (int hour = 0; hour < 8; ++hour) paris.hourly.push_back({script.now.addSecs(3600LL * hour), {}, {}, 0, 10 * hour});
  struct Case {
    const char* name;
    std::function<QWidget*(QWidget*)> make;
    int spacing;
  };
  const Case cases[] = {
      {"radar", [&](QWidget* host) {
         return new JMAPrecipitationRadarView(script.services(), model().defaults(), 35.68, 139.77, 108, palette, 1.5,
                                              host);
       }, 6},
      {"timeline", [&](QWidget* host) {
         return new ApplePrecipitationTimelineView(model().defaults(), paris, 66, palette, 1.5, script.now, host);
       }, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    QWidget* view = c.make(&host);
    column->addWidget(view);
    host.resize(340, 500);
    host.show();
    QCoreApplication::processEvents();
    QList<QWidget*> rows;
    for (auto* child : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (child->isVisible()) rows.append(child);
    }
    std::sort(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    ASSERT_EQ(rows.size(), 3);
    for (int index = 1; index < rows.size(); ++index) {
      EXPECT_EQ(rows[index]->y() - rows[index - 1]->geometry().bottom() - 1, c.spacing) << index;
    }
  }
  JMAPrecipitationRadarView radar(script.services(), model().defaults(), 35.68, 139.77, 108, palette, 1.5);
  radar.show();
  QCoreApplication::processEvents();
  ASSERT_EQ(radar.state(), JMAPrecipitationRadarView::LoadState::failed);
  auto* badge = radar.findChild<QLabel*>(QStringLiteral("weatherRadarBadge"));
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->pixmap().deviceIndependentSize().toSize(), QSize(14, 14));  // 9 points at 1.5
}

// A fetched base map fades in over the map's ground and a fetched field's
// particles fade in, each once; the fades end at the whole picture.
TEST_F(WeatherMaps, TheWindMapsBaseMapAndParticlesFadeIn) {
  storeWeatherMapLayer(model().defaults(), WeatherMapLayer::wind);
  script.winds = {calmField(script.now)};
  GFSWindMapInputs inputs;
  inputs.mapSize = {302, 108};
  GFSWindMapView wind(script.services(), model().defaults(), inputs, palette, 1);
  wind.show();
  QCoreApplication::processEvents();
  ASSERT_TRUE(wind.field().has_value());
  EXPECT_TRUE(wind.particles()->isVisible());
  EXPECT_TRUE(wind.particles()->isFading());
  EXPECT_LT(wind.particles()->opacity(), 1);
  script.advance(0.2);
  ASSERT_EQ(script.baseMapCalls, 1);
  EXPECT_FALSE(wind.canvas()->picture().isNull());
  EXPECT_TRUE(wind.canvas()->isFading()) << "the first base map came in without its fade";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !wind.canvas()->isFading() && !wind.particles()->isFading(); }, 5000));
  EXPECT_EQ(wind.particles()->opacity(), 1);
  // Shown again from what it holds, nothing fades.
  wind.hide();
  wind.show();
  QCoreApplication::processEvents();
  EXPECT_FALSE(wind.canvas()->isFading());
  EXPECT_FALSE(wind.particles()->isFading());
}

TEST_F(WeatherMaps, WindMapFollowsItsTitleAndLoops) {
  // Hybrid needs "RAIN": under "PRECIP" it turns into wind when shown.
  storeWeatherMapLayer(model().defaults(), WeatherMapLayer::hybrid);
  GFSWindMapInputs precip;
  precip.precipitationTitle = QStringLiteral("PRECIP");
  precip.mapSize = {302, 108};
  {
    GFSWindMapView wind(script.services(), model().defaults(), precip, palette, 1);
    // Waiting for the first field: a spinner, no words.
    auto* spinner = wind.findChild<QWidget*>(QStringLiteral("weatherWindSpinner"));
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isVisibleTo(&wind));
    EXPECT_FALSE(wind.findChild<QLabel*>(QStringLiteral("weatherWindStatus"))->isVisibleTo(&wind));
    wind.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(storedWeatherMapLayer(model().defaults()), WeatherMapLayer::wind);
    EXPECT_FALSE(wind.showsHybridRain());
    EXPECT_TRUE(wind.failed());  // the first wind fetch failed
    auto* status = wind.findChild<QLabel*>(QStringLiteral("weatherWindStatus"));
    EXPECT_EQ(status->text(), "Wind forecast unavailable");
    EXPECT_TRUE(status->isVisible());
    auto* symbol = wind.findChild<QLabel*>(QStringLiteral("weatherWindStatusSymbol"));
    ASSERT_NE(symbol, nullptr);
    EXPECT_TRUE(symbol->isVisible());
    EXPECT_FALSE(symbol->pixmap().isNull());
    EXPECT_FALSE(spinner->isVisible());
    script.advance(0.2);
    EXPECT_EQ(script.baseMapCalls, 1);
    EXPECT_EQ(script.frameCalls, 0);
  }

  script = {};
  storeWeatherMapLayer(model().defaults(), WeatherMapLayer::hybrid);
  script.winds = {calmField(script.now)};
  script.frames = {frameAt(QStringLiteral("20260510010000")), frameAt(QStringLiteral("20260510010500"))};
  GFSWindMapInputs rain = precip;
  rain.precipitationTitle = QStringLiteral("RAIN");
  std::vector<QString> reported;
  GFSWindMapView hybrid(script.services(), model().defaults(), rain, palette, 1);
  hybrid.onRadarUpdate = [&](const JMARadarFrame& frame, const QDateTime&) { reported.push_back(frame.validTime); };
  hybrid.show();
  QCoreApplication::processEvents();
  script.advance(0.2);
  ASSERT_TRUE(hybrid.showsHybridRain());
  EXPECT_TRUE(hybrid.field().has_value());
  EXPECT_TRUE(hybrid.particles()->isVisible());
  EXPECT_EQ(script.baseMapCalls, 0);  // the rain picture stands in for it
  EXPECT_EQ(reported, std::vector<QString>{"20260510010000"});
  EXPECT_TRUE(hybrid.rainStatusText().endsWith("Source: JMA · colors modified by Orvanta"));
  script.advance(300.2);
  EXPECT_EQ(reported.size(), 2u);
  script.advance(300.2);  // the list is empty now: a failure keeps the picture
  EXPECT_TRUE(hybrid.rainFailed());
  EXPECT_EQ(hybrid.rainFrame()->validTime, "20260510010500");
  EXPECT_EQ(hybrid.shownPicture().pixelColor(0, 0), QColor(Qt::blue));
  // Made in hybrid, it never loads a plain base map: the rain picture names the map data.
  const auto* attribution = hybrid.findChild<QLabel*>(QStringLiteral("weatherMapAttribution"));
  ASSERT_NE(attribution, nullptr);
  EXPECT_EQ(attribution->text(), "Map data © test");
  EXPECT_FALSE(attribution->isHidden());

  hybrid.zoomOut();  // a zoom starts the rain again from "Loading…"
  EXPECT_FALSE(hybrid.rainFrame().has_value());
  EXPECT_TRUE(hybrid.rainStatusText().endsWith("Loading…"));
  const int windCalls = script.windCalls;
  hybrid.hide();
  script.advance(4 * 3600);
  EXPECT_EQ(script.windCalls, windCalls);
}

TEST_F(WeatherMaps, TheWallpaperShowsItsHeaderAndLegendBoxedOverTheMap) {
  GFSWindMapInputs inputs;
  inputs.precipitationTitle = QStringLiteral("RAIN");
  inputs.isWallpaper = true;
  inputs.fixedLayer = WeatherMapLayer::hybrid;
  inputs.mapSize = {960, 600};
  script.winds = {calmField(script.now)};
  GFSWindMapView wallpaper(script.services(), model().defaults(), inputs, palette, 1);
  wallpaper.resize(960, 600);
  wallpaper.show();
  QCoreApplication::processEvents();
  auto* canvas = wallpaper.findChild<WeatherMapCanvas*>();
  auto* box = wallpaper.findChild<QWidget*>(QStringLiteral("weatherWallpaperLegend"));
  auto* header = wallpaper.findChild<QLabel*>(QStringLiteral("weatherWindHeader"));
  ASSERT_TRUE(canvas && box && header);
  EXPECT_EQ(wallpaper.height(), 600);  // the map is the whole wallpaper; nothing below it is cut
  EXPECT_TRUE(header->isVisible());
  EXPECT_TRUE(box->isAncestorOf(header));
  const QRect inCanvas(box->mapTo(canvas, QPoint(0, 0)), box->size());
  EXPECT_EQ(canvas->height() - inCanvas.bottom() - 1, 24);
  EXPECT_GE(inCanvas.left(), 24);
  EXPECT_LE(inCanvas.right(), canvas->width() - 25);
  EXPECT_NEAR(inCanvas.center().x(), canvas->width() / 2, 1);
  // Clear of the attribution in the corner.
  const auto* attribution = wallpaper.findChild<QLabel*>(QStringLiteral("weatherMapAttribution"));
  ASSERT_NE(attribution, nullptr);
  EXPECT_FALSE(inCanvas.intersects(attribution->geometry()));
}

TEST(ApplePrecipitationTimeline, DrawsTheNextEightHoursFromNow) {
  const QDateTime now(QDate(2026, 5, 10), QTime(12, 0), Qt::UTC);
  AppleWeatherForecast forecast;
  forecast.hourly.push_back({now.addSecs(-60), {}, {}, 0, 90});  // a minute ago
  for (int hour = 0; hour < 10; ++hour) forecast.hourly.push_back({now.addSecs(3600LL * hour), {}, {}, 0, hour * 10});
  const auto hours = upcomingPrecipitationHours(forecast, now);
  ASSERT_EQ(hours.size(), 8u);
  EXPECT_EQ(hours.front().date, now);  // one that begins now is drawn
  EXPECT_EQ(hours.back().precipitationProbability, 70);

  struct Case {
    int percent;
    double chartHeight;
    double height;
    double opacity;
  };
  for (const auto& c : {Case{0, 66, 3, 0.12}, Case{100, 66, 48, 100 / 130.0 + 0.12}, Case{50, 66, 24, 50 / 130.0 + 0.12},
                        Case{100, 12, 3, 100 / 130.0 + 0.12}}) {
    EXPECT_DOUBLE_EQ(precipitationBarHeight(c.percent, c.chartHeight), c.height) << c.percent << " " << c.chartHeight;
    EXPECT_DOUBLE_EQ(precipitationBarOpacity(c.percent), c.opacity) << c.percent;
  }
}

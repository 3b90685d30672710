// The weather card and workspace on the two-screen dummy X server, over the
// real clients and recorded replies (JMA forecast, warnings, nowcast times
// and tiles; a GRIB2 body that eccodes writes here) with a synthetic area
// map in the data folder: Tokyo's card shows the JMA panels, the umbrella
// row and the radar's bands; the wind layer's particles move between two
// pictures; Rado Redozuz's workspace shows the dashboard. The pictures are
// kept under test-artifacts/.
#include "TestPaths.h"
#include <QApplication>
#include <QBuffer>
#include <QProcess>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

#include "app/info/weather/JMAForecastAreaMap.h"
#include "app/info/weather/views/GFSWindMapView.h"
#include "app/info/weather/views/JMAPrecipitationRadarView.h"
#include "app/info/weather/views/WeatherLayerButtons.h"
#include "app/info/weather/views/LocalWeatherDashboardView.h"
#include "app/info/weather/views/WeatherMapCanvas.h"
#include "app/info/weather/views/WeatherModuleServices.h"
#include "app/info/weather/views/WeatherRainOutlook.h"
#include "app/info/weather/views/WeatherWorkspaceView.h"
#include "app/info/weather/views/WindParticleLayer.h"
#include "app/info/weather-maps/GFSWindField.h"
#include "app/info/weather-maps/weathermaps/GRIBFixtures.h"
#include "app/info/weather/weatherservice/JMAForecastReplies.h"
#include "app/info/weather/weatherservice/WeatherServiceFixtures.h"
#include "app/platform/http/ServiceHosts.h"
#include "app/model/AppModel.h"
#include "app/info/support/infosupport/SolidPNG.h"
#include "app/support/DummyScreenChildRun.h"
#include "app/support/GUIStalls.h"
#include "app/support/RecordedReplyServer.h"

using namespace Orvanta;
using Json = nlohmann::json;

namespace {

// Runs the weather card in two halves. The test that starts the dummy screens runs this same
// binary again as a child with this variable set, and the on-screen test skips itself when the
// variable is empty. In the child, one local server answers the forecast, warning, nowcast, wind
// and Apple Weather requests with bodies built from a single instant. One card and one model then
// go through radar, wind and Paris in that order, each stage starting from the settings and cached
// data the last one left. Waiting is done by polling with the event loop running, so replies and
// repaints go on meanwhile.
constexpr const char* weatherChildVariable = "ORVANTA_WEATHER_CARD_CHILD";

QByteArray jsonBytes(const Json& value) { return QByteArray::fromStdString(value.dump()); }

// In nlohmann's brace lists, a list made up of pairs that start with a string becomes an object,
// so the additional brace level around it is what makes a one-element array. The office 130000
// gets an empty warning list and only the area 130010 has a warning.
QByteArray warningFile(const QDateTime& now) {
  return jsonBytes({{"reportDatetime", OrvantaTest::japanISOTime(now.addSecs(-600))},
                    {"areaTypes",
                     {{{"areas", {{{"code", "130000"}, {"warnings", Json::array()}}}}},
                      {{"areas", {{{"code", "130010"}, {"warnings", {{{"code", "10"}, {"status", "発表"}}}}}}}}}}});
}

// The final 00 in the format is literal text, so the seconds are dropped: 03:47:12 UTC ends in
// 034700.
QString nowcastTime(const QDateTime& at) { return at.toUTC().toString(QStringLiteral("yyyyMMddHHmm00")); }

QByteArray targetTimes(const QDateTime& now) {
  // Goes back to the last five-minute mark and then five minutes more, so the frame is five to ten
  // minutes old. At 10:47:12, 47 % 5 is 2, so 120 + 300 seconds are taken off, giving 10:40:12,
  // written as 10:40:00.
  const QDateTime base = now.addSecs(-now.time().minute() % 5 * 60 - 300);
  const QByteArray time = nowcastTime(base).toLatin1();
  return "[{\"basetime\":\"" + time + "\",\"validtime\":\"" + time + "\",\"elements\":[\"hrpns\",\"hrpns_nd\"]}]";
}

// A nowcast tile: heavy rain in a band across its middle, the rest clear.
QByteArray rainTile() {
  QImage tile(256, 256, QImage::Format_ARGB32);
  // A new QImage holds uninitialised pixels, so the clear part has to be filled before the band is
  // drawn.
  tile.fill(Qt::transparent);
  for (int y = 96; y < 160; ++y) {
    // The left half is blue and the right half red. Only the blue half can satisfy hasBandPixel,
    // since 255 - 33 is 222 while the red half gives a negative difference.
    for (int x = 0; x < 256; ++x) tile.setPixelColor(x, y, x < 128 ? QColor(33, 140, 255) : QColor(255, 40, 0));
  }
  QByteArray png;
  // The buffer writes straight into png without owning it, so png has to be declared first and
  // outlive it.
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // A device has no file name to take the format from, so it is named here.
  tile.save(&buffer, "PNG");
  return png;
}

// Wind over the whole Kanto box, turning with the row so paths differ.
QByteArray windFile() {
  OrvantaTest::GRIBMessage u;
  u.firstLatitude = 42;
  u.lastLatitude = 30;
  u.firstLongitude = 132;
  u.lastLongitude = 148;
  // 65 columns over 16° and 49 rows over 12° both give steps of 0.25°; change the box and the
  // counts together.
  u.columns = 65;
  u.rows = 49;
  // Copied before the loop, so v takes the grid but none of the values pushed into u.
  OrvantaTest::GRIBMessage v = u;
  v.number = 3;
  for (int row = 0; row < u.rows; ++row) {
    for (int column = 0; column < u.columns; ++column) {
      // Values go in row by row, 65 × 49 = 3185 for each message. u runs from 6 to 10 with the
      // row, and v from 3 down to -3 with the column.
      u.values.push_back(6 + row % 5);
      v.values.push_back(3 - column % 7);
    }
  }
  return OrvantaTest::writeGRIB({u, v});
}

QByteArray weatherKitBody(const QDateTime& now) {
  Json hours = Json::array();
  for (int i = 0; i < 130; ++i) {
    // The first hour starts an hour before now, so the present moment lies inside the series,
    // which reaches 128 hours ahead. Every third entry is rain, and the chance wraps at 100: entry
    // 8 gives 104 % 100, or 0.04.
    hours.push_back({{"forecastStart", now.addSecs((i - 1) * 3600LL).toString(Qt::ISODate).toStdString()},
                     {"conditionCode", i % 3 ? "Cloudy" : "Rain"},
                     {"temperature", 8.0 + i % 6},
                     {"precipitationChance", (i * 13 % 100) / 100.0}});
  }
  Json days = Json::array();
  for (int i = 0; i < 6; ++i) {
    days.push_back({{"forecastStart", now.addDays(i).toString(Qt::ISODate).toStdString()},
                    {"conditionCode", "Drizzle"},
                    {"temperatureMax", 11.0},
                    {"temperatureMin", 4.5}});
  }
  return jsonBytes({{"currentWeather", {{"temperature", 9.4}, {"conditionCode", "Cloudy"}}},
                    {"forecastHourly", {{"hours", hours}}},
                    {"forecastDaily", {{"days", days}}}});
}

// Makes a new P-256 key in PEM form on each call, so no key is kept in the sources. It needs the
// openssl program on the path; if that can't start, the expectation fails and the caller gets an
// empty text.
QString testPrivateKey() {
  QProcess openssl;
  openssl.start(QStringLiteral("openssl"), {"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
  EXPECT_TRUE(openssl.waitForFinished(20000));
  return QString::fromLatin1(openssl.readAllStandardOutput()).trimmed();
}

// Coordinates are longitude then latitude in 0.0001° units, so the box spans 138° to 141° east and
// 35° to 36.2° north. The card's place, 139.77 and 35.68, lies inside it. The ring is closed by
// repeating its first point.
const JMAForecastArea tokyoArea{"130010", "130000", "東京地方", "Tokyo",
                                {1'380'000, 350'000, 1'410'000, 362'000},
                                {{{1'380'000, 350'000}, {1'410'000, 350'000}, {1'410'000, 362'000},
                                  {1'380'000, 362'000}, {1'380'000, 350'000}}}};

std::filesystem::path artifactsFolder() {
  const auto folder = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(folder);
  return folder;
}

void keep(QWidget& widget, const char* name) {
  const auto path = artifactsFolder() / name;
  EXPECT_TRUE(widget.grab().save(QString::fromStdString(path.string()))) << path;
}

// Looks at every second pixel both ways, which is enough for a band many pixels high. The map's
// grey gives a difference near zero.
bool hasBandPixel(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); y += 2) {
    for (int x = 0; x < image.width(); x += 2) {
      const QColor pixel = image.pixelColor(x, y);
      // The bands are blue on a grey map: blue well over red.
      if (pixel.blue() - pixel.red() > 60) return true;
    }
  }
  return false;
}

// The desktop's dark wallpaper behind the views, as a palette: a style
// sheet would paint every layer of the map opaque.
void darkBackdrop(QWidget& widget) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, QColor(0x20, 0x24, 0x2a));
  palette.setColor(QPalette::WindowText, Qt::white);
  widget.setPalette(palette);
  widget.setAutoFillBackground(true);
}

// Searches the whole tree below root, but not root itself. isVisible also needs each ancestor to
// be shown, so children of a hidden page are passed over.
template <typename T>
T* shownChild(QWidget& root) {
  for (auto* child : root.findChildren<T*>()) {
    if (child->isVisible()) return child;
  }
  return nullptr;
}

}  // namespace

// The on-screen half, run as a child on the dummy server.
TEST(WeatherCardDesktop, ShowsTokyoTheWindAndTheWorkspace) {
  if (qEnvironmentVariableIsEmpty(weatherChildVariable)) GTEST_SKIP() << "started by WeatherCardOnTwoScreens";
  ORVANTA_REQUIRE_ECCODES();
  // Taken once, so that all the replies agree on the time.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  OrvantaTest::RecordedReplyServer server;
  ASSERT_TRUE(server.start());
  server.route("GET", "/bosai/forecast/data/forecast/130000.json", {200, "application/json", OrvantaTest::jmaOfficeForecast(now)});
  server.route("GET", "/bosai/jmatile/data/wdist/VPFD/130010.json", {200, "application/json", OrvantaTest::jmaDistributionForecast(now)});
  server.route("GET", "/bosai/warning/data/warning/130000.json", {200, "application/json", warningFile(now)});
  server.route("GET", "/bosai/jmatile/data/nowc/targetTimes_N1.json", {200, "application/json", targetTimes(now)});
  server.route("GET", "/cgi-bin/filter_gfs_0p25.pl", {200, "application/octet-stream", windFile()});
  // The language is part of the request path, so the routes are built from the default locale and
  // not from a fixed text.
  const QString language = QLocale().bcp47Name();
  server.route("GET", QStringLiteral("/api/v1/weather/%1/48.8566/2.3522").arg(language).toUtf8(),
               {200, "application/json", weatherKitBody(now)});
  server.route("GET", QStringLiteral("/attribution/%1").arg(language).toUtf8(),
               {200, "application/json",
                R"({"serviceName":"Weather","legalPageURL":"https://developer.apple.com/weatherkit/data-source-attribution/","logoLight@1x":"/assets/mark.png"})"});
  server.route("GET", "/assets/mark.png", {200, "image/png", OrvantaTest::solidPNG({88, 18}, Qt::black)});
  // Every other request is a tile.
  for (int i = 0; i < 400; ++i) server.responses.push_back({200, "image/png", rainTile()});

  QTemporaryDir home;
  auto defaults = UserDefaults::open(UserDefaults::standardSuiteName, home.filePath("config").toStdString());
  ASSERT_TRUE(defaults.has_value());
  // The hosts must be stored before ServiceHosts::fromSettings reads them below. Apple Weather is
  // not among them: it gets the server's address through makeWeatherModuleServices.
  for (auto host : {ServiceHost::jmaForecast, ServiceHost::jmaWarnings, ServiceHost::jmaNowcast, ServiceHost::noaaNOMADS}) {
    (*defaults)->set(serviceHostSettingsKey(host), server.origin());
  }
  const ServiceHosts hosts = ServiceHosts::fromSettings(**defaults);
  AppModel model(**defaults);
  model.setUsesDarkDesktopAppearance(true);
  model.setWeatherLocationName(QStringLiteral("Tokyo, Japan"));
  model.setWeatherLatitude(35.68);
  model.setWeatherLongitude(139.77);
  model.setWeatherTimeZoneIdentifier(QStringLiteral("Asia/Tokyo"));
  // Stored before the card is built; the cast to the radar view further down depends on this
  // layer.
  storeWeatherMapLayer(**defaults, WeatherMapLayer::precipitation);

  QNetworkAccessManager session;
  auto areas = std::make_shared<JMAForecastAreaMap>(
      &session, hosts, model.clock(), OrvantaTest::packagedAreaMap(home.filePath("areas").toStdString(), {tokyoArea}));
  const WeatherKitCredentials credentials{"TEAM123456", "com.example.weather", "KEY1234567", testPrivateKey()};
  // The lambda is a coroutine, and its captured credentials live in the closure, not in the
  // coroutine's frame, so the closure has to outlive any task it returns.
  const WeatherModuleServices services = makeWeatherModuleServices(
      &session, hosts, areas,
      [credentials]() -> QCoro::Task<std::optional<WeatherKitCredentials>> {
        co_return std::optional<WeatherKitCredentials>(credentials);
      },
      model.clock(), server.baseURL());

  // Declared after the model, session and services, so it is destroyed before them and takes the
  // card, its child, with it.
  QWidget window;
  window.setWindowTitle(QStringLiteral("Weather card"));
  darkBackdrop(window);
  auto* card = new DesktopWeatherModule(model, services, &window);
  card->setGeometry(12, 12, 340, 560);
  // The card's size plus a 12-pixel margin on each side: 340 + 24 and 560 + 24.
  window.resize(364, 584);
  window.move(40, 40);
  window.show();
  // Made only now, so the setup above, including the openssl run, falls outside its lifetime.
  const OrvantaTest::LongStallCheck stalls;

  ASSERT_TRUE(QTest::qWaitFor([&] { return card->dashboard()->state() == LocalWeatherDashboardView::LoadState::loaded; }, 30000))
      << "no forecast for Tokyo";
  EXPECT_NE(shownChild<QWidget>(*card), nullptr);
  EXPECT_NE(card->findChild<QWidget*>(QStringLiteral("jmaForecastPanel")), nullptr);
  EXPECT_NE(card->findChild<WeatherRainOutlookRow*>(), nullptr);
  // Also gives the Paris stage its meaning: there the same cache must have been emptied.
  ASSERT_TRUE(model.cachedWeatherForecast);
  auto* radar = qobject_cast<JMAPrecipitationRadarView*>(card->dashboard()->map());
  ASSERT_NE(radar, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return radar->map() && radar->map()->imageRevision() > 0; }, 30000))
      << "no radar picture";
  EXPECT_TRUE(hasBandPixel(radar->map()->canvas()->picture()));
  EXPECT_TRUE(model.cachedRadarFrame);
  QTest::qWait(300);
  keep(window, "weather-card-tokyo-radar.png");

  // The wind layer: the same card, its particles moving.
  storeWeatherMapLayer(**defaults, WeatherMapLayer::wind);
  // The layer is stored before the signal goes out, so a listener that reads the setting finds the
  // new value.
  emit WeatherMapLayerNotifier::shared().layerChanged(WeatherMapLayer::wind);
  GFSWindMapView* wind = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // The cast gives null while the radar is still the dashboard's map, so the wait goes on until
    // the view has been swapped.
    wind = qobject_cast<GFSWindMapView*>(card->dashboard()->map());
    return wind && wind->field() && wind->particles()->isAnimating();
  }, 30000)) << "no wind field";
  // Two changes in a row: the first may be the particles' first drawing.
  const auto changedFrom = [&](const QImage& before) {
    QImage now;
    // The result is not checked here: on a timeout the last grab, equal to the one before, is
    // returned, and the comparison of first and second then fails.
    QTest::qWaitFor([&] { return (now = wind->particles()->grab().toImage()) != before; }, 10000);
    return now;
  };
  const QImage first = changedFrom(wind->particles()->grab().toImage());
  keep(window, "weather-card-tokyo-wind-1.png");
  const QImage second = changedFrom(first);
  keep(window, "weather-card-tokyo-wind-2.png");
  EXPECT_NE(first, second) << "the particles stood still";

  // Rado Redozuz's workspace.
  WeatherWorkspaceView workspace(model, services, true);
  workspace.setWindowTitle(QStringLiteral("Weather workspace"));
  darkBackdrop(workspace);
  workspace.resize(1100, 900);
  workspace.move(400, 40);
  workspace.show();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return workspace.dashboard() && workspace.dashboard()->state() == LocalWeatherDashboardView::LoadState::loaded &&
           workspace.dashboard()->map();
  }, 30000));
  QTest::qWait(1500);
  keep(workspace, "weather-workspace-rado-redozuz.png");
  // The workspace lives on to the end of the test with the same model, so it is hidden while the
  // card moves to Paris.
  workspace.hide();

  // Paris: the Apple Weather panel and the precipitation timeline.
  WeatherLocation paris;
  paris.name = QStringLiteral("Paris, France");
  // These digits must match the path of the weather route above; otherwise the request would be
  // answered with a tile.
  paris.latitude = 48.8566;
  paris.longitude = 2.3522;
  paris.timeZoneIdentifier = QStringLiteral("Europe/Paris");
  paris.countryCode = QStringLiteral("FR");
  storeWeatherMapLayer(**defaults, WeatherMapLayer::precipitation);
  // The event loop does not turn between this call and the next check, so no Paris forecast can
  // have filled the cache yet.
  ASSERT_TRUE(model.applyWeatherLocation(paris).has_value());
  ASSERT_FALSE(model.cachedWeatherForecast);  // the new place starts afresh
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // Asked for again on each pass and checked for null, not kept from the Tokyo stage.
    auto* dashboard = card->dashboard();
    return dashboard && dashboard->state() == LocalWeatherDashboardView::LoadState::loaded &&
           dashboard->findChild<QWidget*>(QStringLiteral("appleForecastPanel"));
  }, 30000)) << "no Apple Weather forecast for Paris";
  auto* timeline = card->dashboard()->findChild<QWidget*>(QStringLiteral("applePrecipitationTimeline"));
  ASSERT_NE(timeline, nullptr);
  EXPECT_FALSE(timeline->findChildren<QWidget*>().isEmpty());
  QTest::qWait(500);
  keep(window, "weather-card-paris-timeline.png");
}

class WeatherCardOnTwoScreens : public OrvantaTest::DummyScreensParentRun {};

TEST_F(WeatherCardOnTwoScreens, ShowsTheCardTheWindAndTheWorkspace) {
  start(weatherChildVariable, {}, 281);
  // A skip or fatal failure inside start only leaves start itself, so the test has to stop here on
  // its own.
  if (IsSkipped() || HasFatalFailure()) return;
  // The filter matches the on-screen suite and not this one, so the child does not start another
  // child.
  OrvantaTest::runChildOnDummyScreens(server_, weatherChildVariable, QStringLiteral("WeatherCardDesktop.*"), 1);
}

// The tide sources: JMA's station page and fixed-width tables, NOAA's
// inventory and predictions, and the regional choice between them over the
// loopback server.
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QNetworkReply>
#include <QSemaphore>
#include <QThreadPool>
#include <QTest>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <utility>

#include "EarthquakeFixtures.h"
#include "JMATideReplies.h"
#include "app/info/tides-quakes/RegionalTideClient.h"
#include "app/info/tides-quakes/TideForecastRules.h"
#include "app/support/EventWait.h"
#include "app/support/PoolWorkDrain.h"

using namespace Orvanta;
using Json = nlohmann::json;

namespace {

// The tide tables are in Japanese local time, nine hours ahead of UTC: 10:30 here is 01:30 UTC.
KestrelwoodCore::Date japan(int year, int month, int day, int hour, int minute = 0) {
  const QDateTime at(QDate(year, month, day), QTime(hour, minute), QTimeZone("Asia/Tokyo"));
  return KestrelwoodCore::dateFromUnixSeconds(static_cast<double>(at.toSecsSinceEpoch()));
}

using OrvantaTest::tideLine;

// The datum is in centimetres, so a table height of 208 becomes 2.08 - 1.139 = 0.941 m above mean
// sea level.
const JMATideStation tokyoStation{"TK", "東京", 35.65, 139.77, 113.9};

}  // namespace

TEST(JMATideTables, StationRowsWithDegreesMinutesAndTheDatum) {
  const QString page = QStringLiteral(
      R"(<tr class="mtx"><td>1</td> <td> TK </td><td><a href="x">東京</a></td> <td>35°39'N</td> <td>139°46.5'E</td> <td>113.9</td>
<tr class="mtx"><td>2</td><td>QS</td><td><a>晴海</a></td><td>35</td><td>139°46'</td><td>100</td>
<tr class="mtx"><td>3</td><td>../x</td><td><a>外</a></td><td>45°24.5'</td><td>141°41'</td><td>－</td>)");
  // The code "../x" comes through the parser as it was read; a code that is not plain is turned
  // down later, when a forecast is asked for.
  const auto stations = JMATideStationRepository::parseStationTable(page);
  ASSERT_EQ(stations.size(), 2u);  // one run of digits drops the second row
  EXPECT_EQ(stations[0].code, "TK");
  EXPECT_EQ(stations[0].name, "東京");
  EXPECT_DOUBLE_EQ(stations[0].latitude, 35 + 39 / 60.0);
  EXPECT_DOUBLE_EQ(stations[0].longitude, 139 + 46 / 60.0);  // the minutes' decimals are not read
  EXPECT_EQ(stations[0].chartDatumBelowMSLCentimeters, 113.9);
  EXPECT_DOUBLE_EQ(stations[1].latitude, 45 + 24 / 60.0);
  // A dash in the datum column leaves the datum empty and keeps the row.
  EXPECT_EQ(stations[1].chartDatumBelowMSLCentimeters, std::nullopt);
}

TEST(JMATideTables, LinesWindowsSentinelsAndUpcomingTides) {
  const auto now = japan(2027, 1, 15, 10, 30);
  // Each line's heights are the base plus the hour in centimetres, so any sample can be worked
  // out: the 15th at 08:00 is 200 + 8 = 208.
  QStringList lines;
  lines << tideLine(2027, 1, 14, 100) + QStringLiteral("extra bytes are ignored");
  // One low has neither time nor height and the next has a time but the height 999; both must be
  // dropped, leaving 17:00 as the day's only low.
  lines << tideLine(2027, 1, 15, 200, {{1030, 250}, {1031, 251}}, {{9999, 999}, {1600, 999}, {1700, 130}});
  // A full line has 24 x 3 characters of heights, 8 of date and station, and 8 x 7 of high and low
  // waters, 136 in all.
  lines << tideLine(2027, 1, 16, 300).left(135);  // a byte short: skipped whole
  lines << QString() << tideLine(2027, 1, 17, 400, {{100, 450}, {200, 451}, {300, 452}, {400, 453}}, {{500, 410}, {600, 411}});
  lines << tideLine(2027, 1, 18, 500) << tideLine(2027, 1, 19, 600);
  const auto forecast = JMATideClient::makeForecast(lines.join(QStringLiteral("\r\n")), tokyoStation, now);
  ASSERT_TRUE(forecast);
  // 07:30 to three days on, the 16th missing: the 15th from 08:00, the 17th
  // and the 18th to 10:00 (its 10:30 would lie past the end).
  ASSERT_EQ(forecast->samples.size(), 16u + 24u + 11u);
  EXPECT_EQ(forecast->samples.front().date, japan(2027, 1, 15, 8));
  EXPECT_EQ(forecast->samples.back().date, japan(2027, 1, 18, 10));
  EXPECT_NEAR(forecast->samples.front().levelMeters, 2.08 - 1.139, 1e-9);
  // 10:00 and 11:00 are equally near 10:30: the earlier counts, rising to 11:00.
  EXPECT_NEAR(forecast->currentLevelMeters, 2.10 - 1.139, 1e-9);
  EXPECT_EQ(forecast->trend, TideTrend::rising);
  // The 10:30 high is not after now; the sentinels are no tides; six kept.
  ASSERT_EQ(forecast->events.size(), 6u);
  EXPECT_EQ(forecast->events[0].date, japan(2027, 1, 15, 10, 31));
  EXPECT_EQ(forecast->events[1].kind, TideEventKind::low);
  EXPECT_EQ(forecast->events[1].date, japan(2027, 1, 15, 17));
  // After 10:31 and 17:00 on the 15th come the 17th's four highs, 01:00 to 04:00. They fill the
  // six places, so the lows at 05:00 and 06:00 are cut.
  EXPECT_EQ(forecast->events[5].date, japan(2027, 1, 17, 4));
  EXPECT_EQ(forecast->datumDescription, "relative to mean sea level");
  EXPECT_EQ(forecast->providerName, "Japan Meteorological Agency (JMA)");

  // Without a datum levels stay above the chart datum; on the window's
  // very ends a sample still counts.
  JMATideStation noDatum = tokyoStation;
  noDatum.chartDatumBelowMSLCentimeters.reset();
  // With now at 11:00 the window runs from 08:00 on the 15th to 11:00 on the 18th, both on a
  // sample. The lines are joined by a bare line feed this time, so either line ending must parse.
  const auto onTheHour = JMATideClient::makeForecast(lines.join(u'\n'), noDatum, japan(2027, 1, 15, 11));
  ASSERT_TRUE(onTheHour);
  EXPECT_EQ(onTheHour->samples.front().date, japan(2027, 1, 15, 8));
  EXPECT_EQ(onTheHour->samples.back().date, japan(2027, 1, 18, 11));
  EXPECT_EQ(onTheHour->currentLevelMeters, 2.11);
  EXPECT_EQ(onTheHour->datumDescription, "relative to local chart datum");

  // The line is well formed, but its day in March lies outside the window around January, so no
  // samples are left and the result is an error, not an empty forecast.
  const auto tooFew = JMATideClient::makeForecast(tideLine(2027, 3, 1, 100), tokyoStation, now);
  ASSERT_FALSE(tooFew);
  EXPECT_EQ(tooFew.error(), OfficialDataFailure(TideServiceError::invalidOfficialData));
  // A field may be padded with blanks on the left and carry a sign. A blank after a digit, or a
  // field that runs past the end of the text, gives no value.
  EXPECT_EQ(JMATideClient::integerField(" -12", 0, 4), -12);
  EXPECT_EQ(JMATideClient::integerField("1 2 ", 0, 4), std::nullopt);
  EXPECT_EQ(JMATideClient::integerField("12", 0, 3), std::nullopt);
}

TEST(NOAATidePredictions, ExtremesOnPlateausAndTheCurrentLevel) {
  const auto at = [](int hour) { return QStringLiteral("2027-01-15 %1:00").arg(hour, 2, 10, QChar(u'0')).toStdString(); };
  Json predictions = Json::array();
  // An event differs from the sample before it and is not passed by the one after. So 04:00 is a
  // low, as 0.5 follows 1.0 and is followed by 0.5, although the level later falls to 0.0.
  const double levels[] = {1.0, 2.0, 2.0, 1.0, 0.5, 0.5, 0.0, 0.005, 0.005};
  for (int hour = 0; hour < 9; ++hour) predictions.push_back({{"t", at(hour)}, {"v", QString::number(levels[hour]).toStdString()}});
  // A one-digit hour, a value with a leading blank and a value that is no number are each skipped
  // alone, leaving the nine samples above.
  predictions.push_back({{"t", "2027-01-15 9:00"}, {"v", "1"}});
  predictions.push_back({{"t", at(10)}, {"v", " 1"}});
  predictions.push_back({{"t", at(11)}, {"v", "nan"}});
  const auto body = QByteArray::fromStdString(Json({{"predictions", predictions}}).dump());
  // The times in the body are UTC, matching the time_zone=gmt that the client puts in its request.
  const auto utcHour = [](int hour, int minute) {
    return KestrelwoodCore::dateFromUnixSeconds(
        static_cast<double>(QDateTime(QDate(2027, 1, 15), QTime(hour, minute), QTimeZone::utc()).toSecsSinceEpoch()));
  };
  const auto forecast = NOAATideClient::makeForecast(body, "Santa Monica", utcHour(0, 30));
  ASSERT_TRUE(forecast);
  ASSERT_EQ(forecast->samples.size(), 9u);
  // The first sample of a flat top or bottom is the event.
  const std::vector<std::pair<TideEventKind, int>> expected{
      {TideEventKind::high, 1}, {TideEventKind::low, 4}, {TideEventKind::low, 6}, {TideEventKind::high, 7}};
  ASSERT_EQ(forecast->events.size(), expected.size());
  for (std::size_t index = 0; index < expected.size(); ++index) {
    EXPECT_EQ(forecast->events[index].kind, expected[index].first);
    EXPECT_EQ(forecast->events[index].date, utcHour(expected[index].second, 0));
  }
  EXPECT_EQ(forecast->currentLevelMeters, 1.0);  // 00:00 and 01:00 tie: the earlier
  EXPECT_EQ(forecast->trend, TideTrend::rising);
  EXPECT_EQ(forecast->datumDescription, "MLLW");
  // At 06:00 the sample there is current, not an event, and a rise of
  // exactly 0.005 m is steady.
  const auto later = NOAATideClient::makeForecast(body, "Santa Monica", utcHour(6, 0));
  ASSERT_TRUE(later);
  EXPECT_EQ(later->currentLevelMeters, 0.0);
  EXPECT_EQ(later->trend, TideTrend::steady);
  // Of the four events only the high at 07:00 is still ahead of 06:00.
  ASSERT_EQ(later->events.size(), 1u);

  // No sample differs from its neighbour, so a level sea has samples but no events.
  const auto flat = NOAATideClient::makeForecast(
      R"({"predictions":[{"t":"2027-01-15 00:00","v":"1.0"},{"t":"2027-01-15 01:00","v":"1.0"},{"t":"2027-01-15 02:00","v":"1.0"}]})",
      "Flat", {});
  ASSERT_TRUE(flat);
  EXPECT_TRUE(flat->events.empty());
  // One sample is too few for a forecast, and a body without a predictions list fails as well.
  const auto few = NOAATideClient::makeForecast(R"({"predictions":[{"t":"2027-01-15 00:00","v":"1.0"}]})", "x", {});
  ASSERT_FALSE(few);
  EXPECT_EQ(few.error(), OfficialDataFailure(TideServiceError::invalidOfficialData));
  EXPECT_FALSE(NOAATideClient::makeForecast(R"({"data":[]})", "x", {}));
}

TEST(TideStations, TheNearestWithinTwoHundredKilometresTheEarlierOnATie) {
  struct Point {
    double latitude, longitude;
  };
  // One degree of latitude is 111.19 km on this sphere.
  const double degreesFor200 = 200.0 / (12742.0 / 2 * 3.141592653589793 / 180);
  // A billionth of a degree inside the bound keeps rounding from pushing the station past 200 km;
  // the 1e-5 added below puts a station about a metre outside.
  const double atBound = degreesFor200 - 1e-9;
  // By index: 0 is some 1,112 km east, 1 is just too far north, and 2 and 3 are equally far north
  // and south. The tie goes to 2 as the earlier.
  const std::vector<Point> stations{{0, 10}, {degreesFor200 + 1e-5, 0}, {atBound, 0}, {-atBound, 0}};
  const auto latitude = [](const Point& p) { return p.latitude; };
  const auto longitude = [](const Point& p) { return p.longitude; };
  EXPECT_EQ(nearestTideStation(stations, 0, 0, latitude, longitude), 2u);
  EXPECT_NEAR(greatCircleKilometres(0, 0, degreesFor200, 0), 200.0, 1e-6);
  // A lone station beyond the bound is not taken for want of a better one.
  EXPECT_EQ(nearestTideStation(std::vector<Point>{{degreesFor200 + 1e-5, 0}}, 0, 0, latitude, longitude), std::nullopt);
}

namespace {

// Adds a tide client that shares the earthquake client's session, server and area map, so both
// judge a place by the same areas.
class RegionalTides : public OrvantaTest::RegionalEarthquakeFixture {
 protected:
  void SetUp() override {
    // The base comes first: the server's origin, the session and the area map used below are not
    // ready until it has run.
    OrvantaTest::RegionalEarthquakeFixture::SetUp();
    auto defaults = UserDefaults::open(QStringLiteral("tide-hosts"), home.path().toStdString());
    ASSERT_TRUE(defaults.has_value());
    for (const auto host : {ServiceHost::jmaData, ServiceHost::noaaTidesAPI, ServiceHost::jmaForecast}) {
      (*defaults)->set(serviceHostSettingsKey(host), server.origin());
    }
    tides = std::make_unique<RegionalTideClient>(&session, ServiceHosts::fromSettings(**defaults), areas);
  }
  // JMA's 2027 station page with Tokyo and its table for 14 to 18 January.
  void routeTokyoTideTables() {
    QStringList lines;
    // These five days cover the three-day window after 15 January, the date the tests ask for.
    for (int day = 14; day <= 18; ++day) lines << tideLine(2027, 1, day, 100);
    server.route("GET", "/kaiyou/db/tide/suisan/station2027.php",
                 {200, "text/html", OrvantaTest::jmaTokyoTideStationRow});
    server.route("GET", "/kaiyou/data/db/tide/suisan/txt/2027/TK.txt", {200, "text/plain", lines.join(u'\n').toUtf8()});
  }
  // NOAA's inventory of one station, Santa Monica, and its predictions.
  void routeSantaMonicaTides() {
    server.route("GET", "/mdapi/prod/webapi/stations.json",
                 {200, "application/json",
                  R"({"stations":[{"id":"9410840","name":"Santa Monica","lat":34.0083,"lng":-118.5}]})"});
    // Routes are registered without a query, while the recorded request path includes it.
    server.route("GET", "/api/prod/datagetter",
                 {200, "application/json",
                  R"({"predictions":[{"t":"2027-01-15 00:00","v":"1.0"},{"t":"2027-01-15 01:00","v":"1.2"},{"t":"2027-01-15 02:00","v":"1.1"}]})"});
  }
  std::unique_ptr<RegionalTideClient> tides;
};

}  // namespace

TEST_F(RegionalTides, JMAInsideTheAreasWithItsStationCodeCheckedAndNOAAElsewhere) {
  const auto now = japan(2027, 1, 15, 10);
  routeTokyoTideTables();
  // The point lies inside the packaged rectangle, 35.5 to 35.8 north and 139.35 to 139.9 east,
  // which is what selects JMA.
  const auto tokyo = QCoro::waitFor(tides->forecast(35.68, 139.76, now));
  ASSERT_TRUE(tokyo) << localizedDescription(tokyo.error()).toStdString();
  EXPECT_EQ(tokyo->providerName, "Japan Meteorological Agency (JMA)");
  EXPECT_EQ(tokyo->stationName, "東京");
  // The year's page is read once.
  ASSERT_TRUE(QCoro::waitFor(tides->forecast(35.68, 139.76, now)));
  int pages = 0;
  // The prefix matches the station page alone, since the table is served under /kaiyou/data/.
  for (const auto& request : server.requests) pages += request.path.startsWith("/kaiyou/db/") ? 1 : 0;
  EXPECT_EQ(pages, 1);

  routeSantaMonicaTides();
  const auto losAngeles = QCoro::waitFor(tides->forecast(34.05, -118.24, now));
  ASSERT_TRUE(losAngeles) << localizedDescription(losAngeles.error()).toStdString();
  EXPECT_EQ(losAngeles->providerName, "NOAA CO-OPS");
  // The predictions are asked for after the inventory has named the station, so they are the last
  // request. 10:00 in Japan is 01:00 UTC on the same day, hence a range from the 15th to the 18th.
  EXPECT_EQ(server.requests.last().path,
            "/api/prod/datagetter?product=predictions&application=Orvanta&begin_date=20270115&end_date=20270118"
            "&datum=MLLW&station=9410840&time_zone=gmt&units=metric&interval=60&format=json");
  // The point is outside the areas and far more than 200 km from Santa Monica, so neither source
  // serves it.
  const auto nowhere = QCoro::waitFor(tides->forecast(-60, -150, now));
  ASSERT_FALSE(nowhere);
  EXPECT_EQ(nowhere.error(), OfficialDataFailure(TideServiceError::unavailableForLocation));
}

// With every pool thread held, NOAA's inventory and then its predictions
// wait for the pool: neither body is parsed on the main thread.
TEST_F(RegionalTides, NOAABodiesAreDecodedOnThePool) {
  routeSantaMonicaTides();
  // The area map, read from disk on the pool, is there first.
  QCoro::waitFor(areas->areas());
  int finishedReplies = 0;
  // Connected after the map has loaded, so the count covers just the forecasts: one inventory and
  // one predictions reply for the first, then one predictions reply for the second.
  QObject::connect(&session, &QNetworkAccessManager::finished, &session, [&] { ++finishedReplies; });
  auto* pool = QThreadPool::globalInstance();
  // The jobs hold these semaphores by shared pointer, so a job still finishing after the test has
  // returned does not touch a dead one.
  auto held = std::make_shared<QSemaphore>();
  auto holding = std::make_shared<QSemaphore>();
  bool holdingPool = false;
  const auto hold = [&] {
    // One blocking job goes to each thread the pool may run; work queued after them has to wait
    // until they are released.
    for (int thread = 0; thread < pool->maxThreadCount(); ++thread) {
      pool->start([held, holding] {
        holding->release();
        held->acquire();
      });
    }
    // Set before the check below, so the blocked jobs are released at the end even if that check
    // fails.
    holdingPool = true;
    // Each job gives one permit once it runs, so taking them all proves that no thread is left
    // free.
    ASSERT_TRUE(holding->tryAcquire(pool->maxThreadCount(), 20'000)) << "the pool's threads were not all held";
  };
  const auto release = [&] {
    // The flag makes a second release do nothing; surplus permits would let the next round of jobs
    // pass straight through and leave the pool unheld.
    if (std::exchange(holdingPool, false)) held->release(pool->maxThreadCount());
  };
  // A failed assertion returns with the pool still held.
  const std::unique_ptr<void, std::function<void(void*)>> releasing(&holdingPool, [&](void*) {
    // The guarded pointer is only there to be non-null, so that this deleter runs when the test's
    // scope ends. It waits for the jobs to finish.
    release();
    pool->waitForDone();
  });
  const auto askedFor = [&](const char* path) {
    int count = 0;
    for (const auto& request : server.requests) count += request.path.startsWith(path) ? 1 : 0;
    return count;
  };

  std::optional<OfficialDataResult<TideForecast>> forecast;
  // The coroutine reads its captures through this closure, so the closure needs a name and must
  // outlive the task.
  auto asking = [&]() -> QCoro::Task<void> {
    auto asked = tides->forecast(34.05, -118.24, japan(2027, 1, 15, 10));
    forecast = co_await asked;
  };

  hold();
  // The task starts at once and runs to its first wait, so the inventory request is sent while the
  // pool is already held.
  auto first = asking();
  ASSERT_TRUE(OrvantaTest::waitUntilQuiet([&] { return finishedReplies >= 1; })) << "the inventory did not arrive";
  // The predictions request needs the station id from the decoded inventory, so having no such
  // request shows that the inventory is still waiting for the pool.
  EXPECT_EQ(askedFor("/api/prod/datagetter"), 0) << "the inventory was decoded off the pool";
  release();
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return forecast.has_value(); }));
  ASSERT_TRUE(*forecast) << localizedDescription(forecast->error()).toStdString();
  // The pool is emptied before it is held again, because hold needs a free thread for each of its
  // jobs.
  OrvantaTest::finishPoolWork();

  // The inventory is kept: the second forecast downloads only predictions.
  forecast.reset();
  hold();
  auto second = asking();
  // The third reply is the second forecast's predictions, after the first forecast's two.
  ASSERT_TRUE(OrvantaTest::waitUntilQuiet([&] { return finishedReplies >= 3; })) << "the predictions did not arrive";
  // The body has arrived but there is still no result, so decoding must be waiting for a pool
  // thread.
  EXPECT_FALSE(forecast) << "the predictions were decoded off the pool";
  release();
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return forecast.has_value(); }));
  ASSERT_TRUE(*forecast) << localizedDescription(forecast->error()).toStdString();
  EXPECT_EQ((*forecast)->stationName, "Santa Monica");
  OrvantaTest::finishPoolWork();
}

// The row's name and position are good and only its code is bad, so the refusal can come from
// nothing but the code.
TEST_F(RegionalTides, AScrapedStationCodeThatIsNotPlainNeverReachesAPath) {
  server.route("GET", "/kaiyou/db/tide/suisan/station2027.php",
               {200, "text/html",
                R"(<tr class="mtx"><td>1</td><td>../x</td><td><a>東京</a></td><td>35°39'</td><td>139°46'</td><td>113.9</td>)"});
  const auto refused = QCoro::waitFor(tides->forecast(35.68, 139.76, japan(2027, 1, 15, 10)));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), OfficialDataFailure(TideServiceError::unavailableForLocation));
  // The table's path has a txt folder, so its absence from the requests shows that the code was
  // refused before a table was asked for.
  for (const auto& request : server.requests) EXPECT_FALSE(request.path.contains("txt")) << request.path.toStdString();
}

namespace {

// A new profile: no area map anywhere until its first, slow download ends.
class RegionalSourcesOnANewProfile : public RegionalTides {
 protected:
  bool withMap() const override { return false; }
  void SetUp() override {
    // The base SetUp reads withMap, so by now the area map has been built with no packaged
    // outlines.
    RegionalTides::SetUp();
    const auto replies = OrvantaTest::RecordedReplyServer::repliesOf("info/weather/weatherservice");
    auto outlines = OrvantaTest::RecordedReplyServer::readReplyFolder(replies / "class10s");
    ASSERT_TRUE(outlines);
    // The pause keeps the first download open long enough for several callers to arrive during it.
    outlines->pause = std::chrono::milliseconds(300);
    // The reply is copied into the handler, which outlives this function's local. Returning
    // nothing leaves a request to the registered routes.
    server.answer = [outlines = *outlines](const OrvantaTest::RecordedRequest& request)
        -> std::optional<OrvantaTest::CannedResponse> {
      if (request.path.endsWith("/geojson/class10s.json")) return outlines;
      return std::nullopt;
    };
    ASSERT_TRUE(server.routeFolder("GET", "/bosai/common/const/area.json", replies / "area"));
  }
};

}  // namespace

TEST_F(RegionalSourcesOnANewProfile, EveryCallerDuringTheFirstDownloadGetsJMA) {
  const auto now = japan(2027, 1, 15, 10);
  routeTokyoTideTables();
  routeJMA(Json::array({OrvantaTest::jmaReport("E1", "2027-01-15T09:00:00+09:00")}));
  // The USGS feed would answer too, so a caller that fell back to it would show up as the wrong
  // provider rather than as a failed request.
  routeUSGS(Json::array());

  // The cards of a first start ask at once, before the map exists.
  std::optional<OfficialDataResult<TideForecast>> tide;
  std::optional<OfficialDataResult<EarthquakeFeed>> quakes;
  std::optional<bool> covered;
  auto askTide = [&]() -> QCoro::Task<void> {
    auto asking = tides->forecast(35.68, 139.76, now);
    tide = co_await asking;
  };
  auto askQuakes = [&]() -> QCoro::Task<void> {
    auto asking = client->recentEarthquakes(35.68, 139.76, "Tokyo", "JP", {});
    quakes = co_await asking;
  };
  auto askCover = [&]() -> QCoro::Task<void> {
    auto asking = client->isInJMAForecastArea(35.68, 139.76);
    covered = co_await asking;
  };
  // Each call runs to its first wait and returns, so all three have asked before the event loop
  // handles a reply. The results and closures they refer to are locals, which is why the test
  // waits for all three below.
  askTide();
  askQuakes();
  askCover();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tide && quakes && covered; }, 20'000));
  ASSERT_TRUE(*tide) << localizedDescription(tide->error()).toStdString();
  EXPECT_EQ((*tide)->providerName, "Japan Meteorological Agency (JMA)");
  ASSERT_TRUE(*quakes);
  EXPECT_EQ((*quakes)->provider, EarthquakeFeed::Provider::jma);
  EXPECT_TRUE(*covered);
  int downloads = 0;
  for (const auto& request : server.requests) downloads += request.path.endsWith("class10s.json") ? 1 : 0;
  // Three callers but one download: those who come while it runs share it.
  EXPECT_EQ(downloads, 1);
  // No request for the USGS feed means that nobody took the missing map to mean a place outside
  // Japan.
  for (const auto& request : server.requests) EXPECT_FALSE(request.path.startsWith("/earthquakes/feed"));
}

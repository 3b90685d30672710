// The forecast-area lookup on small synthetic maps (units of 0.0001°), the
// map file's strict form, the converter from JMA's area endpoints, and the
// map's loader over recorded replies.
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "app/info/weather/JMAForecastAreaMap.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/support/ManualClock.h"
#include "app/support/RecordedReplyServer.h"
#include "core/AtomicFile.h"

using namespace Orvanta;

namespace {

// Checks the path of an area map from JMA's two source files to an answer for a coordinate. Square
// areas with one closed outline, built from two corners, feed the lookup and file-format tests,
// where the distances can be worked out by hand. The loader tests share a fixture with a local
// server, a temporary home and a manual clock. Each map made there stands for a new run of the
// program: it starts with nothing in memory but sees the same folders, so whatever carries over
// came from disk. The server's request count shows whether a load used the network.
JMAForecastArea box(const char* code, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
  return {QString::fromLatin1(code), "000000", {}, {},
          {x0, y0, x1, y1}, {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}}};
}

// Takes latitude first, while outlines store longitude first: 0.5, 2.5 is the point x 25'000, y
// 5'000. No area becomes the text none, so misses fit the same table.
QString found(const std::vector<JMAForecastArea>& areas, double latitude, double longitude) {
  const auto area = nearestJMAForecastArea(areas, latitude, longitude);
  return area ? area->code : QStringLiteral("none");
}

}  // namespace

TEST(JMAForecastAreas, LookupFollowsContainmentThenTheNearestBoundary) {
  const auto outer = box("outer", 0, 0, 10'000, 10'000);
  const auto inner = box("inner", 2'000, 2'000, 4'000, 4'000);
  auto holed = box("holed", 20'000, 0, 30'000, 10'000);
  // A second ring cuts a hole. It runs in the same direction as the outer ring, so the expected
  // miss can't depend on winding. The middle is 1'000 units from the hole's edge, beyond the 500
  // that the distance rule allows.
  holed.rings.push_back({{24'000, 4'000}, {26'000, 4'000}, {26'000, 6'000}, {24'000, 6'000}, {24'000, 4'000}});
  auto pinhole = box("pinhole", 40'000, 0, 50'000, 10'000);
  // The middle of this hole is only 200 units from its edge, so the area is still found by
  // distance.
  pinhole.rings.push_back({{44'800, 4'800}, {45'200, 4'800}, {45'200, 5'200}, {44'800, 5'200}, {44'800, 4'800}});
  auto threeBounds = box("three", 60'000, 0, 70'000, 10'000);
  // With three bounds, containment is refused even at the centre, 5'000 units from the outline. At
  // longitude 5.99 the point is 100 units outside the west edge and is found by distance.
  threeBounds.bounds.pop_back();
  // The twins end 300 units either side of longitude 0, so a point there is equally far from both
  // and list order decides.
  const auto twin = box("twin", -10'000, 20'000, -300, 30'000);
  const auto twinLater = box("twinLater", 300, 20'000, 10'000, 30'000);

  const struct {
    std::vector<JMAForecastArea> areas;
    double latitude, longitude;
    const char* expected;
  } cases[] = {
      {{outer, inner}, 0.3, 0.3, "inner"},  // nested: the smaller box, whatever the order
      {{inner, outer}, 0.3, 0.3, "inner"},
      {{outer}, 0.0, 0.5, "outer"},       // on the box edge, the outline decides
      {{holed}, 0.5, 2.5, "none"},        // in a hole 0.1° from its edge
      {{pinhole}, 0.5, 4.5, "pinhole"},   // in a hole 0.002° from its edge: the distance rule
      {{outer}, 0.5, -0.04, "outer"},     // sea at 0.04°
      {{outer}, 0.5, -0.06, "none"},      // and at 0.06°
      {{outer}, 0.5, -0.05, "outer"},     // 500 units
      {{outer}, 0.5, -0.05005, "none"},   // 500.5 rounds to 501
      {{threeBounds}, 0.5, 6.5, "none"},  // three bounds never contain
      {{threeBounds}, 0.5, 5.99, "three"},
      {{twin, twinLater}, 2.5, 0.0, "twin"},  // equal distance: the first
      {{twinLater, twin}, 2.5, 0.0, "twinLater"},
      {{}, 35.0, 135.0, "none"},
      {{outer}, std::nan(""), 0.5, "none"},
      {{outer}, 0.5, 1e300, "none"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(found(c.areas, c.latitude, c.longitude), QString::fromLatin1(c.expected))
        << c.latitude << ", " << c.longitude;
  }
  // Rings under four points never contain; one of two points still has a
  // boundary.
  auto thin = box("thin", 0, 0, 10'000, 10'000);
  // The bounds still cover the square, but the only ring is its diagonal. The point 5'000, 5'000
  // lies on that line; 9'000, 1'000 is about 5'657 units away from it, so nothing is found.
  thin.rings = {{{0, 0}, {10'000, 10'000}}};
  EXPECT_EQ(found({thin}, 0.5, 0.5), "thin");
  EXPECT_EQ(found({thin}, 0.1, 0.9), "none");
}

TEST(JMAForecastAreas, TheMapFileIsReadWholeOrNotAtAll) {
  const auto areas = std::vector{box("130010", 0, 0, 10, 10)};
  const std::string text = encodeJMAForecastAreas(areas);
  const auto decoded = decodeJMAForecastAreas(QByteArray::fromStdString(text));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, areas);
  // In order: not an array, rings missing, a number as code, a fractional bound, a text as
  // coordinate, a coordinate too large for a signed 64-bit integer, and JSON that is cut off.
  const char* refused[] = {
      R"({"code":"1"})",
      R"([{"code":"1","officeCode":"2","name":"a","englishName":"b","bounds":[0,0,1,1]}])",
      R"([{"code":1,"officeCode":"2","name":"a","englishName":"b","bounds":[0,0,1,1],"rings":[]}])",
      R"([{"code":"1","officeCode":"2","name":"a","englishName":"b","bounds":[0,0,1.5,1],"rings":[]}])",
      R"([{"code":"1","officeCode":"2","name":"a","englishName":"b","bounds":[0,0,1,1],"rings":[[[0,"1"]]]}])",
      R"([{"code":"1","officeCode":"2","name":"a","englishName":"b","bounds":[0,0,1,1],"rings":[[[0,18446744073709551615]]]}])",
      "[",
  };
  for (const char* text : refused) EXPECT_FALSE(decodeJMAForecastAreas(text)) << text;
  // Only the types are strict: an unknown key, empty bounds and a point of three numbers all pass.
  EXPECT_TRUE(decodeJMAForecastAreas(
      R"([{"code":"1","officeCode":"2","name":"a","englishName":"b","bounds":[],"rings":[[[1,2,3]]],"extra":true}])"));
}

namespace {

// A missing file is reported but the function carries on with an empty body, because gtest's fatal
// assertions can't be used in a function that returns a value.
QByteArray replyBody(const char* name) {
  const auto body =
      KestrelwoodCore::readRegularFile(OrvantaTest::RecordedReplyServer::repliesOf("info/weather/weatherservice") / name / "body");
  EXPECT_TRUE(body) << name;
  return QByteArray::fromStdString(body.value_or(""));
}

}  // namespace

TEST(JMAForecastAreas, TheConverterKeepsGoodFeaturesAndSkipsBadOnes) {
  const auto areas = convertJMAAreaSources(replyBody("class10s"), replyBody("area"));
  ASSERT_TRUE(areas);
  // The letter code and the feature with a bad point are left out.
  ASSERT_EQ(areas->size(), 2u);
  // The size assertion above has to be fatal, as front() on an empty list is undefined.
  const auto& tokyo = areas->front();
  EXPECT_EQ(tokyo.code, "130010");
  EXPECT_EQ(tokyo.officeCode, "130000");
  EXPECT_EQ(tokyo.name, "東京地方");
  EXPECT_EQ(tokyo.englishName, "Tokyo");
  ASSERT_EQ(tokyo.rings.size(), 2u);  // both polygons of the MultiPolygon
  // West, south, east, north: 139.35° to 139.9° east and 34.05° to 35.8° north.
  EXPECT_EQ(tokyo.bounds, (std::vector<std::int64_t>{1'393'500, 340'500, 1'399'000, 358'000}));
  EXPECT_EQ(tokyo.rings[0][1], (std::vector<std::int64_t>{1'399'000, 355'000}));
  EXPECT_EQ(found(*areas, 35.65, 139.7), "130010");
  EXPECT_EQ(found(*areas, 35.4, 135.2), "260020");
  // Each source is broken in turn while the other stays good; either one is enough to refuse the
  // whole conversion.
  EXPECT_FALSE(convertJMAAreaSources("[]", replyBody("area")));
  EXPECT_FALSE(convertJMAAreaSources(replyBody("class10s"), R"({"class10s":{}})"));
}

namespace {

// Members are destroyed in reverse order, so home, declared first, removes its folder only after
// the session and server have gone. A fatal failure in SetUp keeps the test body from running.
class AreaMapLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start());
    const auto replies = OrvantaTest::RecordedReplyServer::repliesOf("info/weather/weatherservice");
    ASSERT_TRUE(server.routeFolder("GET", "/bosai/common/const/geojson/class10s.json", replies / "class10s"));
    ASSERT_TRUE(server.routeFolder("GET", "/bosai/common/const/area.json", replies / "area"));
    auto defaults = UserDefaults::open(QStringLiteral("weather-areas"), std::filesystem::path(home.path().toStdString()));
    ASSERT_TRUE(defaults);
    (*defaults)->set(serviceHostSettingsKey(ServiceHost::jmaForecast), server.origin());
    hosts = ServiceHosts::fromSettings(**defaults);
    // Neither folder is created here, so a test that puts a file in one must create it first.
    folders.dataFolders = {std::filesystem::path(home.path().toStdString()) / "data"};
    folders.cacheFolder = std::filesystem::path(home.path().toStdString()) / "cache";
  }

  // Uses the hosts and folders as they are at the call, so a test that changes them must do so
  // before making its map. The clock is shared, so advancing it reaches maps already made.
  JMAForecastAreaMap makeMap() { return JMAForecastAreaMap(&session, hosts, clock, folders); }
  std::filesystem::path cachedFile() const { return folders.cacheFolder / JMAForecastAreaMap::fileName; }

  QTemporaryDir home;
  OrvantaTest::RecordedReplyServer server;
  QNetworkAccessManager session;
  ServiceHosts hosts;
  JMAForecastAreaMapFolders folders;
  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();
};

}  // namespace

TEST_F(AreaMapLoading, FetchesOnceCachesAndReadsTheCacheOnTheNextRun) {
  auto map = makeMap();
  EXPECT_EQ(map.current(), nullptr);  // until a map exists, everywhere is outside
  const auto areas = QCoro::waitFor(map.areas());
  ASSERT_TRUE(areas);
  EXPECT_EQ(areas->size(), 2u);
  // One request for the outlines and one for the area list; the second call below is answered from
  // memory.
  EXPECT_EQ(server.requests.size(), 2);
  ASSERT_TRUE(std::filesystem::exists(cachedFile()));
  QCoro::waitFor(map.areas());
  EXPECT_EQ(server.requests.size(), 2);

  auto nextRun = makeMap();
  EXPECT_EQ(nextRun.current(), nullptr);  // the disk is read by the first load, off the caller's thread
  const auto cached = QCoro::waitFor(nextRun.areas());
  ASSERT_TRUE(cached);
  EXPECT_EQ(*cached, *areas);
  ASSERT_TRUE(nextRun.current());
  EXPECT_EQ(server.requests.size(), 2);

  // Thirty days on, or stamped in the future, the cache is due again.
  for (const auto shift : {-std::chrono::hours(24 * 31), std::chrono::hours(24)}) {
    // The cache's age is set through the file's modification time, not the manual clock. The
    // reload in the first pass writes the file anew, so each pass stamps it again.
    std::filesystem::last_write_time(cachedFile(), std::filesystem::file_time_type::clock::now() + shift);
    const auto before = server.requests.size();
    // A new map is needed, since one that has already loaded would answer from memory.
    auto later = makeMap();
    QCoro::waitFor(later.areas());
    EXPECT_EQ(server.requests.size(), before + 2);
  }
}

TEST_F(AreaMapLoading, CallersDuringASlowFirstDownloadJoinItAndGetTheMap) {
  auto slow = OrvantaTest::RecordedReplyServer::readReplyFolder(
      OrvantaTest::RecordedReplyServer::repliesOf("info/weather/weatherservice") / "class10s");
  ASSERT_TRUE(slow);
  slow->pause = std::chrono::milliseconds(300);
  server.answer = [slow = *slow](const OrvantaTest::RecordedRequest& request) -> std::optional<OrvantaTest::CannedResponse> {
    // Only the outlines are delayed; an empty answer leaves the other request to its normal route.
    if (request.path.endsWith("class10s.json")) return slow;
    return std::nullopt;
  };
  auto map = makeMap();
  int arrivals = 0;
  // Declared after arrivals, so the connection ends before the counter it writes to is gone.
  QObject context;
  QObject::connect(map.notices(), &JMAForecastAreaNotices::arrived, &context, [&] { ++arrivals; });

  // Sized up front, because each running coroutine holds a reference to its element and a growing
  // vector would move them.
  std::vector<JMAForecastAreaList> answers(3);
  int answered = 0;
  auto ask = [&](JMAForecastAreaList& answer) -> QCoro::Task<void> {
    auto asking = map.areas();
    answer = co_await asking;
    ++answered;
  };
  // QCoro tasks start at once and run on when the returned task is dropped, so all three requests
  // are under way before any reply comes. None can be answered until the event loop turns.
  for (auto& answer : answers) ask(answer);
  EXPECT_EQ(answered, 0);
  QTRY_COMPARE_WITH_TIMEOUT(answered, 3, 20'000);
  for (const auto& answer : answers) {
    ASSERT_TRUE(answer);
    EXPECT_EQ(found(*answer, 35.65, 139.7), "130010");
  }
  EXPECT_EQ(server.requests.size(), 2);  // one download for all three
  EXPECT_EQ(arrivals, 1);
}

TEST_F(AreaMapLoading, AFailedFetchKeepsThePreviousMapAndWaitsTenMinutes) {
  OrvantaTest::RecordedReplyServer failing;
  ASSERT_TRUE(failing.start());
  failing.route("GET", "/bosai/common/const/geojson/class10s.json", {503, "application/json", "{}"});
  failing.route("GET", "/bosai/common/const/area.json", {200, "application/json", replyBody("area")});
  auto defaults = UserDefaults::open(QStringLiteral("weather-areas-failing"), std::filesystem::path(home.path().toStdString()));
  ASSERT_TRUE(defaults);
  (*defaults)->set(serviceHostSettingsKey(ServiceHost::jmaForecast), failing.origin());
  // Replaces the fixture's hosts before makeMap, so the map asks the failing server.
  hosts = ServiceHosts::fromSettings(**defaults);

  // An old cached map stays in use.
  const auto previous = std::vector{box("130010", 0, 0, 10'000, 10'000)};
  ASSERT_TRUE(KestrelwoodCore::createDirectories(folders.cacheFolder));
  ASSERT_TRUE(KestrelwoodCore::writeFileAtomically(cachedFile(), encodeJMAForecastAreas(previous)));
  // Forty days is past the thirty-day limit, so the map tries a download although it has a usable
  // file.
  std::filesystem::last_write_time(cachedFile(), std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 40));
  auto map = makeMap();
  auto areas = QCoro::waitFor(map.areas());
  ASSERT_TRUE(areas);
  EXPECT_EQ(*areas, previous);
  EXPECT_EQ(failing.requests.size(), 1);  // no outlines: the list is not asked for
  // 599 seconds after the failure no new try is made; two more bring it to 601, past the ten
  // minutes, and one request follows.
  clock->advance(599);
  QCoro::waitFor(map.areas());
  EXPECT_EQ(failing.requests.size(), 1);
  clock->advance(2);
  QCoro::waitFor(map.areas());
  EXPECT_EQ(failing.requests.size(), 2);
  EXPECT_EQ(*map.current(), previous);
}

TEST_F(AreaMapLoading, APackagersMapWinsAndIsNeverFetched) {
  // A code that the recorded replies don't yield, so the result can only have come from the data
  // folder.
  const auto packaged = std::vector{box("999999", 0, 0, 10, 10)};
  ASSERT_TRUE(KestrelwoodCore::createDirectories(folders.dataFolders.front()));
  ASSERT_TRUE(KestrelwoodCore::writeFileAtomically(folders.dataFolders.front() / JMAForecastAreaMap::fileName,
                                                   encodeJMAForecastAreas(packaged)));
  auto map = makeMap();
  const auto areas = QCoro::waitFor(map.areas());
  ASSERT_TRUE(areas);
  EXPECT_EQ(*areas, packaged);
  EXPECT_TRUE(server.requests.isEmpty());
}

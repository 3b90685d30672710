// The GFS wind client: the request box and the run table, the filter
// request, older runs after a failure, a London box split at 0° and joined,
// and the cache file (fresh, stale, from the future, damaged, oversized),
// read and written off the GUI thread.
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrlQuery>

#include <fstream>

#include "GRIBFixtures.h"
#include "app/info/weather-maps/GFSWindClient.h"
#include "app/info/weather/JMAForecastAreaMap.h"
#include "app/info/weather/weatherservice/WeatherServiceFixtures.h"
#include "app/support/RecordedReplyServer.h"
#include "core/AtomicFile.h"

using namespace Orvanta;

namespace {

// Fixed times in May 2024 and in UTC, so that runs, ages and cache limits don't depend on the
// machine's clock or zone.
QDateTime utc(int day, int hour, int minute = 0) {
  return QDateTime(QDate(2024, 5, day), QTime(hour, minute), Qt::UTC);
}

// A u and v pair over the box, u = 1 + column, v = −row (stored north first).
QByteArray windBody(double south, double north, double west, double east) {
  // The grid step is a quarter degree and both edges count, hence the + 1: 139 to 140 gives 5
  // columns and 34.5 to 35.5 gives 5 rows. Rounding before the cast keeps a product just under a
  // whole number from losing a column.
  OrvantaTest::GRIBMessage u;
  u.columns = static_cast<int>(std::lround((east - west) * 4)) + 1;
  u.rows = static_cast<int>(std::lround((north - south) * 4)) + 1;
  u.firstLatitude = north;
  u.lastLatitude = south;
  u.firstLongitude = west;
  u.lastLongitude = east;
  for (int row = 0; row < u.rows; ++row) {
    for (int column = 0; column < u.columns; ++column) u.values.push_back(1 + column);
  }
  // The copy takes over the grid, so u and v are sure to lie on the same points; only the
  // parameter number and the values differ.
  OrvantaTest::GRIBMessage v = u;
  v.number = 3;
  v.values.clear();
  for (int row = 0; row < u.rows; ++row) {
    for (int column = 0; column < u.columns; ++column) v.values.push_back(-row);
  }
  return OrvantaTest::writeGRIB({u, v});
}

QString queryItem(const OrvantaTest::RecordedRequest& request, const char* key) {
  return QUrlQuery(QUrl(QString::fromUtf8(request.path)).query()).queryItemValue(QString::fromLatin1(key));
}

// Each test gets its own folder, local server and client. The client goes through hosts that lead
// to that server, and a test swaps in a second client from makeClient to drop what the first holds
// in memory while keeping the cache file.
class GFSWindCall : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start());
    hosts = OrvantaTest::hostsAt(server, ServiceHost::noaaNOMADS, home.path().toStdString());
    client = makeClient();
  }

  std::unique_ptr<GFSWindClient> makeClient() { return std::make_unique<GFSWindClient>(&session, hosts, cacheFile); }

  // Runs the event loop until the call has finished, so a test can compare the result as a plain
  // value. The time is passed in, which lets a test age the cache without waiting.
  GFSWindResult fetch(WindRegion region, QDateTime now) { return QCoro::waitFor(client->windField(region, now)); }

  QTemporaryDir home;
  // Built from home, so it must stay declared after it: members are initialised in the order of
  // declaration. The cache subfolder is not created here.
  std::filesystem::path cacheFile = std::filesystem::path(home.path().toStdString()) / "cache" / "gfs-wind-field.json";
  OrvantaTest::RecordedReplyServer server;
  QNetworkAccessManager session;
  ServiceHosts hosts;
  // Declared last and so destroyed first, while the session it points to is still alive.
  std::unique_ptr<GFSWindClient> client;
};

const WindRegion tokyo{35.0, 139.5, 0, 0};  // asks 34.5–35.5 N, 139–140 E

}  // namespace

// The box is the region's half span plus half a degree on each side, snapped outward to quarter
// degrees, with the west edge brought into 0 to 360. For the third case the centre −0.1 is 359.9,
// and 4.5 to either side gives 355.4 to 364.4, which snaps to 355.25 and 364.5.
TEST(GFSWindClientBounds, WidensAndSnapsTheRegion) {
  struct Case {
    WindRegion region;
    WindRequestBounds bounds;
  };
  for (const auto& [region, bounds] : {
           // Latitude 35 ± (5 + 0.5) gives 29.5 to 40.5, and longitude 139.5 ± (6 + 0.5) gives 133
           // to 146. In the last case 89 + 3.5 is cut at the pole, and a span of 400° becomes the
           // full circle from 0 to 360.
           Case{{35.0, 139.5, 10, 12}, {29.5, 40.5, 133, 146}},
           Case{{40.0, -100.0, 20, 30}, {29.5, 50.5, 244.5, 275.5}},
           Case{{51.5, -0.1, 6, 8}, {48, 55, 355.25, 364.5}},  // across 0°: kept whole
           Case{{51.5, 1.0, 6, 8}, {48, 55, 356.5, 365.5}},
           Case{{89.0, 10.0, 6, 400}, {85.5, 90, 0, 360}},
       }) {
    EXPECT_EQ(GFSWindClient::requestBounds(region), bounds) << region.centerLatitude << "," << region.centerLongitude;
  }
  // A centre that is not a number has no box at all, rather than one with edges that compare false
  // with everything.
  EXPECT_FALSE(GFSWindClient::requestBounds({std::nan(""), 0, 1, 1}));
}

// The wind field and the forecast-area map are cached in the application's
// folder of the user's caches folder, where its other caches are.
TEST(GFSWindClientCache, LivesInTheApplicationsCachesFolder) {
  QTemporaryDir caches;
  // An unset variable comes back as a null array and one set to nothing as an empty one, so the
  // end of the test can restore either state exactly.
  const QByteArray saved = qgetenv("XDG_CACHE_HOME");
  qputenv("XDG_CACHE_HOME", caches.path().toUtf8());
  const std::filesystem::path folder = std::filesystem::path(caches.path().toStdString()) / "com.kestrelwood.Tessarine";
  EXPECT_EQ(GFSWindClient::standardCacheFile(), folder / "gfs-wind-field.json");
  EXPECT_EQ(JMAForecastAreaMapFolders::standard().cacheFolder, folder);
  // Later tests in the same process see the environment too. The checks above are EXPECT, not
  // ASSERT, so a failure there still reaches this step.
  if (saved.isNull()) {
    qunsetenv("XDG_CACHE_HOME");
  } else {
    qputenv("XDG_CACHE_HOME", saved);
  }
}

// Runs start every six hours, and the newest one tried is the last that began at least five hours
// ago. At 10:20 that limit is 05:20, so the 00 run; at 04:59 it is 23:59 the day before, so the 18
// run.
TEST(GFSWindClientRuns, TriesTheRunFiveHoursBackAndThreeOlder) {
  struct Case {
    QDateTime now;
    std::vector<std::pair<QDateTime, int>> runs;
  };
  for (const auto& [now, runs] : {
           // The forecast hour is rounded to the nearest, not cut off: 10 h 20 min after the run
           // gives 10, while 10 h 59 min in the next case gives 11. Each older run adds 6 hours,
           // so all four candidates are valid at the same time.
           Case{utc(1, 10, 20), {{utc(1, 0), 10}, {utc(1, 0).addSecs(-21'600), 16},
                                 {utc(1, 0).addSecs(-43'200), 22}, {utc(1, 0).addSecs(-64'800), 28}}},
           Case{utc(2, 4, 59), {{utc(1, 18), 11}, {utc(1, 12), 17}, {utc(1, 6), 23}, {utc(1, 0), 29}}},
       }) {
    const auto candidates = GFSWindClient::candidateModelRuns(now);
    // The loop indexes both lists, so a difference in length has to end the test here.
    ASSERT_EQ(candidates.size(), runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(candidates[i].runAt, runs[i].first) << i;
      EXPECT_EQ(candidates[i].forecastHour, runs[i].second) << i;
      EXPECT_EQ(candidates[i].validAt, runs[i].first.addSecs(3600LL * runs[i].second)) << i;
    }
  }
  EXPECT_EQ(GFSWindClient::candidateModelRuns(utc(1, 10, 20))[1].runAt, QDateTime(QDate(2024, 4, 30), QTime(18, 0), Qt::UTC));
}

TEST(GFSWindClientRuns, BuildsTheFilterRequest) {
  // Only the address is built, so neither a session nor a cache file is needed.
  const GFSWindClient client(nullptr, ServiceHosts(), std::nullopt);
  const auto run = GFSWindClient::candidateModelRuns(utc(1, 10, 20))[0];
  const QUrl url = client.requestURL(run, {29.5, 40.5, 133, 146});
  // Fully decoded, so that the slashes in dir compare as plain text. The forecast hour is padded
  // to three digits, the run hour to two, and the edges carry two decimals.
  EXPECT_EQ(url.toString(QUrl::FullyDecoded).toStdString(),
            "https://nomads.ncep.noaa.gov/cgi-bin/filter_gfs_0p25.pl?file=gfs.t00z.pgrb2.0p25.f010"
            "&lev_10_m_above_ground=on&var_UGRD=on&var_VGRD=on&subregion=&leftlon=133.00&rightlon=146.00"
            "&toplat=40.50&bottomlat=29.50&dir=/gfs.20240501/00/atmos");
}

// A missing run costs one request, and the next one asks for the run six hours older with a
// forecast hour six higher, so the field is still valid at 10:00.
TEST_F(GFSWindCall, MovesToTheOlderRunWhenTheNewestIsMissing) {
  ORVANTA_REQUIRE_ECCODES();
  server.responses.append({404, "text/html", "<html>not yet</html>"});
  server.responses.append({200, "application/octet-stream", windBody(34.5, 35.5, 139, 140)});
  const auto field = fetch(tokyo, utc(1, 10, 20));
  ASSERT_TRUE(field) << message(field.error());
  ASSERT_EQ(server.requests.size(), 2);
  EXPECT_EQ(queryItem(server.requests[0], "file"), "gfs.t00z.pgrb2.0p25.f010");
  EXPECT_EQ(queryItem(server.requests[1], "file"), "gfs.t18z.pgrb2.0p25.f016");
  EXPECT_EQ(queryItem(server.requests[1], "dir"), "/gfs.20240430/18/atmos");
  EXPECT_EQ(field->modelRunAt, QDateTime(QDate(2024, 4, 30), QTime(18, 0), Qt::UTC));
  EXPECT_EQ(field->validAt, utc(1, 10));
  EXPECT_EQ(field->fetchedAt, utc(1, 10, 20));
  // 139.5 is column 2 of the box, so u is 1 + 2; 35 is row 2 counted from the north, so v is −2.
  EXPECT_EQ(field->vector(35, 139.5), (WindVector{3, -2}));

  // Served from memory, then from the file by a new client, without a request.
  EXPECT_EQ(fetch(tokyo, utc(1, 13, 19)), field);
  client = makeClient();
  EXPECT_EQ(fetch(tokyo, utc(1, 13, 19)), field);
  EXPECT_EQ(server.requests.size(), 2);
}

// A reply with status 200 that can't be decoded counts as a failed run, like an HTTP error. After
// the fourth the call gives up, and neither the memory nor the file holds anything.
TEST_F(GFSWindCall, FailsUnavailableWhenEveryRunFailsAndKeepsNothing) {
  for (int i = 0; i < 4; ++i) server.responses.append({200, "application/octet-stream", "GRIB but not really"});
  EXPECT_EQ(fetch(tokyo, utc(1, 10, 20)), std::unexpected(GFSWindError::unavailable));
  EXPECT_EQ(server.requests.size(), 4);
  EXPECT_FALSE(QCoro::waitFor(client->cachedField()));
  EXPECT_FALSE(std::filesystem::exists(cacheFile));
}

TEST_F(GFSWindCall, SplitsALondonBoxAtZeroAndJoinsTheTwoHalves) {
  ORVANTA_REQUIRE_ECCODES();
  // 51–52 N, 359.25–360.5 E: the filter sends 359.25–359.75 and 0–0.5.
  server.responses.append({200, "application/octet-stream", windBody(51, 52, 359.25, 359.75)});
  server.responses.append({200, "application/octet-stream", windBody(51, 52, 0, 0.5)});
  const auto field = fetch({51.5, -0.1, 0, 0}, utc(1, 10, 20));
  ASSERT_TRUE(field) << message(field.error());
  ASSERT_EQ(server.requests.size(), 2);
  EXPECT_EQ(queryItem(server.requests[0], "leftlon"), "359.25");
  EXPECT_EQ(queryItem(server.requests[0], "rightlon"), "360.00");
  EXPECT_EQ(queryItem(server.requests[1], "leftlon"), "0.00");
  EXPECT_EQ(queryItem(server.requests[1], "rightlon"), "0.50");
  EXPECT_EQ(field->columns, 6);
  EXPECT_EQ(field->westLongitude, 359.25);
  EXPECT_EQ(field->eastLongitude, 360.5);
  // −0.5 is 359.5, column 1 of the western half, so u is 2; 52 is the northernmost row, so v is 0.
  EXPECT_EQ(field->vector(52, -0.5), (WindVector{2, 0}));
  EXPECT_EQ(field->vector(52, 0.25), (WindVector{2, 0}));  // column 1 of the eastern half
  EXPECT_EQ(field->vector(51, 0.5), (WindVector{3, -4}));
  // The joined field covers the same box next time.
  EXPECT_EQ(fetch({51.5, -0.1, 0, 0}, utc(1, 11)), field);
  EXPECT_EQ(server.requests.size(), 2);
}

// The field was fetched at 10:20. It is used at 13:19, at an age of 2 h 59 min, but no longer at
// exactly three hours, nor at 10:19, when it would come from the future. A file that isn't used
// sends the call to the server for all four runs.
TEST_F(GFSWindCall, TreatsAFutureStaleDamagedOrOversizedFileAsNoCache) {
  ORVANTA_REQUIRE_ECCODES();
  server.responses.append({200, "application/octet-stream", windBody(34.5, 35.5, 139, 140)});
  const auto fetched = fetch(tokyo, utc(1, 10, 20));
  ASSERT_TRUE(fetched);
  const auto written = KestrelwoodCore::readRegularFile(cacheFile);
  ASSERT_TRUE(written);

  struct Case {
    const char* name;
    std::string file;
    QDateTime now;
  };
  const std::string oversized = std::string(GFSWindClient::maximumCacheFileBytes + 1, ' ');
  for (const auto& [name, file, now] : {Case{"fresh", *written, utc(1, 13, 19)}, Case{"three hours", *written, utc(1, 13, 20)},
                                        Case{"future", *written, utc(1, 10, 19)}, Case{"corrupt", written->substr(0, 100), utc(1, 11)},
                                        Case{"oversized", oversized, utc(1, 11)}}) {
    ASSERT_TRUE(KestrelwoodCore::writeFileAtomically(cacheFile, file));
    // A new client holds no field in memory, so the answer can only come from the file just
    // written or from the server.
    client = makeClient();
    server.requests.clear();
    server.responses.clear();
    for (int i = 0; i < 4; ++i) server.responses.append({503, "text/plain", "busy"});
    const auto result = fetch(tokyo, now);
    // The name is a plain character pointer; as a string view its text is compared, not its
    // address.
    if (std::string_view(name) == "fresh") {
      EXPECT_EQ(result, fetched) << name;
      EXPECT_TRUE(server.requests.isEmpty()) << name;
    } else {
      EXPECT_EQ(result, std::unexpected(GFSWindError::unavailable)) << name;
      EXPECT_EQ(server.requests.size(), 4) << name;
    }
  }
}

TEST_F(GFSWindCall, TheCacheFileIsReadOnThePoolNotInTheCall) {
  ORVANTA_REQUIRE_ECCODES();
  server.responses.append({200, "application/octet-stream", windBody(34.5, 35.5, 139, 140)});
  const auto fetched = fetch(tokyo, utc(1, 10, 20));
  ASSERT_TRUE(fetched);

  // A new client has only the file: its read and decode leave the call
  // pending on the GUI thread, and the answer comes from the pool.
  client = makeClient();
  auto reading = client->windField(tokyo, utc(1, 11));
  EXPECT_FALSE(reading.isReady());
  EXPECT_EQ(QCoro::waitFor(reading), fetched);
  // Still the one request of the first fetch.
  EXPECT_EQ(server.requests.size(), 1);

  // A write the caller asks for is done once it is awaited.
  std::filesystem::remove(cacheFile);
  auto writing = client->writeCacheFile(*fetched);
  EXPECT_FALSE(writing.isReady());
  QCoro::waitFor(writing);
  client = makeClient();
  EXPECT_EQ(QCoro::waitFor(client->cachedField()), fetched);
}

// The token is stopped before the call starts. The result is cancelled, not unavailable, so a
// caller can tell its own stop from a failed download.
TEST_F(GFSWindCall, AStoppedCallEndsAsCancelledBeforeAnyRequest) {
  std::stop_source stop;
  stop.request_stop();
  EXPECT_EQ(QCoro::waitFor(client->windField(tokyo, utc(1, 10, 20), stop.get_token())),
            std::unexpected(GFSWindError::cancelled));
  EXPECT_TRUE(server.requests.isEmpty());
}

// The service host table: public hosts by default, a usable setting in
// their place, anything else ignored; and a service reached through its
// setting at the recorded-reply server, answered from reply folders.
#include <QNetworkAccessManager>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/platform/http/HTTPExchange.h"
#include "app/platform/http/ServiceHosts.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/support/RecordedReplyServer.h"
#include "app/support/TemporaryConfigHome.h"
#include "app/support/TestProcesses.h"

namespace {

using namespace Orvanta;

// Opens the standard suite or returns null. EXPECT_TRUE records a failed open but does not stop
// the test, so each caller asserts on the pointer before using it. Both tests create a
// TemporaryConfigHome before they call this.
std::unique_ptr<UserDefaults> openSettings() {
  auto defaults = UserDefaults::open(UserDefaults::standardSuiteName);
  EXPECT_TRUE(defaults.has_value());
  return defaults ? std::move(*defaults) : nullptr;
}

TEST(ServiceHostTable, PublicHostsUnlessASettingNamesAnHTTPSOrigin) {
  OrvantaTest::TemporaryConfigHome home;
  const ServiceHosts publicHosts;
  EXPECT_EQ(publicHosts.origin(ServiceHost::usgsEarthquakes), QUrl("https://earthquake.usgs.gov"));
  EXPECT_EQ(publicHosts.url(ServiceHost::jmaNowcast, "/bosai/jmatile/data/nowc/targetTimes_N1.json"),
            QUrl("https://www.jma.go.jp/bosai/jmatile/data/nowc/targetTimes_N1.json"));
  // The cast relies on the enumerators running from 0 to serviceHostCount - 1 without gaps. A host
  // added within that count is checked here with no change to the test.
  for (std::size_t i = 0; i < serviceHostCount; ++i) {
    const auto host = static_cast<ServiceHost>(i);
    EXPECT_EQ(publicServiceOrigin(host).scheme(), "https") << serviceHostName(host);
    EXPECT_EQ(serviceHostSettingsKey(host),
              QStringLiteral("serviceHost.") + QString::fromLatin1(serviceHostName(host)));
  }

  struct SettingCase {
    const char* value;
    const char* origin;  // what the table then holds
  };
  const SettingCase cases[] = {
      {"https://127.0.0.1:8443", "https://127.0.0.1:8443"},
      {" https://quakes.example/ ", "https://quakes.example"},
      {"http://127.0.0.1:8080", "https://earthquake.usgs.gov"},
      {"https://127.0.0.1:8443/feed", "https://earthquake.usgs.gov"},
      {"https://127.0.0.1:8443?key=1", "https://earthquake.usgs.gov"},
      {"https://user:pw@127.0.0.1", "https://earthquake.usgs.gov"},
      {"file:///tmp/feed", "https://earthquake.usgs.gov"},
      {"not an address", "https://earthquake.usgs.gov"},
  };
  auto defaults = openSettings();
  ASSERT_TRUE(defaults);
  for (const SettingCase& c : cases) {
    SCOPED_TRACE(c.value);
    // Each round overwrites the same key and builds a new table. The http case follows an accepted
    // one, so its expected public host also shows that nothing of the earlier origin lingers.
    defaults->set(serviceHostSettingsKey(ServiceHost::usgsEarthquakes), QString::fromUtf8(c.value));
    const ServiceHosts hosts = ServiceHosts::fromSettings(*defaults);
    EXPECT_EQ(hosts.origin(ServiceHost::usgsEarthquakes), QUrl(QString::fromUtf8(c.origin)));
    // A setting for one service must leave the others at their public hosts.
    EXPECT_EQ(hosts.origin(ServiceHost::jmaData), QUrl("https://www.data.jma.go.jp"));
  }
  // A value of another kind is no origin either.
  defaults->set(serviceHostSettingsKey(ServiceHost::usgsEarthquakes), 8443);
  EXPECT_EQ(ServiceHosts::fromSettings(*defaults).origin(ServiceHost::usgsEarthquakes),
            QUrl("https://earthquake.usgs.gov"));
}

TEST(ServiceHostTable, ServicesReachTheLoopbackServerThroughTheirSetting) {
  OrvantaTest::RecordedReplyServer server;
  // A server that does not start is put down to openssl: a failure under CI, a skip elsewhere.
  if (!server.start()) {
    if (OrvantaTest::runsInCI()) FAIL() << "openssl is required under CI";
    GTEST_SKIP() << "openssl could not make a test certificate";
  }
  const auto replies = OrvantaTest::RecordedReplyServer::repliesOf("platform/webexchange");
  ASSERT_TRUE(server.routeFolder("GET", "/earthquakes/feed/v1.0/summary/2.5_week.geojson", replies / "quake-feed"));
  // The route names flight_iata before access_key, while the request below adds them the other way
  // round.
  ASSERT_TRUE(server.routeFolder("GET", "/v1/flights?flight_iata=NH1&access_key=k", replies / "flight-nh1"));
  ASSERT_TRUE(server.routeFolder("GET", "/v1/flights", replies / "flight-missing"));

  OrvantaTest::TemporaryConfigHome home;
  {
    // The writer is synchronized and destroyed at the end of this block, so the table below is
    // built from settings opened afresh.
    auto written = openSettings();
    ASSERT_TRUE(written);
    written->set(serviceHostSettingsKey(ServiceHost::usgsEarthquakes), server.origin());
    // Both services share one origin here, so only the paths tell their requests apart.
    written->set(serviceHostSettingsKey(ServiceHost::aviationstack), server.origin());
    ASSERT_TRUE(written->synchronize());
  }
  const auto defaults = openSettings();
  ASSERT_TRUE(defaults);
  const ServiceHosts hosts = ServiceHosts::fromSettings(*defaults);
  QNetworkAccessManager session;
  // QCoro::waitFor runs an event loop until the exchange has finished, so the fetches go one after
  // another and the test body need not be a coroutine.
  const auto fetch = [&](QUrl url) {
    HTTPExchange exchange;
    exchange.request = QNetworkRequest(std::move(url));
    return QCoro::waitFor(performExchange(&session, std::move(exchange)));
  };

  const auto feed = fetch(hosts.url(ServiceHost::usgsEarthquakes, "/earthquakes/feed/v1.0/summary/2.5_week.geojson"));
  ASSERT_TRUE(feed) << message(feed.error().error);
  EXPECT_EQ(feed->statusCode, 200);
  EXPECT_EQ(feed->mimeType, "application/geo+json");
  EXPECT_EQ(feed->header("etag"), "\"w1\"");
  // The body is compared whole, including the newline that ends the recorded reply.
  EXPECT_EQ(feed->body, "{\"type\":\"FeatureCollection\",\"features\":[]}\n");

  // The query picks the reply, in any order; another query falls to the
  // route without one.
  QUrlQuery query;
  query.addQueryItem("access_key", "k");
  query.addQueryItem("flight_iata", "NH1");
  const auto found = fetch(hosts.url(ServiceHost::aviationstack, "/v1/flights", query));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->statusCode, 200);
  EXPECT_TRUE(found->body.contains("NH1"));
  // addQueryItem appends and does not replace: without this removal the query would carry both NH1
  // and NH9.
  query.removeAllQueryItems("flight_iata");
  query.addQueryItem("flight_iata", "NH9");
  const auto missing = fetch(hosts.url(ServiceHost::aviationstack, "/v1/flights", query));
  // A 404 is still a completed exchange: the result holds a value, and the refusal shows only in
  // its status code.
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->statusCode, 404);
  // Three fetches, three requests: a repeated or additional request would raise this count.
  EXPECT_EQ(server.requests.size(), 3);
}

}  // namespace

// The warnings client: a JMA warning document into the area's active
// warnings, WeatherKit's alerts once each, and the five-minute cache with
// one shared fetch on a manual clock, failures never kept.
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include "app/info/weather/WeatherWarningClient.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/support/ManualClock.h"
#include "app/support/RecordedReplyServer.h"
#include "WeatherServiceFixtures.h"
#include "core/AtomicFile.h"

using namespace Orvanta;
using Json = nlohmann::json;

namespace {

// Builds JMA warning documents and WeatherKit answers in memory, checks the reports read from
// them, and then runs the whole client against a loopback server. The area, web origin and check
// time here are shared by the parsing tests, and the area also becomes the single entry of the map
// that the client looks coordinates up in. The client test depends on its order: each step relies
// on the clock position and the number of replies used up by the steps before it.
const JMAForecastArea warnedArea{"130010", "130000", "東京地方", "Tokyo", {1'393'500, 355'000, 1'399'000, 358'000},
                                 {{{1'393'500, 355'000}, {1'399'000, 355'000}, {1'399'000, 358'000}, {1'393'500, 358'000}}}};

// A null code leaves the key out altogether, which gives an entry with a status alone.
Json warning(const char* code, const char* status) {
  Json w{{"status", status}};
  if (code) w["code"] = code;
  return w;
}

// The given warnings belong to area 130010, the last one listed. The other areas carry codes 05
// and 04 as decoys: either of them in a result means the wrong area was read.
QByteArray warningDocument(Json areaWarnings) {
  const Json document{
      {"reportDatetime", "2026-05-10T17:00:00+09:00"},
      {"areaTypes",
       {{{"areas", {{{"code", "130000"}, {"warnings", {warning("05", "発表")}}}}}},
        {{"areas", {{{"code", "130020"}, {"warnings", {warning("04", "発表")}}}, {{"code", "130010"}, {"warnings", areaWarnings}}}}}}}};
  return QByteArray::fromStdString(document.dump());
}

const QUrl webOrigin("https://warnings.example");
const QDateTime checked = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());

// A failure also gives an empty list, so callers assert the report first to tell it from one
// without warnings.
QStringList idsOf(const WeatherWarningResult& result) {
  QStringList ids;
  if (result) {
    for (const auto& w : result->warnings) ids.append(w.id);
  }
  return ids;
}

}  // namespace

TEST(WeatherWarnings, TheAreasActiveWarningsOnceEachInDocumentOrder) {
  // A repeated code keeps its first place, so 03, 10, 03 gives 03, 10. A lifted 03 (解除) must not
  // use up the code, because a later issued 03 still counts. Code 00, a missing code and the
  // status saying that nothing is in force give no warning, whereas the unknown code 99 is kept.
  const struct {
    Json warnings;
    QStringList ids;
  } cases[] = {
      {{warning("03", "継続"), warning("10", "発表"), warning("03", "発表")}, {"03", "10"}},
      {{warning("03", "解除"), warning("03", "発表")}, {"03"}},
      {{warning("00", "発表"), warning(nullptr, "発表"), warning("14", "発表警報・注意報はなし")}, {}},
      {{warning("99", "発表")}, {"99"}},
  };
  for (const auto& c : cases) {
    const auto report = makeWeatherWarningReport(warningDocument(c.warnings), warnedArea, webOrigin, checked);
    ASSERT_TRUE(report);
    EXPECT_EQ(idsOf(report), c.ids) << c.warnings.dump();
    EXPECT_EQ(report->issuedAt, QDateTime(QDate(2026, 5, 10), QTime(17, 0), QTimeZone("Asia/Tokyo")));
  }
  const auto heavyRain = makeWeatherWarningReport(warningDocument({warning("03", "発表")}), warnedArea, webOrigin, checked);
  ASSERT_TRUE(heavyRain);
  const auto& first = heavyRain->warnings.front();
  EXPECT_EQ(first.title, "Heavy rain warning");
  EXPECT_EQ(first.area, "東京地方");
  EXPECT_EQ(first.source, "JMA");
  // The link is built on the origin passed in and carries the area's own code.
  EXPECT_EQ(first.url.toString(), "https://warnings.example/bosai/#area_type=class10s&area_code=130010&pattern=warning");
  EXPECT_EQ(makeWeatherWarningReport(warningDocument({warning("99", "発表")}), warnedArea, webOrigin, checked)->warnings[0].title,
            "Weather warning (99)");

  JMAForecastArea elsewhere = warnedArea;
  elsewhere.code = "140010";
  // An area absent from the document is an error rather than an empty list, which would read as no
  // warnings in force. The same holds below for an area without a "warnings" key.
  const auto missing = makeWeatherWarningReport(warningDocument(Json::array()), elsewhere, webOrigin, checked);
  ASSERT_FALSE(missing);
  EXPECT_EQ(std::get<WeatherServiceError>(std::get<WeatherFailure>(missing.error())), WeatherServiceError::forecastAreaMissing);
  EXPECT_FALSE(makeWeatherWarningReport(R"({"reportDatetime":"2026-05-10T17:00:00+09:00","areaTypes":[{"areas":[{"code":"130010"}]}]})",
                                        warnedArea, webOrigin, checked));
}

TEST(WeatherWarnings, WeatherKitAlertsAreListedAllInTheirOrder) {
  const Json answer{{"weatherAlerts",
                     {{"alerts",
                       {{{"id", "a"}, {"detailsUrl", "https://alerts.example/1"}, {"description", "Flood Watch"}, {"source", "NWS"}},
                        {{"id", "b"}, {"detailsUrl", "https://alerts.example/1"}, {"description", "Flood Watch"}, {"source", "NWS"}},
                        {{"id", "c"}, {"detailsUrl", "https://alerts.example/2"}, {"description", "Heat"}, {"areaName", "Paris"}, {"source", "MF"}}}}}}};
  // The report's ids are the details links, not the alerts' own a, b and c, so the first two
  // warnings share an id.
  const auto report = weatherKitWarningReport(QByteArray::fromStdString(answer.dump()), checked);
  ASSERT_TRUE(report);
  // A repeated details link is not a reason to drop an alert.
  EXPECT_EQ(idsOf(report), (QStringList{"https://alerts.example/1", "https://alerts.example/1", "https://alerts.example/2"}));
  EXPECT_EQ(report->warnings[0].area, "");
  EXPECT_EQ(report->warnings[2].area, "Paris");
  EXPECT_FALSE(report->issuedAt);
  // Here an answer without any alerts is a success with an empty list.
  const auto none = weatherKitWarningReport("{}", checked);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->warnings.empty());
}

TEST(WeatherWarnings, OneFetchPerCoordinatePerFiveMinutesAndFailuresAreNotKept) {
  OrvantaTest::RecordedReplyServer server;
  ASSERT_TRUE(server.start());
  QTemporaryDir home;
  const std::filesystem::path root = home.path().toStdString();
  const ServiceHosts hosts = OrvantaTest::hostsAt(server, ServiceHost::jmaWarnings, root);
  const auto folders = OrvantaTest::packagedAreaMap(root, {warnedArea});
  QNetworkAccessManager session;
  auto clock = std::make_shared<OrvantaTest::ManualClock>();
  auto map = std::make_shared<JMAForecastAreaMap>(&session, hosts, clock, folders);
  // The WeatherKit client gets a null third argument, and the request for Paris at the end expects
  // its noKey error.
  WeatherWarningClient client(&session, hosts, map,
                              std::make_shared<WeatherKitClient>(&session, server.baseURL(), nullptr), clock);
  const QByteArray document = warningDocument({warning("03", "発表")});
  // Replies are used in order: the shared fetch, the failure after expiry, then the retry.
  server.responses = {{200, "application/json", document}, {503, "application/json", "{}"}, {200, "application/json", document}};

  // Two requests together share one fetch.
  auto first = client.report(35.65, 139.7);
  // Called before the first task is awaited, so it arrives while that fetch is still under way and
  // must join it.
  auto second = client.report(35.65, 139.7);
  const auto a = QCoro::waitFor(std::move(first));
  const auto b = QCoro::waitFor(std::move(second));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(server.requests.size(), 1);
  clock->advance(299);
  // The clock has moved, so an equal check time shows that the stored report came back.
  EXPECT_EQ(QCoro::waitFor(client.report(35.65, 139.7))->checkedAt, a->checkedAt);
  EXPECT_EQ(server.requests.size(), 1);
  // This makes exactly 300 seconds, at which the stored report no longer counts.
  clock->advance(1);
  const auto failed = QCoro::waitFor(client.report(35.65, 139.7));
  EXPECT_FALSE(failed);
  EXPECT_EQ(server.requests.size(), 2);
  // The clock stands still between the failure and this call, so a third request proves that the
  // failure was not stored.
  const auto retried = QCoro::waitFor(client.report(35.65, 139.7));
  ASSERT_TRUE(retried);
  EXPECT_EQ(server.requests.size(), 3);

  // Outside the areas without a key: WeatherKit's failure, no request.
  const auto paris = QCoro::waitFor(client.report(48.85, 2.35, QStringLiteral("FR")));
  ASSERT_FALSE(paris);
  EXPECT_EQ(std::get<WeatherKitError>(paris.error()), WeatherKitError::noKey);
  EXPECT_EQ(server.requests.size(), 3);
}

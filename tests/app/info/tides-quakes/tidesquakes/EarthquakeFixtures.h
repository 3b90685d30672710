/*
 * Runs the regional earthquake client and its forecast area map against canned replies, with
 * settings and files kept in a temporary folder. SetUp starts the server, writes its origin into
 * the service host settings, and only then builds the map and the client from those hosts, which
 * share one network session. A test registers its replies through the route methods before it asks
 * the client; the free functions build the JSON those replies carry.
 */
#pragma once
// What the earthquake tests share: a USGS feature and a JMA report as the
// services write them, a Tokyo forecast area, and a regional client over
// the loopback server with that area packaged as the map.
#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <memory>
#include <nlohmann/json.hpp>

#include "app/info/tides-quakes/RegionalEarthquakeClient.h"
#include "app/info/weather/weatherservice/WeatherServiceFixtures.h"
#include "app/support/ManualClock.h"
#include "app/support/RecordedReplyServer.h"
#include "core/AtomicFile.h"
#include "core/JSONWriter.h"

namespace OrvantaTest {

// Coordinates are whole ten-thousandths of a degree, longitude first: 1'393'500 is 139.35 and
// 355'000 is 35.5. The outline is a closed ring, so its first point is repeated as the last.
inline const Orvanta::JMAForecastArea& tokyoForecastArea() {
  static const Orvanta::JMAForecastArea area{
      "130010", "130000", "東京地方", "Tokyo", {1'393'500, 355'000, 1'399'000, 358'000},
      {{{1'393'500, 355'000}, {1'399'000, 355'000}, {1'399'000, 358'000}, {1'393'500, 358'000}, {1'393'500, 355'000}}}};
  return area;
}

// The epicentre is the same for each feature, longitude before latitude as GeoJSON has it, so a
// test cannot tell features apart by distance, only by the arguments.
inline nlohmann::json usgsFeature(const std::string& id, const std::string& place, std::int64_t timeMilliseconds,
                                  double magnitude = 4.5) {
  return {{"type", "Feature"},
          {"id", id},
          {"properties", {{"mag", magnitude}, {"place", place}, {"time", timeMilliseconds},
                          {"url", "https://earthquake.usgs.gov/earthquakes/eventpage/" + id}}},
          {"geometry", {{"type", "Point"}, {"coordinates", {-118.2, 34.05, 10.4}}}}};
}

inline QByteArray usgsBody(const nlohmann::json& features) {
  return QByteArray::fromStdString(nlohmann::json({{"type", "FeatureCollection"}, {"features", features}}).dump());
}

// The magnitude is text here, where a USGS feature has a number. The position and the "ctt" stamp
// stay fixed whatever `at` says.
inline nlohmann::json jmaReport(const std::string& eventID, const std::string& at, const std::string& magnitude = "4.2") {
  return {{"ctt", "20260510120500"}, {"eid", eventID},           {"ttl", "震源・震度情報"},
          {"at", at},                {"anm", "千葉県東方沖"},    {"en_anm", "Off the East Coast of Chiba"},
          {"cod", "+35.7+140.9-30000/"}, {"mag", magnitude},    {"maxi", "3"}};
}

// A regional client whose services all answer from `server`, its area map
// holding Tokyo alone (or none, when `withMap` is false).
class RegionalEarthquakeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start());
    const std::filesystem::path root = home.path().toStdString();
    auto defaults = Orvanta::UserDefaults::open(QStringLiteral("quake-hosts"), root);
    ASSERT_TRUE(defaults.has_value());
    for (const auto host : {Orvanta::ServiceHost::usgsEarthquakes, Orvanta::ServiceHost::jmaDisasterInformation,
                            Orvanta::ServiceHost::jmaMultilingual, Orvanta::ServiceHost::jmaForecast}) {
      (*defaults)->set(Orvanta::serviceHostSettingsKey(host), server.origin());
    }
    hosts = Orvanta::ServiceHosts::fromSettings(**defaults);
    const auto folders = withMap() ? packagedAreaMap(root, {tokyoForecastArea()})
                                   : Orvanta::JMAForecastAreaMapFolders{{}, root / "cache"};
    areas = std::make_shared<Orvanta::JMAForecastAreaMap>(&session, hosts, clock, folders);
    client = std::make_shared<Orvanta::RegionalEarthquakeClient>(&session, hosts, areas, clock);
  }

  // SetUp calls this rather than a constructor, so a derived fixture's override takes effect.
  virtual bool withMap() const { return true; }

  void routeUSGS(const nlohmann::json& features, int status = 200) {
    server.route("GET", "/earthquakes/feed/v1.0/summary/2.5_week.geojson",
                 {status, "application/json", usgsBody(features)});
  }
  void routeJMA(const nlohmann::json& reports, int status = 200) {
    server.route("GET", "/bosai/quake/data/list.json",
                 {status, "application/json", QByteArray::fromStdString(reports.dump())});
  }

  // Members are destroyed from the last to the first, so the fixture lets go of the client and the
  // area map before the session they point to.
  QTemporaryDir home;
  RecordedReplyServer server;
  QNetworkAccessManager session;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  Orvanta::ServiceHosts hosts;
  std::shared_ptr<Orvanta::JMAForecastAreaMap> areas;
  std::shared_ptr<Orvanta::RegionalEarthquakeClient> client;
};

}  // namespace OrvantaTest

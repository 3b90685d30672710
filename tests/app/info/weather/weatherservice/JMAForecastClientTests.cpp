// The JMA forecast client: the office file into days and precipitation
// chances, the distribution file into hours, and the whole call over the
// loopback server with a packaged area map.
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTimeZone>

#include "app/info/weather/JMAForecastClient.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/support/ManualClock.h"
#include "app/support/RecordedReplyServer.h"
#include "WeatherServiceFixtures.h"
#include "core/AtomicFile.h"
#include "core/JSONWriter.h"

using namespace Orvanta;
using Json = nlohmann::json;

namespace {

const JMAForecastArea tokyoArea{"130010", "130000", "東京地方", "Tokyo",
                                {1'393'500, 355'000, 1'399'000, 358'000},
                                {{{1'393'500, 355'000}, {1'399'000, 355'000}, {1'399'000, 358'000}, {1'393'500, 358'000}, {1'393'500, 355'000}}}};

std::string at(int day, int hour) {
  return QStringLiteral("2026-05-%1T%2:00:00+09:00").arg(day, 2, 10, QChar(u'0')).arg(hour, 2, 10, QChar(u'0')).toStdString();
}

QDateTime tokyoTime(int day, int hour) {
  return QDateTime(QDate(2026, 5, day), QTime(hour, 0), QTimeZone("Asia/Tokyo"));
}

Json area(const char* code, Json fields) {
  fields["area"] = {{"name", code == std::string("130010") ? "東京地方" : "伊豆諸島北部"}, {"code", code}};
  return fields;
}

// Today 17:00, tomorrow and the day after near-term, with chances; a weekly
// report from tomorrow for six days.
Json officeFile() {
  Json nearTerm = {{"timeDefines", {at(10, 17), at(11, 0), at(12, 0)}},
                   {"areas", {area("130020", {{"weatherCodes", {"100"}}, {"weathers", {"晴れ"}}}),
                              area("130010", {{"weatherCodes", {"100", "300", "400"}}, {"weathers", {"晴れ", "雨", "雪"}}})}}};
  Json chances = {{"timeDefines", {at(10, 6), at(10, 12), at(10, 18), at(11, 0)}},
                  {"areas", {area("130010", {{"pops", {"", "", "10", "30"}}})}}};
  Json weeklyDays = Json::array();
  Json weeklyCodes = Json::array();
  for (int day = 11; day <= 16; ++day) {
    weeklyDays.push_back(at(day, 0));
    weeklyCodes.push_back("201");
  }
  Json weekly = {{"timeDefines", weeklyDays}, {"areas", {area("130010", {{"weatherCodes", weeklyCodes}})}}};
  return Json::array({{{"publishingOffice", "気象庁"}, {"reportDatetime", at(10, 17)}, {"timeSeries", {nearTerm, chances}}},
                      {{"publishingOffice", "気象庁"}, {"reportDatetime", at(10, 17)}, {"timeSeries", {weekly}}}});
}

QByteArray bytes(const Json& value) { return QByteArray::fromStdString(value.dump()); }

}  // namespace

TEST(JMAForecastClient, MakesOnePeriodPerTokyoDayAndTheChancesOfTheFirstReport) {
  const auto forecast = JMAForecastClient::makeForecast(bytes(officeFile()), tokyoArea);
  ASSERT_TRUE(forecast) << localizedDescription(forecast.error()).toStdString();
  EXPECT_EQ(forecast->areaName, "東京地方");
  EXPECT_EQ(forecast->areaEnglishName, "Tokyo");
  EXPECT_EQ(forecast->publishingOffice, "気象庁");
  EXPECT_EQ(forecast->issuedAt, tokyoTime(10, 17));
  ASSERT_EQ(forecast->periods.size(), 7u);  // today, then the 11th to the 16th
  EXPECT_EQ(forecast->periods[0].weatherText, "晴れ");
  EXPECT_EQ(forecast->periods[1].weatherText, "雨");  // near-term wins its equal start
  EXPECT_EQ(forecast->periods[2].weatherText, "雪");
  EXPECT_EQ(forecast->periods[3].weatherText, "Partly cloudy");
  EXPECT_EQ(forecast->periods[6].start, tokyoTime(16, 0));
  ASSERT_EQ(forecast->precipitationPeriods.size(), 2u);
  EXPECT_EQ(forecast->precipitationPeriods[0].end, tokyoTime(11, 0));
  EXPECT_EQ(forecast->precipitationPeriods[1].end, tokyoTime(11, 6));
  EXPECT_EQ(forecast->precipitationPeriods[1].probability, 30);
  EXPECT_TRUE(forecast->hourly.empty());

  // A weekly day at midnight sorts before a near-term period later that day.
  Json earlyWeekly = officeFile();
  earlyWeekly[1]["timeSeries"][0]["timeDefines"][0] = at(10, 0);
  const auto early = JMAForecastClient::makeForecast(bytes(earlyWeekly), tokyoArea);
  ASSERT_TRUE(early);
  EXPECT_EQ(early->periods[0].weatherCode, "201");
}

TEST(JMAForecastClient, RefusesFilesWithoutTheAreaOrOfAnotherForm) {
  Json weathersElsewhere = officeFile();
  weathersElsewhere[0]["timeSeries"][0]["areas"][1].erase("weathers");
  Json noCodes = officeFile();
  noCodes[0]["timeSeries"][0]["areas"][1].erase("weatherCodes");
  Json shortTexts = officeFile();
  shortTexts[0]["timeSeries"][0]["areas"][1]["weathers"] = {"晴れ", "雨"};
  const auto two = JMAForecastClient::makeForecast(bytes(shortTexts), tokyoArea);
  ASSERT_TRUE(two);
  EXPECT_EQ(two->periods[1].weatherText, "雨");
  EXPECT_EQ(two->periods[2].weatherCode, "201");  // the third day now comes from the weekly report

  const std::pair<QByteArray, WeatherFailure> refused[] = {
      {bytes(weathersElsewhere), WeatherServiceError::forecastAreaMissing},
      {bytes(noCodes), WeatherServiceError::forecastAreaMissing},
      {"[]", WeatherServiceError::forecastAreaMissing},
      {"{}", WeatherResponseError::cannotParseResponse},
      {R"([{"publishingOffice":"x","reportDatetime":"yesterday","timeSeries":[]}])", WeatherResponseError::cannotParseResponse},
      {bytes(Json::array({{{"publishingOffice", "x"}, {"timeSeries", Json::array()}}})), WeatherResponseError::cannotParseResponse},
  };
  for (const auto& [data, failure] : refused) {
    const auto result = JMAForecastClient::makeForecast(data, tokyoArea);
    ASSERT_FALSE(result) << data.toStdString();
    EXPECT_EQ(result.error(), failure) << data.toStdString();
  }
}

TEST(JMAForecastClient, HourlyStepsPairTemperaturesByInstant) {
  const Json distribution = {
      {"areaTimeSeries",
       {{"timeDefines", {{{"dateTime", at(10, 9)}}, {{"dateTime", at(10, 12)}}, {{"dateTime", at(10, 15)}}}},
        {"weather", {"晴れ", "くもり"}}}},
      {"pointTimeSeries", {{"timeDefines", {{{"dateTime", at(10, 9)}}, {{"dateTime", at(10, 9)}}}}, {"temperature", {21, 25}}}}};
  const auto hours = JMAForecastClient::hourlyPeriods(bytes(distribution));
  ASSERT_TRUE(hours);
  ASSERT_EQ(hours->size(), 2u);
  EXPECT_EQ((*hours)[0].temperatureCelsius, 21.0);  // the repeat does not stop anything
  EXPECT_EQ((*hours)[1].temperatureCelsius, std::nullopt);
  EXPECT_EQ((*hours)[1].weatherText, "くもり");
  EXPECT_FALSE(JMAForecastClient::hourlyPeriods(R"({"areaTimeSeries":{}})"));
}

namespace {

class JMAForecastCall : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start());
    const std::filesystem::path root = home.path().toStdString();
    const ServiceHosts hosts = OrvantaTest::hostsAt(server, ServiceHost::jmaForecast, root);
    const auto folders = OrvantaTest::packagedAreaMap(root, {tokyoArea});
    auto map = std::make_shared<JMAForecastAreaMap>(&session, hosts, std::make_shared<OrvantaTest::ManualClock>(), folders);
    client = std::make_unique<JMAForecastClient>(&session, hosts, map);
  }

  void routeOffice(int status) {
    server.route("GET", "/bosai/forecast/data/forecast/130000.json", {status, "application/json", bytes(officeFile())});
  }

  QTemporaryDir home;
  OrvantaTest::RecordedReplyServer server;
  QNetworkAccessManager session;
  std::unique_ptr<JMAForecastClient> client;
};

}  // namespace

TEST_F(JMAForecastCall, AddsTheHoursWithTheirChances) {
  routeOffice(200);
  const Json distribution = {
      {"areaTimeSeries",
       {{"timeDefines", {{{"dateTime", at(10, 15)}}, {{"dateTime", at(10, 18)}}}}, {"weather", {"晴れ", "雨"}}}},
      {"pointTimeSeries", {{"timeDefines", {{{"dateTime", at(10, 15)}}}}, {"temperature", {19}}}}};
  server.route("GET", "/bosai/jmatile/data/wdist/VPFD/130010.json", {200, "application/json", bytes(distribution)});
  const auto forecast = QCoro::waitFor(client->forecast(35.65, 139.7));
  ASSERT_TRUE(forecast) << localizedDescription(forecast.error()).toStdString();
  ASSERT_EQ(forecast->hourly.size(), 2u);
  EXPECT_EQ(forecast->hourly[0].precipitationProbability, std::nullopt);  // its chance was an empty text
  EXPECT_EQ(forecast->hourly[1].precipitationProbability, 10);             // 18:00 opens the next period
  EXPECT_EQ(forecast->hourly[0].temperatureCelsius, 19.0);
}

TEST_F(JMAForecastCall, AMissingDistributionLeavesTheHoursEmpty) {
  routeOffice(200);  // the distribution file is answered 404
  const auto without = QCoro::waitFor(client->forecast(35.65, 139.7));
  ASSERT_TRUE(without);
  EXPECT_TRUE(without->hourly.empty());
  EXPECT_EQ(without->periods.size(), 7u);
}

TEST_F(JMAForecastCall, FailsOutsideTheAreasAndOnAnOfficeError) {
  const auto paris = QCoro::waitFor(client->forecast(48.85, 2.35));
  ASSERT_FALSE(paris);
  EXPECT_EQ(paris.error(), WeatherFailure(WeatherServiceError::outsideJMAForecastArea));
  EXPECT_TRUE(server.requests.isEmpty());
  routeOffice(500);
  const auto failed = QCoro::waitFor(client->forecast(35.65, 139.7));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), WeatherFailure(WeatherResponseError::badServerResponse));
  EXPECT_EQ(server.requests.size(), 1);
}

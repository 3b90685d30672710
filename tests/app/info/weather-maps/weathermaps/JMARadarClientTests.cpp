// The JMA nowcast client: the newest "hrpns" entry of the target-times list,
// the 14-digit safe form of its two times, the tile addresses, and the
// call over the loopback server.
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTimeZone>

#include "app/info/weather-maps/JMARadarClient.h"
#include "app/info/weather/weatherservice/WeatherServiceFixtures.h"
#include "app/support/RecordedReplyServer.h"

using namespace Orvanta;

namespace {

// Joins the JSON text without escaping. `elements` is inserted as it stands, so it must be a JSON
// array itself, while the two times get their quotes here.
QByteArray entry(const char* base, const char* valid, const char* elements = R"(["hrpns","hrpns_nd"])") {
  return QByteArray(R"({"basetime":")") + base + R"(","validtime":")" + valid + R"(","elements":)" + elements + "}";
}

QByteArray list(std::initializer_list<QByteArray> entries) {
  QByteArrayList items(entries);
  return "[" + items.join(',') + "]";
}

WeatherResult<JMARadarFrame> frameOf(const QByteArray& body) { return JMARadarClient::frameFromTargetTimes(body); }

// The one failure that the refusals below are compared with, whether the JSON, the elements or a
// time was at fault.
const WeatherFailure unparseable{WeatherResponseError::cannotParseResponse};

}  // namespace

TEST(JMARadarClient, PicksTheNewestPrecipitationEntryFirstOnTies) {
  // The 02:00 entry is the newest but lacks "hrpns", so it does not count. The last two tie at
  // 01:30, and the earlier in the list wins although the other has the later base time, hence
  // 01:05 as the expected base.
  const auto frame = frameOf(list({entry("20240501010000", "20240501010000"),
                                   entry("20240501013000", "20240501020000", R"(["liden"])"),
                                   entry("20240501010500", "20240501013000"),
                                   entry("20240501011000", "20240501013000")}));
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->baseTime, "20240501010500");
  EXPECT_EQ(frame->validTime, "20240501013000");
  EXPECT_EQ(frame->observedAt, QDateTime(QDate(2024, 5, 1), QTime(1, 30), Qt::UTC));
  // Base and valid time lie on different days here, which shows that observedAt comes from the
  // valid time, read as UTC down to the second.
  const auto exact = frameOf(list({entry("20240501000000", "20240502030405")}));
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->observedAt, QDateTime(QDate(2024, 5, 2), QTime(3, 4, 5), Qt::UTC));
}

TEST(JMARadarClient, RefusesTimesThatAreNotFourteenDigits) {
  struct Case {
    const char* base;
    const char* valid;
  };
  // Both times become parts of the tile address, so each is tried with 13 and 15 digits and with
  // path or percent characters. Length alone does not settle it: "20240501%2F000" has 14
  // characters, "20241301010000" has 14 digits but a thirteenth month, and the full-width digits
  // are digits in Unicode but not in ASCII.
  for (const auto [base, valid] : {Case{"20240501010000", "2024050101000"}, Case{"20240501010000", "202405010100000"},
                                   Case{"2024050101000", "20240501010000"}, Case{"202405010100000", "20240501010000"},
                                   Case{"../../../../x", "20240501010000"}, Case{"20240501%2F000", "20240501010000"},
                                   Case{"20240501010000", "2024%2F01010000"}, Case{"20240501010000", "2024-5-1T01:00"},
                                   Case{"20240501010000", "20241301010000"}, Case{"２０２４0501010000", "20240501010000"}}) {
    EXPECT_EQ(frameOf(list({entry(base, valid)})), std::unexpected(unparseable)) << base << " " << valid;
  }
  // Letters sort above digits, so a bad newest entry fails the whole list.
  EXPECT_FALSE(frameOf(list({entry("20240501010000", "20240501010000"), entry("20240501010000", "abcdefghijklmn")})));
}

TEST(JMARadarClient, RefusesListsOfAnotherForm) {
  // In turn: no entries, an object in place of the array, text that is no JSON, no entry with
  // "hrpns", a missing valid time, and a base time that is a number rather than a string.
  for (const QByteArray& body : {QByteArray("[]"), QByteArray("{}"), QByteArray("not json"),
                                 list({entry("20240501010000", "20240501010000", R"(["liden"])")}),
                                 QByteArray(R"([{"basetime":"20240501010000","elements":["hrpns"]}])"),
                                 QByteArray(R"([{"basetime":1,"validtime":"20240501010000","elements":["hrpns"]}])")}) {
    EXPECT_EQ(frameOf(body), std::unexpected(unparseable)) << body.toStdString();
  }
}

TEST(JMARadarClient, AddressesTheFramesTiles) {
  // Building addresses sends nothing, so the client needs no network session here.
  const JMARadarClient client(nullptr, ServiceHosts());
  const JMARadarFrame frame{QStringLiteral("20240501010500"), QStringLiteral("20240501013000"), {}};
  // The arguments are column, row and zoom, but the address puts the zoom first: 57, 25, 6 becomes
  // 6/57/25.
  EXPECT_EQ(client.tileURL(frame, 57, 25, 6).toString(),
            "https://www.jma.go.jp/bosai/jmatile/data/nowc/20240501010500/none/20240501013000/surf/hrpns/6/57/25.png");
  EXPECT_EQ(client.targetTimesURL().path(), "/bosai/jmatile/data/nowc/targetTimes_N1.json");
}

TEST(JMARadarClient, AsksTheListOnceAndJudgesTheStatusFirst) {
  OrvantaTest::RecordedReplyServer server;
  ASSERT_TRUE(server.start());
  QTemporaryDir home;
  QNetworkAccessManager session;
  JMARadarClient client(&session, OrvantaTest::hostsAt(server, ServiceHost::jmaNowcast, home.path().toStdString()));
  const QByteArray body = list({entry("20240501010000", "20240501010000")});
  // The body is one that would parse, so the expected server failure can come only from the
  // status.
  server.responses.append({503, "application/json", body});
  EXPECT_EQ(QCoro::waitFor(client.latestFrame()), std::unexpected(WeatherFailure(WeatherResponseError::badServerResponse)));
  server.responses.append({200, "application/json", body});
  const auto frame = QCoro::waitFor(client.latestFrame());
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->validTime, "20240501010000");
  // Two calls and two requests: the client neither tried the 503 again by itself nor asked twice
  // for the good list.
  ASSERT_EQ(server.requests.size(), 2);
  EXPECT_EQ(server.requests[1].path, "/bosai/jmatile/data/nowc/targetTimes_N1.json");
}

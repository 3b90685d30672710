// The tracked flight's progress and current-flight rules, the flight-number
// rule, the provider's times, the choice among records, and the client over
// the loopback server: its query, its errors and the dated second request,
// with the key kept out of every error and log line.
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QTest>
#include <QThreadPool>
#include <QTimeZone>

#include <atomic>
#include <future>

#include "FlightFixtures.h"

using namespace Orvanta;
using Json = nlohmann::json;
using Kind = FlightTrackerServiceError::Kind;

namespace {

// Expected instants are built from UTC calendar fields, so the results don't depend on the time
// zone of the machine running the tests.
KestrelwoodCore::Date utc(int year, int month, int day, int hour, int minute = 0) {
  const QDateTime at(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc());
  return KestrelwoodCore::dateFromUnixSeconds(static_cast<double>(at.toSecsSinceEpoch()));
}

// Times left as nullopt and a null `zone` stay unset in the record, which lets a case ask what the
// rules do with missing data. Leaving the argument out is different: the departure airport then
// has the zone UTC.
TrackedFlight flightOf(const char* status, std::optional<KestrelwoodCore::Date> departs,
                       std::optional<KestrelwoodCore::Date> arrives, const char* zone = "UTC") {
  TrackedFlight flight;
  flight.requestedIdentifier = flight.flightIATA = QStringLiteral("NH105");
  flight.status = QString::fromLatin1(status);
  flight.departure.scheduledAt = departs;
  if (zone) flight.departure.timeZoneIdentifier = QString::fromLatin1(zone);
  flight.arrival.scheduledAt = arrives;
  flight.fetchedAt = utc(2027, 1, 15, 8);
  return flight;
}

}  // namespace

TEST(TrackedFlightRules, ProgressByStatusAndTimes) {
  const auto ten = utc(2027, 1, 15, 10), noon = utc(2027, 1, 15, 12);
  struct Case {
    const char* status;
    std::optional<KestrelwoodCore::Date> departs, arrives;
    KestrelwoodCore::Date at;
    double progress;
  };
  // Between 10:00 and 12:00 an active flight at 11:00 is at 0.5; at 09:00 and 13:00 the value is
  // clamped to 0 and 1. With no arrival, or an arrival before the departure, there is no span to
  // divide by, so an active flight gets 0.5 and a diverted one 0. The upper-case statuses show
  // that case doesn't matter.
  const Case cases[] = {
      {"SCHEDULED", ten, noon, utc(2027, 1, 15, 11), 0},
      {"LANDED", std::nullopt, std::nullopt, ten, 1},
      {"active", ten, noon, utc(2027, 1, 15, 11), 0.5},
      {"active", ten, noon, utc(2027, 1, 15, 9), 0},
      {"active", ten, noon, utc(2027, 1, 15, 13), 1},
      {"active", ten, std::nullopt, ten, 0.5},
      {"active", noon, ten, ten, 0.5},
      {"diverted", noon, ten, ten, 0},
  };
  for (const auto& [status, departs, arrives, at, progress] : cases) {
    EXPECT_DOUBLE_EQ(flightOf(status, departs, arrives).progress(at), progress) << status;
  }
  // An actual departure replaces the scheduled one as the start: from 10:40 to 12:00 is 80
  // minutes, and 11:20 is 40 minutes in, hence 0.5. Measured from the scheduled 10:00 it would be
  // 80 of 120 minutes, about 0.67.
  TrackedFlight actual = flightOf("active", ten, noon);
  actual.departure.actualAt = utc(2027, 1, 15, 10, 40);
  EXPECT_DOUBLE_EQ(actual.progress(utc(2027, 1, 15, 11, 20)), 0.5);
}

TEST(TrackedFlightRules, CurrentByTheDepartureDayOrTheActiveWindow) {
  const auto ten = utc(2027, 1, 15, 10);
  struct Case {
    TrackedFlight flight;
    KestrelwoodCore::Date at;
    bool current;
  };
  // A flight that isn't active is judged by its departure day at the departure airport. In the
  // Tokyo case both instants fall on 14 January in UTC, so ignoring the zone would wrongly give
  // true. An active flight with both times has a window from six hours before departure (04:00) to
  // six hours after arrival (18:00), both ends included; a minute before or a second after is
  // outside. A landed flight whose zone is unknown or unset can't be given a day, so it stays
  // current.
  const Case cases[] = {
      {flightOf("scheduled", utc(2027, 1, 16, 9), std::nullopt), utc(2027, 1, 15, 20), true},
      // 23:30 yesterday in Tokyo, asked at 00:30 today there.
      {flightOf("landed", utc(2027, 1, 14, 14, 30), std::nullopt, "Asia/Tokyo"), utc(2027, 1, 14, 15, 30), false},
      {flightOf("active", ten, utc(2027, 1, 15, 12)), utc(2027, 1, 15, 4), true},
      {flightOf("active", ten, utc(2027, 1, 15, 12)), utc(2027, 1, 15, 3, 59), false},
      {flightOf("active", ten, utc(2027, 1, 15, 12)), utc(2027, 1, 15, 18), true},
      {flightOf("active", ten, utc(2027, 1, 15, 12)), utc(2027, 1, 15, 18) + KestrelwoodCore::TimeInterval(1), false},
      {flightOf("active", ten, std::nullopt), utc(2027, 1, 16, 22), true},
      // Nothing to judge by: the record stands, however old.
      {flightOf("landed", std::nullopt, std::nullopt), utc(2027, 1, 16, 20), true},
      {flightOf("landed", std::nullopt, std::nullopt), utc(2027, 3, 16, 20, 1), true},
      {flightOf("scheduled", std::nullopt, std::nullopt), utc(2027, 3, 16, 20, 1), true},
      {flightOf("landed", ten, std::nullopt, "Mars/Olympus"), utc(2027, 1, 20, 12), true},
      {flightOf("landed", ten, std::nullopt, nullptr), utc(2027, 1, 20, 12), true},
  };
  // The statuses repeat across the table, so a failure is reported by its index.
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    EXPECT_EQ(cases[index].flight.isCurrent(cases[index].at), cases[index].current) << "case " << index;
  }
}

// Normalising drops spaces and hyphens and raises the case; validation then wants a digit part
// that is neither absent nor five long. The last invalid entry has full-width digits, which must
// not pass as ASCII ones.
TEST(FlightNumbers, NormalisedThenCheckedBeforeTheKey) {
  EXPECT_EQ(FlightTrackerClient::normalizedIdentifier(" nh-105 "), "NH105");
  for (const char* valid : {"NH105", "NH105A", "1A2"}) EXPECT_TRUE(FlightTrackerClient::isValidIdentifier(valid));
  for (const char* invalid : {"NH", "NH12345", "", "NH１０５"}) {
    EXPECT_FALSE(FlightTrackerClient::isValidIdentifier(FlightTrackerClient::normalizedIdentifier(QString::fromUtf8(invalid))))
        << invalid;
  }
  // Building a request needs no network, so a client with a null access manager is enough here.
  const FlightTrackerClient client(nullptr, ServiceHosts());
  // Both the number and the key are bad in this call, and the number's error must win. The next
  // call has a good number, and its key of nothing but white space counts as missing.
  EXPECT_EQ(client.makeRequest("NH", "", std::nullopt).error(), FlightTrackerServiceError::of(Kind::invalidFlightIdentifier));
  EXPECT_EQ(client.makeRequest("NH105", " \n", std::nullopt).error(), FlightTrackerServiceError::of(Kind::missingAPIKey));
}

TEST(ProviderTimes, WallClockOfTheAirportZone) {
  using C = FlightTrackerClient;
  // With a known zone the written offset is ignored: 10:30 is read as Tokyo's wall clock, nine
  // hours ahead of UTC, which gives 01:30 UTC and not 10:30.
  EXPECT_EQ(C::endpointDate(QStringLiteral("2025-03-09T10:30:00+00:00"), QStringLiteral("Asia/Tokyo")),
            utc(2025, 3, 9, 1, 30));
  // Without a zone the offset in the text is honoured. The next case shows the same fallback for a
  // zone name that doesn't exist: 10:30 at +01:00 is 09:30 UTC, with the quarter second kept.
  EXPECT_EQ(C::endpointDate(QStringLiteral("2025-03-09T10:30:00+00:00"), std::nullopt), utc(2025, 3, 9, 10, 30));
  EXPECT_EQ(C::endpointDate(QStringLiteral("2025-03-09T10:30:00.250+01:00"), QStringLiteral("Nowhere/City")),
            utc(2025, 3, 9, 9, 30) + KestrelwoodCore::TimeInterval(0.25));
  // New York's spring gap moves 02:30 on to 03:30 EDT; the autumn's repeated
  // 01:30 is the earlier, still EDT.
  EXPECT_EQ(C::endpointDate(QStringLiteral("2027-03-14T02:30:00"), QStringLiteral("America/New_York")),
            utc(2027, 3, 14, 7, 30));
  // EDT is four hours behind UTC, so the earlier 01:30 is 05:30 UTC; the later one, in standard
  // time, would be 06:30.
  EXPECT_EQ(C::endpointDate(QStringLiteral("2027-11-07T01:30:00+00:00"), QStringLiteral("America/New_York")),
            utc(2027, 11, 7, 5, 30));
  // A leading space makes the time unreadable; it isn't trimmed, unlike the terminal text in a
  // record.
  EXPECT_EQ(C::endpointDate(QStringLiteral(" 2027-11-07T01:30:00Z"), std::nullopt), std::nullopt);
}

TEST(FlightRecords, TheChoiceAmongRecordsAndWhatFailsTheAnswer) {
  const auto now = utc(2027, 1, 15, 8);
  // Each choice is made for NH105 at 08:00 UTC on 15 January 2027, with the records wrapped as a
  // successful answer.
  const auto choose = [&](const Json& records) {
    return FlightTrackerClient::trackedFlight(200, OrvantaTest::flightsBody(records), "NH105", now);
  };
  // Of landed yesterday and scheduled tomorrow the nearer departure wins.
  const auto nearer = choose(Json::array({OrvantaTest::aviationstackRecord("landed", "2027-01-14T12:00:00+00:00"),
                                          OrvantaTest::aviationstackRecord("scheduled", "2027-01-15T20:00:00+00:00")}));
  // In UTC the landed flight left at 03:00 on the 14th, 29 hours before `now`, and the scheduled
  // one leaves at 11:00 on the 15th, three hours after it.
  ASSERT_TRUE(nearer);
  EXPECT_EQ(nearer->status, "scheduled");
  // Being active outranks being near: this record left 53 hours before `now`, the scheduled one
  // half an hour before. It also checks that the flight number matches in either case and that the
  // status is stored in lower case.
  const auto active = choose(Json::array({OrvantaTest::aviationstackRecord("scheduled"),
                                          OrvantaTest::aviationstackRecord("Active", "2027-01-13T12:00:00+00:00", "nh105")}));
  ASSERT_TRUE(active);
  EXPECT_EQ(active->status, "active");
  EXPECT_EQ(active->departure.scheduledAt, utc(2027, 1, 13, 3));  // Tokyo's noon
  EXPECT_EQ(active->departure.terminal, QStringLiteral("3"));
  EXPECT_EQ(active->arrival.gate, std::nullopt);
  EXPECT_EQ(active->livePosition, std::nullopt);
  EXPECT_EQ(active->fetchedAt, now);

  // A position without its `updated` time is dropped, but the flight itself is still returned.
  // Once the time is added the position appears, and a null `is_ground` reads as not on the
  // ground.
  Json live = OrvantaTest::aviationstackRecord("active");
  live["live"] = {{"latitude", 40.1}, {"longitude", -150.2}, {"altitude", 11'000.4}, {"is_ground", nullptr}};
  const auto withoutUpdate = choose(Json::array({live}));
  ASSERT_TRUE(withoutUpdate);
  EXPECT_EQ(withoutUpdate->livePosition, std::nullopt);
  live["live"]["updated"] = "2027-01-15T07:58:00+00:00";
  const auto located = choose(Json::array({live}));
  ASSERT_TRUE(located && located->livePosition);
  EXPECT_FALSE(located->livePosition->isOnGround);
  EXPECT_EQ(located->livePosition->altitudeMeters, 11'000.4);

  Json noAirline = OrvantaTest::aviationstackRecord("active");
  noAirline["airline"] = nullptr;
  // A malformed record fails the whole answer even when a good match stands before it, whereas
  // well-formed records for another flight just mean not found. The overflow case is raw text
  // because 1e400 doesn't fit a double and so couldn't be put in through a JSON value. An error
  // object is reported even with status 200 and an empty `data` list.
  const std::pair<QByteArray, FlightTrackerServiceError> refused[] = {
      {OrvantaTest::flightsBody(Json::array()), FlightTrackerServiceError::of(Kind::flightNotFound)},
      {OrvantaTest::flightsBody(Json::array({OrvantaTest::aviationstackRecord("active", "2027-01-15T16:30:00+00:00", "JL1")})),
       FlightTrackerServiceError::of(Kind::flightNotFound)},
      {OrvantaTest::flightsBody(Json::array({OrvantaTest::aviationstackRecord("active"), noAirline})),
       FlightTrackerServiceError::of(Kind::invalidResponse)},
      {R"({"pagination":{},"data":[{"flight_status":"active","departure":{},"arrival":{},"airline":{},"flight":{},"live":{"latitude":1e400}}]})",
       FlightTrackerServiceError::of(Kind::invalidResponse)},
      {R"({"error":{"message":"Daily limit"},"data":[]})", FlightTrackerServiceError{Kind::apiError, std::nullopt, "Daily limit"}},
  };
  for (const auto& [body, error] : refused) {
    const auto result = FlightTrackerClient::trackedFlight(200, body, "NH105", now);
    ASSERT_FALSE(result) << body.toStdString();
    EXPECT_EQ(result.error(), error) << body.toStdString();
  }
  EXPECT_EQ(localizedDescription(FlightTrackerServiceError{Kind::apiError, std::nullopt, "Daily limit"}), "Daily limit");
}

namespace {

// Every message the process logs while it lives.
class CapturedLog {
 public:
  // Qt has one message handler for the whole process. Installing returns the one in force, which
  // the destructor puts back so that later tests log as before.
  CapturedLog() { previous_ = qInstallMessageHandler(&CapturedLog::record); }
  ~CapturedLog() { qInstallMessageHandler(previous_); }
  // The handler is a plain function pointer and can't carry an object, so the lines live in a
  // static list. They outlast the instance and aren't cleared by a new one.
  static QStringList& lines() {
    static QStringList recorded;
    return recorded;
  }

 private:
  static void record(QtMsgType, const QMessageLogContext&, const QString& text) { lines() << text; }
  QtMessageHandler previous_ = nullptr;
};

using AviationstackCalls = OrvantaTest::FlightServerFixture;

}  // namespace

TEST_F(AviationstackCalls, AsksInTheProvidersOrderAndDatesASecondRequest) {
  // The undated answer is yesterday's landed flight; today's comes dated.
  answer(200, OrvantaTest::flightsBody(Json::array({OrvantaTest::aviationstackRecord("landed", "2027-01-14T16:30:00+00:00")})));
  answer(200, OrvantaTest::flightsBody(Json::array({OrvantaTest::aviationstackRecord("active")})));
  // The replies are queued before the call because the lookup uses them up in order. The number
  // and the key are passed untidy on purpose: the paths below must hold both without the spaces.
  const auto flight = QCoro::waitFor(tracker->client().lookUpCurrentFlight(" nh 105", QStringLiteral(" %1 ").arg(OrvantaTest::flightKey), clock->wallNow()));
  ASSERT_TRUE(flight) << localizedDescription(flight.error()).toStdString();
  EXPECT_EQ(flight->status, "active");
  // This has to stop the test on a mismatch, since the next checks index both requests.
  ASSERT_EQ(server.requests.size(), 2);
  EXPECT_EQ(server.requests[0].path, QByteArray("/v1/flights?access_key=") + OrvantaTest::flightKey + "&flight_iata=NH105&limit=10");
  EXPECT_EQ(server.requests[1].path, QByteArray("/v1/flights?access_key=") + OrvantaTest::flightKey +
                                         "&flight_iata=NH105&limit=10&flight_date=2027-01-15");
}

TEST_F(AviationstackCalls, ErrorsNameTheProvidersOwnReasonButNeverTheKey) {
  CapturedLog log;
  // This reply promises a good record but breaks off early, so the lookup must report a lost
  // connection and not a decoding error.
  OrvantaTest::CannedResponse dropped{200, "application/json", OrvantaTest::flightsBody(Json::array({OrvantaTest::aviationstackRecord("active")}))};
  dropped.cutAfter = 20;
  answer(401, R"({"error":{"code":"invalid_access_key","message":"You have not supplied a valid API Access Key."}})");
  answer(500, "<html>oops</html>");
  answer(500, R"({"error":{"code":"","message":"Try later."}})");
  server.responses.append(dropped);
  // The same error object in a success wins too; then a dated second answer fails.
  answer(200, OrvantaTest::flightsBody(Json::array({OrvantaTest::aviationstackRecord("landed", "2027-01-14T16:30:00+00:00")})));
  answer(503, "");
  // One text for each lookup, in the order of the queued replies. A code and message are shown
  // together; a body without an error object falls back to the status and its standard phrase; an
  // empty code leaves the message alone. In the last lookup the failed second request decides the
  // result, although the first had returned a record.
  const QStringList expected = {
      "aviationstack error invalid_access_key: You have not supplied a valid API Access Key.",
      "aviationstack error 500: Internal Server Error", "Try later.",
      QString::fromStdString(std::string(message(HTTPExchangeError::connectionLost))),
      "aviationstack error 503: Service Unavailable"};
  for (const QString& text : expected) {
    const auto failed = QCoro::waitFor(tracker->client().lookUpCurrentFlight("NH105", OrvantaTest::flightKey, clock->wallNow()));
    ASSERT_FALSE(failed);
    EXPECT_EQ(localizedDescription(failed.error()), text);
    EXPECT_FALSE(localizedDescription(failed.error()).contains(QLatin1String(OrvantaTest::flightKey)));
  }
  // Four lookups end after one request and the fifth makes two, so 4 + 2 = 6. A failed request is
  // therefore not retried.
  EXPECT_EQ(server.requests.size(), 6);
  for (const QString& line : CapturedLog::lines()) EXPECT_FALSE(line.contains(QLatin1String(OrvantaTest::flightKey))) << line.toStdString();
}

TEST_F(AviationstackCalls, TheModelsClientReadsTheKeyAndFetchesOnce) {
  EXPECT_EQ(QCoro::waitFor(tracker->loadAPIKey()), std::nullopt);
  // The key is saved with white space around it and must be read back without.
  ASSERT_TRUE(QCoro::waitFor(tracker->keys().setAPIKey(QStringLiteral(" %1\n").arg(OrvantaTest::flightKey))));
  EXPECT_EQ(QCoro::waitFor(tracker->loadAPIKey()), QString::fromLatin1(OrvantaTest::flightKey));
  // A blank key is refused before anything is written, so the key saved earlier is still there
  // afterwards.
  const auto blank = QCoro::waitFor(tracker->keys().setAPIKey(QStringLiteral("  ")));
  ASSERT_FALSE(blank);
  EXPECT_EQ(localizedDescription(blank.error()), "Add an aviationstack API key in Settings first.");
  EXPECT_EQ(QCoro::waitFor(tracker->loadAPIKey()), QString::fromLatin1(OrvantaTest::flightKey));
  answer(200, OrvantaTest::flightsBody(Json::array({OrvantaTest::aviationstackRecord("landed", "2027-01-14T16:30:00+00:00")})));
  // Unlike the current-flight lookup, a plain fetch returns yesterday's landed flight as it is and
  // sends no dated second request. Judging whether it is current is left to the caller.
  const auto fetched = QCoro::waitFor(tracker->fetch("NH105", OrvantaTest::flightKey, std::nullopt));
  ASSERT_TRUE(fetched);
  EXPECT_FALSE(tracker->isCurrent(*fetched, clock->wallNow()));
  EXPECT_EQ(server.requests.size(), 1);
  ASSERT_TRUE(QCoro::waitFor(tracker->keys().deleteAPIKey()));
  // Deleting a key that is already gone succeeds too, so callers needn't check for one first.
  ASSERT_TRUE(QCoro::waitFor(tracker->keys().deleteAPIKey()));
  EXPECT_EQ(QCoro::waitFor(tracker->loadAPIKey()), std::nullopt);
  keychain->failing = KeychainError::accessDenied;
  const auto denied = QCoro::waitFor(tracker->keys().deleteAPIKey());
  ASSERT_FALSE(denied);
  EXPECT_TRUE(localizedDescription(denied.error()).startsWith("Keyring error: "));
}

namespace {

// The optional behind `result` stays empty until the fetch ends, so the test can tell "not
// finished" from a failure. The client and `result` are used after the coroutine suspends and must
// outlive it; the URL and time are held by value in its frame.
QCoro::Task<void> storeFetch(FlightTrackerClient& client, QUrl request, KestrelwoodCore::Date now,
                             std::optional<FlightTrackerResult<TrackedFlight>>* result) {
  auto fetch = client.fetchFlight(std::move(request), QStringLiteral("NH105"), now);
  *result = co_await fetch;
}

}  // namespace

TEST_F(AviationstackCalls, TheAnswerIsDecodedOnTheWorkerPoolNotTheCallersThread) {
  // A pool of one worker, held busy: the decode must wait for it.
  QThreadPool pool;
  // The pool is declared before the promise, so an early return from an assertion destroys the
  // promise first. That makes the future ready and frees the worker, which the pool's destructor
  // waits for.
  pool.setMaxThreadCount(1);
  std::promise<void> held;
  std::shared_future<void> hold = held.get_future().share();
  std::atomic<bool> busy = false;
  pool.start([hold, &busy] {
    busy = true;
    hold.wait();
  });
  // The only worker must be inside the blocking job before the client is given this pool;
  // otherwise the wait below would prove nothing.
  ASSERT_TRUE(QTest::qWaitFor([&] { return busy.load(); }, 5000));
  tracker->client().setDecodePool(&pool);
  // A large answer, as one near the 1 MiB limit is.
  Json records = Json::array();
  // These records run from NH1000 to NH2499 and none is NH105. The match is added last, behind all
  // 1500 of them.
  for (int index = 0; index < 1500; ++index) records.push_back(OrvantaTest::aviationstackRecord("scheduled", "2027-01-15T16:30:00+00:00", "NH" + std::to_string(1000 + index)));
  records.push_back(OrvantaTest::aviationstackRecord("active"));
  const QByteArray body = OrvantaTest::flightsBody(records);
  ASSERT_LT(body.size(), FlightTrackerClient::maximumBodyBytes);
  answer(200, body);
  std::optional<FlightTrackerResult<TrackedFlight>> result;
  auto fetching = storeFetch(tracker->client(), tracker->client().makeRequest("NH105", OrvantaTest::flightKey, std::nullopt).value(),
                             clock->wallNow(), &result);
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 1; }, 10'000));
  // The answer has come; with the worker busy the result cannot.
  EXPECT_FALSE(QTest::qWaitFor([&] { return result.has_value(); }, 500));
  // Letting the worker go frees the pool for the decode, and the result can then arrive.
  held.set_value();
  ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10'000));
  ASSERT_TRUE(*result) << localizedDescription(result->error()).toStdString();
  EXPECT_EQ((*result)->status, "active");
  // No job may still be running when the locals it refers to go out of scope.
  pool.waitForDone();
}

/*
 * Checks two kinds of value: the session record, with its end time, extension and JSON form, and
 * the thermal rule that decides when heat calls for a shutdown. Clock readings are passed in as
 * arguments, so the tests need no waiting and can state exact numbers. Tables of cases cover the
 * boundaries, while the longer thermal tests feed samples into one object in order, since its
 * answer depends on earlier samples.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "core/JSONWriter.h"
#include "core/Session.h"
#include "core/SessionThermalSafety.h"

using namespace KestrelwoodCore;

namespace {

const Date start = dateFromUnixSeconds(1741529100);  // 2025-03-09T14:05:00Z
constexpr TimeInterval seconds(double value) { return TimeInterval(value); }

// The two flags are opposite in the two helpers: closed lid on and display sleep off here, the
// reverse below. Swapped fields would therefore show up in the encoding tests.
Session timedSession(Date endsAt) { return Session(start, Session::Duration::until(endsAt), true, false); }
Session indefiniteSession() { return Session(start, Session::Duration::indefinitely(), false, true); }

}  // namespace

TEST(Session, InitialiserTakesTheEndAsGiven) {
  EXPECT_EQ(timedSession(start + seconds(600)).endsAt, start + seconds(600));
  EXPECT_EQ(timedSession(start - seconds(600)).endsAt, start - seconds(600));  // not checked against the start
  EXPECT_FALSE(indefiniteSession().endsAt.has_value());

  EXPECT_EQ(Session::Duration::until(start), Session::Duration::until(start));
  EXPECT_NE(Session::Duration::until(start), Session::Duration::until(start + seconds(1)));
  EXPECT_NE(Session::Duration::until(start), Session::Duration::indefinitely());
  EXPECT_EQ(Session::Duration::indefinitely(), Session::Duration::indefinitely());

  EXPECT_EQ(indefiniteSession(), indefiniteSession());
  EXPECT_NE(timedSession(start), indefiniteSession());
}

TEST(Session, RemainingAndExpiry) {
  const Date end = start + seconds(600);
  struct Case {
    Date now;
    double remaining;
    bool expired;
  };
  const Case cases[] = {
      {start, 600, false},
      {end - seconds(0.5), 0.5, false},
      {end, 0, true},                  // the end instant itself counts as expired
      {end + seconds(1), 0, true},     // never negative
      {end + seconds(3600), 0, true},
  };
  const Session session = timedSession(end);
  for (const auto& c : cases) {
    EXPECT_EQ(session.remaining(c.now), seconds(c.remaining)) << unixSeconds(c.now);
    EXPECT_EQ(session.isExpired(c.now), c.expired) << unixSeconds(c.now);
  }
  EXPECT_FALSE(indefiniteSession().remaining(start + seconds(1e9)).has_value());
  EXPECT_FALSE(indefiniteSession().isExpired(distantFuture()));
}

TEST(Session, ExtendAddsToARunningEndOrRestartsFromNow) {
  const Date now = start + seconds(7200);
  struct Case {
    const char* name;
    Session session;
    Date expectedEnd;
  };
  // An end still ahead is extended from that end: now + 300 + 600 = now + 900. An end that is
  // absent, past or equal to now starts over from now, giving now + 600.
  const Case cases[] = {
      {"indefinite", indefiniteSession(), now + seconds(600)},
      {"ended an hour ago", timedSession(now - seconds(3600)), now + seconds(600)},
      {"ends exactly now", timedSession(now), now + seconds(600)},
      {"ends in five minutes", timedSession(now + seconds(300)), now + seconds(900)},
  };
  for (auto c : cases) {
    c.session.extend(seconds(600), now);
    EXPECT_EQ(c.session.endsAt, c.expectedEnd) << c.name;
    EXPECT_EQ(c.session.startedAt, start) << c.name;
  }
}

TEST(Session, EncodesTheKeysInOrderAndLeavesOutAnAbsentEnd) {
  EXPECT_EQ(*writeJSON(encodeJSON(indefiniteSession(), DateCodingStrategy::iso8601)),
            R"({"startedAt":"2025-03-09T14:05:00Z","closedLidEnabled":false,"allowsDisplaySleep":true})");
  // 90 seconds after 14:05:00 is 14:06:30. Whole texts are compared, so the key order counts too,
  // with endsAt between the start and the flags.
  EXPECT_EQ(*writeJSON(encodeJSON(timedSession(start + seconds(90)), DateCodingStrategy::iso8601)),
            R"({"startedAt":"2025-03-09T14:05:00Z","endsAt":"2025-03-09T14:06:30Z",)"
            R"("closedLidEnabled":true,"allowsDisplaySleep":false})");
  // The default strategy counts seconds from 2001-01-01.
  EXPECT_EQ(encodeJSON(indefiniteSession(), DateCodingStrategy::deferredToDate)["startedAt"], 763221900.0);
}

TEST(Session, RoundTripsUnderBothDateStrategies) {
  for (auto strategy : {DateCodingStrategy::iso8601, DateCodingStrategy::deferredToDate}) {
    for (const Session& session : {indefiniteSession(), timedSession(start + seconds(3600))}) {
      // Going through text and back also covers what printing and parsing do to the values, not
      // just the in-memory tree.
      auto decoded = decodeSession(nlohmann::json::parse(encodeJSON(session, strategy).dump()), strategy);
      ASSERT_TRUE(decoded.has_value()) << decoded.error().message();
      EXPECT_EQ(*decoded, session);
    }
  }
}

TEST(Session, DecodingIgnoresUnknownKeysAndTreatsNullEndAsNoEnd) {
  auto decoded = decodeSession(nlohmann::json::parse(R"({"startedAt":"2025-03-09T14:05:00Z","endsAt":null,
      "closedLidEnabled":false,"allowsDisplaySleep":true,"extra":[1,2]})"),
                               DateCodingStrategy::iso8601);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, indefiniteSession());
}

TEST(Session, DecodingRejectsMissingOrMistypedFields) {
  using Kind = DecodingError::Kind;
  struct Case {
    const char* json;
    Kind kind;
    const char* key;
  };
  // Each row has a single fault. A value of the wrong JSON type is a typeMismatch, even 1 for a
  // boolean; a string that is no date has the right type and is dataCorrupted.
  const Case cases[] = {
      {R"({"closedLidEnabled":true,"allowsDisplaySleep":false})", Kind::keyNotFound, "startedAt"},
      {R"({"startedAt":"2025-03-09T14:05:00Z","allowsDisplaySleep":false})", Kind::keyNotFound, "closedLidEnabled"},
      {R"({"startedAt":"2025-03-09T14:05:00Z","closedLidEnabled":true})", Kind::keyNotFound, "allowsDisplaySleep"},
      {R"({"startedAt":"2025-03-09T14:05:00Z","closedLidEnabled":1,"allowsDisplaySleep":false})", Kind::typeMismatch,
       "closedLidEnabled"},
      {R"({"startedAt":"2025-03-09T14:05:00Z","endsAt":5,"closedLidEnabled":true,"allowsDisplaySleep":false})",
       Kind::typeMismatch, "endsAt"},
      {R"({"startedAt":"yesterday","closedLidEnabled":true,"allowsDisplaySleep":false})", Kind::dataCorrupted,
       "startedAt"},
      {R"([1])", Kind::typeMismatch, ""},
  };
  for (const auto& c : cases) {
    auto decoded = decodeSession(nlohmann::json::parse(c.json), DateCodingStrategy::iso8601);
    ASSERT_FALSE(decoded.has_value()) << c.json;
    EXPECT_EQ(decoded.error().kind, c.kind) << c.json;
    EXPECT_EQ(decoded.error().key, c.key) << c.json;
  }
}

namespace {

// One reading and the answers expected straight after it; an absent graceRemaining means no grace
// is running.
struct Sample {
  SystemThermalState state;
  std::optional<double> batteryCelsius;
  double uptime;
  bool shutdown;
  std::optional<double> graceRemaining;
};

void feed(SessionThermalSafety& safety, const std::vector<Sample>& samples) {
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto& s = samples[i];
    // requiresShutdown updates the state that graceRemaining reports, so the two checks must stay
    // in this order.
    EXPECT_EQ(safety.requiresShutdown(s.state, s.batteryCelsius, seconds(s.uptime)), s.shutdown) << "sample " << i;
    EXPECT_EQ(safety.graceRemaining(), s.graceRemaining) << "sample " << i;
  }
}

using enum SystemThermalState;

}  // namespace

TEST(SessionThermalSafety, GraceIsMeasuredFromTheFirstSampleOfASpell) {
  SessionThermalSafety safety;
  EXPECT_FALSE(safety.graceRemaining().has_value());
  EXPECT_EQ(SessionThermalSafety::graceSeconds, 30.0);
  // The spell starts at 100, so 120 leaves 30 - 20 = 10, and at 130 nothing is left. Changing
  // between serious and critical does not restart it; fair or nominal ends it. A battery at 50
  // degrees in the nominal state causes no shutdown.
  feed(safety, {
                   {serious, 30, 100, false, 30},
                   {serious, 31, 120, false, 10},
                   {critical, 31, 129.5, false, 0.5},
                   {serious, 30, 130, true, std::nullopt},
                   {serious, 30, 131, true, std::nullopt},  // stays exhausted until the pressure lifts
                   {fair, 30, 140, false, std::nullopt},
                   {critical, 30, 500, false, 30},          // a fresh spell
                   {nominal, 50, 501, false, std::nullopt},
               });
}

TEST(SessionThermalSafety, OnlyABatteryFromZeroToBelow35DegreesBuysGrace) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    std::optional<double> batteryCelsius;
    bool shutdown;
  };
  // The accepted range includes 0 and excludes 35. An absent reading or NaN is treated like a hot
  // battery, so a missing sensor value earns no time.
  const Case cases[] = {{35.0, true}, {34.99, false}, {0.0, false}, {-0.5, true}, {std::nullopt, true},
                        {nan, true},  {infinity, true}, {-infinity, true}, {80.0, true}};
  for (auto state : {serious, critical}) {
    for (const auto& c : cases) {
      SessionThermalSafety safety;
      EXPECT_EQ(safety.requiresShutdown(state, c.batteryCelsius, seconds(10)), c.shutdown)
          << rawValue(state) << " " << c.batteryCelsius.value_or(-999);
      EXPECT_EQ(safety.graceRemaining().has_value(), !c.shutdown);
    }
  }
  for (auto state : {nominal, fair}) {
    for (const auto& c : cases) {
      SessionThermalSafety safety;
      // Without thermal pressure even 80 degrees or a missing reading forces nothing, and no grace
      // is counted.
      EXPECT_FALSE(safety.requiresShutdown(state, c.batteryCelsius, seconds(10)));
      EXPECT_FALSE(safety.graceRemaining().has_value());
    }
  }
}

TEST(SessionThermalSafety, AHotSampleKeepsTheSpellsStartAndABackwardClockKeepsFullGrace) {
  SessionThermalSafety hotFirst;
  // A hot battery forces a shutdown but still starts the spell, so a cool sample at 110 gets 30 -
  // 10 = 20. The shutdown is not latched: it is lifted at 110 and again at 125, where 5 seconds
  // remain.
  feed(hotFirst, {
                     {serious, 40, 100, true, std::nullopt},
                     {serious, 30, 110, false, 20},  // measured from the hot sample at 100
                     {serious, std::nullopt, 115, true, std::nullopt},
                     {serious, 30, 125, false, 5},
                 });
  SessionThermalSafety backwards;
  // At 50 the clock is before the start at 100, which counts as no time passed. The start itself
  // stays at 100, so 129 leaves 1 second; moved back to 50, the grace would already have run out.
  feed(backwards, {
                      {critical, 30, 100, false, 30},
                      {critical, 30, 50, false, 30},
                      {critical, 30, 129, false, 1},
                  });
}

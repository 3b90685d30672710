#include <gtest/gtest.h>

#include <iomanip>
#include <thread>
#include <vector>

#include "AstronomyTestSupport.h"
#include "core/MarsMissionCalculator.h"
#include "core/PlanetaryMath.h"

using namespace KestrelwoodCore;
using namespace AstronomyTestSupport;

namespace {

constexpr double transferDays = 258.8657589178094;

double daysBetween(Date from, Date to) { return secondsBetween(from, to) / secondsPerDay; }

}  // namespace

// Published closest approaches of Earth and Mars (date, millions of km). Mean
// elements put Mars within a few arcminutes; the distance curve is flat at
// its minimum, so a day and 0.5% are allowed.
TEST(MarsMissionCalculator, ClosestApproachesMatchPublishedFigures) {
  const struct {
    const char* date;
    double millionKilometers;  // 0: distance not checked
  } cases[] = {
      {"2003-08-27T10:00:00Z", 55.76}, {"2018-07-31T08:00:00Z", 57.59}, {"2020-10-06T14:00:00Z", 62.07},
      {"2022-12-01T00:00:00Z", 81.45}, {"2025-01-12T12:00:00Z", 96.08}, {"2027-02-20T00:00:00Z", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    const Date published = utc(c.date);
    const PlanetaryClosestApproach found =
        MarsMissionCalculator::nextClosestApproach(addingSeconds(published, -100 * secondsPerDay));
    EXPECT_NEAR(daysBetween(published, found.date), 0, 1);
    if (c.millionKilometers > 0) {
      EXPECT_NEAR(found.distanceKilometers / 1e6, c.millionKilometers, c.millionKilometers * 0.005);
    }
  }
}

TEST(MarsMissionCalculator, ClosestApproachIsNeverBeforeTheInstant) {
  const PlanetaryClosestApproach first = MarsMissionCalculator::nextClosestApproach(utc("2020-01-01T00:00:00Z"));
  // Just past a minimum: the next one, about 26 months on, is reported.
  const Date justAfter = addingSeconds(first.date, 3600);
  const PlanetaryClosestApproach second = MarsMissionCalculator::nextClosestApproach(justAfter);
  EXPECT_GE(second.date, justAfter);
  EXPECT_NEAR(daysBetween(first.date, second.date), 780, 40);
  // Just before it, the same minimum.
  const PlanetaryClosestApproach again = MarsMissionCalculator::nextClosestApproach(addingSeconds(first.date, -3600));
  EXPECT_NEAR(secondsBetween(first.date, again.date), 0, 60);
  EXPECT_NEAR(again.distanceKilometers, first.distanceKilometers, 1);
}

// Mars's longitude runs ahead of Earth's by a shrinking angle until
// opposition. Between the extreme heliocentric rates (Earth 0.953 to
// 1.019°/day, Mars 0.436 to 0.636°/day) the gap closes at 0.317 to
// 0.583°/day, so the outbound phase (44.35°) comes 76 to 140 days before a
// published opposition and the return phase (75.14°) 129 to 237 days before.
TEST(MarsMissionCalculator, TransferWindowsLeadPublishedOppositions) {
  const char* oppositions[] = {"2012-03-03T12:00:00Z", "2014-04-08T12:00:00Z", "2016-05-22T12:00:00Z",
                               "2018-07-27T12:00:00Z", "2020-10-13T12:00:00Z", "2022-12-08T12:00:00Z",
                               "2025-01-16T12:00:00Z", "2027-02-19T12:00:00Z"};
  for (const char* text : oppositions) {
    SCOPED_TRACE(text);
    const Date opposition = utc(text);
    // Opposition dates are whole days: half a day more either side.
    const MarsMissionGeometry g = MarsMissionCalculator::geometry(addingSeconds(opposition, -300 * secondsPerDay));
    const double outboundLead = daysBetween(g.nextEarthToMarsWindow.departureDate, opposition);
    EXPECT_GT(outboundLead, 76 - 0.5);
    EXPECT_LT(outboundLead, 140 + 0.5);
    const double returnLead = daysBetween(g.nextMarsToEarthWindow.departureDate, opposition);
    EXPECT_GT(returnLead, 129 - 0.5);
    EXPECT_LT(returnLead, 237 + 0.5);
  }
}

// Windows recur every synodic period (about 26 months), and a Hohmann return
// leaves Mars about 455 days after arrival.
TEST(MarsMissionCalculator, TransferWindowsRecurEverySynodicPeriod) {
  Date after = utc("2020-01-01T00:00:00Z");
  MarsMissionGeometry previous = MarsMissionCalculator::geometry(after);
  for (int cycle = 0; cycle < 4; ++cycle) {
    SCOPED_TRACE(formatISO8601(previous.nextEarthToMarsWindow.departureDate));
    for (const HohmannTransferWindow& w : {previous.nextEarthToMarsWindow, previous.nextMarsToEarthWindow}) {
      EXPECT_GE(w.departureDate, after);
      EXPECT_NEAR(secondsBetween(w.departureDate, w.arrivalDate), transferDays * secondsPerDay, 1e-3);
    }
    EXPECT_EQ(previous.idealTransferDurationDays, transferDays);
    EXPECT_GE(previous.closestApproach.date, after);

    const HohmannTransferWindow outbound = previous.nextEarthToMarsWindow;
    const MarsMissionGeometry atArrival = MarsMissionCalculator::geometry(outbound.arrivalDate);
    EXPECT_NEAR(daysBetween(outbound.arrivalDate, atArrival.nextMarsToEarthWindow.departureDate), 455, 60);

    after = addingSeconds(outbound.departureDate, secondsPerDay);
    const MarsMissionGeometry next = MarsMissionCalculator::geometry(after);
    EXPECT_NEAR(daysBetween(outbound.departureDate, next.nextEarthToMarsWindow.departureDate), 780, 45);
    EXPECT_NEAR(daysBetween(previous.nextMarsToEarthWindow.departureDate, next.nextMarsToEarthWindow.departureDate),
                780, 45);
    previous = next;
  }
}

TEST(MarsMissionCalculator, GeometryIsRepeatable) {
  const Date at = utc("2031-05-17T08:30:00Z");
  EXPECT_EQ(MarsMissionCalculator::geometry(at), MarsMissionCalculator::geometry(at));
  EXPECT_EQ(MarsMissionCalculator::astronomicalUnitKilometers, 149597870.7);
  EXPECT_EQ(MarsMissionCalculator::idealHohmannTransferDurationDays, transferDays);
}

// The bracketing search must give the full scan's answers to the last bit:
// instants spread over the whole supported range, both ends, and instants
// just after each event, where the scan rejects a minimum that refines to
// before the instant and moves on.
TEST(MarsMissionCalculator, SearchMatchesTheScanOverTheSupportedRange) {
  const double first = unixSeconds(utc("1800-01-01T00:00:00Z"));
  const double last = unixSeconds(utc("2050-12-31T23:59:59Z"));
  std::vector<Date> instants{dateFromUnixSeconds(first), dateFromUnixSeconds(last)};
  // Each event's own instant and instants just past it, cycle by cycle.
  for (Date at = instants.front(); at < instants[1];) {
    const MarsMissionGeometry g = MarsMissionCalculator::scannedGeometry(at);
    for (Date event : {g.closestApproach.date, g.nextEarthToMarsWindow.departureDate,
                       g.nextMarsToEarthWindow.departureDate}) {
      for (double past : {0.0, 1e-3, 1.0, 3600.0, 43199.0}) instants.push_back(addingSeconds(event, past));
    }
    at = addingSeconds(g.closestApproach.date, 200 * secondsPerDay);
  }
  const int spread = 10000 - static_cast<int>(instants.size());
  for (int i = 1; i <= spread; ++i) {
    // A fraction of a second that grows with i keeps the grid off whole hours.
    instants.push_back(dateFromUnixSeconds(first + (last - first) * i / (spread + 1) + 0.61803398875 * i));
  }
  // Pure functions: two halves at once keep the run near twenty seconds.
  std::vector<Date> mismatches[2];
  auto compare = [&](std::size_t half) {
    for (std::size_t i = half; i < instants.size(); i += 2) {
      const Date at = instants[i];
      if (MarsMissionCalculator::geometry(at) != MarsMissionCalculator::scannedGeometry(at)) {
        mismatches[half].push_back(at);
      }
    }
  };
  std::thread other(compare, 1);
  compare(0);
  other.join();
  for (const auto& found : mismatches) {
    for (Date at : found) ADD_FAILURE() << "differs at " << std::setprecision(17) << unixSeconds(at);
  }
}

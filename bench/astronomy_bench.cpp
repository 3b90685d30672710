/*
 * Times the lunar calls at one fixed instant and place, and three ways of finding the Mars mission
 * events over the same 64 instants. The Mars variants share one driver, so their times compare
 * directly. The third is built here: it scans ERFA planet positions for a minimum of distance or
 * of phase error, then refines it.
 */
#include <benchmark/benchmark.h>

#include <boost/math/tools/minima.hpp>
#include <erfa.h>

#include <array>
#include <cmath>
#include <optional>

#include "core/LunarCalculator.h"
#include "core/MarsMissionCalculator.h"

using namespace KestrelwoodCore;

namespace {

const Date benchInstant = dateFromUnixSeconds(1735689600.0);  // 2025-01-01T00:00:00Z

void BM_LunarSnapshot(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(LunarCalculator::snapshot(benchInstant, 51.4779, -0.0015));
}
BENCHMARK(BM_LunarSnapshot);

void BM_LunarAltitude(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(LunarCalculator::altitudeDegrees(benchInstant, 51.4779, -0.0015));
}
BENCHMARK(BM_LunarAltitude);

// 64 instants spread over the supported range, 1800-01-01 to 2050-12-31.
std::array<Date, 64> spreadInstants() {
  std::array<Date, 64> instants{};
  const double first = -5364662400.0;
  const double last = 2556143999.0;
  for (std::size_t i = 0; i < instants.size(); ++i) {
    // Dividing by 63 puts the last instant exactly on the end; neighbours lie about 1,455 days
    // apart.
    instants[i] = dateFromUnixSeconds(first + (last - first) * static_cast<double>(i) / 63);
  }
  return instants;
}

// Cycles through the spread so that the reported time averages early and late instants; building
// the spread stays outside the timed loop.
template <typename Geometry>
void perCallOverSpread(benchmark::State& state, Geometry geometry) {
  const auto instants = spreadInstants();
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(geometry(instants[next]));
    next = (next + 1) % instants.size();
  }
}

void BM_MarsMissionGeometry(benchmark::State& state) { perCallOverSpread(state, MarsMissionCalculator::geometry); }
BENCHMARK(BM_MarsMissionGeometry)->Unit(benchmark::kMicrosecond);

void BM_MarsMissionGeometryScanned(benchmark::State& state) {
  perCallOverSpread(state, MarsMissionCalculator::scannedGeometry);
}
BENCHMARK(BM_MarsMissionGeometryScanned)->Unit(benchmark::kMicrosecond);

// The peer: the same three events from ERFA's planetary theory (the
// Earth-Moon barycentre and Mars), sampled every 10 days (5 for the windows)
// and refined to a second by Brent's method.
struct PeerEvents {
  // Days after the instant asked about; 0 also stands for no event found.
  double approachDays = 0;
  double outboundDays = 0;
  double returnDays = 0;
};

constexpr double unixEpochJD = 2440587.5;

// ERFA numbers the planets from the Sun, 3 being the Earth-Moon barycentre and 4 Mars; only the
// position, in au, is kept.
std::array<double, 3> heliocentric(double jd, int planet) {
  double pv[2][3];
  eraPlan94(jd, 0, planet, pv);
  return {pv[0][0], pv[0][1], pv[0][2]};
}

double peerDistance(double jd) {
  const auto e = heliocentric(jd, 3);
  const auto m = heliocentric(jd, 4);
  return std::hypot(m[0] - e[0], m[1] - e[1], m[2] - e[2]);
}

// Heliocentric ecliptic longitude from ERFA's J2000 equatorial position.
double eclipticLongitudeDegrees(const std::array<double, 3>& p) {
  constexpr double obliquity = 23.4392911 * 0.017453292519943295;
  const double y = p[1] * std::cos(obliquity) + p[2] * std::sin(obliquity);
  return std::atan2(y, p[0]) / 0.017453292519943295;
}

// Degrees between Mars's lead over the Earth and the wanted lead, 0 to 180. A difference of 350
// becomes 530, wraps to 170 and gives 10.
double peerPhaseError(double jd, double phaseDegrees) {
  const double lead =
      eclipticLongitudeDegrees(heliocentric(jd, 4)) - eclipticLongitudeDegrees(heliocentric(jd, 3)) - phaseDegrees;
  double wrapped = std::fmod(lead + 180, 360.0);
  if (wrapped < 0) wrapped += 360;
  return std::abs(wrapped - 180);
}

// Slides three samples along and refines the first low one, so a scan step costs one new
// evaluation; the result is in days after the start.
template <typename Function>
double peerMinimum(double startJD, double stepDays, double spanDays, Function f) {
  constexpr int bits = 26;  // about a second over the 820-day span
  // Sampled one step early so that a minimum at the start itself can be recognised.
  double prev = f(startJD - stepDays);
  double cur = f(startJD);
  for (double t = 0; t <= spanDays; t += stepDays) {
    const double next = f(startJD + t + stepDays);
    if (cur <= prev && cur <= next) {
      // The bracket is cut at 0 so that no event before the start is returned.
      const auto [at, value] = boost::math::tools::brent_find_minima(
          [&](double x) { return f(startJD + x); }, std::max(t - stepDays, 0.0), t + stepDays, bits);
      (void)value;
      if (at >= 0) return at;
    }
    prev = cur;
    cur = next;
  }
  return 0;
}

PeerEvents peerGeometry(Date after) {
  const double jd = unixSeconds(after) / 86400 + unixEpochJD;
  PeerEvents events;
  // Earth and Mars line up again about every 780 days, so a span of 820 holds each alignment at
  // least once.
  events.approachDays = peerMinimum(jd, 10, 820, peerDistance);
  events.outboundDays = peerMinimum(jd, 5, 820, [](double t) { return peerPhaseError(t, 44.34587148037588); });
  events.returnDays = peerMinimum(jd, 5, 820, [](double t) { return peerPhaseError(t, 75.14070463020835); });
  return events;
}

void BM_MarsMissionGeometryPeer(benchmark::State& state) { perCallOverSpread(state, peerGeometry); }
BENCHMARK(BM_MarsMissionGeometryPeer)->Unit(benchmark::kMicrosecond);

}  // namespace

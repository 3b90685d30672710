/*
 * Three clients stand in for the earthquake, flight and X post services, so a test decides each
 * answer without a network. A test fills in the answers and keys first, then runs the module and
 * reads the log in asked. Each fetch logs its request before it waits at the gate, so a test can
 * see that a request is under way while its answer is still held back.
 */
#pragma once
// Test doubles at the information modules' client interfaces: scripted
// answers (copied out: a coroutine's co_return of a member moves it), and
// a log of what was asked. A fetch waits for `late` while it is set.
#include <QStringList>

#include <deque>
#include <optional>

#include "app/interfaces/info/EarthquakeFeed.h"
#include "app/interfaces/info/FlightTrackerFetching.h"
#include "app/interfaces/info/XPostFetching.h"
#include "app/support/Gate.h"

namespace OrvantaTest {

class ScriptedEarthquakeClient final : public Orvanta::EarthquakeFeedFetching {
 public:
  QCoro::Task<bool> isInJMAForecastArea(double latitude, double longitude) override {
    asked.append(QStringLiteral("area %1,%2").arg(latitude).arg(longitude));
    co_return bool(inJMAArea);
  }
  QCoro::Task<Orvanta::EarthquakeFetch> fetchJMAFeed() override {
    asked.append(QStringLiteral("jma"));
    if (late) co_await *late;
    co_return decltype(answer)(answer);
  }
  // The same scripted answer serves both feeds. Only the log tells them apart, and the date is not
  // logged.
  QCoro::Task<Orvanta::EarthquakeFetch> fetchUSGSFeed(QString region, QString country,
                                                      KestrelwoodCore::Date) override {
    asked.append(QStringLiteral("usgs %1 %2").arg(region, country));
    if (late) co_await *late;
    co_return decltype(answer)(answer);
  }

  std::optional<Gate> late;
  bool inJMAArea = false;
  Orvanta::EarthquakeFetch answer;
  QStringList asked;
};

class ScriptedFlightClient final : public Orvanta::FlightTrackerFetching {
 public:
  QCoro::Task<std::optional<QString>> loadAPIKey() override { co_return std::optional<QString>(key); }
  QCoro::Task<Orvanta::FlightFetch> fetch(QString identifier, QString apiKey,
                                          std::optional<QString> flightDate) override {
    // A missing flight date is logged as "-", so an entry always has its three parts.
    asked.append(identifier + u' ' + apiKey + u' ' + flightDate.value_or(QStringLiteral("-")));
    // Each fetch uses up one answer, so the queue must hold one for each expected call. It is
    // taken before the wait, so overlapping fetches keep the answers in the order they were asked.
    Orvanta::FlightFetch next = answers.front();
    answers.pop_front();
    if (late) co_await *late;
    co_return next;
  }
  bool isCurrent(const Orvanta::TrackedFlight& flight, KestrelwoodCore::Date) const override {
    // Judges by the status alone and ignores the date.
    return flight.status == QLatin1String("active");
  }

  std::optional<Gate> late;
  std::optional<QString> key;
  std::deque<Orvanta::FlightFetch> answers;
  QStringList asked;
};

class ScriptedXClient final : public Orvanta::XPostFetching {
 public:
  QCoro::Task<std::optional<QString>> loadBearerToken() override { co_return std::optional<QString>(token); }
  QCoro::Task<Orvanta::XPostFetch> fetchFeed(QString hashtag, QString mention, QString bearer,
                                             KestrelwoodCore::Date) override {
    asked.append(hashtag + u' ' + mention + u' ' + bearer);
    if (late) co_await *late;
    co_return decltype(answer)(answer);
  }

  std::optional<Gate> late;
  std::optional<QString> token;
  Orvanta::XPostFetch answer;
  QStringList asked;
};

}  // namespace OrvantaTest

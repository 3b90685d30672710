// Scope texts and system prompts against golden files: one folder per case
// under fixtures/, holding case.json (the model's state, the capture instant,
// the local zone and what to render) and expected.txt. A mismatch writes
// expected.txt.actual beside it.
#include "TestPaths.h"
#include <gtest/gtest.h>

#include <QFile>
#include <QTimeZone>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "app/assistant/prompts/AIAppDataReading.h"
#include "app/assistant/prompts/AISystemPrompts.h"
#include "app/commands/app-data-scopes/AIAppDataCapture.h"
#include "AppDataModuleFixtures.h"
#include "app/interfaces/info/EarthquakeFeed.h"
#include "app/interfaces/info/PodcastCatcher.h"
#include "app/support/ModelFixture.h"

namespace {

using namespace Orvanta;
using Json = nlohmann::json;

// Turns each fixture folder into one test that builds an AppModel from JSON, renders a text from
// it and compares that with the stored text. Data enters the model by two routes: astronomy,
// modules and podcasts are kept in the test's fields and handed over as services when makeModel
// runs, while the keys of "state" are applied to the finished model through a table of setters.
// The service fields must therefore be filled before model() is called. The capture instant and
// the zone come from the case and not from the machine, which keeps the texts repeatable.
const std::filesystem::path fixtures =
    std::filesystem::path(ORVANTA_SOURCE_DIR) / "tests/app/assistant/prompts/appdata/fixtures";

// Throws when the value is not a JSON string, so a wrongly typed fixture value fails the test
// instead of rendering as empty.
QString qtext(const Json& value) { return QString::fromStdString(value.get<std::string>()); }
// Text without a "Z" or an offset is read as local time, so fixtures need one to mean the same
// instant on every machine. Unreadable text gives an invalid QDateTime, not an error.
QDateTime instant(const Json& value) { return QDateTime::fromString(qtext(value), Qt::ISODate); }
// Dividing by 1000.0 keeps the fraction: 1500 ms become 1.5 s, where integer division would give
// 1.
KestrelwoodCore::Date coreDate(const Json& value) {
  return KestrelwoodCore::Date(KestrelwoodCore::TimeInterval(instant(value).toMSecsSinceEpoch() / 1000.0));
}
// Absence of the key is what gives nullopt; a key holding null would throw in qtext.
std::optional<QDateTime> optionalInstant(const Json& object, const char* key) {
  if (!object.contains(key)) return std::nullopt;
  return instant(object[key]);
}

// E appears in no parameter, so callers must name it. The text must be a raw value that the enum
// has, because the result is dereferenced without a check.
template <typename E>
E enumValue(const Json& value) {
  return *fromRawValue<E>(qtext(value));
}

// "recordedAt" is required. The thermal state falls back to nominal and both flags to false.
KestrelwoodCore::TemperatureSample sample(const Json& value) {
  KestrelwoodCore::TemperatureSample result;
  result.recordedAt = coreDate(value["recordedAt"]);
  // Without the key the battery temperature keeps its initial value, so a case can hold a sample
  // that has no reading.
  if (value.contains("battery")) result.batteryCelsius = value["battery"].get<double>();
  result.thermalState = *KestrelwoodCore::systemThermalStateFromRawValue(value.value("thermalState", "nominal"));
  result.sessionActive = value.value("sessionActive", false);
  result.lidClosed = value.value("lidClosed", false);
  return result;
}

// Each key of "state" sets one part of the model.
using Applier = std::function<void(AppModel&, const Json&)>;
// The table is built on the first call and shared by all cases. To support a new state key, add an
// entry here; the test rejects a key it cannot find.
const std::map<std::string, Applier>& appliers() {
  static const std::map<std::string, Applier> table{
      {"weatherLocationName", [](AppModel& m, const Json& v) { m.setWeatherLocationName(qtext(v)); }},
      {"weatherLatitude", [](AppModel& m, const Json& v) { m.setWeatherLatitude(v.get<double>()); }},
      {"weatherLongitude", [](AppModel& m, const Json& v) { m.setWeatherLongitude(v.get<double>()); }},
      {"weatherTimeZoneIdentifier", [](AppModel& m, const Json& v) { m.setWeatherTimeZoneIdentifier(qtext(v)); }},
      {"desktopNote", [](AppModel& m, const Json& v) { m.setDesktopNote(qtext(v)); }},
      {"todoItems",
       [](AppModel& m, const Json& v) {
         // The list is completed first and set in one call, so the model does not pass through
         // half-filled states. The ids come from the fixture, which keeps them the same from run
         // to run.
         DesktopTodoItems items;
         for (const auto& each : v) {
           items.append({QUuid(qtext(each["id"])), qtext(each["text"]), each.value("completed", false),
                         optionalInstant(each, "reminder")});
         }
         m.setTodoItems(items);
       }},
      {"calendarEntries",
       [](AppModel& m, const Json& v) {
         // The day keys go in as written, so a fixture must spell them the way the model looks
         // them up.
         CalendarEntries entries;
         for (const auto& [day, entry] : v.items()) {
           entries[QString::fromStdString(day)] = {qtext(entry["text"]), std::nullopt,
                                                   optionalInstant(entry, "reminder")};
         }
         m.setCalendarEntries(entries);
       }},
      {"appleCalendarEventsByDay",
       [](AppModel& m, const Json& v) {
         // Indexing creates a day's list at its first event, so a day with an empty array in the
         // fixture gets no entry at all.
         AppleCalendarEventsByDay days;
         for (const auto& [day, events] : v.items()) {
           for (const auto& e : events) {
             days[QString::fromStdString(day)].append({qtext(e["title"]), instant(e["start"]), instant(e["end"]),
                                                       e.value("allDay", false), qtext(e["calendar"])});
           }
         }
         m.setAppleCalendarEventsByDay(days);
       }},
      {"availableAppleCalendars",
       [](AppModel& m, const Json& v) {
         AppleCalendarOptions options;
         for (const auto& e : v) options.append({qtext(e["id"]), qtext(e["title"]), qtext(e["source"])});
         m.setAvailableAppleCalendars(options);
       }},
      {"selectedAppleCalendarIdentifier",
       [](AppModel& m, const Json& v) { m.setSelectedAppleCalendarIdentifier(qtext(v)); }},
      {"calculator",
       [](AppModel& m, const Json& v) {
         // Edits the calculator's state in place; fields other than these two keep the values the
         // model gave them.
         m.modifyCalculator([&](CalculatorState& state) {
           state.display = qtext(v["display"]);
           state.expression = qtext(v["expression"]);
         });
       }},
      {"session",
       [](AppModel& m, const Json& v) {
         // The duration passed here does not decide the end, because endsAt is overwritten just
         // below in either case.
         KestrelwoodCore::Session session(coreDate(v["startedAt"]), KestrelwoodCore::Session::Duration::indefinitely(),
                                          v.value("closedLid", false), v.value("displaySleep", false));
         // A missing "endsAt" clears the end explicitly. The std::optional wrapper gives both
         // branches a common type.
         session.endsAt = v.contains("endsAt") ? std::optional(coreDate(v["endsAt"])) : std::nullopt;
         m.setSession(session);
       }},
      {"samples",
       [](AppModel& m, const Json& v) {
         TemperatureSamples samples;
         for (const auto& each : v) samples.push_back(sample(each));
         m.setSamples(samples);
       }},
      {"latestSample", [](AppModel& m, const Json& v) { m.setLatestSample(sample(v)); }},
      {"chipRecordedAt",
       [](AppModel& m, const Json& v) {
         // Just the time varies between cases; the CPU temperature is 70 in each, so the reading
         // has a value to show.
         KestrelwoodCore::ChipTemperatureReading reading;
         reading.recordedAt = coreDate(v);
         reading.cpuCelsius = 70.0;
         m.setLatestChipTemperatures(reading);
       }},
      {"highTemperatureThreshold", [](AppModel& m, const Json& v) { m.setHighTemperatureThreshold(v.get<double>()); }},
      {"stopAtHighTemperature", [](AppModel& m, const Json& v) { m.setStopAtHighTemperature(v.get<bool>()); }},
      {"systemMetrics",
       [](AppModel& m, const Json& v) {
         // "cpu" may be missing, which leaves the usage as initialised; the other keys are
         // required. Byte counts are read as 64 bits because sizes from 4 GiB up do not fit in 32.
         KestrelwoodCore::SystemMetrics metrics;
         if (v.contains("cpu")) metrics.cpuUsage = v["cpu"].get<double>();
         metrics.memoryPressureScore = v["pressureScore"].get<double>();
         metrics.usedMemoryBytes = v["usedMemory"].get<std::uint64_t>();
         metrics.totalMemoryBytes = v["totalMemory"].get<std::uint64_t>();
         metrics.diskUsage = v["disk"].get<double>();
         metrics.availableDiskBytes = v["availableDisk"].get<std::uint64_t>();
         metrics.totalDiskBytes = v["totalDisk"].get<std::uint64_t>();
         m.setSystemMetrics(metrics);
       }},
      {"clockTimeZoneIdentifiers",
       [](AppModel& m, const Json& v) {
         QStringList ids;
         for (const auto& each : v) ids.append(qtext(each));
         m.setClockTimeZoneIdentifiers(ids);
       }},
      {"converter",
       [](AppModel& m, const Json& v) {
         // Keys left out are set to their defaults, so this replaces all four converter values
         // together. The type of the default decides how a number is read: 0.0 keeps 90.5 whole,
         // while 0 would cut it to 90.
         m.setShowsTimeZoneConverter(v.value("visible", false));
         m.setIsTimeZoneConverterActive(v.value("active", false));
         m.setTimeZoneConverterAnchorDate(optionalInstant(v, "anchor"));
         m.setTimeZoneConverterOffsetMinutes(v.value("offsetMinutes", 0.0));
       }},
      {"vocabularyDifficulty",
       [](AppModel& m, const Json& v) { m.setVocabularyDifficulty(enumValue<VocabularyDifficulty>(v)); }},
      {"flightTrackerIdentifier", [](AppModel& m, const Json& v) { m.setFlightTrackerIdentifier(qtext(v)); }},
      {"cachedTrackedFlight",
       [](AppModel& m, const Json& v) {
         // The airport codes are optional, so a case can show a flight with one or both ends
         // unknown.
         TrackedFlight flight;
         flight.flightIATA = qtext(v["iata"]);
         flight.status = qtext(v["status"]);
         if (v.contains("departure")) flight.departure.iataCode = qtext(v["departure"]);
         if (v.contains("arrival")) flight.arrival.iataCode = qtext(v["arrival"]);
         flight.fetchedAt = coreDate(v["fetchedAt"]);
         m.cachedTrackedFlight = flight;
       }},
      {"cachedTideForecast",
       [](AppModel& m, const Json& v) {
         TideForecast forecast;
         forecast.providerName = qtext(v["provider"]);
         forecast.stationName = qtext(v["station"]);
         forecast.datumDescription = qtext(v["datum"]);
         forecast.currentLevelMeters = v["level"].get<double>();
         // Any word but "rising" reads as falling, and below any kind but "high" reads as low.
         forecast.trend = v["trend"] == "rising" ? TideTrend::rising : TideTrend::falling;
         for (const auto& each : v["events"]) {
           forecast.events.push_back({each["kind"] == "high" ? TideEventKind::high : TideEventKind::low,
                                      coreDate(each["date"]), each["level"].get<double>()});
         }
         // The model gets its own copy, which nobody can change through this pointer.
         m.cachedTideForecast = std::make_shared<const TideForecast>(forecast);
         // Optional, so a case can hold a forecast without a time of fetching.
         if (v.contains("fetchedAt")) m.cachedTideFetchedAt = instant(v["fetchedAt"]);
       }},
      {"cachedEarthquakeFeed",
       [](AppModel& m, const Json& v) {
         EarthquakeFeed feed;
         feed.provider = v["provider"] == "usgs" ? EarthquakeFeed::Provider::usgs : EarthquakeFeed::Provider::jma;
         feed.regionName = qtext(v["region"]);
         feed.fetchedAt = coreDate(v["fetchedAt"]);
         // Runs through the event list "repeat" times, which gives a long feed from a short
         // fixture.
         for (int copy = 0; copy < v.value("repeat", 1); ++copy) {
           for (const auto& each : v["events"]) {
             EarthquakeEvent event;
             // The first round keeps the id and later rounds append their number: "a" with a
             // repeat of 3 gives a, a1 and a2, so copies of one event stay distinct.
             event.id = qtext(each["id"]) + (copy ? QString::number(copy) : QString());
             event.occurredAt = coreDate(each["at"]);
             event.place = qtext(each["place"]);
             event.magnitude = each["magnitude"].get<double>();
             if (each.contains("depth")) event.depthKilometers = each["depth"].get<double>();
             if (each.contains("intensity")) event.maximumIntensity = qtext(each["intensity"]);
             feed.events.push_back(event);
           }
         }
         m.cachedEarthquakeFeed = std::make_shared<const EarthquakeFeed>(feed);
       }},
      {"xFeedHashtag", [](AppModel& m, const Json& v) { m.setXFeedHashtag(qtext(v)); }},
      {"xFeedMentionUsername", [](AppModel& m, const Json& v) { m.setXFeedMentionUsername(qtext(v)); }},
      {"xFeedDisplayCount", [](AppModel& m, const Json& v) { m.setXFeedDisplayCount(v.get<int>()); }},
      {"cachedXPosts",
       [](AppModel& m, const Json& v) {
         XPostFeed feed;
         for (const auto& each : v) {
           XPost post;
           post.id = qtext(each["id"]);
           post.authorUsername = qtext(each["author"]);
           post.createdAt = coreDate(each["createdAt"]);
           // "ab" with a repeat of 3 becomes "ababab", which makes long posts without long
           // fixtures.
           post.text = each.contains("repeat") ? qtext(each["text"]).repeated(each["repeat"].get<int>())
                                               : qtext(each["text"]);
           feed.posts.push_back(post);
         }
         m.cachedXPostFeed = feed;
       }},
      {"cachedWeatherForecast",
       [](AppModel& m, const Json& v) {
         m.cachedWeatherForecast = std::make_shared<ServerlessWeatherForecast>(AppDataFixtures::weatherForecast(v));
       }},
      {"cachedWeatherFetchedAt", [](AppModel& m, const Json& v) { m.cachedWeatherFetchedAt = instant(v); }},
      {"cachedRadarFrame",
       [](AppModel& m, const Json& v) {
         // Both texts are the same in each case; the instant is what the fixture sets.
         m.cachedRadarFrame = std::make_shared<JMARadarFrame>(
             JMARadarFrame{QStringLiteral("20260301000000"), QStringLiteral("20260301000000"), instant(v)});
       }},
      {"cachedRadarFetchedAt", [](AppModel& m, const Json& v) { m.cachedRadarFetchedAt = instant(v); }},
      {"weatherService",
       [](AppModel& m, const Json& v) {
         // Swaps the service in a model that already exists, unlike astronomy and podcasts, which
         // go in at construction.
         m.weatherForecastService = std::make_shared<AppDataFixtures::FixedWeatherService>(v);
       }},
      {"djDeckRoleAssignment",
       [](AppModel& m, const Json& v) { m.setDJDeckRoleAssignment(enumValue<DJDeckRoleAssignment>(v)); }},
      {"djCrossfaderPosition", [](AppModel& m, const Json& v) { m.setDJCrossfaderPosition(v.get<double>()); }},
      {"djAIMixState",
       [](AppModel& m, const Json& v) {
         const std::string phase = v["phase"].get<std::string>();
         // "blending" needs a "progress" and "failed" needs a "message"; any other phase becomes
         // scratching.
         m.setDJAIMixState(phase == "blending" ? DJAIMixState::blending(v["progress"].get<double>())
                           : phase == "failed" ? DJAIMixState::failed(qtext(v["message"]))
                                               : DJAIMixState::scratching());
       }},
      {"djLastSnareAlignment",
       [](AppModel& m, const Json& v) {
         // Read by position, so the array needs at least three numbers.
         const auto times = v.get<std::vector<double>>();
         m.setDJLastSnareAlignment(DJDeckSnareAlignment{times[0], times[1], times[2]});
       }},
  };
  return table;
}

std::vector<std::string> caseNames() {
  std::vector<std::string> names;
  // Loose files beside the case folders are skipped. A missing fixtures directory throws here.
  for (const auto& entry : std::filesystem::directory_iterator(fixtures)) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  // The directory iterator promises no order, so sorting keeps the order of the tests steady.
  std::sort(names.begin(), names.end());
  return names;
}

QString readText(const std::filesystem::path& path) {
  QFile file(QString::fromStdString(path.string()));
  // A case without an expected.txt reads as empty text, so a new case fails and leaves its
  // rendered text to start from.
  if (!file.open(QIODevice::ReadOnly)) return {};
  // Takes off one line feed at most; a second one stays and counts as a difference.
  QString text = QString::fromUtf8(file.readAll());
  // Editors end files with a line feed; the texts never do.
  if (text.endsWith(u'\n')) text.chop(1);
  return text;
}

// The astronomy module's side of the model, holding a fixed workspace.
class FixedAstronomy final : public AstronomyRestartControlling {
 public:
  explicit FixedAstronomy(AstronomyRestartState state) : state_(state) {}
  AstronomyRestartState restartState() const override { return state_; }
  // Replaces the held state, so restartState returns whatever was restored last.
  void restore(const AstronomyRestartState& state) override { state_ = state; }

 private:
  AstronomyRestartState state_;
};

// The podcast catcher's side of the model, holding fixed state; nothing
// here calls its operations.
class FixedPodcasts final : public PodcastRestartControlling, public PodcastCatcherControlling {
 public:
  PodcastRestartState restartState() const override { return {}; }
  void restore(const PodcastRestartState&) override {}
  void stopPlayback() override {}
  // One object plays both roles, so this pointer lives as long as the object that the services
  // own.
  PodcastCatcherControlling* catcher() override { return this; }
  // A reference into the object's own list, which podcastsOf fills before handing the object over.
  const std::vector<PodcastSubscription>& subscriptions() const override { return subscriptionList; }
  std::optional<QString> selectedSubscriptionID() const override { return selected; }
  const std::vector<PodcastEpisode>& episodes() const override { return episodeList; }
  const std::vector<PodcastSearchResult>& searchResults() const override { return results; }
  std::optional<PodcastEpisode> currentEpisode() const override { return current; }
  double currentTime() const override { return time; }
  double duration() const override { return length; }
  bool isPlaying() const override { return playing; }
  std::optional<QString> errorMessage() const override { return std::nullopt; }
  // A coroutine that finishes without doing anything; co_return is also what makes the function a
  // coroutine.
  QCoro::Task<void> search(QString, std::stop_token) override { co_return; }
  void clearSearch() override {}
  QCoro::Task<void> addFeed(QString, std::stop_token) override { co_return; }
  QCoro::Task<void> addSearchResult(PodcastSearchResult, std::stop_token) override { co_return; }
  QCoro::Task<void> selectSubscription(QString, std::stop_token) override { co_return; }
  void removeSelectedSubscription() override {}
  void play(const PodcastEpisode&) override {}
  void togglePlayback() override {}
  void pause() override {}
  void seek(double) override {}
  void stop() override {}

  // Public so that podcastsOf can fill them directly. A field cannot share its accessor's name,
  // hence the different names.
  std::vector<PodcastSubscription> subscriptionList;
  std::optional<QString> selected;
  std::vector<PodcastEpisode> episodeList;
  std::vector<PodcastSearchResult> results;
  std::optional<PodcastEpisode> current;
  double time = 0;
  double length = 0;
  bool playing = false;
};

// "podcasts": {"subscriptions": N, "episodes": [...], "results": N, ...};
// counts make numbered copies so that the lists' limits show.
std::unique_ptr<FixedPodcasts> podcastsOf(const Json& v) {
  // Builds the whole state from JSON. Each key is optional, and an empty object gives a catcher
  // with empty lists that is not playing.
  auto podcasts = std::make_unique<FixedPodcasts>();
  // A list instead of a count gives each entry's own texts.
  const Json subscriptions = v.value("subscriptions", Json(0));
  if (subscriptions.is_array()) {
    for (const auto& each : subscriptions) {
      podcasts->subscriptionList.push_back(
          {qtext(each["id"]), qtext(each["title"]), qtext(each["author"]), QUrl(), std::nullopt});
    }
  }
  // The type check must come first, since get<int>() throws on an array. A count of 2 gives feed-1
  // and feed-2 with "Show 1" and "Show 2"; a missing key counts as 0 and adds nothing.
  for (int index = 1; subscriptions.is_number() && index <= subscriptions.get<int>(); ++index) {
    podcasts->subscriptionList.push_back({QStringLiteral("feed-%1").arg(index), QStringLiteral("Show %1").arg(index),
                                          QStringLiteral("Host %1").arg(index), QUrl(), std::nullopt});
  }
  for (const auto& each : v.value("episodes", Json::array())) {
    PodcastEpisode episode;
    episode.id = qtext(each["id"]);
    episode.title = each.contains("repeat") ? qtext(each["title"]).repeated(each["repeat"].get<int>())
                                            : qtext(each["title"]);
    // Both values may be missing, so an episode without a date or length can be rendered.
    if (each.contains("published")) episode.publishedAt = coreDate(each["published"]);
    if (each.contains("duration")) episode.duration = each["duration"].get<double>();
    podcasts->episodeList.push_back(episode);
  }
  // Takes a list or a count, in the same way as the subscriptions.
  const Json results = v.value("results", Json(0));
  if (results.is_array()) {
    for (const auto& each : results) {
      podcasts->results.push_back({each["id"].get<std::int64_t>(), qtext(each["title"]), qtext(each["author"]),
                                   QUrl(), std::nullopt});
    }
  }
  for (int index = 1; results.is_number() && index <= results.get<int>(); ++index) {
    // Numbering starts at 1, so the first id is 1001.
    podcasts->results.push_back({1000 + index, QStringLiteral("Result %1").arg(index), QStringLiteral("Author"),
                                 QUrl(), std::nullopt});
  }
  // Taken as written and not looked up in the list, so it may name a subscription that is not
  // there.
  if (v.contains("selected")) podcasts->selected = qtext(v["selected"]);
  // Needs at least one episode, since front() on an empty vector is undefined. The current episode
  // is a copy of the first.
  if (v.value("currentIsFirst", false)) podcasts->current = podcasts->episodeList.front();
  podcasts->time = v.value("time", 0.0);
  // The player's length, separate from the "duration" each episode may carry.
  podcasts->length = v.value("duration", 0.0);
  podcasts->playing = v.value("playing", false);
  return podcasts;
}

// ModelFixture is already the test base, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second ::testing::Test.
class AppDataGoldenTest : public OrvantaTest::ModelFixture, public ::testing::WithParamInterface<std::string> {
 protected:
  // Reads the three fields below at the moment the model is built; changing them later has no
  // effect on that model.
  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    if (astronomy_) services.workServices.astronomy = std::make_unique<FixedAstronomy>(*astronomy_);
    AppDataFixtures::addModules(modules_, services);
    // Comes after addModules, so podcasts given by the case stand whatever was in that slot
    // before.
    if (podcasts_) services.workServices.podcasts = podcastsOf(*podcasts_);
    return std::make_unique<AppModel>(store(), std::move(services));
  }

  // Without a value, makeModel does not put a FixedAstronomy into the services.
  std::optional<AstronomyRestartState> astronomy_;
  // The modules the case publishes (AppDataModuleFixtures.h).
  Json modules_ = Json::object();
  std::optional<Json> podcasts_;
};

TEST_P(AppDataGoldenTest, RendersTheExpectedText) {
  const auto folder = fixtures / GetParam();
  std::ifstream input(folder / "case.json");
  // A missing or broken case.json throws here, which GoogleTest reports as a failure of this case.
  const Json spec = Json::parse(input);
  if (spec.contains("astronomy")) {
    const Json& atlas = spec["astronomy"];
    AstronomyRestartState state;
    state.referenceDate = coreDate(atlas["referenceDate"]);
    state.offsetDays = atlas.value("offsetDays", 0.0);
    state.speed = enumValue<AstronomySpeed>(atlas["speed"]);
    state.selectedBody = enumValue<AstronomyBody>(atlas["selectedBody"]);
    state.zoom = atlas["zoom"].get<double>();
    state.yaw = atlas["yaw"].get<double>();
    state.tilt = atlas["tilt"].get<double>();
    state.wasPlaying = atlas.value("playing", false);
    // Has to happen before the call to model() below, because makeModel copies this state into the
    // service.
    astronomy_ = state;
  }
  modules_ = spec.value("modules", Json::object());
  if (spec.contains("podcasts")) podcasts_ = spec["podcasts"];
  AppModel& appModel = model();
  const Json state = spec.value("state", Json::object());
  // A nlohmann::json object iterates in alphabetical order of its keys, not in the order of the
  // file: "availableAppleCalendars" is applied before "selectedAppleCalendarIdentifier" however
  // the case lists them.
  for (const auto& [key, value] : state.items()) {
    const auto applier = appliers().find(key);
    // Stops at an unknown key, since a misspelt one would otherwise leave the model at its default
    // without notice. Both calls return the same static map, so the iterators can be compared.
    ASSERT_NE(applier, appliers().end()) << "unknown state key " << key;
    applier->second(appModel, value);
  }
  const QDateTime capturedAt = instant(spec["capturedAt"]);
  // Passed on to the capture explicitly, so the zone of the machine running the test does not
  // enter the text.
  const QTimeZone zone(QByteArray::fromStdString(spec["localZone"].get<std::string>()));
  const std::string render = spec["render"].get<std::string>();
  QString actual;
  if (render == "chat_prompt" || render == "voice_prompt") {
    // The prompts get a snapshot with an empty last part and nothing captured from the model, so
    // "state" has no influence on these two renders.
    const AIAppDataSnapshot snapshot{capturedAt, qtext(spec["localZone"]), {}};
    actual = render == "chat_prompt" ? chatSystemPrompt(snapshot, QStringLiteral("POLICY"))
                                     : realtimeVoiceSystemPrompt(snapshot);
  } else {
    // The names keep the fixture's order and repeats for rendering, while the set tells the
    // capture what to collect.
    QStringList names;
    AIAppDataScopeSet scopes;
    for (const auto& name : spec["scopes"]) {
      names.append(qtext(name));
      // Dereferenced without a check, so each name in "scopes" must be a known scope.
      scopes.insert(*appDataScopeFromName(qtext(name)));
    }
    const bool full = render == "full";
    // For "full" the capture gets nullopt, so it is not narrowed to the listed scopes; the names
    // still go to the batch text below.
    const std::optional<AIAppDataScopeSet> wanted = full ? std::nullopt : std::optional(scopes);
    const auto snapshot = captureAIAppDataSnapshot(appModel, capturedAt, wanted, zone, nullptr);
    // "scope": one scope read alone, unbounded; else a bounded batch.
    if (render == "scope") {
      // Renders the first name, so "scopes" must not be empty; further names are captured but not
      // rendered here.
      const auto text = appDataText(snapshot, names.front());
      ASSERT_TRUE(text) << message(text.error()).toStdString();
      actual = *text;
    } else {
      // Reached by "full" and by any other word not handled above.
      const auto text = appDataBatchText(snapshot, names);
      ASSERT_TRUE(text) << message(text.error()).toStdString();
      actual = *text;
    }
  }
  const QString expected = readText(folder / "expected.txt");
  if (actual != expected) {
    // Written without a final line feed. Once checked, it can replace expected.txt as it is,
    // because readText accepts both endings. A later passing run does not remove it.
    std::ofstream(folder / "expected.txt.actual") << actual.toStdString();
  }
  // Compared as std::string so that GoogleTest prints readable text and a line-by-line difference.
  EXPECT_EQ(actual.toStdString(), expected.toStdString());
}

// The folders are listed when the tests are registered, so a new case needs no change here.
INSTANTIATE_TEST_SUITE_P(Fixtures, AppDataGoldenTest, ::testing::ValuesIn(caseNames()),
                         [](const auto& info) {
                           std::string name = info.param;
                           // GoogleTest allows letters, digits and underscores in these names, so
                           // "chat-prompt" is shown as "chat_prompt". Folders differing just in
                           // that character would get the same name, which GoogleTest rejects.
                           // GetParam still returns the folder's real name.
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace

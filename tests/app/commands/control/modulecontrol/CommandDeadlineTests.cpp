// A module command that never answers, through the tool route on the model's
// clock: it fails with its module's "not available" text once its deadline
// has passed (or soon after a cancel it does not heed), the activity bracket
// closes, the next call runs at once, and the stuck command still ends on
// its own later, unseen.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "app/commands/control/AIModuleCommandHandling.h"
#include "app/model/reminders/ReminderFixture.h"
#include "app/support/EventWait.h"
#include "app/support/Gate.h"
#include "app/support/ManualClock.h"
#include "tests/app/commands/control/modulecontrol/ControlFixture.h"
#include "tests/app/commands/control/modulecontrol/InfoClientDoubles.h"

namespace {

using namespace Orvanta;

// Waits on its gate whatever the stop says, as a read blocked on a hung
// service does; then "changes" only when its stop was not requested, as a
// command checking its stop after an await does.
class StuckCommands final : public AIModuleCommandHandling {
 public:
  QCoro::Task<AIControlReply> handleModuleCommand(AppModel&, QString command, AIControlArguments, AIControlProgress,
                                                  std::stop_token stop) override {
    ++started;
    co_await gate;
    ++finished;
    if (!stop.stop_requested()) ++changed;
    co_return QString(command);
  }
  OrvantaTest::Gate gate;
  int started = 0;
  int finished = 0;
  int changed = 0;
};

class CommandDeadline : public OrvantaTest::ControlFixture {
 protected:
  void SetUp() override {
    model().installClock(clock);
    model().aiModuleActivityHandler = [this](bool active) { activity.push_back(active); };
  }
  void TearDown() override {
    // The stuck commands end before the model they were given.
    for (auto& [module, handler] : handlers) {
      handler->gate.open();
      installModuleCommandHandler(module, nullptr);
    }
    QCoreApplication::processEvents();
    ControlFixture::TearDown();
  }
  std::shared_ptr<StuckCommands> stick(DesktopModule module) {
    auto handler = std::make_shared<StuckCommands>();
    installModuleCommandHandler(module, handler);
    handlers.emplace_back(module, handler);
    return handler;
  }
  static QString outcome(const AIControlReply& reply) { return reply ? *reply : message(reply.error()); }
  // Until what the calls posted has run.
  static void turn() { EXPECT_TRUE(OrvantaTest::waitForPostedEvents()); }
  // The reply once it has come; a call that never answers fails the test.
  static QString answer(QCoro::Task<AIControlReply>& task) {
    if (!QTest::qWaitFor([&] { return task.isReady(); }, 10'000)) return QStringLiteral("no answer");
    return outcome(QCoro::waitFor(task));
  }

  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();
  std::vector<bool> activity;
  std::vector<std::pair<DesktopModule, std::shared_ptr<StuckCommands>>> handlers;
};

TEST_F(CommandDeadline, ACommandThatNeverAnswersFailsAtItsDeadlineAndFreesTheRoute) {
  struct Case {
    DesktopModule module;
    const char* id;
    const char* command;
    double deadline;
    const char* text;
  };
  const Case cases[] = {
      {DesktopModule::djDeck, "dj", "status", shortModuleCommandSeconds, "DJ Deck is not available."},
      {DesktopModule::audioRecorder, "audioRecorder", "status", shortModuleCommandSeconds,
       "Audio Recorder is not available."},
      {DesktopModule::audioRecorder, "recorder", "record_synth_sequence", longModuleCommandSeconds,
       "Audio Recorder is not available."},
      {DesktopModule::synthesizer, "synth", "play", longModuleCommandSeconds, "CINDRAL SYNTH ENGINE is not available."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.command);
    activity.clear();
    auto handler = stick(c.module);
    auto stuck = performAppToolCall(controlCall(c.id, c.command, AIJSONValue::object()), model(), {});
    turn();
    clock->advance(c.deadline - 0.5);
    turn();
    ASSERT_EQ(handler->started, 1);
    EXPECT_FALSE(stuck.isReady()) << "still within its deadline";
    clock->advance(1);
    EXPECT_EQ(answer(stuck), c.text);
    EXPECT_EQ(activity, (std::vector<bool>{true, false}));

    // Module control is free: the next call answers at once.
    auto next = performAppToolCall(controlCall("notepad", "status", AIJSONValue::object()), model(), {});
    EXPECT_TRUE(answer(next).startsWith("Notepad"));

    // The stuck command runs on to its own end; nobody hears it, and its stop was requested at the
    // deadline, so that it changes nothing after "not available".
    handler->gate.open();
    turn();
    EXPECT_EQ(handler->finished, 1);
    EXPECT_EQ(handler->changed, 0);
  }
}

TEST_F(CommandDeadline, ACancelTheCommandDoesNotHeedAnswersAfterAShortGrace) {
  auto handler = stick(DesktopModule::djDeck);
  std::stop_source cancel;
  auto stuck = performAppToolCall(controlCall("dj", "status", AIJSONValue::object()), model(), {}, cancel.get_token());
  turn();
  cancel.request_stop();
  turn();
  EXPECT_FALSE(stuck.isReady()) << "the command may still let go by itself";
  clock->advance(2);
  EXPECT_EQ(answer(stuck), "The operation was cancelled.");
  EXPECT_EQ(activity, (std::vector<bool>{true, false}));

  // A command that answers within the grace is heard.
  auto answering = stick(DesktopModule::djDeck);
  std::stop_source second;
  auto heard = performAppToolCall(controlCall("dj", "status", AIJSONValue::object()), model(), {}, second.get_token());
  turn();
  second.request_stop();
  answering->gate.open();
  EXPECT_EQ(answer(heard), "status");

  // Within its deadline and unstopped, a command goes on to its change.
  auto free = stick(DesktopModule::djDeck);
  auto done = performAppToolCall(controlCall("dj", "status", AIJSONValue::object()), model(), {});
  turn();
  free->gate.open();
  EXPECT_EQ(answer(done), "status");
  EXPECT_EQ(free->changed, 1);
}

// The weather services answer once the gate opens.
class LateWeatherServices final : public WeatherLocationSearching, public WeatherLocationRequesting {
 public:
  QCoro::Task<WeatherLocationLookup> searchLocation(QString) override { co_return co_await answerLate(); }
  QCoro::Task<WeatherLocationLookup> requestLocation() override { co_return co_await answerLate(); }
  OrvantaTest::Gate gate;

 private:
  QCoro::Task<WeatherLocationLookup> answerLate() {
    co_await gate;
    co_return WeatherLocation{"Osaka, Japan", 34.6937, 135.5023, QStringLiteral("Asia/Tokyo"), QStringLiteral("JP")};
  }
};

// Each module's own service answers only after the deadline: the command was
// answered as not available, so its late answer must change nothing.
TEST_F(CommandDeadline, AHandlerHeldPastItsDeadlineChangesNothingWhenItsServiceAnswersLate) {
  LateWeatherServices weather;
  auto scheduler = std::make_shared<OrvantaTest::FakeReminderScheduler>();
  auto calendar = std::make_shared<OrvantaTest::FakeCalendarSync>();
  auto flights = std::make_shared<OrvantaTest::ScriptedFlightClient>();
  auto posts = std::make_shared<OrvantaTest::ScriptedXClient>();
  auto earthquakes = std::make_shared<OrvantaTest::ScriptedEarthquakeClient>();
  auto& m = model();
  m.weatherClient = &weather;
  m.locationProvider = &weather;
  m.reminderNotifications = scheduler;
  m.calendarSyncService = calendar;
  m.flightTrackerClient = flights;
  m.xPostClient = posts;
  m.earthquakeFeedClient = earthquakes;
  m.setWeatherForecastDays(5);
  m.setFlightTrackerIdentifier("NH105");
  m.setXFeedHashtag("rust");
  flights->key = "key";
  flights->answers = {Orvanta::TrackedFlight{}};
  posts->token = "token";
  posts->answer = XPostFeed{};
  earthquakes->answer = EarthquakeFeed{};

  // An open item whose reminder a late request would move.
  m.addTodoItem("Water the plants");
  const QUuid kept = m.todoItems().front().id;
  const QDateTime keptReminder = QDateTime::fromString("2099-03-01T08:00:00Z", Qt::ISODate);
  ASSERT_TRUE(OrvantaTest::finish(m.setTodoReminder(kept, keptReminder)));
  const QByteArray moveReminder =
      QStringLiteral(R"({"id":"%1","reminder_at":"2099-04-01T08:00:00Z"})")
          .arg(kept.toString(QUuid::WithoutBraces))
          .toUtf8();
  const QString weatherPlace = m.weatherLocationName();

  std::shared_ptr<OrvantaTest::Gate> reminderGate;
  struct Case {
    const char* module;
    const char* command;
    QByteArray arguments;
    std::function<void()> hold;
    std::function<void()> answerLate;
    const char* answer;
    std::function<bool()> unchanged;
  };
  const Case cases[] = {
      {"weather", "configure", R"({"location":"Osaka","days":3})", [] {}, [&] { weather.gate.open(); },
       "Local weather is not available.",
       [&] { return m.weatherLocationName() == weatherPlace && m.weatherForecastDays() == 5; }},
      {"weather", "use_current_location", "{}", [&] { weather.gate = {}; }, [&] { weather.gate.open(); },
       "Local weather is not available.", [&] { return m.weatherLocationName() == weatherPlace; }},
      {"calendar", "configure", R"({"apple_sync":true})", [&] { calendar->lateAccess.emplace(); },
       [&] { calendar->lateAccess->open(); }, "Mini calendar is not available. The command may still complete.",
       [&] { return !m.syncsCalendarEntriesToApple() && m.availableAppleCalendars().isEmpty() && calendar->writes.empty(); }},
      {"calendar", "sync", "{}", [&] { calendar->lateAccess.emplace(); }, [&] { calendar->lateAccess->open(); },
       "Mini calendar is not available. The command may still complete.",
       [&] { return !m.syncsCalendarEntriesToApple() && calendar->writes.empty(); }},
      {"todoList", "add", R"({"text":"Call the dentist","reminder_at":"2099-01-01T09:00:00Z"})",
       [&] { reminderGate = scheduler->holdNext(); }, [&] { reminderGate->open(); }, "Todo List is not available.",
       [&] {
         // The item is withdrawn with the notification its request left.
         return m.todoItems().size() == 1 && scheduler->cancelled.contains(scheduler->requested.back().identifier);
       }},
      {"todoList", "set_reminder", moveReminder, [&] { reminderGate = scheduler->holdNext(); },
       [&] { reminderGate->open(); }, "Todo List is not available.",
       [&] {
         // The late request's notification is replaced by the item's own again.
         return m.todoItems().front().reminderDate == keptReminder && !scheduler->requested.empty() &&
                scheduler->requested.back().date == keptReminder;
       }},
      {"flightTracker", "refresh", "{}", [&] { flights->late.emplace(); }, [&] { flights->late->open(); },
       "Flight tracker is not available.", [&] { return !m.cachedTrackedFlight; }},
      {"xFeed", "refresh", "{}", [&] { posts->late.emplace(); }, [&] { posts->late->open(); },
       "X feed is not available.", [&] { return !m.cachedXPostFeed; }},
      {"earthquakes", "refresh", "{}", [&] { earthquakes->late.emplace(); }, [&] { earthquakes->late->open(); },
       "Recent earthquakes is not available.", [&] { return !m.cachedEarthquakeFeed; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.module) + " " + c.command);
    c.hold();
    auto held = performAppToolCall(controlCall(c.module, c.command, AIJSONValue::parse(c.arguments.constData())),
                                   model(), {});
    turn();
    EXPECT_FALSE(held.isReady()) << "the fake holds the command";
    clock->advance(shortModuleCommandSeconds + 1);
    EXPECT_EQ(answer(held), c.answer);
    c.answerLate();
    turn();
    EXPECT_TRUE(OrvantaTest::waitUntil(c.unchanged)) << "the late answer changed the module";
  }
  m.weatherClient = nullptr;
  m.locationProvider = nullptr;
}

}  // namespace

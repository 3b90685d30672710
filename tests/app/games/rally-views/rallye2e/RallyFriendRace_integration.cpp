// A friend race between two friends' computers: two runs of this executable,
// each on a two-screen dummy X server of its own with its own settings,
// runtime folder and session bus, each holding the model, the desktop and
// the rally views as the application wires them, both pointed at the
// loopback relay (whose certificate only test processes trust, so the runs
// are this executable, not the installed program). This run drives both
// with xdotool: the host opens Rada Rozev from its card, clicks "Race with
// friends", "Invite a friend" and "Copy invitation"; the link travels to the
// guest's clipboard (as a mail would carry it), where the guest pastes it and
// accepts; the host's grid shows the guest. The guest sets three axles and a
// name in its garage and saves: the host's grid shows every racer in the
// garage again. Both click Ready, the host races with W held to a result that
// both show, while a third member of the room forges the host's frames and
// offers (nothing changes) and the race's sounds reach the private sound
// server's null sink. (The friend race with a computer racer runs in one
// process in tests/app/games/relay/gamerelay/.)
// Pictures of both screens at the end are kept under test-artifacts/.
// The engine names an operation `emit`: Qt's keyword of that name is set
// aside for it (this file shares its batch with others that include Qt first).
#pragma push_macro("emit")
#undef emit
#include "app/games/rally-engine/RallyEngine.h"
#pragma pop_macro("emit")

#include "TestPaths.h"
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <set>

#include "app/games/rally-session/RallySession.h"
#include "app/games/rally-session/RallyWire.h"
#include "app/games/rally-views/RallyViews.h"
#include "app/games/relay/GameRelaySession.h"
#include "app/platform/clocks/Clock.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/kit/geometry/ScreenProvider.h"
#include "app/shell/lifecycle/AppDelegate.h"
#include "app/shell/lifecycle/GameSessionMakers.h"
#include "app/model/AppModel.h"
#include "app/support/DesktopLaunch.h"
#include "app/support/DominantFrequency.h"
#include "app/support/PrivateBus.h"
#include "app/support/PrivateSoundServer.h"
#include "app/support/SinkMonitorSamples.h"
#include "app/support/WidgetRemote.h"
#include "tests/app/games/relay/gamerelay/LoopbackRelay.h"

using namespace Orvanta;

namespace {

constexpr const char* playerVariable = "ORVANTA_RALLY_FRIEND_PLAYER";
constexpr const char* certificateVariable = "ORVANTA_RALLY_FRIEND_CERTIFICATE";
const QString guestName = QStringLiteral("Guest Gull");

// The text of the shown widget of that name, label or field.
QString shownText(const char* name) {
  for (QWidget* widget : QApplication::allWidgets()) {
    if (widget->objectName() != QLatin1String(name) || !widget->isVisible()) continue;
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* field = qobject_cast<QLineEdit*>(widget)) return field->text();
    return widget->accessibleDescription();
  }
  return {};
}

bool shown(const char* name) { return OrvantaTest::WidgetRemote::locate(name) != "none"; }

// What the first run checks of a player: the session and what its views show.
QByteArray stateOf(RallySession* session) {
  QJsonObject state{{"grid", shownText("rallyStartingGrid")},
                    {"notice", shownText("rallyNotice")},
                    {"field", shownText("rallyInvitationField")},
                    {"clipboard", QGuiApplication::clipboard()->text()},
                    {"full", shown("fullDesktopRally")},
                    {"invitations", shown("rallyInviteView")},
                    {"garage", shown("rallyGarage")},
                    {"made", session != nullptr}};
  if (session) {
    const auto& engine = session->engine();
    QJsonArray axles;
    for (const auto& setup : engine.setups) axles.append(setup.axles);
    state.insert("host", session->isHost());
    state.insert("peerReady", session->peerReady());
    state.insert("ready", session->isLocalRacerReady());
    state.insert("canStart", session->canStart());
    state.insert("running", session->running());
    state.insert("finished", engine.finished);
    state.insert("elapsed", engine.elapsed);
    state.insert("winner", engine.winner.value_or(-1));
    state.insert("race", QString::fromStdString(session->race().uuidString()));
    state.insert("members", int(session->members().size()));
    state.insert("npc", session->npcCount());
    state.insert("distance", session->distance());
    state.insert("name", session->profile().name);
    state.insert("axles", session->setup().axles);
    state.insert("setups", axles);
    state.insert("muted", session->muted());
    if (auto* team = session->team()) {
      state.insert("link", QString::fromStdString(team->invitationLink().value_or("")));
      state.insert("participant", QString::fromStdString(team->participantID()));
      state.insert("status", QString::fromStdString(team->statusText()));
    }
  }
  return QJsonDocument(state).toJson(QJsonDocument::Compact);
}

// A player's run: the application's pieces on this run's display, answering
// the first run until it says quit.
TEST(RallyFriendRacePlayer, HoldsTheProgramsPiecesForTheRemote) {
  if (qEnvironmentVariableIsEmpty(playerVariable)) GTEST_SKIP() << "started by RallyFriendRaceOnDummyScreens";
  QFile pem(qEnvironmentVariable(certificateVariable));
  ASSERT_TRUE(pem.open(QIODevice::ReadOnly));
  // The loopback relay's certificate, trusted in this test process only.
  QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
  trusted.addCaCertificates(QSslCertificate::fromData(pem.readAll()));
  QSslConfiguration::setDefaultConfiguration(trusted);

  auto defaults = UserDefaults::open(UserDefaults::standardSuiteName, UserDefaults::defaultFolder());
  ASSERT_TRUE(defaults.has_value());
  AppModelServices services;
  services.makeRadaRozev = makeRadaRozevSession;
  AppModel model(**defaults, std::move(services));
  installRallyViews();
  QtScreenProvider screens;
  AppDelegate delegate(**defaults, screens);
  delegate.connect(model);
  const auto session = [&]() -> RallySession* {
    return model.radaRozevHasLoaded() ? dynamic_cast<RallySession*>(model.radaRozev()) : nullptr;
  };
  OrvantaTest::WidgetRemote remote([&](const QByteArray& word, const QByteArray& rest) -> std::optional<QByteArray> {
    if (word == "state") return stateOf(session());
    // What the other computer mailed: the link, on this one's clipboard.
    if (word == "clipboard") {
      QGuiApplication::clipboard()->setText(QString::fromUtf8(rest));
      return "set";
    }
    return std::nullopt;
  });
  ASSERT_TRUE(remote.runUntilEnded(290'000));
}

// A third member of the room that replays the host's frames with moved
// bodies and offers a race of its own to the guest.
class Forger {
 public:
  Forger(std::shared_ptr<Clock> clock, const QUrl& relay) : relay_(clock, relay) {
    relay_.configure(std::string(Rally::rallyGameID), 0.05);
    relay_.setHandlers({.message = [this](const std::string& type, const nlohmann::json& payload) {
      if (type != "snapshot" || relay_.sender() == relay_.participantID()) return;
      auto frame = Rally::decode<Rally::RallyFrame>(payload);
      if (!frame) return;
      // Sent from the event loop, not from inside the delivery.
      QTimer::singleShot(0, &context_, [this, frame = *frame]() mutable { forge(std::move(frame)); });
    }});
  }

  void join(const QString& link, const QString& guest) {
    guest_ = guest.toStdString();
    relay_.join(link.toStdString());
  }
  bool connected() const { return relay_.isConnected(); }
  int forged() const { return forged_; }
  const std::set<std::string>& offeredRaces() const { return offeredRaces_; }

 private:
  void forge(Rally::RallyFrame frame) {
    for (auto& body : frame.bodies) body.position.x += 9;
    relay_.send("snapshot", encodeJSON(frame), false);
    Rally::RallyOffer offer;
    offer.race = KestrelwoodCore::UUID::random();
    offer.setups = {Rally::RallySetup{}, Rally::RallySetup{}};
    offer.members = {"host", guest_};
    offer.profiles = {{QStringLiteral("Forger"), std::nullopt}, {guestName, std::nullopt}};
    offer.ready = {true, true};
    offer.stage = Rally::RallyStage::alpine;
    relay_.send("world", encodeJSON(offer), false);
    offeredRaces_.insert(offer.race.uuidString());
    ++forged_;
  }

  GameRelaySession relay_;
  QObject context_;
  std::string guest_;
  int forged_ = 0;
  std::set<std::string> offeredRaces_;
};

class RallyFriendRaceOnDummyScreens : public OrvantaTest::PrivateSoundServerTest {
 protected:
  struct Player {
    explicit Player(const char* name) : role(name) {}
    const char* role;
    OrvantaTest::DummyTwoScreenServer screens;
    OrvantaTest::PrivateBus bus;
    OrvantaTest::RemoteRun run;
    QJsonObject state;
  };

  void SetUp() override {
    if (!qEnvironmentVariableIsEmpty(playerVariable)) GTEST_SKIP() << "a player's run";
    PrivateSoundServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ORVANTA_REQUIRE_PRIVATE_BUS_TOOLS();
    for (Player* player : {&host_, &guest_}) {
      OrvantaTest::startDummyScreens(player->screens, {"xdotool", "import"}, 233);
      if (IsSkipped() || HasFatalFailure()) return;
      ASSERT_FALSE(player->bus.start().isEmpty()) << player->bus.failure();
    }
    ASSERT_TRUE(relay_.start()) << "openssl could not make a certificate";
  }

  // The player's program with the rally's card alone, pointed at the relay.
  void launch(Player& player) {
    OrvantaTest::writeDesktopSettings(player.screens, [&](UserDefaults& defaults) {
      OrvantaTest::showOnlyModule(defaults, "showsRadaRozevModule");
      defaults.set("TessarineGameRelayBaseURL", relay_.base().toString());
    });
    if (HasFatalFailure()) return;
    auto environment = player.screens.applicationEnvironment();
    ASSERT_TRUE(environment);
    environment->insert(playerVariable, QString::fromLatin1(player.role));
    environment->insert(certificateVariable, relay_.certificatePath());
    environment->insert("DBUS_SESSION_BUS_ADDRESS", player.bus.address());
    // Mesa's software driver leaves allocations of its own at exit.
    const QString asan = environment->value("ASAN_OPTIONS");
    environment->insert("ASAN_OPTIONS", (asan.isEmpty() ? QString() : asan + ":") + "detect_leaks=0");
    ASSERT_TRUE(player.run.start(*environment, QStringLiteral("RallyFriendRacePlayer.*")));
  }

  // The player's state now (kept in `state`); false when it did not answer.
  static bool look(Player& player) {
    const auto reply = player.run.ask("state");
    if (!reply) return false;
    player.state = QJsonDocument::fromJson(*reply).object();
    return !player.state.isEmpty();
  }
  static bool holds(Player& player, const std::function<bool(const QJsonObject&)>& condition) {
    return look(player) && condition(player.state);
  }
  // A condition to wait for: asks at most four times a second, so that the
  // player's event loop stays the race's.
  static std::function<bool()> until(Player& player, std::function<bool(const QJsonObject&)> condition) {
    return [&player, condition = std::move(condition)] {
      if (holds(player, condition)) return true;
      QTest::qWait(250);
      return false;
    };
  }

  bool click(Player& player, const QByteArray& spec, std::function<bool(const QJsonObject&)> done,
             const std::function<QPoint(const QRect&)>& where = OrvantaTest::centreOf, int rounds = 4) {
    return OrvantaTest::clickUntil(player.screens, player.run, spec, where, until(player, std::move(done)), rounds);
  }

  // xdotool's `runs` on the player's display until `done`, each round after
  // a click on the widget `spec` names (when given) that gives it the keys.
  bool keys(Player& player, const QByteArray& spec, const std::vector<QStringList>& runs,
            std::function<bool(const QJsonObject&)> done) {
    for (int round = 1; round <= 4; ++round) {
      if (holds(player, done)) return true;
      if (!spec.isEmpty()) {
        const auto place = player.run.locate(spec);
        if (!place || !place->enabled) continue;
        const QPoint centre = place->area.center();
        player.screens.tool("xdotool", {"mousemove", QString::number(centre.x()), QString::number(centre.y())}, false);
        QTest::qWait(200);
        player.screens.tool("xdotool", {"click", "1"}, false);
        QTest::qWait(300);
      }
      for (const auto& run : runs) player.screens.tool("xdotool", run, false);
      if (QTest::qWaitFor(until(player, done), round * 3'000)) return true;
    }
    return holds(player, done);
  }

  // The keyboard to the player's window that shows `spec`.
  bool focus(Player& player, const QByteArray& spec) {
    const auto place = player.run.locate(spec);
    if (!place || !player.screens.tool("xdotool", {"windowfocus", place->window}, false)) return false;
    QTest::qWait(300);
    return true;
  }

  // "Open garage & race" on the card opens Rado Redozuz.
  bool openRally(Player& player) {
    return click(player, "radaRozevOpen", [](const QJsonObject& s) { return s["full"].toBool(); });
  }

  void keepScreens(const char* name) {
    const auto artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(artifacts);
    for (Player* player : {&host_, &guest_}) {
      const auto file = artifacts / (std::string("rally-friend-") + player->role + "-" + name + ".png");
      player->screens.tool("import", {"-window", "root", QString::fromStdString(file.string())}, false);
    }
  }

  OrvantaTest::LoopbackRelayThread relay_;
  Player host_{"host"};
  Player guest_{"guest"};
};

const auto spinUp = [](const QRect& area) { return QPoint(area.right() - 6, area.top() + area.height() / 4); };

TEST_F(RallyFriendRaceOnDummyScreens, TwoProcessesRaceThroughTheViews) {
  // The race may take what is left of 250 s: the whole run stays within a run's 300.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(250);
  // The null sink's monitor from before the first sound; the buffer before its recorder.
  QByteArray recorded;
  OrvantaTest::ChildProcess recorder;
  launch(host_);
  launch(guest_);
  if (HasFatalFailure()) return;
  const auto dump = [&] {
    look(host_);
    look(guest_);
    return "host " + QJsonDocument(host_.state).toJson(QJsonDocument::Compact).toStdString() + "\nguest " +
           QJsonDocument(guest_.state).toJson(QJsonDocument::Compact).toStdString() + "\n";
  };

  // The host invites and copies the link.
  ASSERT_TRUE(openRally(host_)) << dump() << host_.run.output().toStdString();
  ASSERT_TRUE(click(host_, "rallyFriendsButton", [](const QJsonObject& s) { return s["invitations"].toBool(); }))
      << dump();
  ASSERT_TRUE(click(host_, "rallyInviteFriend", [](const QJsonObject& s) { return !s["link"].toString().isEmpty(); }))
      << dump();
  ASSERT_TRUE(click(host_, "rallyCopyInvitation",
                    [](const QJsonObject& s) { return s["clipboard"].toString() == s["link"].toString(); }))
      << dump();
  const QString link = host_.state["link"].toString();
  // A click beside the popup closes it.
  ASSERT_TRUE(click(host_, "rallyTitle", [](const QJsonObject& s) { return !s["invitations"].toBool(); }))
      << dump();
  // The guest pastes the link and accepts; the host's grid shows it.
  ASSERT_TRUE(openRally(guest_)) << dump() << guest_.run.output().toStdString();
  ASSERT_TRUE(click(guest_, "rallyFriendsButton", [](const QJsonObject& s) { return s["invitations"].toBool(); }))
      << dump();
  ASSERT_TRUE(guest_.run.ask("clipboard", link.toUtf8()) == QByteArray("set"));
  ASSERT_TRUE(keys(guest_, "rallyInvitationField", {{"key", "ctrl+a", "ctrl+v"}},
                   [&](const QJsonObject& s) { return s["field"].toString() == link; }))
      << dump();
  ASSERT_TRUE(click(guest_, "rallyAcceptInvitation", [](const QJsonObject& s) { return s["peerReady"].toBool(); }))
      << dump();
  ASSERT_TRUE(click(guest_, "rallyTitle", [](const QJsonObject& s) { return !s["invitations"].toBool(); }))
      << dump();
  ASSERT_TRUE(QTest::qWaitFor(until(host_, [](const QJsonObject& s) {
                                return s["members"].toInt() == 2 && s["grid"].toString().count(QLatin1Char('\n')) == 1;
                              }),
                              30'000))
      << dump();

  // The host is ready; the guest's garage: three axles and a name, saved.
  ASSERT_TRUE(click(host_, "rallyReady", [](const QJsonObject& s) { return s["ready"].toBool(); })) << dump();
  ASSERT_TRUE(click(guest_, "rallyGarageButton", [](const QJsonObject& s) { return s["garage"].toBool(); })) << dump();
  ASSERT_TRUE(click(guest_, "rallyAxles", [](const QJsonObject& s) { return s["axles"].toInt() == 3; }, spinUp))
      << dump();
  ASSERT_TRUE(keys(guest_, "rallyUsername", {{"key", "ctrl+a", "BackSpace"}, {"type", "--delay", "20", guestName}},
                   [](const QJsonObject& s) { return s["name"].toString() == guestName; }))
      << dump();
  ASSERT_TRUE(click(guest_, "rallySaveGarage", [](const QJsonObject& s) { return !s["garage"].toBool(); })) << dump();
  // The saved setup reaches the host and sends every racer back to the garage.
  ASSERT_TRUE(QTest::qWaitFor(until(host_,
                                    [](const QJsonObject& s) {
                                      const auto setups = s["setups"].toArray();
                                      return setups.size() == 2 && setups[1].toInt() == 3 &&
                                             s["grid"].toString().contains(guestName);
                                    }),
                              30'000))
      << dump();
  const QString gridAfterSave = host_.state["grid"].toString();
  EXPECT_EQ(gridAfterSave.count(QStringLiteral("In garage")), 2) << gridAfterSave.toStdString();
  EXPECT_FALSE(gridAfterSave.contains(QStringLiteral("Ready"))) << gridAfterSave.toStdString();
  EXPECT_FALSE(host_.state["ready"].toBool());

  // Both ready, the host starts and holds W, and a third member of the room
  // forges. A race that a loaded machine paused (a racer silent for three
  // seconds) is readied and started again, as its players would.
  Forger forger(std::make_shared<SystemClock>(), relay_.base());
  const auto ended = [](const QJsonObject& s) { return s["finished"].toBool() && !s["running"].toBool(); };
  for (int start = 0; !holds(host_, ended) && std::chrono::steady_clock::now() < deadline; ++start) {
    ASSERT_TRUE(click(guest_, "rallyReady", [](const QJsonObject& s) { return s["ready"].toBool(); })) << dump();
    ASSERT_TRUE(click(host_, "rallyReady", [](const QJsonObject& s) { return s["canStart"].toBool(); })) << dump();
    if (start == 0) recordTheSinkMonitor(recorder, recorded, 1);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(focus(guest_, "fullDesktopRally"));
    ASSERT_TRUE(click(host_, "rallyRace", [](const QJsonObject& s) { return s["running"].toBool() || s["finished"].toBool(); }))
        << dump();
    ASSERT_TRUE(focus(host_, "fullDesktopRally"));
    ASSERT_TRUE(host_.screens.tool("xdotool", {"keydown", "w"}));
    if (start == 0) {
      ASSERT_TRUE(look(guest_));
      forger.join(link, guest_.state["participant"].toString());
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    (void)QTest::qWaitFor(until(host_, [](const QJsonObject& s) { return !s["running"].toBool(); }), int(left.count()));
    if (!host_.state["finished"].toBool()) std::cerr << "the race paused: " << dump();
  }
  host_.screens.tool("xdotool", {"keyup", "w"}, false);
  ASSERT_TRUE(holds(host_, ended)) << dump();
  ASSERT_TRUE(QTest::qWaitFor(until(guest_, ended), 30'000)) << dump();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return look(host_) && look(guest_) && host_.state["notice"].toString() == guest_.state["notice"].toString(); },
      20'000))
      << dump();
  keepScreens("result");
  std::cerr << "raced " << host_.state["elapsed"].toDouble() << " s; forged " << forger.forged() << " times\n";
  EXPECT_FALSE(host_.state["notice"].toString().isEmpty()) << dump();
  EXPECT_EQ(guest_.state["race"].toString(), host_.state["race"].toString()) << dump();
  EXPECT_EQ(guest_.state["winner"].toInt(), host_.state["winner"].toInt()) << dump();
  EXPECT_EQ(guest_.state["members"].toInt(), 2) << dump();
  // The forgeries changed nothing: the guest raced the host's race to its result.
  EXPECT_GT(forger.forged(), 0) << "nothing was forged";
  EXPECT_FALSE(forger.offeredRaces().contains(guest_.state["race"].toString().toStdString()));
  // The countdown's 880 Hz beep was heard (two players' streams open and
  // close around it, so it is looked for in the first 30 s of sound).
  const auto samples = OrvantaTest::recordedSamples(recorded);
  const auto first = std::ranges::find_if(samples, [](float sample) { return std::fabs(sample) > 0.01f; });
  bool beeped = false;
  for (auto at = first; !beeped && samples.end() - at >= 4'096 && at - first < 30 * 48'000; at += 2'048) {
    const std::vector<float> part(at, at + 4'096);
    beeped = OrvantaTest::rootMeanSquare(part) > 0.005 &&
             std::fabs(OrvantaTest::dominantFrequency(part, 48'000) - 880) < 12;
  }
  EXPECT_TRUE(beeped) << "no 880 Hz beep in " << samples.size() << " recorded samples";

  for (Player* player : {&host_, &guest_}) {
    const auto output = player->run.finish();
    ASSERT_TRUE(output) << player->role;
    EXPECT_FALSE(output->contains("AddressSanitizer")) << output->toStdString();
    EXPECT_FALSE(output->contains("runtime error")) << output->toStdString();
  }
}

}  // namespace

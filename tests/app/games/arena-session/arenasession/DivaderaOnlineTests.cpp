// Two arena sessions in one in-process room on a hand-driven clock: the
// flow from the join to the result, readiness, pauses, silence, the peer
// pinned by the relay's member id, and the guest's blended drawing.
#include <gtest/gtest.h>

#include <set>

#include "app/games/arena-session/DivaderaSession.h"
#include "app/support/ManualClock.h"
#include "core/JSONWriter.h"
#include "tests/app/games/GameTestApplication.h"
#include "tests/app/games/rally-session/rallysession/RallyRoom.h"

namespace {

using namespace Orvanta;
using namespace Orvanta::Arena;
using H = DivaderaHero;
using OrvantaTest::ManualClock;
using OrvantaTest::RallyRoom;

const QString link = QStringLiteral("https://relay.example/join/6F9619FF-8B86-D011-B42D-00C04FC964FF#token=") +
                     QString(64, QLatin1Char('a'));

class ArenaDuelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto h = room.link("host", true);
    auto g = room.link("guest", false);
    auto m = room.link("mallory", false);
    hostLink = h.get();
    guestLink = g.get();
    mallory = std::move(m);
    hostLink->connected = guestLink->connected = false;
    host = std::make_unique<DivaderaSession>(clock, std::move(h));
    guest = std::make_unique<DivaderaSession>(clock, std::move(g));
  }
  void TearDown() override {
    room.forget(hostLink);
    room.forget(guestLink);
    room.forget(mallory.get());
  }
  // Host opens a room, the guest joins and holds the host's world.
  void meet() {
    host->host();
    guest->join(link);
    ASSERT_EQ(guest->mode(), DivaderaMode::online);
    hostLink->joined("guest");
    room.pump();
    ASSERT_EQ(guest->engine().match, host->engine().match);
    ASSERT_EQ(guest->notice(), QStringLiteral("Choose your fighter, then Ready. The host starts the match."));
  }
  void readyAndStart(H hero = H::moth) {
    guest->setHero(hero);
    guest->toggleReady();
    room.pump();
    ASSERT_TRUE(host->peerReady());
    ASSERT_TRUE(host->canPlay());
    host->start();
    room.pump();
    ASSERT_TRUE(guest->running());
  }
  // One frame on both sides, then the room delivers.
  void frame(const DivaderaSession::Keys& hostKeys = {}, const DivaderaSession::Keys& guestKeys = {}) {
    clock->advance(0.1);
    host->tick(hostKeys, clock->uptime());
    guest->tick(guestKeys, clock->uptime());
    room.pump();
  }
  void forge(const std::string& type, const nlohmann::ordered_json& payload, RallyRoom::Link& to) {
    to.deliver("mallory", type, KestrelwoodCore::writeJSON(payload).value());
  }

  RallyRoom room;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  RallyRoom::Link* hostLink = nullptr;
  RallyRoom::Link* guestLink = nullptr;
  std::unique_ptr<RallyRoom::Link> mallory;
  std::unique_ptr<DivaderaSession> host;
  std::unique_ptr<DivaderaSession> guest;
};

TEST_F(ArenaDuelTest, AGuestReadiesPlaysAndSeesTheHostsResult) {
  meet();
  EXPECT_FALSE(host->canPlay());
  EXPECT_FALSE(guest->canStart());
  EXPECT_FALSE(guest->canPlay());
  EXPECT_TRUE(guest->isGuest());
  readyAndStart(H::moth);
  EXPECT_EQ(host->engine().fighters[1].hero, H::moth);
  EXPECT_EQ(host->secondHero(), H::moth);
  // The host walks off the stage three times: the guest's moth wins.
  for (int i = 0; i < 600 && host->running(); ++i) frame({2});
  ASSERT_TRUE(host->engine().finished);
  EXPECT_EQ(host->notice(), QStringLiteral("Luma wins!"));
  EXPECT_EQ(guest->notice(), host->notice());
  EXPECT_FALSE(guest->running());
  EXPECT_FALSE(guest->ready());
  EXPECT_EQ(guest->engine().snapshot(), host->engine().snapshot());
  // The next match goes to the guest as a new world.
  host->newMatch();
  room.pump();
  EXPECT_EQ(guest->engine().match, host->engine().match);
  EXPECT_FALSE(guest->engine().finished);
}

TEST_F(ArenaDuelTest, GuestPressesReachTheHostOnceEach) {
  meet();
  readyAndStart();
  for (int i = 0; i < 32; ++i) frame();  // past the countdown
  std::set<std::int64_t> jumps;
  const auto collect = [&] {
    for (const auto& e : host->engine().effects)
      if (e.kind == DivaderaEffectKind::jump && e.player == 1) jumps.insert(e.id);
  };
  collect();
  EXPECT_TRUE(jumps.empty());
  for (int i = 0; i < 3; ++i) {  // jump held over three frames: one press
    frame({}, {49});
    collect();
  }
  for (int i = 0; i < 3; ++i) {
    frame();
    collect();
  }
  EXPECT_EQ(jumps.size(), 1u);
}

TEST_F(ArenaDuelTest, ReadinessIsRefusedWhereItDoesNotApply) {
  host->host();
  guest->join(link);
  const int sentBefore = guestLink->sent;
  guest->toggleReady();  // no world yet
  EXPECT_FALSE(guest->ready());
  host->toggleReady();  // the host has no readiness
  EXPECT_EQ(guestLink->sent, sentBefore);
  hostLink->joined("guest");
  room.pump();
  guestLink->connected = false;
  guest->toggleReady();  // not connected
  EXPECT_FALSE(guest->ready());
  guestLink->connected = true;
  guest->toggleReady();
  EXPECT_TRUE(guest->ready());
  guest->toggleReady();
  room.pump();
  EXPECT_FALSE(guest->ready());
  EXPECT_FALSE(host->peerReady());
  // Text that is no invitation changes nothing.
  guest->join(QStringLiteral("hello"));
  EXPECT_EQ(guest->notice(), QStringLiteral("Paste the complete Divadera Arena invitation."));
  EXPECT_EQ(guest->mode(), DivaderaMode::online);
}

TEST_F(ArenaDuelTest, EveryPauseNeedsReadyAndStartAgain) {
  meet();
  readyAndStart();
  frame();
  // The host's pause sends one reliable stopped frame; a second stop sends nothing.
  room.pump();
  const int sent = hostLink->sent;
  host->stop();
  EXPECT_EQ(hostLink->sent, sent + 1);
  host->stop();
  EXPECT_EQ(hostLink->sent, sent + 1);
  room.pump();
  EXPECT_FALSE(guest->running());
  EXPECT_FALSE(guest->ready());
  EXPECT_FALSE(host->peerReady());
  host->start();
  EXPECT_FALSE(host->running());  // refused until the guest is ready again
  // A hero the guest picks while paused comes with its ready, so both sides
  // show the fighter the guest chose.
  guest->setHero(H::golem);
  guest->toggleReady();
  room.pump();
  EXPECT_TRUE(host->peerReady());
  EXPECT_EQ(host->engine().fighters[1].hero, H::golem);
  EXPECT_EQ(host->secondHero(), H::golem);
  EXPECT_EQ(guest->engine().fighters[1].hero, H::golem);
  host->start();
  room.pump();
  ASSERT_TRUE(guest->running());
  // The guest's pause reaches the host.
  guest->stop();
  room.pump();
  EXPECT_FALSE(host->running());
  EXPECT_FALSE(host->peerReady());
  // "ready" while the host runs is ignored.
  guest->toggleReady();
  room.pump();
  host->start();
  room.pump();
  ASSERT_TRUE(host->running());
  const int whileRunning = hostLink->sent;
  hostLink->deliver("guest", "action",
                    KestrelwoodCore::writeJSON(encode(DivaderaCommand{host->engine().match, "ready", H::fox})).value());
  EXPECT_EQ(hostLink->sent, whileRunning);
  EXPECT_EQ(host->engine().fighters[1].hero, H::golem);
}

TEST_F(ArenaDuelTest, SilenceOfMoreThanThreeSecondsPausesEitherSide) {
  meet();
  readyAndStart();
  const double started = clock->uptime();
  room.drop();
  host->tick({}, started + 3.0);  // exactly 3 s: not yet
  EXPECT_TRUE(host->running());
  host->tick({}, started + 3.0001);
  EXPECT_FALSE(host->running());
  EXPECT_EQ(host->notice(), QStringLiteral("Connection delayed. Your friend must ready again."));
  room.drop();
  // The guest last heard the host at the start's frame.
  guest->tick({}, started + 3.0);
  EXPECT_TRUE(guest->running());
  const int sent = guestLink->sent;
  guest->tick({}, started + 3.0001);
  EXPECT_FALSE(guest->running());
  EXPECT_EQ(guest->notice(), QStringLiteral("Connection delayed. Ready again to resume."));
  EXPECT_GE(guestLink->sent, sent + 1);
  ASSERT_FALSE(room.queued().empty());
  EXPECT_EQ(room.queued().back().type, "action");  // "pause"
}

// Only the member the relay named first is heard: a third member's frames,
// worlds, controls and commands change nothing, and its arrival is no join.
TEST_F(ArenaDuelTest, AThirdMemberIsIgnored) {
  meet();
  readyAndStart();
  frame();
  const auto guestState = guest->engine().snapshot();
  auto forged = host->engine().snapshot();
  forged.elapsed += 5;
  forged.fighters[0].x = 20;
  forge("snapshot", encode(DivaderaFrame{forged, true}), *guestLink);
  forged.match = KestrelwoodCore::UUID::random();
  forge("world", encode(forged), *guestLink);
  EXPECT_EQ(guest->engine().snapshot(), guestState);
  EXPECT_TRUE(guest->running());

  hostLink->joined("mallory");
  EXPECT_TRUE(host->running());
  forge("action", encode(DivaderaCommand{host->engine().match, "pause", std::nullopt}), *hostLink);
  EXPECT_TRUE(host->running());
  forge("action", encode(DivaderaCommand{host->engine().match, "hello", std::nullopt}), *hostLink);
  EXPECT_TRUE(room.queued().empty());
  hostLink->left("mallory");
  EXPECT_TRUE(host->running());
  // The guest leaving is heard.
  hostLink->left("guest");
  EXPECT_FALSE(host->running());
  EXPECT_EQ(host->notice(), QStringLiteral("Your friend disconnected. Leave the room to play locally."));
}

// The host is the member the link names, never the first to speak: a third
// member's world before the host's is not taken, and the host's still is.
TEST_F(ArenaDuelTest, AWorldBeforeTheHostsChangesNothing) {
  host->host();
  guest->join(link);
  const auto before = guest->engine().snapshot();
  auto forged = before;
  forged.match = KestrelwoodCore::UUID::random();
  forged.fighters[0].x = 7;
  forge("world", encode(forged), *guestLink);
  forge("snapshot", encode(DivaderaFrame{forged, true}), *guestLink);
  EXPECT_EQ(guest->engine().snapshot(), before);
  EXPECT_FALSE(guest->running());
  guest->peerJoined("mallory");
  EXPECT_TRUE(room.queued().empty()) << "a third member is not greeted";

  hostLink->joined("guest");
  room.pump();
  EXPECT_EQ(guest->engine().match, host->engine().match);
  EXPECT_EQ(guest->notice(), QStringLiteral("Choose your fighter, then Ready. The host starts the match."));
}

// Nothing leads a guest before the relay has let it in, nor a guest whose
// link names no host; the host its link names does, once in.
TEST_F(ArenaDuelTest, OnlyTheHostTheLinkNamesLeadsTheGuestOnceIn) {
  host->host();
  guest->join(link);
  const auto before = guest->engine().snapshot();
  guestLink->ready = false;
  hostLink->joined("guest");
  room.pump();
  EXPECT_EQ(guest->engine().snapshot(), before);
  guestLink->ready = true;
  room.linkNamesHost = false;
  hostLink->joined("guest");
  room.pump();
  EXPECT_EQ(guest->engine().snapshot(), before);
  room.linkNamesHost = true;
  hostLink->joined("guest");
  room.pump();
  EXPECT_EQ(guest->engine().match, host->engine().match);
}

// Each hello costs the host a whole reliable world: one a second at most.
TEST_F(ArenaDuelTest, RepeatedHellosGetOneWorldASecond) {
  meet();
  const auto hello = KestrelwoodCore::writeJSON(encode(DivaderaCommand{host->engine().match, "hello", std::nullopt})).value();
  const auto worlds = [&] {
    return std::ranges::count_if(room.queued(), [](const auto& envelope) { return envelope.type == "world"; });
  };
  for (int i = 0; i < 20; ++i) hostLink->deliver("guest", "action", hello);
  EXPECT_EQ(worlds(), 1);
  clock->advance(1);
  hostLink->deliver("guest", "action", hello);
  EXPECT_EQ(worlds(), 2);
}

TEST_F(ArenaDuelTest, BrokenPeerRecordsChangeNothing) {
  meet();
  const auto match = host->engine().match.uuidString();
  const std::vector<std::string> commands{
      R"({"name":"ready"})",
      R"({"match":")" + match + R"(","name":"ready","hero":"dragon"})",
      R"({"match":")" + match + R"(","name":7})",
      R"({"match":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"ready"})",
      R"([1,2])",
  };
  for (const auto& text : commands) {
    SCOPED_TRACE(text);
    hostLink->deliver("guest", "action", text);
    EXPECT_FALSE(host->peerReady());
  }
  // A match id in lower case or with braces is the same id.
  std::string lower = match;
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
  hostLink->deliver("guest", "action", R"({"match":")" + lower + R"(","name":"ready","unknown":1})");
  EXPECT_TRUE(host->peerReady());
  // A world that is not plausible is refused.
  auto five = host->engine().snapshot();
  five.fighters.resize(5);
  guestLink->deliver("host", "world", KestrelwoodCore::writeJSON(encode(five)).value());
  EXPECT_NE(guest->engine().fighters.size(), 5u);
}

TEST_F(ArenaDuelTest, LeavingReturnsToComputerPlay) {
  meet();
  guestLink->leave();
  guest->relayClosed();
  EXPECT_EQ(guest->notice(), QStringLiteral("Connection closed. Leave the room to play locally."));
  guest->leaveOnline();
  EXPECT_EQ(guest->mode(), DivaderaMode::computer);
  EXPECT_EQ(guest->computers(), 1);
  EXPECT_TRUE(guest->canStart());
  host->choose(DivaderaMode::local);
  EXPECT_EQ(host->mode(), DivaderaMode::local);
  EXPECT_FALSE(hostLink->connected);
}

TEST(ArenaGuestDrawing, BlendsHalfWayBetweenTheFramesAroundTheRenderTime) {
  DivaderaEngine engine(DivaderaStage::shrine, std::array{H::fox, H::robot}, KestrelwoodCore::UUID::random());
  auto a = engine.snapshot();
  auto b = a;
  a.fighters[0].x = 0;
  b.fighters[0].x = 2;
  b.elapsed = 0.05;
  std::vector<DivaderaTimedState> frames{{10.00, a}, {10.05, b}};
  EXPECT_NEAR(blendedEngine(engine, frames, 10.125 - guestRenderDelay).fighters[0].x, 1.0, 1e-9);
  EXPECT_EQ(blendedEngine(engine, frames, 10.125 - guestRenderDelay).elapsed, 0.05);
  // Newest frame older than the render time, or the first frame: the engine.
  EXPECT_EQ(blendedEngine(engine, frames, 10.2).fighters[0].x, engine.fighters[0].x);
  EXPECT_EQ(blendedEngine(engine, frames, 9.0).fighters[0].x, engine.fighters[0].x);
  // A lost stock jumps; two matches are never blended.
  auto lost = b;
  lost.fighters[0].stocks = 2;
  EXPECT_EQ(blendedEngine(engine, {{10.0, a}, {10.05, lost}}, 10.025).fighters[0].x, 2);
  auto other = b;
  other.match = KestrelwoodCore::UUID::random();
  EXPECT_EQ(blendedEngine(engine, {{10.0, a}, {10.05, other}}, 10.025).fighters[0].x, engine.fighters[0].x);
}

TEST(ArenaGuestDrawing, FighterBlendsOnlyWhatContinues) {
  DivaderaFighter a, b;
  a.x = 0, b.x = 1;
  a.attack = 0.3, b.attack = 0.2;
  a.landingPulse = 0, b.landingPulse = 1;
  auto mid = interpolatedFighter(a, b, 0.5);
  EXPECT_DOUBLE_EQ(mid.x, 0.5);
  EXPECT_DOUBLE_EQ(mid.attack, 0.25);
  EXPECT_DOUBLE_EQ(mid.landingPulse, 0.5);
  b.move = DivaderaMove::side;  // another move: the attack timer jumps
  EXPECT_DOUBLE_EQ(interpolatedFighter(a, b, 0.5).attack, 0.2);
  b.respawn = 0.5;
  EXPECT_DOUBLE_EQ(interpolatedFighter(a, b, 0.5).x, 1);
  b.respawn = 0;
  EXPECT_DOUBLE_EQ(interpolatedFighter(a, b, NAN).x, 1);
  EXPECT_DOUBLE_EQ(interpolatedFighter(a, b, 7).x, 1);
}

}  // namespace

// The engine first: its `emit` comes before Qt's keyword of that name.
#include "app/games/rally-engine/RallyEngine.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include "app/games/rally-session/RallySession.h"
#include "app/games/sound/RallyAudio.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/support/ManualClock.h"
#include "tests/app/games/GameTestApplication.h"
#include "core/JSONWriter.h"
#include "tests/app/games/rally-session/rallysession/PaddedThumbnail.h"
#include "tests/app/games/rally-session/rallysession/RallyRoom.h"

namespace {

using namespace Orvanta;
using namespace Orvanta::Rally;
using OrvantaTest::ManualClock;
using OrvantaTest::RallyRoom;

// Only for values that can be written: the writer's optional is dereferenced without a check.
QByteArray jsonBytes(const nlohmann::ordered_json& json) { return QByteArray::fromStdString(*KestrelwoodCore::writeJSON(json)); }

// Two parts made with the same arguments compare equal, so a test can build the expected part
// again instead of keeping the first one.
RallyPart part(std::string id, RallyPartSlot slot = RallyPartSlot::engine,
               RallyPartModifier modifier = RallyPartModifier::responsive) {
  return {std::move(id), slot, 0.5, modifier, 1};
}

// A third member's lobby of a race of its own, listing the guest.
RallyOffer forgedOffer() {
  // The four lists go together by index: entry 0 belongs to "host", entry 1 to "guest-1". The
  // version stays at its default and the guest is listed, so what marks the offer as foreign is
  // who sends it. The random race id makes a wrongly taken offer visible, since the guest's race
  // would change.
  RallyOffer offer;
  offer.race = KestrelwoodCore::UUID::random();
  offer.seed = 5;
  offer.setups = {RallySetup{}, RallySetup{}};
  offer.members = {"host", "guest-1"};
  offer.profiles = {{QStringLiteral("A"), std::nullopt}, {QStringLiteral("B"), std::nullopt}};
  offer.ready = {true, true};
  offer.stage = RallyStage::alpine;
  return offer;
}

nlohmann::ordered_json partList(const std::vector<RallyPart>& parts) {
  auto out = nlohmann::ordered_json::array();
  for (const auto& p : parts) out.push_back(encodeJSON(p));
  return out;
}

struct ThreeMemberRoom;

class RallySessionTest : public ::testing::Test {
  // ThreeMemberRoom is no subclass, yet it builds its sessions through the protected session() of
  // the test it is given.
  friend struct ThreeMemberRoom;

 protected:
  void SetUp() override {
    // A fatal failure leaves SetUp here, before the path of a folder that was never made is used.
    ASSERT_TRUE(home.isValid());
    defaults = std::move(*UserDefaults::open(QStringLiteral("rally"), home.path().toStdString()));
  }

  // Builds a session on the test's own store and clock unless another store is passed. The last
  // constructor argument always gives 2026, which turns up as the engine's seed once the lobby is
  // refreshed, so the races are repeatable. A null link is passed on as it is, for tests that need
  // no room.
  std::unique_ptr<RallySession> session(RallySessionOptions options = {},
                                        std::unique_ptr<GameRelayLink> link = nullptr, UserDefaults* store = nullptr) {
    auto made = std::make_unique<RallySession>(store ? *store : *defaults, options, clock, std::move(link),
                                               [] { return std::int64_t{2026}; });
    // Sound made for no stream: the suite plays nothing on the machine's server.
    made->setAudioFactory([clock = clock] { return std::make_unique<RallyAudio>(clock, GameVoiceMixer::Output::none); });
    return made;
  }

  // Declared before the store, so it is destroyed after it: the folder is removed only when
  // nothing has it open any more.
  QTemporaryDir home;
  std::unique_ptr<UserDefaults> defaults;
  // Shared by every session of a test and by the sound objects they make, so one advance moves
  // time for all of them.
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

TEST_F(RallySessionTest, StartsFromDefaultsWithoutSavedSettings) {
  auto s = session();
  EXPECT_EQ(s->setup(), RallySetup{});
  EXPECT_EQ(s->secondSetup(), RallySetup{});
  EXPECT_EQ(s->profile().name, QStringLiteral("Driver"));
  EXPECT_FALSE(s->muted());
  EXPECT_FALSE(s->hoodView());
  EXPECT_EQ(s->stage(), RallyStage::desert);
  EXPECT_EQ(s->members(), (std::vector<std::string>{"host", "npc:0"}));
  EXPECT_EQ(s->profiles()[1].name, QStringLiteral("Dust Devil"));
  EXPECT_EQ(s->distance(), 2000);
  EXPECT_EQ(s->engine().seed, 7319);
  EXPECT_TRUE(s->isInLobby());

  // Until this call the lobby is a fixed one with seed 7319 and a plain opponent name. The refresh
  // draws the seed from the supplied function and gives the opponent its preset and the longer
  // name.
  s->refreshLobby();
  EXPECT_EQ(s->members(), (std::vector<std::string>{"host", "npc:0"}));
  EXPECT_EQ(s->profiles()[1].name, QStringLiteral("Dust Devil · Buggy"));
  EXPECT_EQ(s->engine().seed, 2026);
  EXPECT_EQ(s->engine().setups[1], RallySetup::preset(0));
}

TEST_F(RallySessionTest, SavedSettingsAreCheckedBeforeUse) {
  // Each stored value is wrong in its own way: a track width of 40, a fitted part the locker does
  // not hold, a stage that does not exist and a name of blanks only. They must be stored before
  // the session is made, because it reads them while it is constructed.
  RallySetup tooWide;
  tooWide.trackWidth = 40;
  RallySetup fitted;
  fitted.parts = {part("kept"), part("gone", RallyPartSlot::tires)};
  (void)defaults->set(QStringLiteral("radaRozev.setup"), jsonBytes(encodeJSON(tooWide)));
  (void)defaults->set(QStringLiteral("radaRozev.secondSetup"), jsonBytes(encodeJSON(fitted)));
  (void)defaults->set(QStringLiteral("radaRozev.parts"), jsonBytes(partList({part("kept")})));
  (void)defaults->set(QStringLiteral("radaRozev.stage"), QStringLiteral("moon"));
  (void)defaults->set(QStringLiteral("radaRozev.profile"), QByteArray("{\"name\": \"   \"}"));
  auto s = session();
  EXPECT_EQ(s->setup(), RallySetup{});
  // A setup with a part that is not owned is not thrown away: "gone" is taken out and "kept"
  // stays. The track width above costs the whole setup instead.
  EXPECT_EQ(s->secondSetup().parts, std::vector<RallyPart>{part("kept")});
  EXPECT_EQ(s->stage(), RallyStage::desert);
  EXPECT_EQ(s->profile().name, QStringLiteral("Driver"));
}

// What cannot all be read is kept aside under "<key>.corrupt" before the
// next save writes what was read; installed parts stay owned and installed.
TEST_F(RallySessionTest, LockerKeepsItsValidPartsAndSetsTheRestAside) {
  // This part is fitted in the saved setup of every case below, so each case also shows whether a
  // damaged locker takes a fitted part away.
  const auto installed = part("installed", RallyPartSlot::tires);
  std::vector<RallyPart> many{installed};
  // With the installed part this makes 61 parts, one more than the locker loads.
  for (int i = 0; i < 60; ++i) many.push_back(part("p" + std::to_string(i)));
  auto badRoll = part("bad");
  badRoll.roll = 1.01;
  const auto paintPlanted = part("paint", RallyPartSlot::paint, RallyPartModifier::planted);
  // An empty array of 1 + 99,990 + 1 = 99,992 bytes. Its case adds 8 trailing blanks to reach
  // exactly 100,000, where the text is set aside although it is valid JSON. The case before it has
  // 1 + 99,997 + 1 = 99,999 bytes and is still read.
  std::string padded = "[" + std::string(99'990, ' ') + "]";
  struct Case {
    const char* name;
    QByteArray stored;
    // The count includes an installed part that was put back. In "bad parts dropped" the second
    // "a", the roll of 1.01 and the planted paint fall out, which leaves "a" and "b", and the
    // installed part makes 3. Where nothing could be read, the installed part alone makes 1.
    std::size_t loaded;
    bool setAside, installedKept;
  } cases[] = {
      {"60 of 61 kept", jsonBytes(partList(many)), 60, true, true},
      {"bad parts dropped", jsonBytes(partList({part("a"), badRoll, part("a"), paintPlanted, part("b")})), 3, true, true},
      {"all read", jsonBytes(partList({part("a"), installed})), 2, false, true},
      // A whole locker without the installed part: it was never owned.
      {"99,999 bytes read", QByteArray::fromStdString(std::string("[") + std::string(99'997, ' ') + "]"), 0, false, false},
      {"100,000 bytes set aside", QByteArray::fromStdString(padded + std::string(100'000 - padded.size(), ' ')), 1, true, true},
      {"undecodable set aside", QByteArray("{not json"), 1, true, true},
  };
  RallySetup fitted;
  fitted.parts = {installed};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder for each case, so a ".corrupt" copy from one case cannot be found by the next.
    QTemporaryDir folder;
    auto store = std::move(*UserDefaults::open(QStringLiteral("rally"), folder.path().toStdString()));
    std::vector<UserDefaultsSetAside> told;
    // Set before the session is made, since the setting aside happens while the session loads.
    store->setSetAsideHandler([&](const UserDefaultsSetAside& aside) { told.push_back(aside); });
    (void)store->set(QStringLiteral("radaRozev.setup"), jsonBytes(encodeJSON(fitted)));
    (void)store->set(QStringLiteral("radaRozev.parts"), c.stored);
    auto s = session({}, nullptr, store.get());
    EXPECT_EQ(s->setup().parts.size(), c.installedKept ? 1u : 0u);
    EXPECT_EQ(s->inventory().size(), c.loaded);
    // The copy must be the stored bytes themselves, unreadable ones included, and must not exist
    // at all when everything was read.
    EXPECT_EQ(store->data(QStringLiteral("radaRozev.parts.corrupt")), c.setAside ? std::optional(c.stored) : std::nullopt);
    EXPECT_EQ(told.size(), c.setAside ? 1u : 0u);
    if (c.setAside) {
      EXPECT_EQ(s->notice(), QStringLiteral("Some saved rally settings could not be read; they were kept aside."));
    }
    s->saveSettings();
    EXPECT_EQ(*store->data(QStringLiteral("radaRozev.parts")), jsonBytes(partList(s->inventory())))
        << "the next save writes what was read";
  }
}

TEST_F(RallySessionTest, WithoutPersistingNothingIsWritten) {
  (void)defaults->set(QStringLiteral("radaRozev.muted"), true);
  // Switching persistence off stops the writes only: the stored mute is still read, and the new
  // stage still holds in memory.
  auto s = session({.persistsSettings = false, .allowsNetworking = false});
  EXPECT_TRUE(s->muted());
  s->setHoodView(true);
  s->setLandscape(RallyStage::alpine);
  s->saveSettings();
  EXPECT_FALSE(defaults->hasStoredValue(QStringLiteral("radaRozev.hoodView")));
  EXPECT_FALSE(defaults->hasStoredValue(QStringLiteral("radaRozev.stage")));
  EXPECT_FALSE(defaults->hasStoredValue(QStringLiteral("radaRozev.setup")));
  EXPECT_EQ(s->stage(), RallyStage::alpine);
}

namespace {
// A PNG's chunk types in file order.
std::vector<std::string> pngChunks(const QByteArray& png) {
  std::vector<std::string> types;
  // A PNG starts with an 8-byte signature. Each chunk is a 4-byte big-endian length, a 4-byte
  // type, the data and a 4-byte checksum, so the next one starts 12 + length bytes on. An IEND
  // without data moves on by exactly 12. The loop condition keeps the length and type reads inside
  // the buffer.
  for (qsizetype at = 8; at + 12 <= png.size();) {
    const auto length = qFromBigEndian<quint32>(png.constData() + at);
    types.emplace_back(png.constData() + at + 4, 4);
    at += 12 + qsizetype(length);
  }
  return types;
}
}  // namespace

// A picked file of up to 16 KB is re-encoded to its pixels alone, which is
// what the profile's 6,144 bytes bound.
TEST_F(RallySessionTest, AThumbnailIsReEncodedToItsPixelsAlone) {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::blue);
  image.setColorSpace(QColorSpace::SRgb);
  image.setText(QStringLiteral("Creation Time"), QStringLiteral("2026-12-31T13:00:00"));
  const QByteArray file = OrvantaTest::paddedThumbnail(image, 12000);
  // The file has to be too big for the profile but small enough to be picked; otherwise the test
  // would pass without any re-encoding.
  ASSERT_GT(file.size(), 6144);
  ASSERT_LE(file.size(), 16384);
  const auto picked = pngChunks(file);
  // Makes sure there is a colour profile to lose. Without it the chunk check below would prove
  // nothing.
  ASSERT_NE(std::ranges::find(picked, "iCCP"), picked.end());

  auto s = session();
  s->importThumbnail(file);
  EXPECT_EQ(s->notice(), QStringLiteral("Thumbnail added."));
  ASSERT_TRUE(s->profile().thumbnail);
  EXPECT_LE(s->profile().thumbnail->size(), 6144);
  for (const auto& chunk : pngChunks(*s->profile().thumbnail)) {
    EXPECT_TRUE(chunk == "IHDR" || chunk == "IDAT" || chunk == "IEND" || chunk == "pHYs") << chunk;
  }
  const QImage back = QImage::fromData(*s->profile().thumbnail);
  EXPECT_EQ(back.size(), QSize(32, 32));
  EXPECT_EQ(back.pixel(5, 5), image.pixel(5, 5));

  // The same picture with zero bytes added up to 16,385, one more than the 16,384 allowed, so size
  // alone turns it away.
  s->importThumbnail(file + QByteArray(16385 - file.size(), '\0'));
  EXPECT_EQ(s->notice(), QStringLiteral("Thumbnail must be exactly 32 × 32 pixels and at most 16 KB."));
}

TEST_F(RallySessionTest, ComputerRacerCountFollowsModeAndHumans) {
  auto s = session();
  // The count is clamped, not refused. One human needs at least one opponent, so 0 becomes 1, and
  // the race holds six, so 9 becomes 5. In local mode two humans leave room for 4.
  s->setNPCCount(0);
  EXPECT_EQ(s->npcCount(), 1);
  s->setNPCCount(9);
  EXPECT_EQ(s->npcCount(), 5);
  EXPECT_EQ(s->members().size(), 6u);
  s->setMode(RallyMode::local);
  EXPECT_EQ(s->profiles()[1].name, QStringLiteral("Driver 2"));
  s->setNPCCount(9);
  EXPECT_EQ(s->npcCount(), 4);
  s->startCountdown();
  // Once the countdown has started the field is fixed, so this request changes nothing and the
  // count stays at 4.
  s->setNPCCount(1);
  EXPECT_EQ(s->npcCount(), 4);
}

TEST_F(RallySessionTest, KeysMakeInputsAndPressesCountOnlyWhileRunning) {
  auto s = session();
  s->refreshLobby();
  auto input = s->input(false, {13, 1, 0});
  EXPECT_EQ(input.throttle, 0);
  EXPECT_EQ(input.steering, 1);
  EXPECT_EQ(input.boost, false);
  // This press comes before the start and is lost. Of the two presses of this key only the one
  // after startCountdown counts, so lights reads 1 and not 2.
  s->pressKey(4);
  EXPECT_EQ(s->input(false, {}).lights, 0);
  s->startCountdown();
  s->pressKey(4);
  s->pressKey(96);  // the second driver's key does nothing in the computer mode
  EXPECT_EQ(s->input(false, {}).lights, 1);
  EXPECT_EQ(s->input(true, {}).action, 0);
}

TEST_F(RallySessionTest, NoRaceStartsUnderThermalPressureOrARefusingHook) {
  using KestrelwoodCore::SystemThermalState;
  for (auto state : KestrelwoodCore::allSystemThermalStates) {
    auto s = session();
    s->refreshLobby();
    s->thermalState = [state] { return state; };
    // Counted after the lobby refresh, so the difference is what the start itself adds: one event
    // when it goes through, none when it is refused.
    const int events = static_cast<int>(s->engine().events.size());
    s->startCountdown();
    const bool pressed = state == SystemThermalState::serious || state == SystemThermalState::critical;
    EXPECT_EQ(s->running(), !pressed) << rawValue(state);
    // A refused start leaves no countdown cue behind.
    EXPECT_EQ(static_cast<int>(s->engine().events.size()), pressed ? events : events + 1) << rawValue(state);
  }
  auto s = session();
  s->refreshLobby();
  s->beforeStart = [] { return false; };
  s->startCountdown();
  EXPECT_FALSE(s->running());
}

TEST_F(RallySessionTest, ComputerRaceRunsToItsResult) {
  auto s = session();
  s->setNPCCount(2);
  s->startCountdown();
  ASSERT_TRUE(s->running());
  int ticks = 0, raised = 0;
  // At 30 ticks a second this allows 120 seconds of race, 3,600 ticks. A race that never ends then
  // fails the assertion below instead of hanging.
  while (s->running() && ticks < 30 * 120) {
    const int before = s->revision();
    clock->advance(1.0 / 30);
    s->step({13});
    raised += s->revision() > before ? 1 : 0;
    ++ticks;
  }
  ASSERT_TRUE(s->engine().finished);
  EXPECT_FALSE(s->running());
  // Revisions may come less often than ticks, but at least every third tick on average: a race of
  // 3,000 ticks needs 1,000 of them.
  EXPECT_GE(raised, ticks / 3);
  // A race can finish without a winner, when every vehicle has fallen, so the expected text
  // depends on the optional.
  const auto expected = s->engine().winner ? s->winnerText(*s->engine().winner) : QStringLiteral("All vehicles fell · Draw");
  EXPECT_EQ(s->notice(), expected);
}

// A host and a guest, each a session on its own link of one room.
class FriendRaceTest : public RallySessionTest {
 protected:
  // The raw ends are taken before the links move into the sessions, which own them from then on.
  // The guest joins before the relay's "joined" reaches the host, and the final pump carries the
  // lobby across. The host has two names: "relay-host" is its member id in the room, "host" its
  // racer id in the lobby.
  void SetUp() override {
    RallySessionTest::SetUp();
    guestDefaults = std::move(*UserDefaults::open(QStringLiteral("guest"), home.path().toStdString()));
    auto hostLink = room.link("relay-host", true);
    auto guestLink = room.link("guest-1", false);
    hostEnd = hostLink.get();
    guestEnd = guestLink.get();
    host = session({}, std::move(hostLink));
    guest = session({}, std::move(guestLink), guestDefaults.get());
    host->hostFriendRace();
    guest->joinFriendRace(QStringLiteral("https://relay.example/join/00000000-0000-4000-8000-000000000000"));
    hostEnd->joined("guest-1");
    room.pump();
  }
  // Ends the host first and then the guest, while the room their links refer to still exists. The
  // room keeps raw pointers to both links, so it must not be pumped after this.
  void TearDown() override {
    host.reset();
    guest.reset();
  }

  // The guest's click is delivered before the host makes its own, so the host already knows that
  // the guest is ready.
  void readyBoth() {
    guest->markReady();
    room.pump();
    host->markReady();
    room.pump();
  }

  // One tick on both sides with every message delivered.
  void tick(const RallySession::Keys& hostKeys = {13}, const RallySession::Keys& guestKeys = {13}) {
    // Both sessions share this clock, so one advance is one tick for both. The host steps first
    // and the pump comes last, so the guest has the host's newest frame when tick returns.
    clock->advance(1.0 / 30);
    host->step(hostKeys);
    guest->step(guestKeys);
    room.pump();
  }

  // A copy of everything a refused message might touch. The revision is part of it, so a change
  // that was made and undone, or a needless redraw, shows as well.
  struct Picture {
    KestrelwoodCore::UUID race;
    std::vector<std::string> members;
    std::vector<RallyBody> bodies;
    double elapsed;
    bool running;
    QString notice;
    int revision;
    bool operator==(const Picture&) const = default;
  };
  static Picture picture(const RallySession& s) {
    return {s.race(), s.members(), s.engine().bodies, s.engine().elapsed, s.running(), s.notice(), s.revision()};
  }

  // Declared before the sessions so that it outlives them: their links hold a reference to it.
  RallyRoom room;
  std::unique_ptr<UserDefaults> guestDefaults;
  RallyRoom::Link* hostEnd = nullptr;
  RallyRoom::Link* guestEnd = nullptr;
  std::unique_ptr<RallySession> host;
  std::unique_ptr<RallySession> guest;
};

TEST_F(FriendRaceTest, GuestFollowsTheHostsLobbyAndRaceToTheSameResult) {
  EXPECT_EQ(guestEnd->game, "radaRozev.v2");
  EXPECT_TRUE(guest->peerReady());
  EXPECT_EQ(guest->members(), (std::vector<std::string>{"host", "guest-1"}));
  EXPECT_EQ(guest->race(), host->race());
  EXPECT_EQ(guest->localRacerIndex(), 1);
  EXPECT_EQ(guest->notice(), QStringLiteral("Tune your vehicle, then click Ready."));
  EXPECT_FALSE(host->canStart());

  host->setNPCCount(1);
  room.pump();
  EXPECT_EQ(guest->members(), (std::vector<std::string>{"host", "guest-1", "npc:0"}));
  EXPECT_EQ(guest->engine().seed, host->engine().seed);

  readyBoth();
  EXPECT_EQ(guest->notice(), QStringLiteral("Ready · waiting for host"));
  ASSERT_TRUE(host->canStart());
  host->startCountdown();
  room.pump();
  EXPECT_TRUE(guest->running());

  int ticks = 0;
  while (host->running() && ticks < 30 * 150) {
    tick();
    ++ticks;
    // An exact comparison without tolerance, made after each pump. It asserts, so the loop stops
    // at the first tick that differs.
    ASSERT_EQ(guest->engine().bodies, host->engine().bodies) << "tick " << ticks;
    ASSERT_EQ(guest->engine().elapsed, host->engine().elapsed);
  }
  ASSERT_TRUE(host->engine().finished);
  EXPECT_FALSE(guest->running());
  EXPECT_FALSE(host->notice().isEmpty());
  EXPECT_EQ(guest->notice(), host->notice());
  EXPECT_EQ(guest->engine().winner, host->engine().winner);
}

TEST_F(FriendRaceTest, LeavingTheRoomKeepsTheLobbysComputerRacers) {
  // The room is not pumped after this, so the guest never hears of the two computer racers. On
  // leaving it gets the single one that computer mode needs, while the host keeps both of its own.
  host->setNPCCount(2);
  host->leaveFriendRace();
  EXPECT_EQ(host->mode(), RallyMode::computer);
  EXPECT_EQ(host->members(), (std::vector<std::string>{"host", "npc:0", "npc:1"}));
  guest->leaveFriendRace();
  EXPECT_EQ(guest->members(), (std::vector<std::string>{"host", "npc:0"}));
}

TEST_F(FriendRaceTest, GuestSetupClearsReadyAndKeepsTheSeed) {
  readyBoth();
  // The seed must outlast a change of setup, so that tuning in the lobby does not swap the track.
  const auto seed = host->engine().seed;
  RallySetup changed;
  changed.mass = 900;
  // Sent from the guest's link directly, past its session. The guest's own view therefore changes
  // only through the lobby the host sends back, which the same pump delivers.
  RallyCommand command{host->race(), {}, true, changed, RallyProfile{QStringLiteral("Guest"), std::nullopt}};
  guestEnd->send("player", encodeJSON(command), false);
  room.pump();
  EXPECT_EQ(host->engine().setups[1].mass, 900);
  EXPECT_EQ(host->engine().seed, seed);
  // The host's own readiness goes too: it was given for the old setup.
  EXPECT_FALSE(host->readyPlayers().contains("host"));
  EXPECT_EQ(guest->profiles()[1].name, QStringLiteral("Guest"));
  EXPECT_EQ(guest->engine().setups, host->engine().setups);
}

TEST_F(FriendRaceTest, BrokenOrForgedMessagesChangeNothing) {
  readyBoth();
  host->startCountdown();
  room.pump();
  // A third member comes in while the race runs: the host leaves it out.
  auto forgerLink = room.link("forger", false);
  auto* forger = forgerLink.get();
  hostEnd->joined("forger");
  room.pump();
  for (int i = 0; i < 40; ++i) tick();
  // Taken right after a tick, when the queue is empty. From here on the clock stands still and
  // neither session steps, so any difference at the end can only come from the messages below.
  const auto hostBefore = picture(*host);
  const auto guestBefore = picture(*guest);

  // The forger offers a lobby of its own race and frames with moved bodies.
  const RallyOffer offer = forgedOffer();
  // The frame carries the guest's real race id and a full set of bodies, so only its sender is
  // wrong. Moving every body by 50 makes a wrongly taken frame show in the picture.
  RallyFrame frame{guest->race(), guest->engine().bodies, 99, 0, false, true, 0, {}, {}};
  for (auto& body : frame.bodies) body.position.z += 50;
  forger->send("world", encodeJSON(offer), false);
  forger->send("snapshot", encodeJSON(frame), false);

  RallyCommand wild{host->race(), {}, false, std::nullopt, std::nullopt};
  wild.input.throttle = 1.5;
  RallyCommand otherRace{KestrelwoodCore::UUID::random(), {}, true, std::nullopt, std::nullopt};
  auto stopping = RallyCommand{host->race(), {}, true, std::nullopt, std::nullopt};
  // Each of these comes from a real member and is wrong in one way: a throttle of 1.5, the id of
  // another race, a word where "paused" needs a truth value, a list in place of an object, and a
  // "lobby" message.
  guestEnd->send("player", encodeJSON(wild), false);
  guestEnd->send("player", encodeJSON(otherRace), false);
  guestEnd->send("player", nlohmann::ordered_json{{"race", host->race().uuidString()}, {"paused", "yes"}}, false);
  guestEnd->send("player", nlohmann::ordered_json::array({1, 2}), false);
  guestEnd->send("lobby", nlohmann::ordered_json{{"locked", true}}, false);
  // A frame is only the host's to send, and the host ignores them.
  hostEnd->deliver("guest-1", "snapshot", *KestrelwoodCore::writeJSON(encodeJSON(frame)));
  // Nobody may speak as the host's own racer.
  hostEnd->deliver("host", "player", *KestrelwoodCore::writeJSON(encodeJSON(stopping)));
  room.pump();

  EXPECT_EQ(picture(*host), hostBefore);
  EXPECT_EQ(picture(*guest), guestBefore);
  EXPECT_TRUE(host->running());
}

// A host, its guest and a third member of the same room, the guest's link
// pasted; `linkNamesHost` off is a link from before the host was named in it.
struct ThreeMemberRoom {
  // Leaves out the "joined" and the pump that FriendRaceTest does in its SetUp, so each test
  // decides what reaches the guest first. The flag is set before the links and sessions exist, so
  // no session ever sees the other setting.
  ThreeMemberRoom(RallySessionTest& test, const QTemporaryDir& home, bool linkNamesHost) {
    room.linkNamesHost = linkNamesHost;
    guestDefaults = std::move(*UserDefaults::open(QStringLiteral("guest"), home.path().toStdString()));
    auto hostLink = room.link("relay-host", true);
    auto guestLink = room.link("guest-1", false);
    forger = room.link("forger", false);
    hostEnd = hostLink.get();
    guestEnd = guestLink.get();
    host = test.session({}, std::move(hostLink));
    guest = test.session({}, std::move(guestLink), guestDefaults.get());
    host->hostFriendRace();
    guest->joinFriendRace(QStringLiteral("https://relay.example/join/00000000-0000-4000-8000-000000000000"));
  }
  // Takes the forger off the room's list of raw pointers before the link itself is destroyed.
  ~ThreeMemberRoom() { room.forget(forger.get()); }
  void forge() {
    forger->send("world", encodeJSON(forgedOffer()), false);
    room.pump();
  }

  RallyRoom room;
  std::unique_ptr<UserDefaults> guestDefaults;
  std::unique_ptr<RallyRoom::Link> forger;
  RallyRoom::Link* hostEnd = nullptr;
  RallyRoom::Link* guestEnd = nullptr;
  std::unique_ptr<RallySession> host;
  std::unique_ptr<RallySession> guest;
};

// The guest's host is the member its invitation names, never the first to
// offer: a third member's world listing the guest, sent before the host's
// or after it, changes nothing; a link that names no host lets no one lead,
// and nothing is taken before the relay has let the guest in.
TEST_F(RallySessionTest, OnlyTheHostsOfferLeadsTheGuest) {
  {
    ThreeMemberRoom three(*this, home, true);
    const auto race = three.guest->race();
    // The forged offer comes before the relay has told the host of the guest, so a guest that
    // followed the first offer it saw would be caught here.
    three.forge();
    EXPECT_FALSE(three.guest->peerReady());
    EXPECT_EQ(three.guest->race(), race);
    three.hostEnd->joined("guest-1");
    three.room.pump();
    ASSERT_TRUE(three.guest->peerReady());
    EXPECT_EQ(three.guest->race(), three.host->race());
    // The same offer once the guest follows its host: it must not pull the guest away or change
    // its setups.
    three.forge();
    EXPECT_EQ(three.guest->race(), three.host->race());
    EXPECT_EQ(three.guest->engine().setups, three.host->engine().setups);
  }
  {
    // The trio of the block before is gone by now, so the guest's store in the shared folder is
    // opened again by one owner only. Here even the real host's offer is not taken, as the link
    // does not say whose it is.
    ThreeMemberRoom three(*this, home, false);
    const auto race = three.guest->race();
    three.hostEnd->joined("guest-1");
    three.room.pump();
    three.forge();
    EXPECT_FALSE(three.guest->peerReady());
    EXPECT_EQ(three.guest->race(), race);
  }
  {
    ThreeMemberRoom three(*this, home, true);
    const auto race = three.guest->race();
    // The link still counts as connected in the room, so messages do arrive, but isConnected() is
    // false. The guest has to turn the host's offer down by itself.
    three.guestEnd->ready = false;
    three.hostEnd->joined("guest-1");
    three.room.pump();
    EXPECT_FALSE(three.guest->peerReady());
    EXPECT_EQ(three.guest->race(), race);
  }
}

// A friend lobby outlives a lost membership message: the guest's repeated
// state brings it in without its "joined", its readiness holds across the
// repeats, and a guest gone without "left" is let go once quiet for ten seconds.
TEST_F(RallySessionTest, TheFriendLobbyRecoversFromALostJoinedOrLeft) {
  ThreeMemberRoom three(*this, home, true);
  // Steps just past two seconds. No session is stepped here: the repeated states come from the
  // clock alone, and the pump delivers them.
  const auto beat = [&] {
    clock->advance(2.01);
    three.room.pump();
  };
  beat();
  EXPECT_EQ(std::ranges::count(three.host->members(), "guest-1"), 1);
  EXPECT_TRUE(three.guest->peerReady());
  EXPECT_EQ(three.guest->race(), three.host->race());
  three.guest->markReady();
  three.room.pump();
  ASSERT_TRUE(three.host->readyPlayers().contains("guest-1"));
  // Six beats are 12.06 seconds, longer than the ten a quiet guest is given. It stays in and ready
  // because its repeats are heard.
  for (int i = 0; i < 6; ++i) beat();
  EXPECT_TRUE(three.host->readyPlayers().contains("guest-1"));

  // From here the guest's sends are dropped and nothing is delivered to it, but the host gets no
  // "left". Four beats make 8.04 seconds, within the limit, and two more make 12.06, past it.
  three.guestEnd->connected = false;
  for (int i = 0; i < 4; ++i) beat();
  EXPECT_EQ(std::ranges::count(three.host->members(), "guest-1"), 1) << "quiet for eight seconds only";
  for (int i = 0; i < 2; ++i) beat();
  EXPECT_EQ(std::ranges::count(three.host->members(), "guest-1"), 0);
  EXPECT_EQ(three.host->notice(), QStringLiteral("A racer left the lobby or race."));
}

// A member the host turned away stays out, whatever it keeps sending, until
// the relay says it left or lets it join again: a seventh human after a
// racer leaves, one that joined during a race once the lobby is back.
TEST_F(FriendRaceTest, AMemberTurnedAwayStaysOutUntilItLeavesOrJoinsAgain) {
  // Exactly one entry, so a member listed twice fails as well.
  const auto inLobby = [&](const std::string& id) { return std::ranges::count(host->members(), id) == 1; };
  const auto says = [&](const std::string& id) {
    // The command names the host's current race and is otherwise plain, so a refusal is about the
    // sender. It is handed straight to the host's end, because these members have no link in the
    // room.
    const RallyCommand command{host->race(), {}, false, std::nullopt, std::nullopt};
    hostEnd->deliver(id, "player", *KestrelwoodCore::writeJSON(encodeJSON(command)));
    room.pump();
  };
  // The host, guest-1 and these four fill the six human places.
  for (const char* id : {"guest-2", "guest-3", "guest-4", "guest-5"}) hostEnd->joined(id);
  room.pump();
  ASSERT_EQ(host->humanRacerCount(), 6);
  hostEnd->joined("guest-6");
  says("guest-6");
  EXPECT_FALSE(inLobby("guest-6")) << "six humans are in";
  hostEnd->left("guest-2");
  ASSERT_EQ(host->humanRacerCount(), 5);
  // A place is free now, so being full is no longer the reason: the host must remember that it
  // turned this member away.
  says("guest-6");
  EXPECT_FALSE(inLobby("guest-6")) << "its state does not bring it in";
  EXPECT_FALSE(host->readyPlayers().contains("guest-6"));
  hostEnd->joined("guest-6");
  EXPECT_TRUE(inLobby("guest-6")) << "a later joined lets it in";

  // Everyone but guest-1 has to go, since they have no session that could click Ready and the race
  // would not start.
  for (const char* id : {"guest-3", "guest-4", "guest-5", "guest-6"}) hostEnd->left(id);
  room.pump();
  readyBoth();
  host->startCountdown();
  room.pump();
  ASSERT_TRUE(host->running());
  hostEnd->joined("late");
  says("late");
  host->refreshLobby();
  room.pump();
  ASSERT_TRUE(host->isInLobby());
  says("late");
  EXPECT_FALSE(inLobby("late")) << "joined while the race ran";
  // Gone and back without its joined: the lobby's recovery takes it in.
  hostEnd->left("late");
  says("late");
  EXPECT_TRUE(inLobby("late"));
}

TEST_F(FriendRaceTest, OfferOfAnotherVersionStopsTheGuest) {
  RallyOffer offer;
  // The version is the only thing wrong: the race is the host's own and the message comes from the
  // host's link. The guest already follows this host, so the test also shows that it lets go
  // again.
  offer.version = 8;
  offer.race = host->race();
  offer.setups = {RallySetup{}, RallySetup{}};
  offer.members = {"host", "guest-1"};
  offer.profiles = {{QStringLiteral("A"), std::nullopt}, {QStringLiteral("B"), std::nullopt}};
  offer.ready = {false, false};
  offer.stage = RallyStage::desert;
  hostEnd->send("world", encodeJSON(offer), false);
  room.pump();
  EXPECT_FALSE(guest->peerReady());
  EXPECT_EQ(guest->notice(), QStringLiteral("All racers need the same updated Rada Rozev build."));
}

TEST_F(FriendRaceTest, GuestLeavingMidRaceEndsItForTheOther) {
  readyBoth();
  host->startCountdown();
  room.pump();
  for (int i = 0; i < 10; ++i) tick();
  guestEnd->connected = false;
  hostEnd->left("guest-1");
  EXPECT_TRUE(host->engine().finished);
  // Index 0 is the host, the only racer left. The race is finished with a winner, not paused to
  // wait for the guest.
  EXPECT_EQ(host->engine().winner, 0);
  EXPECT_FALSE(host->running());
  EXPECT_EQ(host->notice(), QStringLiteral("A racer left the lobby or race."));
}

TEST_F(FriendRaceTest, SilentGuestPausesTheHostOnceTheRaceHasRunThreeSeconds) {
  readyBoth();
  host->startCountdown();
  room.pump();
  guestEnd->connected = false;
  // 80 ticks are about 2.67 seconds, short of the three-second limit. The loop after it adds up to
  // 30 more, 3.67 seconds in all, and stops early at the pause. The room is never pumped here, so
  // nothing from the guest can reset the silence.
  for (int i = 0; i < 80; ++i) {
    clock->advance(1.0 / 30);
    host->step({});
  }
  EXPECT_TRUE(host->running());
  for (int i = 0; i < 30 && host->running(); ++i) {
    clock->advance(1.0 / 30);
    host->step({});
  }
  EXPECT_FALSE(host->running());
  EXPECT_EQ(host->notice(), QStringLiteral("Waiting for every racer to click Ready."));
}

TEST_F(FriendRaceTest, SilentHostPausesTheGuestAfterThreeSeconds) {
  readyBoth();
  host->startCountdown();
  room.pump();
  ASSERT_TRUE(guest->running());
  // The host is not stepped, so the guest hears nothing: 2.9 seconds are still accepted, and 0.2
  // more make 3.1.
  clock->advance(2.9);
  guest->step({});
  EXPECT_TRUE(guest->running());
  clock->advance(0.2);
  guest->step({});
  EXPECT_FALSE(guest->running());
  EXPECT_EQ(guest->notice(), QStringLiteral("Connection delayed. Race paused."));
  // The guest's pause travels to the host, so both sides stop and not only the one that noticed
  // the silence.
  room.pump();
  EXPECT_FALSE(host->running());
}

TEST_F(RallySessionTest, EachEventSoundsOnceAndTheMotorWaitsForTheStart) {
  auto s = session();
  s->updateSound();
  // Not running and nothing new: nothing made.
  EXPECT_EQ(s->audio(), nullptr);
  s->startCountdown();
  s->step({});
  ASSERT_NE(s->audio(), nullptr);
  EXPECT_TRUE(s->audio()->bank().contains("countdown.0"));
  EXPECT_EQ(s->heardEventID(), s->engine().events.back().id);
  // Counting down: cues sound, the motor waits.
  EXPECT_FALSE(s->audio()->isMotorRunning());
  const auto sent = s->audio()->mixer().commandsSent();
  // A second update with no new event must send the mixer nothing, or the same cue would sound
  // again.
  s->updateSound();
  EXPECT_EQ(s->audio()->mixer().commandsSent(), sent);
  // Ends when the countdown reaches zero, at most 100 ticks or 3.3 seconds on. The step after the
  // loop lets the sound follow the started race.
  for (int tick = 0; tick < 100 && s->engine().countdown > 0; ++tick) {
    clock->advance(1.0 / 30);
    s->step({13});
  }
  s->step({13});
  EXPECT_TRUE(s->audio()->bank().contains("go.0"));
  EXPECT_TRUE(s->audio()->isMotorRunning());
  EXPECT_TRUE(s->audio()->mixer().isRunning());

  s->setMuted(true);
  EXPECT_FALSE(s->audio()->isMotorRunning());
  EXPECT_FALSE(s->audio()->mixer().isRunning());
  s->pressKey(38);
  s->step({13});
  // Muted: events are marked heard and never played later.
  EXPECT_EQ(s->heardEventID(), s->engine().events.back().id);
  EXPECT_FALSE(s->audio()->bank().contains("horn.0"));
  EXPECT_FALSE(s->audio()->mixer().isRunning());
  // Unmuting must not catch up: what happened while muted is already marked heard, so the horn's
  // sound is still not made.
  s->setMuted(false);
  s->step({13});
  EXPECT_FALSE(s->audio()->bank().contains("horn.0"));
  s->stop();
  EXPECT_FALSE(s->audio()->isMotorRunning());
  EXPECT_FALSE(s->audio()->mixer().isRunning());
}

TEST_F(RallySessionTest, AMutedRaceMakesNoSoundObject) {
  auto s = session();
  // Muted before the first event, so there is never a reason to make the sound object. Events are
  // still marked heard, which keeps a later unmuting from playing the old ones.
  s->setMuted(true);
  s->startCountdown();
  for (int tick = 0; tick < 10; ++tick) s->step({});
  EXPECT_EQ(s->audio(), nullptr);
  EXPECT_EQ(s->heardEventID(), s->engine().events.back().id);
}

}  // namespace

// The rally engine first: its `emit` comes before Qt's keyword of that name.
#include "app/games/rally-engine/RallyEngine.h"

#include <gtest/gtest.h>

#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include "app/games/rally-session/RallySession.h"
#include "app/games/relay/GameRelaySession.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/support/ManualClock.h"
#include "tests/app/games/GameTestApplication.h"
#include "tests/app/games/relay/gamerelay/LoopbackRelay.h"

namespace {

using namespace Orvanta;
using OrvantaTest::LoopbackRelay;
using OrvantaTest::ManualClock;

// Exercises game sessions from invitation link to closed socket, against a relay that runs inside
// the test process. A host asks the relay for a room, its invitation link is handed to a guest,
// and from then on what one side sends goes through the relay, which adds the sender, to the other
// side's handlers. Tests also write frames straight to one member to play the relay's part.
// Sessions, sockets and timers share the test's event loop, so nothing arrives until
// QTest::qWaitFor or qWait runs it. Time limits follow a hand-moved clock, except in the closing
// race, which runs in real time.
const QUrl base(QStringLiteral("https://relay.example"));
const QString room = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
// 64 hex digits, the one length a link may carry. A letter is used so that toUpper() gives a
// different text that is still hex, and left(63) plus one character makes the short and the
// non-hex rows.
const QString token = QString(64, QLatin1Char('b'));

TEST(GameRelayLinks, OnlyCompleteInvitationsAreRead) {
  const QString good = QStringLiteral("https://relay.example/join/") + room + QStringLiteral("#token=") + token;
  struct Case {
    // Shown by SCOPED_TRACE when a row fails, as the loop gives no other hint of which link it was
    // on.
    const char* name;
    QString link;
    // Whether the link must yield an invitation at all; a refused link gives an empty optional,
    // not an error.
    bool read;
  } cases[] = {
      {"plain", good, true},
      {"surrounded by space", QStringLiteral("  \n") + good + QStringLiteral("\n "), true},
      {"upper-case token", QStringLiteral("https://relay.example/join/") + room + QStringLiteral("#token=") + token.toUpper(), true},
      {"with a query", QStringLiteral("https://relay.example/join/") + room + QStringLiteral("?x=1#token=") + token, true},
      {"http", QString(good).replace(QStringLiteral("https:"), QStringLiteral("http:")), false},
      {"another host", QString(good).replace(QStringLiteral("relay.example"), QStringLiteral("evil.example")), false},
      {"no room", QStringLiteral("https://relay.example/join#token=") + token, false},
      {"room not a UUID", QStringLiteral("https://relay.example/join/room-1#token=") + token, false},
      {"extra component", QStringLiteral("https://relay.example/join/") + room + QStringLiteral("/x#token=") + token, false},
      {"no fragment", QStringLiteral("https://relay.example/join/") + room, false},
      {"fragment without token=", QStringLiteral("https://relay.example/join/") + room + QStringLiteral("#") + token, false},
      {"63 digits", QStringLiteral("https://relay.example/join/") + room + QStringLiteral("#token=") + token.left(63), false},
      {"65 digits", good + QStringLiteral("b"), false},
      {"not hex", QStringLiteral("https://relay.example/join/") + room + QStringLiteral("#token=") + token.left(63) + QStringLiteral("g"), false},
      // A full-width digit, %EF%BC%90, is no hex digit (and no char either).
      {"full-width digit", QStringLiteral("https://relay.example/join/") + room + QStringLiteral("#token=") + token.left(63) + QStringLiteral("%EF%BC%90"), false},
      {"wide character", QStringLiteral("https://relay.example/join/") + room + QStringLiteral("#token=") + token.left(63) + QChar(0xFF10), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The relay's own address is passed in because a link counts only when it points there: the
    // evil.example row differs from the good one in its host alone and is refused.
    auto read = GameRelaySession::invitationURL(c.link, base);
    EXPECT_EQ(read.has_value(), c.read);
    if (read) {
      // The room must be the path component alone, which the query row puts to the test: its
      // "?x=1" may not end up in the room.
      EXPECT_EQ(read->room, room);
    }
  }
}

// Gives each test its own relay and clock. Both are fixture members, so they outlive the sessions
// a test keeps as locals.
class RelayTest : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so a machine without a working openssl
  // reports skipped tests, not failed ones.
  void SetUp() override {
    if (!relay.start()) GTEST_SKIP() << "openssl could not make a certificate";
  }
  // Returns a session that knows its game and send interval but has not contacted the relay yet.
  // Two sessions meet only if they are configured for the same game, hence the shared default.
  std::unique_ptr<GameRelaySession> client(std::string game = "radaRozev.v2", double interval = 1.0 / 15) {
    auto made = std::make_unique<GameRelaySession>(clock, relay.base());
    made->configure(game, interval);
    return made;
  }
  // A host with its room open and a guest joined to it.
  void meet(GameRelaySession& host, GameRelaySession& guest) {
    // The host goes first, since the guest's link exists only once the room does. The ASSERT
    // macros need a void function and on failure return from this helper alone, not from the test
    // that called it.
    host.createInvitation();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.isConnected(); }, 20'000)) << host.status().toStdString();
    ASSERT_TRUE(host.invitation().has_value());
    guest.join(host.invitation()->toString().toStdString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return guest.isConnected(); }, 20'000)) << guest.status().toStdString();
  }

  LoopbackRelay relay;
  // Shared by the sessions of a test and moved only by advance(). However long a wait takes in
  // real time, no deadline passes and no new second begins for them.
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

TEST_F(RelayTest, MembersMeetAndExchangeGameMessages) {
  auto host = client();
  auto guest = client();
  std::vector<std::string> joined, left, heard;
  std::vector<std::string> senders;
  // Counted apart from the lists above, because a join or leave can reach two handlers: one that
  // is given the member's id and one that is given nothing.
  int anyJoined = 0, anyLeft = 0;
  host->setHandlers({.memberJoined = [&](const std::string& id) { joined.push_back(id); },
                     .memberLeft = [&](const std::string& id) { left.push_back(id); },
                     .message = [&](const std::string& type, const nlohmann::json& payload) {
                       heard.push_back(type + ":" + payload.dump());
                       // The sender is known only while its message is being handled, so it has to
                       // be read here. Once the handler has returned, sender() is empty again, as
                       // checked below.
                       senders.push_back(host->sender());
                     },
                     .joined = [&] { ++anyJoined; },
                     .peerLeft = [&] { ++anyLeft; }});
  meet(*host, *guest);
  EXPECT_EQ(relay.lastRoomQuery, QStringLiteral("game=radaRozev.v2"));
  EXPECT_EQ(relay.lastAuthorization, QByteArray("Bearer ") + QByteArray(64, 'a'));
  EXPECT_TRUE(host->isHost());
  EXPECT_FALSE(guest->isHost());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !joined.empty(); }, 20'000));
  // The guest is the only one reported: the host hears of members who come after it, not of
  // itself.
  EXPECT_EQ(joined.front(), guest->participantID());

  guest->send("player", {{"n", 1}}, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.empty(); }, 20'000));
  EXPECT_EQ(heard.front(), "player:{\"n\":1}");
  EXPECT_EQ(senders.front(), guest->participantID());
  EXPECT_TRUE(host->sender().empty());

  // The guest's single arrival called both handlers, the one with the id and the one without.
  EXPECT_EQ(anyJoined, 1);
  // The relay's events without an id reach only the handlers without one; another game's message is refused.
  const auto hostID = QString::fromStdString(host->participantID());
  relay.sendTo(hostID, QStringLiteral("{\"type\":\"joined\"}"));
  relay.sendTo(hostID, QStringLiteral("{\"type\":\"left\"}"));
  relay.sendTo(hostID, QStringLiteral("{\"type\":\"world\",\"payload\":{},\"game\":\"divaderaArena.v5\",\"sender\":\"x\"}"));
  // Frames on one socket arrive in order, so once the third has changed the status the two before
  // it have been handled too, and the counts below can be read without another wait.
  ASSERT_TRUE(QTest::qWaitFor([&] { return host->status() == QStringLiteral("This invitation is for a different game."); }, 20'000));
  EXPECT_EQ(joined.size(), 1u);
  EXPECT_TRUE(left.empty());
  // Up from 1 by the "joined" without an id, while the list of ids stays at one entry.
  EXPECT_EQ(anyJoined, 2);
  EXPECT_EQ(anyLeft, 1);
  EXPECT_EQ(heard.size(), 1u);
  // Refusing another game's message changes the status text but leaves the session open.
  EXPECT_TRUE(host->isConnected());

  guest->leave();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !left.empty(); }, 20'000));
  // One from the "left" without an id and one from the guest's real departure, which calls both
  // handlers.
  EXPECT_EQ(anyLeft, 2);
}

// What one member writes costs no other member its session: a frame that is
// no JSON object, or one that carries a "sender" of its own beside the
// relay's, is dropped and the next frame counts.
TEST_F(RelayTest, AMembersBadFramesAreDroppedAndTheSessionGoesOn) {
  auto host = client();
  auto guest = client();
  std::vector<std::string> heard;
  bool guestLeft = false;
  guest->setHandlers({.message = [&](const std::string& type, const nlohmann::json&) {
                        // fromHost() judges the message in hand, so a forged frame that got
                        // through as the host's would be listed here.
                        if (guest->fromHost()) heard.push_back(type);
                      },
                      .left = [&] { guestLeft = true; }});
  meet(*host, *guest);
  const QString guestID = QString::fromStdString(guest->participantID());
  const QString hostID = QString::fromStdString(host->participantID());
  // The doubled "sender" comes in both orders because a JSON parser may keep either the first or
  // the last of two equal keys. With one order alone, a parser that happened to keep "member-9"
  // would pass unnoticed.
  for (const QString& frame : {
           QStringLiteral("{\"type\":\"world\",\"payload\":"),
           QStringLiteral("not json"),
           // A third member's frame claiming the host, with the relay's own "sender" first or last.
           QStringLiteral("{\"sender\":\"member-9\",\"type\":\"world\",\"payload\":1,\"game\":\"radaRozev.v2\",\"sender\":\"") +
               hostID + QStringLiteral("\"}"),
           QStringLiteral("{\"type\":\"world\",\"payload\":1,\"game\":\"radaRozev.v2\",\"sender\":\"") + hostID +
               QStringLiteral("\",\"sender\":\"member-9\"}"),
       }) {
    relay.sendTo(guestID, frame);
  }
  // Sent behind the four bad frames and over the same guest socket, so its arrival proves they
  // have been dealt with. If one of them had been accepted, "world" would stand before "after" in
  // the list.
  host->send("after", 0, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.empty(); }, 20'000));
  EXPECT_EQ(heard, (std::vector<std::string>{"after"}));
  EXPECT_TRUE(guest->isConnected());
  EXPECT_FALSE(guestLeft);
}

// Accepted but never let in: the guest gives up at the deadline and says so,
// while the host, let in long before, plays on.
TEST_F(RelayTest, ASocketTheRelayNeverLetsInEndsAtItsDeadline) {
  auto host = client();
  auto guest = client();
  bool guestLeft = false;
  guest->setHandlers({.left = [&] { guestLeft = true; }});
  host->createInvitation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return host->isConnected(); }, 20'000)) << host->status().toStdString();
  // Set only once the host is in, or the host would be kept waiting as well.
  relay.holdReady = true;
  guest->join(host->invitation()->toString().toStdString());
  // The second member shows that the guest's socket was accepted, so what runs out below is the
  // wait for "ready" and not the attempt to connect.
  ASSERT_TRUE(QTest::qWaitFor([&] { return relay.members().size() == 2; }, 20'000));
  // One second short of the limit the guest must still be trying. The next advance lands exactly
  // on the limit, and that already ends it. The checks follow without running the event loop, so
  // advance() itself must fire the deadline.
  clock->advance(GameRelaySession::handshakeSeconds - 1);
  EXPECT_TRUE(guest->busy());
  clock->advance(1);
  EXPECT_EQ(guest->status(), QStringLiteral("Team session ended. The game relay did not let this side into the room in time."));
  EXPECT_FALSE(guest->busy());
  EXPECT_FALSE(guest->hasRoom());
  // The left handler is for a session that had got in; an attempt that fails on the way reports
  // through its status alone.
  EXPECT_FALSE(guestLeft);
  // The host shares the clock, so this also shows that its own deadline was called off when it was
  // let in.
  EXPECT_TRUE(host->isConnected());
}

// What a member sends stays under the limit with the relay's "sender"
// added; an oversized frame from one member is dropped, and only a frame
// past the socket's own bound ends the session.
TEST_F(RelayTest, FramesAreBoundedBothWays) {
  auto host = client();
  auto guest = client();
  bool guestLeft = false;
  std::vector<std::size_t> heard;
  host->setHandlers({.message = [&](const std::string&, const nlohmann::json& payload) {
    heard.push_back(payload.is_string() ? payload.get<std::string>().size() : 0);
  }});
  guest->setHandlers({.left = [&] { guestLeft = true; }});
  meet(*host, *guest);
  // {"type":"t","payload":"…","game":"radaRozev.v2"} around the text.
  const std::size_t overhead = std::string(R"({"type":"t","payload":"","game":"radaRozev.v2"})").size();
  // A full frame would pass the relay's limit only without "sender": not sent.
  guest->send("t", std::string(131'072 - overhead, 'x'), false);
  // The wrapping is 47 bytes, so the send above makes a frame of exactly 131,072 bytes with no
  // room for "sender". This one carries 130,825 characters in a frame of 130,872, which leaves 200
  // bytes for what the relay adds.
  guest->send("t", std::string(131'072 - overhead - 200, 'x'), false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() == 1; }, 20'000));
  EXPECT_EQ(heard.front(), 131'072 - overhead - 200);
  // Counted at the relay, this shows that the full frame was held back by the sending session and
  // not dropped on the way.
  ASSERT_EQ(relay.received.size(), 1u);
  EXPECT_LE(relay.forwarded().front(), GameRelaySession::maximumFrame);

  // A member's frame grown past the limit (one from a sender that filled it) is dropped; the next one counts.
  const QString guestID = QString::fromStdString(guest->participantID());
  // The text alone is one byte over 131,072, so the frame is too large whatever its wrapping adds.
  relay.sendTo(guestID, QStringLiteral("{\"type\":\"x\",\"payload\":\"") + QString(131'073, QLatin1Char('y')) +
                            QStringLiteral("\",\"game\":\"radaRozev.v2\",\"sender\":\"member-1\"}"));
  bool heardAfter = false;
  // A new set of handlers replaces the earlier one whole, so the left handler has to be given
  // again or the end of the session would go unseen.
  guest->setHandlers({.message = [&](const std::string& type, const nlohmann::json&) { heardAfter = type == "after"; },
                      .left = [&] { guestLeft = true; }});
  host->send("after", 0, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return heardAfter; }, 20'000));
  EXPECT_TRUE(guest->isConnected());
  EXPECT_FALSE(guestLeft);

  // The text alone fills the socket's bound and the JSON around it goes past. Unlike the frame
  // above, this one is not dropped singly: the connection ends and the left handler is called.
  relay.sendTo(guestID, QStringLiteral("{\"type\":\"x\",\"payload\":\"") +
                            QString(GameRelaySession::maximumSocketFrame, QLatin1Char('y')) + QStringLiteral("\"}"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !guest->isConnected(); }, 20'000));
  EXPECT_TRUE(guestLeft);
  EXPECT_TRUE(guest->status().startsWith(QStringLiteral("Team session ended. ")));
}

// The host's link names its member id; a guest follows that member alone.
// A member's frame dressed as one of the relay's own messages is a game
// message like any other, and nothing a member sends before the relay's
// "ready" reaches the guest's game.
TEST_F(RelayTest, TheHostsLinkNamesTheHostAndNoMemberSpeaksForIt) {
  auto host = client();
  auto guest = client();
  auto forger = client();
  std::vector<std::string> joined, heard;
  guest->setHandlers({.memberJoined = [&](const std::string& id) { joined.push_back(id); },
                      .message = [&](const std::string& type, const nlohmann::json&) { heard.push_back(type); }});
  host->createInvitation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return host->isConnected(); }, 20'000)) << host->status().toStdString();
  const QString link = host->invitation()->toString();
  EXPECT_EQ(QUrlQuery(*host->invitation()).queryItemValue(QStringLiteral("host")), QString::fromStdString(host->participantID()));
  EXPECT_EQ(host->hostMember(), host->participantID());

  relay.holdReady = true;
  guest->join(link.toStdString());
  ASSERT_TRUE(QTest::qWaitFor([&] { return relay.members().size() == 2; }, 20'000));
  // Known from the link alone, before the relay has let the guest in.
  EXPECT_EQ(guest->hostMember(), host->participantID());
  QString guestID;
  // The guest has not had its "ready" yet, so its id is taken from the relay's list, as the one
  // that is not the host's.
  for (const auto& id : relay.members()) {
    if (id != QString::fromStdString(host->participantID())) guestID = id;
  }
  // Right game and the host's id as sender: only its coming before "ready" speaks against this
  // frame.
  relay.sendTo(guestID, QStringLiteral("{\"type\":\"early\",\"payload\":{},\"game\":\"radaRozev.v2\",\"sender\":\"") +
                            QString::fromStdString(host->participantID()) + QStringLiteral("\"}"));
  // Cleared before the release so that the third member, who joins later, is let in without being
  // held.
  relay.holdReady = false;
  relay.releaseReady();
  ASSERT_TRUE(QTest::qWaitFor([&] { return guest->isConnected(); }, 20'000));

  // A link without the host's id leads its guest to no one.
  QUrl bare(link);
  // Only the query goes; the token sits in the fragment, so the link still opens the room.
  bare.setQuery(QString());
  forger->join(bare.toString().toStdString());
  // The guest reports one arrival, the third member's. The host was there before the guest and is
  // not announced to it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return forger->isConnected() && joined.size() == 1; }, 20'000));
  EXPECT_TRUE(forger->hostMember().empty());

  const std::string guestMember = guest->participantID();
  forger->send("ready", {{"id", "guest-x"}}, false);
  forger->send("joined", {{"id", "member-x"}}, false);
  forger->send("end", 0, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() == 3; }, 20'000)) << testing::PrintToString(heard);
  // Exactly these three, in the order sent, so "early" never reached the game, not even late. The
  // checks below show that the first two changed neither the guest's own id nor its host.
  EXPECT_EQ(heard, (std::vector<std::string>{"ready", "joined", "end"}));
  EXPECT_EQ(guest->participantID(), guestMember);
  EXPECT_EQ(guest->hostMember(), host->participantID());
  EXPECT_EQ(joined.size(), 1u);
}

// Each member has its own budget for the second: one member's flood costs
// the host's frames and the relay's own messages nothing.
TEST_F(RelayTest, AFloodingMemberIsHeardOnlyUpToItsOwnBudget) {
  auto host = client();
  auto guest = client();
  auto flooder = client();
  std::map<std::string, int> heard;
  std::vector<std::string> joined, left;
  // Counting by sender lets the test tell whose frames were lost.
  guest->setHandlers({.memberJoined = [&](const std::string& id) { joined.push_back(id); },
                      .memberLeft = [&](const std::string& id) { left.push_back(id); },
                      .message = [&](const std::string&, const nlohmann::json&) { ++heard[guest->sender()]; }});
  meet(*host, *guest);
  flooder->join(host->invitation()->toString().toStdString());
  ASSERT_TRUE(QTest::qWaitFor([&] { return flooder->isConnected() && joined.size() == 1; }, 20'000));
  const std::string flooderID = flooder->participantID();
  // Sixty more than one member may have heard in a second. The clock stands still during the loop,
  // so they all fall in the same second.
  const int flood = GameRelaySession::maximumFramesPerSecond + 60;
  for (int i = 0; i < flood; ++i) flooder->send("t", i, false);
  // The relay got every frame, so whatever is missing at the guest was dropped by the guest and
  // not held back by the sender.
  ASSERT_TRUE(QTest::qWaitFor([&] { return relay.received.size() == std::size_t(flood); }, 20'000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return heard[flooderID] == GameRelaySession::maximumFramesPerSecond; }, 20'000));
  // Still the same second, with the flooder's budget used up: the host's frame and the relay's
  // word of the flooder leaving must get through all the same.
  host->send("world", 1, false);
  flooder->leave();
  ASSERT_TRUE(QTest::qWaitFor([&] { return heard[host->participantID()] == 1 && left.size() == 1; }, 20'000));
  EXPECT_EQ(left.front(), flooderID);
  // The wait above ends as soon as the count reaches the limit, so this pause gives a surplus
  // frame the time to show itself before the count is checked again.
  QTest::qWait(100);
  EXPECT_EQ(heard[flooderID], GameRelaySession::maximumFramesPerSecond);

  // Past the byte budget: 17 frames of 128,000 bytes in a second cost the host nothing either.
  auto heavy = client();
  heavy->join(host->invitation()->toString().toStdString());
  ASSERT_TRUE(QTest::qWaitFor([&] { return heavy->isConnected() && joined.size() == 2; }, 20'000));
  clock->advance(1);
  const std::string heavyID = heavy->participantID();
  // Sixteen of these carry 2,048,000 bytes of text and are heard; the seventeenth would make it
  // 2,176,000 and is dropped. At 17 frames the limit on their number is not what stops it.
  for (int i = 0; i < 17; ++i) heavy->send("t", std::string(128'000, 'f'), false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return heard[heavyID] == 16; }, 20'000));
  host->send("world", 2, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return heard[host->participantID()] == 2; }, 20'000));
  QTest::qWait(100);
  EXPECT_EQ(heard[heavyID], 16);
  EXPECT_TRUE(guest->isConnected());
}

TEST_F(RelayTest, AnOversizedRoomReplyIsRefused) {
  auto host = client();
  // The padding alone is as long as a reply may be, so with the room's own data the reply is over
  // the limit.
  relay.roomReplyPadding = GameRelaySession::maximumRoomReply;
  host->createInvitation();
  // Relies on createInvitation() being busy from the moment it returns; otherwise this wait would
  // end at its first check.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !host->busy(); }, 20'000));
  EXPECT_EQ(host->status(), QStringLiteral("Could not create invitation: The server returned a bad response."));
  EXPECT_FALSE(host->invitation().has_value());
}

TEST_F(RelayTest, RealtimeSendsArePaced) {
  auto host = client();
  // Asks for 0.01 s between realtime sends, less than the session grants, so the floor decides and
  // not the configured interval.
  auto guest = client("radaRozev.v2", 0.01);
  std::vector<int> heard;
  host->setHandlers({.message = [&](const std::string&, const nlohmann::json& payload) { heard.push_back(payload.get<int>()); }});
  meet(*host, *guest);
  guest->send("t", 1, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() == 1; }, 20'000));
  clock->advance(0.04);
  guest->send("t", 2, true);   // under the 0.05 s floor
  guest->send("t", 3, false);  // never held back
  clock->advance(0.02);
  // 0.06 s after the first realtime send, so it goes out. It is only 0.02 s after the 3, which
  // shows that an unpaced send does not restart the interval.
  guest->send("t", 4, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() == 3; }, 20'000)) << testing::PrintToString(heard);
  QTest::qWait(100);
  // The 2 is missing for good: a realtime send that comes too early is dropped, not kept for
  // later.
  EXPECT_EQ(heard, (std::vector<int>{1, 3, 4}));
}

TEST_F(RelayTest, RoomReplyAfterLeaveIsDropped) {
  auto host = client("nativeGame");
  relay.holdRooms = true;
  host->createInvitation();
  // The request must have reached the relay before leave(), or there would be no held reply to
  // arrive too late.
  ASSERT_TRUE(QTest::qWaitFor([&] { return relay.roomRequests == 1; }, 20'000));
  EXPECT_TRUE(relay.lastRoomQuery.isEmpty());
  host->leave();
  // The aborted request goes with the attempt, not with the session.
  EXPECT_TRUE(QTest::qWaitFor([&] { return host->findChildren<QNetworkReply*>().isEmpty(); }, 20'000));
  relay.release();
  // Nothing is expected to happen, so there is no condition to wait for; the pause only gives the
  // released reply its chance to do harm.
  QTest::qWait(300);
  EXPECT_FALSE(host->invitation().has_value());
  EXPECT_FALSE(host->busy());
  // No socket was opened for the abandoned room.
  EXPECT_TRUE(relay.members().empty());
  EXPECT_EQ(host->status(), QStringLiteral("Play with a friend in the same world."));
}

TEST_F(RelayTest, NoRelayAddressFailsRoomCreation) {
  GameRelaySession host(clock, QUrl());
  // Fails before it returns: the status and busy() are checked without running the event loop.
  host.createInvitation();
  EXPECT_TRUE(host.status().startsWith(QStringLiteral("Could not create invitation: ")));
  EXPECT_FALSE(host.busy());
}

// Two rally sessions meet in the loopback room and race with one computer racer to the end.
TEST_F(RelayTest, FriendRaceThroughTheRelayEndsAlikeOnBothSides) {
  QTemporaryDir home;
  auto hostDefaults = std::move(*UserDefaults::open(QStringLiteral("host"), home.path().toStdString()));
  auto guestDefaults = std::move(*UserDefaults::open(QStringLiteral("guest"), home.path().toStdString()));
  auto realClock = std::make_shared<SystemClock>();
  auto hostLink = std::make_unique<GameRelaySession>(realClock, relay.base());
  auto guestLink = std::make_unique<GameRelaySession>(realClock, relay.base());
  // The sessions take over their links below, so these plain pointers are what the test keeps for
  // reading ids and connection state. They hold as long as the sessions do.
  auto* hostRelay = hostLink.get();
  auto* guestRelay = guestLink.get();
  RallySession host(*hostDefaults, {}, realClock, std::move(hostLink), [] { return std::int64_t{77}; });
  RallySession guest(*guestDefaults, {}, realClock, std::move(guestLink));
  host.hostFriendRace();
  ASSERT_TRUE(QTest::qWaitFor([&] { return hostRelay->isConnected(); }, 20'000));
  guest.joinFriendRace(hostRelay->invitation()->toString());
  ASSERT_TRUE(QTest::qWaitFor([&] { return guest.peerReady() && host.members().size() == 2; }, 20'000));
  host.setNPCCount(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return guest.members().size() == 3; }, 20'000));
  // The guest's readiness travels over the relay, so the host waits to see it before it gets ready
  // itself and starts the countdown.
  guest.markReady();
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.readyPlayers().contains(guestRelay->participantID()); }, 20'000));
  host.markReady();
  host.startCountdown();
  ASSERT_TRUE(QTest::qWaitFor([&] { return guest.running(); }, 20'000));
  // A third member joins mid-race and forges the host's messages.
  GameRelaySession forger(realClock, relay.base());
  // Configured for the same game, so its messages are not turned away as another game's and only
  // their sender can give them away.
  forger.configure("radaRozev.v2", 0.05);
  forger.join(hostRelay->invitation()->toString().toStdString());
  ASSERT_TRUE(QTest::qWaitFor([&] { return forger.isConnected(); }, 20'000));
  const auto forge = [&] {
    // Built from the guest's own race, bodies and time, so it looks current. Only the positions
    // are wrong, 9 further along x, and a guest that took it would end up with other bodies than
    // the host.
    Rally::RallyFrame frame{guest.race(), guest.engine().bodies, guest.engine().elapsed, 0, true, true, 0, {}, {}};
    for (auto& body : frame.bodies) body.position.x += 9;
    forger.send("snapshot", encodeJSON(frame), false);
    Rally::RallyOffer offer;
    // A fresh race id: if the guest accepted this offer, its race() would no longer match the
    // host's at the end.
    offer.race = KestrelwoodCore::UUID::random();
    offer.setups = {Rally::RallySetup{}, Rally::RallySetup{}};
    offer.members = {"host", guestRelay->participantID()};
    offer.profiles = {{QStringLiteral("Forger"), std::nullopt}, {QStringLiteral("Guest"), std::nullopt}};
    offer.ready = {true, true};
    offer.stage = Rally::RallyStage::alpine;
    forger.send("world", encodeJSON(offer), false);
  };
  // The race ticks on both sides every 1/30 s until the host's race ends.
  QTimer ticker;
  ticker.setInterval(33);
  QObject::connect(&ticker, &QTimer::timeout, &host, [&] {
    host.step({13});
    guest.step({13});
    if (!host.engine().finished) forge();
  });
  ticker.start();
  // Both conditions are needed, as the guest learns of the end over the relay and may still be
  // running when the host has finished. The limit is four minutes of real time.
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.engine().finished && !guest.running(); }, 240'000)) << host.notice().toStdString();
  ticker.stop();
  // The notices have to agree unless the host's has already moved on to a racer having left, which
  // the guest need not show.
  ASSERT_TRUE(QTest::qWaitFor([&] { return guest.notice() == host.notice() || host.notice() == QStringLiteral("A racer left the lobby or race."); }, 20'000));
  EXPECT_FALSE(host.notice().isEmpty());
  EXPECT_EQ(guest.engine().winner, host.engine().winner);
  EXPECT_EQ(guest.race(), host.race());
  EXPECT_EQ(guest.engine().bodies, host.engine().bodies);
  EXPECT_EQ(guest.engine().stage, host.engine().stage);
}

}  // namespace

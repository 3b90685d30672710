/*
 * Runs the now-playing client against fake media players on a private D-Bus, with playerctl as an
 * independent second view and remote control. A fetch looks at the players on the bus, chooses one
 * and returns its item; a command then goes to the player chosen by the last fetch, so a fetch has
 * to come first. The client's calls are coroutines, and small helpers store their results where
 * the tests can wait for them while the event loop runs. Changes reach the client as signals that
 * may arrive late, so tests that alter a player repeat the fetch until the expected item appears.
 */
#include <QDBusConnection>
#include <QDBusMessage>
#include <QImage>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "app/audio/visualizer/MPRISNowPlayingClient.h"
#include "app/audio/visualizer/FakeMediaPlayer.h"
#include "app/platform/clocks/Clock.h"
#include "app/support/PrivateBus.h"
#include "app/support/TestProcesses.h"

using namespace Orvanta;
using namespace OrvantaTest;

namespace {

using FetchResult = std::optional<std::optional<SystemNowPlayingItem>>;

// The outer optional is filled when the fetch ends and the inner one only if there is an item, so
// "nothing is playing" can be told from "not finished". The result must outlive the coroutine,
// which writes through the pointer.
QCoro::Task<void> fetchInto(MPRISNowPlayingClient* client, FetchResult* result) {
  auto fetching = client->fetchNowPlaying();
  *result = co_await fetching;
}

// Leaves the optional empty until the client has answered, so a refused command differs from one
// still under way.
QCoro::Task<void> sendInto(MPRISNowPlayingClient* client, SystemNowPlayingCommand command, std::optional<bool>* sent) {
  auto sending = client->send(command);
  *sent = co_await sending;
}

class MPRISNowPlayingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Missing tools skip the test on a developer's machine but fail it under CI, where a skip
    // could go unnoticed.
    if (!privateBusToolsInstalled() || QStandardPaths::findExecutable(QStringLiteral("playerctl")).isEmpty()) {
      if (runsInCI()) FAIL() << "dbus-daemon, python3-dbus and playerctl are needed under CI";
      GTEST_SKIP() << "dbus-daemon, Debian's python3-dbus or playerctl is missing; scripts/setup installs them";
    }
    QProcess probe;
    // The modules belong to one particular interpreter, so the only real check is to import them
    // with it. A timeout and a failed start both make waitForFinished return false.
    probe.start(debianPython, {QStringLiteral("-c"), QStringLiteral("import dbus, gi")});
    if (!probe.waitForFinished(10000) || probe.exitCode() != 0) {
      if (runsInCI()) FAIL() << "python3-dbus is needed under CI";
      GTEST_SKIP() << "python3-dbus is not installed";
    }
    const QString address = bus_.start();
    ASSERT_FALSE(address.isEmpty()) << bus_.failure();
    // The connection is registered under this name, and TearDown has to close it by the same one.
    connection_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("mpris-test")));
    ASSERT_TRUE(connection_->isConnected());
    players_ = std::make_unique<FakeMediaPlayers>(address);
    client_ = std::make_unique<MPRISNowPlayingClient>(*connection_);
  }

  void TearDown() override {
    // The client works on the connection and goes first. Qt closes a named connection only once no
    // QDBusConnection object refers to it, so ours is dropped before the disconnect. After a skip
    // these pointers are still null and resetting them does nothing.
    client_.reset();
    players_.reset();
    connection_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("mpris-test"));
  }

  std::optional<SystemNowPlayingItem> fetch() {
    FetchResult result;
    // The task is kept in a variable until the wait is over, as the coroutine is still running
    // when the call returns.
    [[maybe_unused]] auto fetching = fetchInto(client_.get(), &result);
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 8000)) << "the fetch never ended";
    // A timeout is recorded as a failure and then looks like "no item" to the caller.
    return result ? *result : std::nullopt;
  }

  // Fetches until `wanted` holds; signals from the players may come a moment late.
  bool fetchUntil(const std::function<bool(const std::optional<SystemNowPlayingItem>&)>& wanted) {
    // Each check is a complete new fetch, which runs the event loop itself and so lets pending
    // signals in.
    return QTest::qWaitFor([&] { return wanted(fetch()); }, 8000);
  }

  bool send(SystemNowPlayingCommand command) {
    std::optional<bool> sent;
    [[maybe_unused]] auto sending = sendInto(client_.get(), command, &sent);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sent.has_value(); }, 5000));
    // False means either that the client refused or that no answer came within 5 seconds; the
    // second also records a failure.
    return sent.value_or(false);
  }

  // Declared first and so destroyed last, after everything that talks over the bus.
  PrivateBus bus_;
  std::unique_ptr<QDBusConnection> connection_;
  std::unique_ptr<FakeMediaPlayers> players_;
  std::unique_ptr<MPRISNowPlayingClient> client_;
};

TEST_F(MPRISNowPlayingTest, ReadsThePlayerAsPlayerctlDoesWithTitlesTrimmed) {
  EXPECT_FALSE(fetch()) << "no player, no item";
  ASSERT_TRUE(players_->start(QStringLiteral("alpha"), QStringLiteral("  Spaced Title \t"), QStringLiteral("Playing")));
  const auto item = fetch();
  ASSERT_TRUE(item);
  EXPECT_EQ(item->title, QStringLiteral("Spaced Title"));
  EXPECT_EQ(item->subtitle(), QStringLiteral("Test Artist \u00B7 Test Album"));
  EXPECT_EQ(item->isPlaying, true);
  EXPECT_FALSE(item->artworkData);
  EXPECT_EQ(players_->playerctl({QStringLiteral("-p"), QStringLiteral("alpha"), QStringLiteral("metadata"),
                                 QStringLiteral("xesam:title")}),
            QStringLiteral("Spaced Title"));
  // The choice is kept as the full bus name, not the short name that playerctl takes.
  EXPECT_EQ(client_->chosenPlayer(), QStringLiteral("org.mpris.MediaPlayer2.alpha"));
}

TEST_F(MPRISNowPlayingTest, ChoosesThePlayingPlayerElseTheOneThatChangedLast) {
  // The paused player is started first, so being first on the bus must not be enough to be chosen.
  ASSERT_TRUE(players_->start(QStringLiteral("alpha"), QStringLiteral("Alpha"), QStringLiteral("Paused")));
  ASSERT_TRUE(players_->start(QStringLiteral("beta"), QStringLiteral("Beta"), QStringLiteral("Playing")));
  const auto first = fetch();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->title, QStringLiteral("Beta"));
  // playerctl pauses beta: nobody plays, and beta changed last.
  ASSERT_TRUE(players_->playerctl({QStringLiteral("-p"), QStringLiteral("beta"), QStringLiteral("pause")}));
  // Until beta's change arrives, the paused alpha may still be taken.
  EXPECT_TRUE(fetchUntil([](const auto& item) {
    // The title alone would already match before the pause has arrived, so the item must also say
    // that it is not playing.
    return item && item->isPlaying == false && item->title == QStringLiteral("Beta");
  }));
  // alpha starts playing and is chosen.
  ASSERT_TRUE(players_->playerctl({QStringLiteral("-p"), QStringLiteral("alpha"), QStringLiteral("play")}));
  EXPECT_TRUE(fetchUntil([](const auto& item) { return item && item->title == QStringLiteral("Alpha"); }));
  EXPECT_EQ(fetch()->isPlaying, true);
}

TEST_F(MPRISNowPlayingTest, CommandsReachTheChosenPlayer) {
  ASSERT_TRUE(players_->start(QStringLiteral("alpha"), QStringLiteral("Alpha"), QStringLiteral("Paused")));
  ASSERT_TRUE(players_->start(QStringLiteral("beta"), QStringLiteral("Beta"), QStringLiteral("Playing")));
  // Only a fetch chooses a player, so before the first one a command has no target and returns
  // false.
  EXPECT_FALSE(send(SystemNowPlayingCommand::nextTrack)) << "no player chosen yet";
  ASSERT_TRUE(fetch());
  EXPECT_TRUE(send(SystemNowPlayingCommand::nextTrack));
  EXPECT_TRUE(send(SystemNowPlayingCommand::previousTrack));
  EXPECT_TRUE(send(SystemNowPlayingCommand::togglePlayPause));
  // The fake records its calls in order, so this shows that each command was mapped to its own
  // method and arrived once.
  EXPECT_EQ(players_->calls(QStringLiteral("beta")),
            (QStringList{QStringLiteral("Next"), QStringLiteral("Previous"), QStringLiteral("PlayPause")}));
  EXPECT_TRUE(players_->calls(QStringLiteral("alpha")).isEmpty());
  // beta started as Playing, so a single PlayPause leaves it paused.
  EXPECT_EQ(players_->playerctl({QStringLiteral("-p"), QStringLiteral("beta"), QStringLiteral("status")}),
            QStringLiteral("Paused"));
}

// The polling service over the real client: a player that never answers
// gives no item from itself and the loop goes on to see the other change.
TEST_F(MPRISNowPlayingTest, ASilentPlayerDoesNotStopThePolling) {
  ASSERT_TRUE(players_->start(QStringLiteral("aaa"), QStringLiteral("Silent"), QStringLiteral("Playing"), {},
                              QStringLiteral("silent")));
  // beta is paused while the silent player was started as playing. beta can therefore be shown
  // only if the player that does not answer is passed over.
  ASSERT_TRUE(players_->start(QStringLiteral("beta"), QStringLiteral("Beta"), QStringLiteral("Paused")));
  // The service takes ownership of its client, so it gets one of its own and the fixture's stays
  // for TearDown.
  auto client = std::make_unique<MPRISNowPlayingClient>(*connection_);
  SystemNowPlayingService service(std::move(client), std::make_shared<SystemClock>());
  service.startMonitoring();
  EXPECT_TRUE(QTest::qWaitFor([&] { return service.item() && service.item()->title == QStringLiteral("Beta"); }, 8000));
  auto retitle = QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.beta"),
                                                QStringLiteral("/org/mpris/MediaPlayer2"),
                                                QStringLiteral("org.orvanta.TestPlayer"), QStringLiteral("SetTitle"));
  retitle << QStringLiteral("Beta again");
  // The blocking call returns once the player has replied, so an error in the test interface shows
  // here and not as a timeout below.
  ASSERT_EQ(connection_->call(retitle, QDBus::Block, 5000).type(), QDBusMessage::ReplyMessage);
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return service.item() && service.item()->title == QStringLiteral("Beta again"); }, 10000));
  service.stopMonitoring();
}

TEST_F(MPRISNowPlayingTest, ArtworkOnlyFromLocalFiles) {
  // A listening server makes a request visible: a client that tried to load the cover would leave
  // a pending connection here.
  QTcpServer web;
  ASSERT_TRUE(web.listen(QHostAddress::LocalHost));
  const QString remote = QStringLiteral("http://127.0.0.1:%1/cover.png").arg(web.serverPort());
  ASSERT_TRUE(players_->start(QStringLiteral("alpha"), QStringLiteral("Remote"), QStringLiteral("Playing"), remote));
  const auto item = fetch();
  ASSERT_TRUE(item);
  EXPECT_FALSE(item->artworkData);
  EXPECT_TRUE(item->artwork.isNull());
  // Lets a connection that has just come in be registered; without this the check could pass too
  // early.
  QCoreApplication::processEvents();
  EXPECT_FALSE(web.hasPendingConnections()) << "an http artwork address was requested";

  QTemporaryDir folder;
  // The sides differ, so swapped width and height would be noticed below.
  QImage cover(20, 10, QImage::Format_RGB32);
  cover.fill(Qt::blue);
  const QString file = folder.filePath(QStringLiteral("cover.png"));
  ASSERT_TRUE(cover.save(file));
  ASSERT_TRUE(players_->start(QStringLiteral("beta"), QStringLiteral("Local"), QStringLiteral("Playing"),
                              QUrl::fromLocalFile(file).toString()));
  // Both players are playing at this point; pausing alpha leaves beta as the only one to choose.
  ASSERT_TRUE(players_->playerctl({QStringLiteral("-p"), QStringLiteral("alpha"), QStringLiteral("pause")}));
  EXPECT_TRUE(fetchUntil([](const auto& item) { return item && item->title == QStringLiteral("Local"); }));
  const auto local = fetch();
  ASSERT_TRUE(local && local->artworkData);
  EXPECT_EQ(local->artwork.size(), QSize(20, 10));
  EXPECT_FALSE(web.hasPendingConnections());
}

}  // namespace

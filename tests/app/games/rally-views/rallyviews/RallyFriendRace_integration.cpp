// A friend race between two processes through the loopback relay, each
// driving its own session through the rally views on the two-screen dummy X
// server: the host clicks "Race with friends", "Invite a friend" and "Copy
// invitation"; a child process of this test program pastes the link from the
// X clipboard and accepts it; the host's grid shows the guest (by name once
// its garage is shared). The host is
// ready; the guest sets three axles in its garage and saves, and the host's
// grid shows every racer in the garage again. Both click Ready, the host
// races with W held to a result that the guest shows too.
// The engine first: its `emit` comes before Qt's keyword of that name.
#include "app/games/rally-engine/RallyEngine.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

#include "app/created-modules/programs/programviews/SceneTestDoubles.h"
#include "app/games/rally-session/RallySession.h"
#include "app/games/rally-views/RallyCanvas.h"
#include "app/games/rally-views/RallyGarage.h"
#include "app/games/rally-views/RallyInviteView.h"
#include "app/games/rally-views/RallyWorkspace.h"
#include "app/games/relay/GameRelaySession.h"
#include "app/platform/Clock.h"
#include "app/platform/UserDefaults.h"
#include "app/support/DummyScreenChildRun.h"
#include "tests/app/games/relay/gamerelay/LoopbackRelay.h"

using namespace Orvanta;

namespace {

constexpr const char* friendScreenVariable = "ORVANTA_RALLY_FRIEND_RACE_ON_SCREEN";
constexpr const char* relayVariable = "ORVANTA_RALLY_FRIEND_RELAY";
constexpr const char* certificateVariable = "ORVANTA_RALLY_FRIEND_CERTIFICATE";
constexpr char resultMark[] = "RALLY-FRIEND-RESULT ";

// One player's program: its own settings, session, relay client and views.
struct Player {
  Player(const QUrl& relay, const QString& name) {
    defaults = std::move(*UserDefaults::open(QStringLiteral("rally"), home.path().toStdString()));
    session = std::make_unique<RallySession>(*defaults, RallySessionOptions{false, true}, clock,
                                             std::make_unique<GameRelaySession>(clock, relay));
    session->setProfileName(name);
    // Small: both processes draw their course with the software rasteriser.
    window.resize(560, 520);
    auto* layout = new QVBoxLayout(&window);
    workspace = new RallyWorkspace(*session, QStringLiteral("Rada Rozev"), clock, environment, &window);
    layout->addWidget(workspace);
    window.show();
  }

  template <typename T = QPushButton>
  T* find(QWidget* root, const char* name) const {
    return root ? root->findChild<T*>(QString::fromLatin1(name)) : nullptr;
  }
  void click(QWidget* root, const char* name) {
    auto* button = find(root, name);
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isEnabled()) << name;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  QString grid() const {
    auto* rows = find<QLabel>(workspace, "rallyStartingGrid");
    return rows && rows->isVisibleTo(workspace) ? rows->text() : QString();
  }
  QString result() const {
    const auto& engine = session->engine();
    return QStringLiteral("%1|%2|%3")
        .arg(session->notice(), QString::fromStdString(session->race().uuidString()))
        .arg(engine.winner.value_or(-1));
  }

  QTemporaryDir home;
  std::unique_ptr<UserDefaults> defaults;
  std::shared_ptr<SystemClock> clock = std::make_shared<SystemClock>();
  std::shared_ptr<OrvantaTest::FakeSceneEnvironment> environment = std::make_shared<OrvantaTest::FakeSceneEnvironment>();
  std::unique_ptr<RallySession> session;
  QWidget window;
  RallyWorkspace* workspace = nullptr;
};

TEST(RallyFriendRaceHost, InvitesSeesTheGuestAndRacesToAResultBothShow) {
  if (qEnvironmentVariableIsEmpty(friendScreenVariable)) GTEST_SKIP() << "started by RallyFriendRaceOnDummyScreens";
  OrvantaTest::LoopbackRelay relay;
  if (!relay.start()) GTEST_SKIP() << "openssl could not make a certificate";
  Player host(relay.base(), QStringLiteral("Host Hawk"));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.window));
  host.click(host.workspace, "rallyFriendsButton");
  ASSERT_NE(host.workspace->invitations(), nullptr);
  host.click(host.workspace->invitations(), "rallyInviteFriend");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        auto* copy = host.find(host.workspace->invitations(), "rallyCopyInvitation");
        return copy && copy->isVisibleTo(host.workspace->invitations());
      },
      20'000))
      << host.session->team()->statusText();
  QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
  host.click(host.workspace->invitations(), "rallyCopyInvitation");
  const QString link = QString::fromStdString(host.session->team()->invitationLink().value_or(""));
  ASSERT_EQ(QGuiApplication::clipboard()->text(), link);
  host.workspace->invitations()->close();

  QProcess guest;
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert(relayVariable, relay.base().toString());
  environment.insert(certificateVariable, relay.certificatePath());
  guest.setProcessEnvironment(environment);
  guest.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  guest.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=RallyFriendRaceGuest.*")});
  ASSERT_TRUE(guest.waitForStarted(20'000));
  const auto guestDone = [&] { return guest.state() == QProcess::NotRunning; };
  QString guestOutput;
  const auto guestLog = [&] {
    guestOutput += QString::fromUtf8(guest.readAllStandardOutput());
    return guestOutput.toStdString();
  };

  // Until its garage is shared the guest races under the host's placeholder name.
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.grid().count(QLatin1Char('\n')) == 1 || guestDone(); }, 40'000))
      << host.grid().toStdString();
  ASSERT_FALSE(guestDone()) << host.grid().toStdString() << guestLog();
  host.click(host.workspace, "rallyReady");
  ASSERT_TRUE(host.session->isLocalRacerReady());
  // The guest's saved setup reaches the host and sends everyone back to the garage.
  QString gridAfterSave;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto& setups = host.session->engine().setups;
        if (setups.size() == 2 && setups[1].axles == 3 && gridAfterSave.isEmpty()) gridAfterSave = host.grid();
        return !gridAfterSave.isEmpty() || guestDone();
      },
      40'000));
  EXPECT_EQ(gridAfterSave.count(QStringLiteral("In garage")), 2) << gridAfterSave.toStdString();
  EXPECT_TRUE(gridAfterSave.contains(QStringLiteral("Guest Gull"))) << gridAfterSave.toStdString();
  EXPECT_FALSE(gridAfterSave.contains(QStringLiteral("Ready"))) << gridAfterSave.toStdString();

  host.click(host.workspace, "rallyReady");
  auto* race = host.find(host.workspace, "rallyRace");
  ASSERT_TRUE(QTest::qWaitFor([&] { return race->isEnabled() || guestDone(); }, 40'000)) << host.grid().toStdString();
  ASSERT_FALSE(guestDone()) << guestLog();
  host.click(host.workspace, "rallyRace");
  ASSERT_TRUE(host.session->running());
  QKeyEvent press(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier);
  QApplication::sendEvent(host.workspace->canvas(), &press);
  // Both processes draw with the software rasteriser (under the sanitizers,
  // a few race seconds a minute): the race may take minutes.
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.session->engine().finished || guestDone(); }, 200'000))
      << host.session->engine().elapsed << " s raced, running " << host.session->running() << ", keys "
      << host.workspace->canvas()->heldKeys().size() << ", gap " << host.session->engine().bodies[0].position.z << " vs "
      << host.session->engine().bodies[1].position.z;
  const QString hostResult = host.result();
  EXPECT_TRUE(host.session->engine().finished);

  ASSERT_TRUE(QTest::qWaitFor(guestDone, 30'000));
  EXPECT_EQ(guest.exitCode(), 0);
  guestLog();
  const QString& output = guestOutput;
  const auto at = output.indexOf(QLatin1String(resultMark));
  ASSERT_GE(at, 0) << output.toStdString();
  EXPECT_EQ(output.mid(at + qsizetype(sizeof resultMark) - 1).section(QLatin1Char('\n'), 0, 0), hostResult);
}

// The guest's half, run only as the child of the test above.
TEST(RallyFriendRaceGuest, DISABLED_PastesJoinsTunesReadiesAndSeesTheResult) {
  const QString base = qEnvironmentVariable(relayVariable);
  if (base.isEmpty()) GTEST_SKIP() << "the guest runs as the host's child process";
  QFile pem(qEnvironmentVariable(certificateVariable));
  ASSERT_TRUE(pem.open(QIODevice::ReadOnly));
  // The loopback relay's certificate, trusted in this test process only.
  QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
  trusted.addCaCertificates(QSslCertificate::fromData(pem.readAll()));
  QSslConfiguration::setDefaultConfiguration(trusted);

  Player guest{QUrl(base), QStringLiteral("Guest Gull")};
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&guest.window));
  guest.click(guest.workspace, "rallyFriendsButton");
  auto* field = guest.find<QLineEdit>(guest.workspace->invitations(), "rallyInvitationField");
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::clipboard()->text().startsWith(QStringLiteral("https://")); }, 10'000));
  field->setFocus();
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(field->text().startsWith(QStringLiteral("https://"))) << field->text().toStdString();
  guest.click(guest.workspace->invitations(), "rallyAcceptInvitation");
  ASSERT_TRUE(QTest::qWaitFor([&] { return guest.session->peerReady(); }, 30'000))
      << guest.session->team()->statusText();
  guest.workspace->invitations()->close();

  ASSERT_TRUE(QTest::qWaitFor([&] { return guest.session->readyPlayers().contains("host"); }, 30'000));
  guest.click(guest.workspace, "rallyGarageButton");
  RallyGarage* garage = guest.workspace->garage();
  ASSERT_NE(garage, nullptr);
  auto* axles = guest.find<QSpinBox>(garage, "rallyAxles");
  ASSERT_NE(axles, nullptr);
  axles->stepUp();
  ASSERT_EQ(guest.session->setup().axles, 3);
  guest.click(garage, "rallySaveGarage");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !guest.workspace->garage(); }, 5'000)) << guest.session->notice().toStdString();
  // The host's world that carries the new setup (and sends every racer back to the garage).
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto& setups = guest.session->engine().setups;
        return setups.size() == 2 && setups[1].axles == 3;
      },
      30'000));
  guest.click(guest.workspace, "rallyReady");
  ASSERT_TRUE(QTest::qWaitFor([&] { return guest.session->running() || guest.session->engine().finished; }, 40'000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return guest.session->engine().finished && !guest.session->running(); }, 230'000))
      << guest.session->engine().elapsed;
  std::printf("%s%s\n", resultMark, guest.result().toUtf8().constData());
  std::fflush(stdout);
}

class RallyFriendRaceOnDummyScreens : public OrvantaTest::DummyScreensParentRun {};

TEST_F(RallyFriendRaceOnDummyScreens, TwoProcessesRaceThroughTheViews) {
  start(friendScreenVariable, {}, 233);
  if (IsSkipped() || HasFatalFailure()) return;
  OrvantaTest::runChildOnDummyScreens(server_, friendScreenVariable, QStringLiteral("RallyFriendRaceHost.*"), 1, 300'000);
}

}  // namespace

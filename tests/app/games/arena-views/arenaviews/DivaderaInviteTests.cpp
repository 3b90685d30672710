// The duel's invitation popover and the lobby's online status over a real
// relay client and the loopback relay, on a hand-driven clock: which
// controls each room state shows, and what the host reads when the relay
// never lets it into its room.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/created-modules/programs/views/ModuleSceneEnvironment.h"
#include "app/games/arena-session/DivaderaSession.h"
#include "app/games/arena-views/DivaderaWorkspace.h"
#include "app/games/relay/GameRelaySession.h"
#include "app/support/ManualClock.h"
#include "tests/app/games/relay/gamerelay/LoopbackRelay.h"

namespace {

using namespace Orvanta;

class InviteSceneEnvironment final : public ModuleSceneEnvironment {
 public:
  bool isKeyWindow(const QWidget&) const override { return true; }
  KestrelwoodCore::SystemThermalState thermalState() const override {
    return KestrelwoodCore::SystemThermalState::nominal;
  }
  bool reducesMotion() const override { return false; }
};

class DivaderaInviteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!relay.start()) GTEST_SKIP() << "openssl could not make a certificate";
  }
  std::unique_ptr<DivaderaSession> player() {
    return std::make_unique<DivaderaSession>(clock, std::make_unique<GameRelaySession>(clock, relay.base()));
  }
  // Opens the popover the way the header's "Invite a friend" does.
  static QWidget* openInvite(DivaderaWorkspace& workspace) {
    auto* invite = workspace.findChild<QPushButton*>(QStringLiteral("divaderaInviteafriend"));
    if (!invite) return nullptr;
    invite->click();
    return workspace.findChild<QWidget*>(QStringLiteral("divaderaInvite"));
  }
  // The popover's buttons and field a player sees, in order.
  static std::string shown(QWidget& view) {
    QStringList names;
    for (auto* child : view.findChildren<QWidget*>()) {
      if (!child->isVisibleTo(&view)) continue;
      if (auto* button = qobject_cast<QPushButton*>(child)) names << button->text();
      if (qobject_cast<QLineEdit*>(child)) names << QStringLiteral("field");
    }
    return names.join(QStringLiteral(" | ")).toStdString();
  }
  static std::string label(QWidget& in, const char* name) {
    auto* found = in.findChild<QLabel*>(QString::fromLatin1(name));
    return found ? found->text().toStdString() : "(none)";
  }

  OrvantaTest::LoopbackRelay relay;
  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();
  std::shared_ptr<InviteSceneEnvironment> environment = std::make_shared<InviteSceneEnvironment>();
};

const std::string noRoom = "Create invitation | field | Join duel";
const std::string endedUnlet = "Team session ended. The game relay did not let this side into the room in time.";

// A host whose socket the relay accepts but never lets in: the popover shows
// the room's "Leave room" while it waits, and at the deadline both it and
// the lobby's status line say that the session ended.
TEST_F(DivaderaInviteTest, AHostNeverLetInIsToldTheSessionEnded) {
  auto host = player();
  DivaderaWorkspace workspace(*host, clock, environment);
  workspace.show();
  QWidget* view = openInvite(workspace);
  ASSERT_TRUE(view);
  EXPECT_EQ(shown(*view), noRoom);
  EXPECT_EQ(label(*view, "divaderaInviteStatus"), "Play with a friend in the same world.");

  relay.holdReady = true;
  view->findChild<QPushButton*>()->click();  // "Create invitation"
  ASSERT_TRUE(QTest::qWaitFor([&] { return relay.members().size() == 1; }, 20'000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return host->team().hasRoom(); }, 20'000));
  EXPECT_EQ(shown(*view), "Leave room");
  const int leastWidth = workspace.minimumSizeHint().width();

  clock->advance(GameRelaySession::handshakeSeconds);
  EXPECT_EQ(label(*view, "divaderaInviteStatus"), endedUnlet);
  EXPECT_EQ(shown(*view), noRoom);
  EXPECT_EQ(label(workspace, "divaderaOnlineStatus"), endedUnlet) << "the lobby still waits for a friend";
  // The relay's long line wraps inside the lobby's row: the arena keeps the
  // width that fits its window.
  EXPECT_EQ(workspace.minimumSizeHint().width(), leastWidth);
  workspace.resize(leastWidth, workspace.heightForWidth(leastWidth));
  QApplication::processEvents();
  const QLabel& status = workspace.onlineStatus();
  EXPECT_LE(status.geometry().right(), status.parentWidget()->width());
  EXPECT_GE(status.height(), status.heightForWidth(status.width())) << "the wrapped line is cut";

  // Let in at once, the host's view goes on to the link when the connection opens.
  relay.holdReady = false;
  view->findChild<QPushButton*>()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return host->team().invitationLink().has_value(); }, 20'000));
  EXPECT_EQ(shown(*view), "Copy invitation | Leave room");
  EXPECT_EQ(label(workspace, "divaderaOnlineStatus"), "Waiting for friend to ready");
  for (auto* button : view->findChildren<QPushButton*>())
    if (button->text() == QStringLiteral("Leave room")) button->click();
  EXPECT_EQ(shown(*view), noRoom);
}

// A guest whose connection is still opening sees only "Leave room".
TEST_F(DivaderaInviteTest, AGuestWhoseConnectionOpensSeesLeaveRoomOnly) {
  auto host = player();
  host->host();
  ASSERT_TRUE(QTest::qWaitFor([&] { return host->team().invitationLink().has_value(); }, 20'000));
  auto guest = player();
  DivaderaWorkspace workspace(*guest, clock, environment);
  workspace.show();
  QWidget* view = openInvite(workspace);
  ASSERT_TRUE(view);
  relay.holdReady = true;
  guest->join(QString::fromStdString(*host->team().invitationLink()));
  ASSERT_TRUE(guest->team().hasRoom());
  EXPECT_FALSE(guest->team().isConnected());
  EXPECT_EQ(shown(*view), "Leave room");
  ASSERT_TRUE(QTest::qWaitFor([&] { return relay.members().size() == 2; }, 20'000));
  relay.releaseReady();
  ASSERT_TRUE(QTest::qWaitFor([&] { return guest->team().isConnected(); }, 20'000));
  EXPECT_EQ(shown(*view), "Leave room");
}

}  // namespace

// The controller against the real fan helper as a child process, over the
// helper's fake hwmon tree (root only, as the helper is): a boost forces the
// fans, heartbeats keep it, Return to Automatic hands them back, and a
// killed helper leaves the lost state.
#include "app/support/TestProcesses.h"
#include "core/fanboost/FakeFanTree.h"
#include "core/fanhelper/FanHelperProcess.h"
#include "core/platform/HwmonFanHardware.h"
#include "tests/app/system/fanboostcontrol/FanBoostControlFixture.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;

// Runs the fan controller in this process against the fan helper in a child process, both working
// on one fake hwmon tree. SetUp writes the helper's settings, starts it and waits for its socket.
// makeOnTree then builds a controller that reads fan speeds from the tree directly, over defaults
// that hold the same socket path. The tests move the fixture's clock by hand and check the outcome
// from two sides: the controller's status and the pwm attributes in the tree.
class FanBoostWithTheHelper : public FanBoostControlTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) {
      if (runsInCI()) FAIL() << "the helper's tests run as root in CI";
      GTEST_SKIP() << "the fan helper runs only as root";
    }
    FanBoostControlTest::SetUp();
    tree.write("helper.conf", "");
    ::chmod((tree.root() / "helper.conf").c_str(), 0600);
    helperSocket = tree.root() / "helper.sock";
    defaults->set(fanBoostHelperSocketKey, QString::fromStdString(helperSocket.string()));
    // /proc/self/exe resolves to this test binary, so the helper is told that the running test is
    // its application.
    helper = std::make_unique<HelperProcess>(std::vector<std::string>{
        "--config", (tree.root() / "helper.conf").string(), "--socket", helperSocket.string(), "--journal-folder",
        (tree.root() / "journal").string(), "--sysfs-root", tree.root().string(), "--application",
        std::filesystem::read_symlink("/proc/self/exe").string(), "--group", "root", "--lease-seconds", "5",
        "--tick-ms", "50"});
    // Waits for the socket file, so that no test body starts before the helper has created it.
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(helperSocket); }, 5s));
  }
  Orvanta::FanBoostController& makeOnTree() {
    Orvanta::FanBoostController::Platform platform;
    // The lambda holds its own copy of the root path and builds a new hardware object per read; a
    // failed read becomes nullopt.
    platform.readFans = [root = tree.root()]() -> std::optional<std::vector<KestrelwoodCore::FanSpeed>> {
      KestrelwoodCore::HwmonFanHardware hardware(root, root / "unused");
      auto read = hardware.readFans();
      if (!read) return std::nullopt;
      return std::move(*read);
    };
    platform.registration = registration;
    platform.clock = clock;
    platform.helperUID = 0;
    controller = std::make_unique<Orvanta::FanBoostController>(*defaults, std::move(platform));
    // With setChips(90, 50) a threshold of 80 is crossed by the CPU alone, since the GPU stays 30
    // degrees below it.
    controller->setCPUThreshold(80);
    controller->setGPUThreshold(80);
    return *controller;
  }
  bool fansForced() const { return tree.attribute("pwm1_enable") == 1 && tree.attribute("pwm2_enable") == 1; }
  // The two channels have different automatic modes, 5 and 2, so a hand-back that wrote one mode
  // to both would fail here.
  bool fansAutomatic() const { return tree.attribute("pwm1_enable") == 5 && tree.attribute("pwm2_enable") == 2; }

  FakeFanTree tree;
  std::filesystem::path helperSocket;
  // Declared after the tree, so it is destroyed before the tree it works on.
  std::unique_ptr<HelperProcess> helper;
};

TEST_F(FanBoostWithTheHelper, ABoostForcesTheFansAndReturnHandsThemBack) {
  tree.setChips(90, 50);
  auto& boost = makeOnTree();
  boost.enableFanBoost();
  ASSERT_TRUE(settled([&] { return boost.status().boosting && !boost.busy(); })) << boost.error().value_or("").toStdString();
  EXPECT_TRUE(fansForced());
  EXPECT_EQ(boost.status().fans.size(), 2U);
  clock->advance(5);
  ASSERT_TRUE(settled([&] { return !boost.busy() && boost.status().enabled; }));
  boost.returnToAutomatic();
  ASSERT_TRUE(settled([&] { return !boost.busy() && !boost.status().enabled && !boost.status().restorationPending; }))
      << boost.error().value_or("").toStdString();
  EXPECT_TRUE(fansAutomatic());
  EXPECT_FALSE(boost.hasHeartbeat());
}

TEST_F(FanBoostWithTheHelper, AKilledHelperLeavesTheLostState) {
  tree.setChips(90, 50);
  auto& boost = makeOnTree();
  boost.enableFanBoost();
  ASSERT_TRUE(settled([&] { return boost.status().boosting && !boost.busy(); }));
  // SIGKILL cannot be caught, so the helper gets no chance to hand the fans back before it ends.
  helper->signal(SIGKILL);
  helper->waitForExit();
  // The next heartbeat finds the helper gone.
  clock->advance(5);
  ASSERT_TRUE(settled([&] { return boost.error() == FanBoostText::lostConnection; }));
  EXPECT_FALSE(boost.status().enabled);
  EXPECT_TRUE(boost.status().restorationPending);
  EXPECT_TRUE(boost.status().boosting) << "boosting as it was";
  EXPECT_TRUE(boost.status().fans.empty());
  EXPECT_FALSE(boost.busy());
  EXPECT_FALSE(boost.hasHeartbeat());
}

}  // namespace
}  // namespace OrvantaTest

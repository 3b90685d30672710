/*
 * Runs the fan hardware class against a fake hwmon tree on disk, so reading, forcing and restoring
 * two fans can be checked without a real device. A test sets attributes in the tree, calls the
 * class, then reads the attributes and the saved-modes file back. The fixture builds a new
 * hardware object per call, so only files carry state from one call to the next. A test that
 * expects modes to be saved must create the state folder first.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "core/AtomicFile.h"
#include "core/JSONWriter.h"
#include "core/fanboost/FakeFanTree.h"
#include "core/platform/HwmonFanHardware.h"

using namespace KestrelwoodCore;
using Error = FanBoostHardwareError;

namespace {

class HwmonFanHardwareTest : public testing::Test {
 protected:
  // The user id is a callback that reads `euid`, so a test drops root just by assigning the field.
  // The lambda holds `this`, so the returned object must not outlive the fixture.
  HwmonFanHardware hardware() { return HwmonFanHardware(tree.root(), modesFile(), [this] { return euid; }); }
  std::filesystem::path modesFile() const { return tree.root() / "state" / "automatic-fan-modes.json"; }
  // Leaves the fans as setMaximum would, but writes no modes file and needs no root, so
  // restoration can be tested without a saved mode.
  void forceBothFans() {
    for (const char* name : {"pwm1_enable", "pwm2_enable"}) tree.setAttribute(name, 1);
    for (const char* name : {"pwm1", "pwm2"}) tree.setAttribute(name, 255);
  }

  // Starts with modes 5 and 2 and duty cycles 100 and 90, which the expectations below rely on.
  FakeFanTree tree;
  uid_t euid = 0;
};

}  // namespace

TEST_F(HwmonFanHardwareTest, ReadsTheTwoFansOfThePwmDevice) {
  // Duty cycles run to 255, so 100 on a 5000 RPM fan gives a target of about 1960.8, and 90 on a
  // 5200 RPM fan about 1835.3.
  const auto fans = hardware().readFans();
  ASSERT_TRUE(fans.has_value());
  // The target is the maximum scaled by the duty cycle.
  EXPECT_EQ(*fans, (std::vector<FanSpeed>{{0, 2000, 1200, 5000, 5000.0 * 100 / 255, false},
                                          {1, 2100, 1300, 5200, 5200.0 * 90 / 255, false}}));
}

TEST_F(HwmonFanHardwareTest, ModesMapOntoManualAndAutomatic) {
  // Mode 1 follows the duty cycle: 128 gives about 2509.8 RPM. Mode 0 counts as full speed
  // whatever the duty, so 10 still gives 5000. Modes 2 and 5 are automatic, where 51 is a fifth of
  // 255 and gives 1000.
  const struct {
    long mode, duty;
    bool manual;
    double target;
  } cases[] = {{1, 255, true, 5000}, {1, 128, true, 5000.0 * 128 / 255}, {0, 10, true, 5000}, {2, 0, false, 0},
               {5, 51, false, 1000}};
  for (const auto& c : cases) {
    tree.setAttribute("pwm1_enable", c.mode);
    tree.setAttribute("pwm1", c.duty);
    const auto fans = hardware().readFans();
    ASSERT_TRUE(fans.has_value()) << c.mode;
    EXPECT_EQ(fans->at(0).manual, c.manual) << c.mode;
    EXPECT_DOUBLE_EQ(fans->at(0).targetRPM, c.target) << c.mode;
  }
}

TEST_F(HwmonFanHardwareTest, OnlyADeviceWithTwoFansAndWritablePwmCounts) {
  // Root can write a 0444 file anyway, so when run as root the last case passes only if the mode
  // bits themselves are looked at.
  const struct {
    const char* what;
    std::function<void(const FakeFanTree&)> change;
  } cases[] = {
      {"a third fan", [](const FakeFanTree& t) { t.write(std::string(FakeFanTree::fanDevice) + "/fan3_input", "900\n"); }},
      {"no second fan", [](const FakeFanTree& t) { std::filesystem::remove(t.attributePath("fan2_input")); }},
      {"no pwm2_enable", [](const FakeFanTree& t) { std::filesystem::remove(t.attributePath("pwm2_enable")); }},
      {"read-only pwm1", [](const FakeFanTree& t) { ::chmod(t.attributePath("pwm1").c_str(), 0444); }},
  };
  for (const auto& c : cases) {
    // A new tree per case keeps the changes from adding up.
    FakeFanTree changed;
    c.change(changed);
    // User id 0 rules out a refusal for lack of root, so `unsupported` can only come from the
    // device itself.
    HwmonFanHardware device(changed.root(), changed.root() / "modes.json", [] { return 0u; });
    EXPECT_EQ(device.fanDevice(), std::nullopt) << c.what;
    EXPECT_EQ(device.readFans().error(), Error::unsupported) << c.what;
    EXPECT_EQ(device.setMaximum().error(), Error::unsupported) << c.what;
    EXPECT_EQ(device.restoreAutomatic().error(), Error::unsupported) << c.what;
  }
  // The unchanged tree is accepted, which ties the refusals above to the changes.
  EXPECT_EQ(hardware().fanDevice(), tree.root() / FakeFanTree::fanDevice);
}

TEST_F(HwmonFanHardwareTest, ImplausibleValuesAreInvalidReadings) {
  // A null text removes the attribute. 256 is one past the top duty cycle. A missing fan1_min is a
  // bad reading, while a missing fan2_input in the test above means no usable device.
  const struct {
    const char* attribute;
    const char* text;
  } cases[] = {{"fan1_min", nullptr}, {"fan1_min", "0\n"}, {"fan2_max", "12000\n"}, {"pwm1", "256\n"},
               {"pwm2_enable", "-1\n"}, {"fan1_input", "fast\n"}};
  for (const auto& c : cases) {
    FakeFanTree changed;
    const auto path = changed.attributePath(c.attribute);
    if (c.text == nullptr) {
      std::filesystem::remove(path);
    } else {
      changed.write(std::filesystem::relative(path, changed.root()), c.text);
    }
    HwmonFanHardware device(changed.root(), changed.root() / "modes.json");
    EXPECT_EQ(device.readFans().error(), Error::invalidReading) << c.attribute << " " << (c.text ? c.text : "(none)");
  }
}

TEST_F(HwmonFanHardwareTest, SetMaximumSavesTheAutomaticModesFirstThenForces) {
  std::filesystem::create_directories(modesFile().parent_path());
  ASSERT_TRUE(hardware().setMaximum().has_value());
  for (const char* name : {"pwm1_enable", "pwm2_enable"}) EXPECT_EQ(tree.attribute(name), 1) << name;
  for (const char* name : {"pwm1", "pwm2"}) EXPECT_EQ(tree.attribute(name), 255) << name;
  const auto saved = readRegularFile(modesFile());
  ASSERT_TRUE(saved.has_value());
  // These are the modes from before the forcing. Saved afterwards they would both be 1, and
  // nothing would tell which automatic mode to go back to.
  EXPECT_EQ(*saved, R"({"pwm1_enable":5,"pwm2_enable":2})");
  struct stat info {};
  ASSERT_EQ(::stat(modesFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(std::ranges::all_of(*hardware().readFans(), &FanSpeed::isForcedToMaximum));
}

TEST_F(HwmonFanHardwareTest, SetMaximumTouchesNothingWhenTheModesCannotBeSaved) {
  // No folder for the state file.
  EXPECT_EQ(hardware().setMaximum().error(), Error::unavailable);
  // The save comes before the first write to a fan, so a failed save leaves both fans automatic
  // instead of forced with no record.
  EXPECT_EQ(tree.attribute("pwm1_enable"), 5);
  EXPECT_EQ(tree.attribute("pwm1"), 100);
}

TEST_F(HwmonFanHardwareTest, WritingNeedsRoot) {
  euid = 1000;
  // With the folder in place, `rejected` cannot be mixed up with the `unavailable` of a failed
  // save.
  std::filesystem::create_directories(modesFile().parent_path());
  EXPECT_EQ(hardware().setMaximum().error(), Error::rejected);
  forceBothFans();
  EXPECT_EQ(hardware().restoreAutomatic().error(), Error::rejected);
  EXPECT_FALSE(std::filesystem::exists(modesFile()));
  EXPECT_EQ(tree.attribute("pwm1_enable"), 1);
}

TEST_F(HwmonFanHardwareTest, RestoreBringsBackTheSavedModesOrTheDefault) {
  std::filesystem::create_directories(modesFile().parent_path());
  ASSERT_TRUE(hardware().setMaximum().has_value());
  ASSERT_TRUE(hardware().restoreAutomatic().has_value());
  // Mode 5 shows that the saved file was used; the default would have given 2, which is also what
  // pwm2 had.
  EXPECT_EQ(tree.attribute("pwm1_enable"), 5);
  EXPECT_EQ(tree.attribute("pwm2_enable"), 2);
  // The duty cycle is left as it is: the mode alone hands a fan back.
  EXPECT_EQ(tree.attribute("pwm1"), 255);

  // Without saved modes (or with a corrupt file) the default automatic mode.
  for (const char* contents : {static_cast<const char*>(nullptr), "{corrupt", R"({"pwm1_enable":1})"}) {
    // The last text is valid JSON, but mode 1 is manual and so no mode to hand a fan back to; it
    // ends in the default like a missing file.
    std::filesystem::remove(modesFile());
    if (contents) {
      ASSERT_TRUE(writeFileAtomically(modesFile(), contents).has_value());
    }
    // Each round has to start forced, because an automatic channel is left alone and would prove
    // nothing.
    forceBothFans();
    ASSERT_TRUE(hardware().restoreAutomatic().has_value());
    EXPECT_EQ(tree.attribute("pwm1_enable"), 2) << (contents ? contents : "(no file)");
  }

  // A channel already automatic is left in its mode.
  tree.setAttribute("pwm1_enable", 3);
  tree.setAttribute("pwm2_enable", 1);
  ASSERT_TRUE(hardware().restoreAutomatic().has_value());
  EXPECT_EQ(tree.attribute("pwm1_enable"), 3);
}

TEST_F(HwmonFanHardwareTest, RestoreStillHandsBackTheOtherFanWhenOneFails) {
  forceBothFans();
  // pwm1_enable becomes a link: it still counts as writable, but no write
  // through it is followed.
  const auto target = tree.root() / "elsewhere";
  tree.write("elsewhere", "1\n");
  std::filesystem::remove(tree.attributePath("pwm1_enable"));
  std::filesystem::create_symlink(target, tree.attributePath("pwm1_enable"));
  // The error must not cut the work short: stopping at the first channel would leave the second
  // fan at full speed.
  EXPECT_FALSE(hardware().restoreAutomatic().has_value());
  EXPECT_EQ(tree.attribute("pwm2_enable"), 2);
  EXPECT_EQ(readRegularFile(target), "1\n");
}

TEST_F(HwmonFanHardwareTest, ChipsComeFromTheSameTree) {
  // 71.5 is exact in binary, so plain equality shows that the fraction survives the trip through
  // the files.
  tree.setChips(71.5, 64);
  const auto reading = hardware().readChips();
  EXPECT_EQ(reading.cpuCelsius, 71.5);
  EXPECT_EQ(reading.gpuCelsius, 64.0);
}

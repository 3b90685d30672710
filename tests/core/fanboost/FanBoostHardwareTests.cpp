/*
 * Runs the fan hardware layer against an in-memory controller, so its reads, writes and failures
 * can be checked without real fans. Calls that are not writes go to the sensors' fake connection;
 * a write is logged, may be refused, and otherwise lands in the key map that later reads use.
 * FakeFanController fills that map, and each hardware() call builds a new device over the same
 * shared state, so a test can write through one device and check through another. The write log
 * and the connection counters show how far an operation got before it failed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>

#include "core/FanBoostHardware.h"
#include "core/support/FakeSMC.h"

using namespace KestrelwoodCore;
using Error = FanBoostHardwareError;

namespace {

// Dereferences the parse result unchecked, so the text must be a valid four-character code.
FourCharCode code(const std::string& text) { return *FourCharCode::parse(text); }

// The sensors' fake controller answers describe and read; this adds writes.
struct FakeSMCWrites {
  // Refused writes appear here too, because the key is logged before the refusal is decided.
  std::vector<std::string> keys;  // in order
  // A write to one of these keys is answered with a failure result and leaves the stored value as
  // it was.
  std::set<std::string> refused;
  // Runs after the new value is stored, so it can replace it and imitate a controller that accepts
  // a write but does not keep it.
  std::function<void(FakeSMCState&, const std::string&)> afterWrite;
};

class WritableSMCConnection final : public SMCConnection {
 public:
  WritableSMCConnection(std::shared_ptr<FakeSMCState> state, std::shared_ptr<FakeSMCWrites> writes)
      : inner_(state), state_(std::move(state)), writes_(std::move(writes)) {}

  SMCPlatformReply callStructMethod(std::uint32_t selector, const SMCCallRecord& input) override {
    // Everything but a write is passed on unchanged, so reads see whatever earlier writes stored
    // in the shared state.
    if (input.command() != static_cast<std::uint8_t>(SMCCommand::writeKey)) {
      return inner_.callStructMethod(selector, input);
    }
    const auto key = input.key().text();
    writes_->keys.push_back(key);
    // The call status is 0 even for a refused key. The refusal travels only in the result byte of
    // the returned record, so a caller that checked the status alone would miss it.
    SMCPlatformReply reply{.status = 0, .outputSize = SMCCallRecord::size, .output = input};
    if (writes_->refused.contains(key)) {
      reply.output.setResult(0x86);
      return reply;
    }
    // Only the first dataSize bytes of the value field belong to the key. Storing more would give
    // a one-byte mode key the wrong length on the next read.
    const auto bytes = input.valueBytes().first(input.dataSize());
    // Replaces the value bytes only; the type registered for the key stays.
    state_->keys[input.key().value].value.assign(bytes.begin(), bytes.end());
    if (writes_->afterWrite) writes_->afterWrite(*state_, key);
    return reply;
  }

 private:
  // Must stay declared before state_: members are initialised in declaration order, and inner_
  // copies the pointer that state_ then moves from.
  FakeSMCConnection inner_;
  std::shared_ptr<FakeSMCState> state_;
  std::shared_ptr<FakeSMCWrites> writes_;
};

class WritableSMCTransport final : public SMCTransport {
 public:
  WritableSMCTransport(std::shared_ptr<FakeSMCState> state, std::shared_ptr<FakeSMCWrites> writes)
      : state_(std::move(state)), writes_(std::move(writes)) {}
  // Each open makes a new connection over the same state and log, so written values outlast the
  // connection that wrote them.
  std::expected<std::unique_ptr<SMCConnection>, SMCError> open() override {
    if (state_->openError) return std::unexpected(*state_->openError);
    return std::make_unique<WritableSMCConnection>(state_, writes_);
  }

 private:
  std::shared_ptr<FakeSMCState> state_;
  std::shared_ptr<FakeSMCWrites> writes_;
};

// Two automatic fans on a supported model, run as root.
struct FakeFanController {
  FakeFanController() {
    setByte("FNum", 2);
    setFan(0, 1800, 1200, 5000, 0, 0);
    setFan(1, 1900, 1300, 5200, 0, 0);
  }

  void setByte(const std::string& key, std::uint8_t value) {
    smc->keys[code(key).value] = FakeSMCKey{smcTypeUInt8, {value}};
  }
  // Mode 0 means automatic and 1 manual. Nothing is checked here, so tests can also store
  // implausible values.
  void setFan(int index, float actual, float minimum, float maximum, float target, std::uint8_t mode) {
    const std::string fan = "F" + std::to_string(index);
    smc->setFloat(code(fan + "Ac"), actual);
    smc->setFloat(code(fan + "Mn"), minimum);
    smc->setFloat(code(fan + "Mx"), maximum);
    smc->setFloat(code(fan + "Tg"), target);
    setByte(fan + "Md", mode);
  }
  // The key must already hold at least four bytes, as the span is taken over them without a check.
  float floatKey(const std::string& key) {
    const auto& value = smc->keys[code(key).value].value;
    return floatFromLittleEndian(std::span<const std::uint8_t, 4>(value.data(), 4));
  }

  // The lambdas capture this fixture, so the device must not outlive it. They return the current
  // model and user ID, which lets a test change either one between devices. The temperature sensor
  // shares the transport and so reads the same keys.
  FanBoostHardware hardware() {
    FanBoostPlatform platform;
    platform.transport = std::make_shared<WritableSMCTransport>(smc, writes);
    platform.machineModel = [this] { return model; };
    platform.effectiveUserID = [this] { return euid; };
    return FanBoostHardware(platform, SMCChipTemperatureSensor(true, platform.transport));
  }

  std::shared_ptr<FakeSMCState> smc = std::make_shared<FakeSMCState>();
  std::shared_ptr<FakeSMCWrites> writes = std::make_shared<FakeSMCWrites>();
  std::optional<std::string> model = "MacBookPro18,2";
  uid_t euid = 0;
};

// The test framework builds a new fixture for each test, so keys, refusals and counters never
// carry over.
class FanBoostHardwareTest : public testing::Test, public FakeFanController {};

}  // namespace

TEST(FanBoostHardwareDecode, TypesSizesAndRanges) {
  const auto flt = [](float value) { return littleEndianBytes(value); };
  const std::uint8_t two[] = {2};
  EXPECT_EQ(FanBoostHardware::decode(smcTypeUInt8, two), 2.0);
  EXPECT_EQ(FanBoostHardware::decode(smcTypeFloat, flt(4200.5f)), 4200.5);
  EXPECT_EQ(FanBoostHardware::decode(smcTypeFloat, flt(20000.0f)), 20000.0);
  EXPECT_EQ(FanBoostHardware::decode(smcTypeFloat, flt(0.0f)), 0.0);
  // 20000 is accepted above, so 20000.5 pins the upper limit as inclusive. Zero is accepted as
  // well, while -1 is not.
  for (const float bad : {20000.5f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(FanBoostHardware::decode(smcTypeFloat, flt(bad)), std::nullopt) << bad;
  }
  const auto bytes = flt(100.0f);
  // Size and type must agree: three bytes are no float and four bytes are no single-byte integer.
  // The ui16 value has a fitting size but is refused for its type.
  EXPECT_EQ(FanBoostHardware::decode(smcTypeFloat, std::span(bytes).first(3)), std::nullopt);
  EXPECT_EQ(FanBoostHardware::decode(smcTypeUInt8, bytes), std::nullopt);
  EXPECT_EQ(FanBoostHardware::decode(FourCharCode("ui16"), std::span(bytes).first(2)), std::nullopt);
}

TEST_F(FanBoostHardwareTest, ReadsBothFans) {
  const auto fans = hardware().readFans();
  ASSERT_TRUE(fans.has_value());
  EXPECT_EQ(*fans, (std::vector<FanSpeed>{{0, 1800, 1200, 5000, 0, false}, {1, 1900, 1300, 5200, 0, false}}));
  // Every connection that was opened must also have been closed.
  EXPECT_EQ(smc->opened, smc->closed);
}

TEST_F(FanBoostHardwareTest, OnlyTheFourModelsAreSupportedAndNothingIsOpenedOtherwise) {
  // The near misses show that the whole model name must match: another suffix, a missing suffix, a
  // trailing space, and no name at all.
  for (const std::optional<std::string>& other :
       {std::optional<std::string>("MacBookPro18,5"), std::optional<std::string>("MacBookPro18"),
        std::optional<std::string>("MacBookPro18,1 "), std::optional<std::string>()}) {
    model = other;
    auto device = hardware();
    EXPECT_EQ(device.readFans().error(), Error::unsupported);
    EXPECT_EQ(device.setMaximum().error(), Error::unsupported);
    EXPECT_EQ(device.restoreAutomatic().error(), Error::unsupported);
  }
  EXPECT_EQ(smc->opened, 0);
  model = "MacBookPro18,4";
  // The supported model now gets as far as opening the controller, so the open error surfaces as
  // unavailable instead of unsupported.
  smc->openError = SMCError::serviceUnavailable;
  EXPECT_EQ(hardware().readFans().error(), Error::unavailable);
}

TEST_F(FanBoostHardwareTest, ImplausibleReadingsAreRefused) {
  // The error tells the causes apart: a fan count other than two is unsupported, a value that was
  // read but makes no sense is an invalid reading, and a key the controller does not have is
  // rejected.
  const struct {
    const char* what;
    std::function<void(FakeFanController&)> change;
    Error error;
  } cases[] = {
      {"one fan", [](auto& t) { t.setByte("FNum", 1); }, Error::unsupported},
      {"three fans", [](auto& t) { t.setByte("FNum", 3); }, Error::unsupported},
      {"mode byte 2", [](auto& t) { t.setByte("F1Md", 2); }, Error::invalidReading},
      {"a two-byte key", [](auto& t) { t.smc->keys[code("F0Ac").value].value = {1, 2}; }, Error::invalidReading},
      {"a missing key", [](auto& t) { t.smc->keys.erase(code("F1Mx").value); }, Error::rejected},
      {"maximum above 10000", [](auto& t) { t.smc->setFloat(code("F0Mx"), 10001); }, Error::invalidReading},
  };
  for (const auto& c : cases) {
    FakeFanController fresh;
    c.change(fresh);
    EXPECT_EQ(fresh.hardware().readFans().error(), c.error) << c.what;
  }
}

TEST_F(FanBoostHardwareTest, SetMaximumWritesTargetModeTargetPerFanAndVerifies) {
  ASSERT_TRUE(hardware().setMaximum().has_value());
  // Each fan gets its target before the switch to manual and once more after it, and fan 0 is
  // finished before fan 1 starts.
  EXPECT_EQ(writes->keys, (std::vector<std::string>{"F0Tg", "F0Md", "F0Tg", "F1Tg", "F1Md", "F1Tg"}));
  EXPECT_EQ(floatKey("F0Tg"), 5000.0f);
  EXPECT_EQ(floatKey("F1Tg"), 5200.0f);
  const auto fans = hardware().readFans();
  EXPECT_TRUE(std::ranges::all_of(*fans, &FanSpeed::isForcedToMaximum));
}

TEST_F(FanBoostHardwareTest, ModeAlreadyManualIsNotWrittenAgain) {
  setFan(0, 1800, 1200, 5000, 3000, 1);
  ASSERT_TRUE(hardware().setMaximum().has_value());
  // Fan 0 is already manual, so its mode write drops out, but its target is still written twice.
  EXPECT_EQ(writes->keys, (std::vector<std::string>{"F0Tg", "F0Tg", "F1Tg", "F1Md", "F1Tg"}));
}

TEST_F(FanBoostHardwareTest, SetMaximumFailsWhenATargetDoesNotTake) {
  writes->afterWrite = [](FakeSMCState& state, const std::string& key) {
    // Every write to this key succeeds but leaves 5198.5 instead of 5200. Only reading the target
    // back can reveal that, and a gap of 1.5 is too much.
    if (key == "F1Tg") state.setFloat(code("F1Tg"), 5200 - 1.5f);
  };
  EXPECT_EQ(hardware().setMaximum().error(), Error::rejected);
}

TEST_F(FanBoostHardwareTest, SetMaximumStopsAtTheFirstRefusedWrite) {
  writes->refused = {"F0Md"};
  EXPECT_EQ(hardware().setMaximum().error(), Error::rejected);
  // Fan 0 received its target but not its mode, and fan 1 was never touched. The connection is
  // still closed on this failure path.
  EXPECT_EQ(writes->keys, (std::vector<std::string>{"F0Tg", "F0Md"}));
  EXPECT_EQ(smc->opened, smc->closed);
}

TEST_F(FanBoostHardwareTest, WritingNeedsRootAndReadsNothingWithout) {
  euid = 1000;
  EXPECT_EQ(hardware().setMaximum().error(), Error::rejected);
  EXPECT_EQ(hardware().restoreAutomatic().error(), Error::rejected);
  // The user check comes before any contact with the controller, so not even a read is made.
  EXPECT_TRUE(smc->calls.empty());
  EXPECT_EQ(smc->opened, 0);
}

TEST_F(FanBoostHardwareTest, RestoreTriesBothFansEvenWhenOneFails) {
  setFan(0, 5000, 1200, 5000, 5000, 1);
  setFan(1, 5200, 1300, 5200, 5200, 1);
  writes->refused = {"F0Md"};
  EXPECT_EQ(hardware().restoreAutomatic().error(), Error::rejected);
  // Unlike setMaximum, a restore goes on after a refusal, so one stubborn fan does not keep the
  // other one forced. The error is still reported at the end.
  EXPECT_EQ(writes->keys, (std::vector<std::string>{"F0Md", "F1Md"}));
  const auto fans = hardware().readFans();
  EXPECT_TRUE(fans->at(0).manual);
  EXPECT_FALSE(fans->at(1).manual);
  // The target is left alone: the mode byte alone hands a fan back.
  EXPECT_EQ(fans->at(1).targetRPM, 5200);

  // With the refusal gone, a second restore succeeds although fan 1 is already automatic, so
  // repeating it is harmless.
  writes->refused.clear();
  EXPECT_TRUE(hardware().restoreAutomatic().has_value());
}

TEST_F(FanBoostHardwareTest, ChipsComeFromTheControllersTemperatureKeys) {
  smc->setFloat(code("Tp09"), 61.0f);
  smc->setFloat(code("Tg05"), 48.5f);
  const auto reading = hardware().readChips();
  EXPECT_EQ(reading.cpuCelsius, 61.0);
  EXPECT_EQ(reading.gpuCelsius, 48.5);
}

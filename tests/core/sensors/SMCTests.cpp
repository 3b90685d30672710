/*
 * Covers the controller path from the bottom up: the byte layout of a call record, the check of a
 * single call, the sensor that reads many keys, and the brand gate that enables it. The sensor
 * tests run against an in-memory controller whose shared state holds the keys and logs the calls,
 * so they can check the traffic as well as the temperatures. The last two tests also touch the
 * real machine and expect it to have no supported chip or controller.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/SMC.h"
#include "core/SMCChipTemperatureSensor.h"
#include "core/support/FakeSMC.h"
#include "core/support/FakeTree.h"

using namespace KestrelwoodCore;

namespace {

// The test and the sensor's transport hold the same state, so keys set through smc are visible to
// the next read. smc must be declared first because the sensor's initializer uses it. The true
// marks the chip as supported without consulting cpuinfo.
struct FakeSMCFixture : ::testing::Test {
  std::shared_ptr<FakeSMCState> smc = std::make_shared<FakeSMCState>();
  SMCChipTemperatureSensor sensor{true, std::make_shared<FakeSMCTransport>(smc)};
};

// Answers every call with the same platform reply.
class ScriptedConnection final : public SMCConnection {
 public:
  explicit ScriptedConnection(SMCPlatformReply reply) : reply_(reply) {}
  SMCPlatformReply callStructMethod(std::uint32_t, const SMCCallRecord&) override { return reply_; }

 private:
  SMCPlatformReply reply_;
};

}  // namespace

TEST(SMCCallRecord, FourCharCodesAndLayout) {
  EXPECT_EQ(FourCharCode("F0Md").value, 0x46304D64u);
  EXPECT_EQ(FourCharCode::parse("flt "), smcTypeFloat);
  EXPECT_EQ(FourCharCode("ui8 ").text(), "ui8 ");
  // A code is exactly four ASCII characters. The last entry is four bytes long but contains a
  // two-byte UTF-8 letter, so it is refused too.
  for (const char* bad : {"", "flt", "flt  ", "T\xC3\xA9p"}) EXPECT_FALSE(FourCharCode::parse(bad)) << bad;

  auto record = SMCCallRecord::request("F0Md", SMCCommand::readKey);
  record.setDataSize(4);
  record.setDataType(smcTypeFloat);
  const auto value = littleEndianBytes(61.5f);
  ASSERT_TRUE(record.setValueBytes(value));

  // The expected record is written byte by byte, so a moved field shows up: key at 0, data size at
  // 28, type at 32, command at 42 and value at 48. Everything else has to stay zero. The type "flt
  // " appears reversed for the same reason as the key.
  SMCCallRecord::Bytes expected{};
  // Codes go in machine (little-endian) order: "F0Md" is 0x46304D64.
  expected[0] = 0x64, expected[1] = 0x4D, expected[2] = 0x30, expected[3] = 0x46;
  expected[28] = 4;
  expected[32] = ' ', expected[33] = 't', expected[34] = 'l', expected[35] = 'f';
  expected[42] = 5;
  std::copy(value.begin(), value.end(), expected.begin() + 48);
  EXPECT_EQ(record.bytes(), expected);
  EXPECT_EQ(static_cast<int>(SMCCommand::describeKey), 9);
  EXPECT_EQ(static_cast<int>(SMCCommand::writeKey), 6);

  EXPECT_EQ(record.key(), FourCharCode("F0Md"));
  EXPECT_EQ(record.dataSize(), 4u);
  EXPECT_EQ(record.dataType(), smcTypeFloat);
  EXPECT_EQ(floatFromLittleEndian(record.valueBytes().first<4>()), 61.5f);

  // The value area runs from byte 48 to the end of the 80-byte record, which leaves 32 bytes, and
  // 33 is the first length too many. The failed call must leave the record as it was.
  const std::vector<std::uint8_t> tooLong(33, 0xFF);
  EXPECT_EQ(record.setValueBytes(tooLong).error(), SMCError::valueTooLong);
  EXPECT_EQ(record.bytes(), expected);
}

// Each failing case breaks just one of the three conditions, and all of them must end in the same
// callFailed error.
TEST(SMCCall, SucceedsOnlyWithPlatformSuccessFullOutputAndZeroResult) {
  SMCCallRecord reply = SMCCallRecord::request("FNum", SMCCommand::readKey);
  SMCCallRecord refused = reply;
  refused.setResult(0x84);
  struct Case {
    const char* name;
    SMCPlatformReply platform;
    bool succeeds;
  };
  const Case cases[] = {
      {"success", {0, 80, reply}, true},
      {"platform error", {-536870206, 80, reply}, false},
      {"short output", {0, 79, reply}, false},
      {"non-zero result byte", {0, 80, refused}, false},
  };
  for (const auto& c : cases) {
    ScriptedConnection connection(c.platform);
    const auto result = performSMCCall(connection, SMCCallRecord::request("FNum", SMCCommand::describeKey));
    EXPECT_EQ(result.has_value(), c.succeeds) << c.name;
    if (result) {
      EXPECT_EQ(*result, reply);
    } else {
      EXPECT_EQ(result.error(), SMCError::callFailed) << c.name;
    }
  }
}

TEST_F(FakeSMCFixture, HottestCPUValueWinsAndMissingKeysAreSkipped) {
  smc->setFloat("Tp09", 48.5f);
  smc->setFloat("Tp0T", 61.0f);
  smc->setFloat("Tg0D", 39.0f);
  smc->setFloat("Tg0T", 41.5f);
  const Date before = dateNow();
  const auto reading = sensor.read();
  EXPECT_EQ(reading.cpuCelsius, 61.0);
  EXPECT_EQ(reading.gpuCelsius, 41.5);
  EXPECT_GE(reading.recordedAt, before);
  EXPECT_LE(reading.recordedAt, dateNow());

  // One connection for the whole read, closed before it returns; a present key
  // costs a describe and a read of 4 bytes, a missing one only the describe.
  EXPECT_EQ(smc->opened, 1);
  EXPECT_EQ(smc->closed, 1);
  // 14 is the number of keys the sensor probes, and the 4 present ones add a read each. Changing
  // the sensor's key list changes this count, and may change the first and last keys checked
  // below.
  ASSERT_EQ(smc->calls.size(), 14u + 4u);
  EXPECT_EQ(smc->calls[0].key, FourCharCode("Tp09"));
  EXPECT_EQ(smc->calls[0].command, 9);
  EXPECT_EQ(smc->calls[1].key, FourCharCode("Tp09"));
  EXPECT_EQ(smc->calls[1].command, 5);
  EXPECT_EQ(smc->calls[1].dataSize, 4u);
  EXPECT_EQ(smc->calls.back().key, FourCharCode("Tg0T"));
}

// Both ends of the range count. The accepted values are exact in binary, so widening from float to
// double cannot upset the equality checks.
TEST_F(FakeSMCFixture, OnlyFiniteValuesFromOneTo125DegreesCount) {
  const struct {
    float value;
    std::optional<double> expected;
  } cases[] = {
      {0.5f, std::nullopt},
      {125.5f, std::nullopt},
      {std::numeric_limits<float>::quiet_NaN(), std::nullopt},
      {std::numeric_limits<float>::infinity(), std::nullopt},
      {-std::numeric_limits<float>::infinity(), std::nullopt},
      {0.99f, std::nullopt},
      {1.0f, 1.0},
      {125.0f, 125.0},
      {72.25f, 72.25},
  };
  for (const auto& c : cases) {
    // The same two keys are overwritten on each pass, so no earlier value can win as the hottest.
    smc->setFloat("Tp0b", c.value);
    smc->setFloat("Tg05", c.value);
    const auto reading = sensor.read();
    EXPECT_EQ(reading.cpuCelsius, c.expected) << c.value;
    EXPECT_EQ(reading.gpuCelsius, c.expected) << c.value;
  }
}

TEST_F(FakeSMCFixture, KeysOfAnotherSizeOrTypeAreIgnoredWithoutReading) {
  smc->keys[FourCharCode("Tp09").value] = {smcTypeFloat, {0x00, 0x42}};  // size 2
  // These bytes would be 61.0 as a little-endian float. If the type were not checked, this key
  // would beat the 55.0 expected below.
  smc->keys[FourCharCode("Tp0T").value] = {smcTypeUInt8, {0x00, 0x00, 0x74, 0x42}};
  smc->keys[FourCharCode("Tg05").value] = {smcTypeUInt8, {60}};
  smc->setFloat("Tp01", 55.0f);
  const auto reading = sensor.read();
  EXPECT_EQ(reading.cpuCelsius, 55.0);
  EXPECT_EQ(reading.gpuCelsius, std::nullopt);
  // Other keys, missing ones included, may only be described (command 9); a read of them would be
  // a wasted call.
  for (const auto& call : smc->calls) {
    if (call.key != FourCharCode("Tp01")) {
      EXPECT_EQ(call.command, 9) << call.key.text();
    }
  }
}

TEST_F(FakeSMCFixture, UnsupportedChipOrUnreachableControllerGivesAnEmptyReading) {
  smc->setFloat("Tp09", 50.0f);
  // The store holds a valid 50.0 and the transport works, so the empty result can come only from
  // the false flag. The controller must not be opened at all.
  const SMCChipTemperatureSensor unsupported(false, std::make_shared<FakeSMCTransport>(smc));
  const Date before = dateNow();
  const auto reading = unsupported.read();
  EXPECT_GE(reading.recordedAt, before);
  EXPECT_EQ(reading.cpuCelsius, std::nullopt);
  EXPECT_EQ(reading.gpuCelsius, std::nullopt);
  EXPECT_EQ(smc->opened, 0);
  EXPECT_TRUE(smc->calls.empty());

  for (const auto error : {SMCError::serviceUnavailable, SMCError::connectionRefused}) {
    // The key set above is still present. A failed open has to surface as an empty reading, as
    // read has no error result.
    smc->openError = error;
    const auto refused = sensor.read();
    EXPECT_EQ(refused.cpuCelsius, std::nullopt) << message(error);
    EXPECT_EQ(refused.gpuCelsius, std::nullopt) << message(error);
  }
  // This machine has no controller at all.
  EXPECT_EQ(systemSMCTransport()->open().error(), SMCError::serviceUnavailable);
  EXPECT_EQ(SMCChipTemperatureSensor(true).read().cpuCelsius, std::nullopt);
}

// The whole name must match, including case, so "Apple M1 Pro Max" fails. Only the first model
// name counts: M1 Ultra followed by M2 is still supported.
TEST(SMCChipGate, OnlyTheFourKnownBrandsExactly) {
  const struct {
    const char* cpuinfo;
    bool supported;
  } cases[] = {
      {"processor\t: 0\nmodel name\t: Apple M1\n", true},
      {"model name\t: Apple M1 Pro\n", true},
      {"model name\t: Apple M1 Max\n", true},
      {"model name\t: Apple M1 Ultra\nmodel name\t: Apple M2\n", true},
      {"model name\t: Apple M2\n", false},
      {"model name\t: apple m1\n", false},
      {"model name\t: Apple M1 Pro Max\n", false},
      {"model name\t: Intel(R) Core(TM) i7-8550U CPU @ 1.80GHz\n", false},
      {"processor\t: 0\n", false},
  };
  for (const auto& c : cases) {
    FakeTree proc;
    proc.write("cpuinfo", c.cpuinfo);
    EXPECT_EQ(SMCChipTemperatureSensor::forThisMachine(proc.root()).supported, c.supported) << c.cpuinfo;
  }
  FakeTree empty;
  EXPECT_FALSE(SMCChipTemperatureSensor::forThisMachine(empty.root()).supported);
  EXPECT_FALSE(SMCChipTemperatureSensor::forThisMachine().supported) << "this machine's /proc";
}

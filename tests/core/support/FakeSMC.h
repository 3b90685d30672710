/*
 * Stands in for the controller so that sensor code can run its real open, describe and read
 * sequence without hardware. The transport hands out connections, and they all work on one shared
 * state that the test fills beforehand and inspects afterwards.
 */
#pragma once
// A system management controller in memory, at the SMCTransport interface:
// keys with their type and value bytes, a log of every call, and switches for
// the ways a platform can fail. Requests must keep their reserved bytes zero.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/SMC.h"

struct FakeSMCKey {
  KestrelwoodCore::FourCharCode type;
  std::vector<std::uint8_t> value;  // its size is the described data size
};

struct FakeSMCCall {
  KestrelwoodCore::FourCharCode key;
  std::uint8_t command = 0;
  std::uint32_t dataSize = 0;
};

// Held by shared pointer in the test, the transport and each connection, so the log and counters
// outlive a closed connection.
struct FakeSMCState {
  std::map<std::uint32_t, FakeSMCKey> keys;
  // While set, open fails before a connection is made, so opened and closed do not move.
  std::optional<KestrelwoodCore::SMCError> openError;
  std::vector<FakeSMCCall> calls;
  int opened = 0;
  int closed = 0;

  void setFloat(KestrelwoodCore::FourCharCode key, float celsius) {
    const auto bytes = KestrelwoodCore::littleEndianBytes(celsius);
    keys[key.value] = FakeSMCKey{KestrelwoodCore::smcTypeFloat, {bytes.begin(), bytes.end()}};
  }
};

class FakeSMCConnection final : public KestrelwoodCore::SMCConnection {
 public:
  // Opening and closing are counted by construction and destruction; equal counts mean that no
  // connection is still alive.
  explicit FakeSMCConnection(std::shared_ptr<FakeSMCState> state) : state_(std::move(state)) { ++state_->opened; }
  ~FakeSMCConnection() override { ++state_->closed; }

  KestrelwoodCore::SMCPlatformReply callStructMethod(std::uint32_t selector,
                                                     const KestrelwoodCore::SMCCallRecord& input) override {
    using KestrelwoodCore::SMCCallRecord;
    EXPECT_EQ(selector, KestrelwoodCore::smcStructMethodSelector);
    for (std::size_t offset = 0; offset < SMCCallRecord::size; ++offset) {
      // The bytes that may be non-zero are the key (0 to 3), data size and type (28 to 35), the
      // command (42) and the value (48 onwards).
      const bool named = offset < 4 || (offset >= 28 && offset < 36) || offset == 42 || offset >= 48;
      if (!named) {
        EXPECT_EQ(input.bytes()[offset], 0) << "reserved byte " << offset;
      }
    }
    // Logged before the lookup, so requests for missing keys count as well.
    state_->calls.push_back({input.key(), input.command(), input.dataSize()});

    // The reply starts as a copy of the request with platform success. Refusals below are reported
    // only in the result byte, which the caller therefore has to check separately.
    KestrelwoodCore::SMCPlatformReply reply{.status = 0, .outputSize = SMCCallRecord::size, .output = input};
    const auto key = state_->keys.find(input.key().value);
    if (key == state_->keys.end()) {
      reply.output.setResult(0x84);  // no such key
      return reply;
    }
    switch (input.command()) {
      case static_cast<std::uint8_t>(KestrelwoodCore::SMCCommand::describeKey):
        reply.output.setDataSize(static_cast<std::uint32_t>(key->second.value.size()));
        reply.output.setDataType(key->second.type);
        break;
      case static_cast<std::uint8_t>(KestrelwoodCore::SMCCommand::readKey):
        // A read has to ask for exactly the stored size, which the caller learns from describeKey
        // first.
        if (input.dataSize() != key->second.value.size()) {
          reply.output.setResult(0x82);
          break;
        }
        // Fails the test if a stored value is too long for the record.
        EXPECT_TRUE(reply.output.setValueBytes(key->second.value));
        break;
      default: reply.output.setResult(0x85);
    }
    return reply;
  }

 private:
  std::shared_ptr<FakeSMCState> state_;
};

class FakeSMCTransport final : public KestrelwoodCore::SMCTransport {
 public:
  explicit FakeSMCTransport(std::shared_ptr<FakeSMCState> state) : state_(std::move(state)) {}

  std::expected<std::unique_ptr<KestrelwoodCore::SMCConnection>, KestrelwoodCore::SMCError> open() override {
    if (state_->openError) return std::unexpected(*state_->openError);
    return std::make_unique<FakeSMCConnection>(state_);
  }

 private:
  std::shared_ptr<FakeSMCState> state_;
};

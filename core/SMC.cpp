/*
 * Builds and reads the fixed-size records exchanged with the controller, and converts floats and
 * four-character codes to and from their bytes. Integer fields are assembled by shifts, so the
 * layout does not depend on the host's byte order. A caller opens a connection through a
 * transport, fills a record with request() and the setters, and hands both to performSMCCall(),
 * which folds every kind of bad reply into one error.
 */
#include "core/SMC.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace KestrelwoodCore {

namespace {

std::uint32_t loadUInt32(std::span<const std::uint8_t, 4> bytes) {
  // Each byte is widened before its shift; as a promoted int, a byte of 0x80 or more shifted by 24
  // would reach the sign bit. The bytes 00 00 28 42 give 0x42280000.
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The offset is not checked: offset + 4 must stay within the 80 bytes, which the named field
// offsets ensure.
std::uint32_t loadUInt32(const SMCCallRecord::Bytes& bytes, std::size_t offset) {
  return loadUInt32(std::span<const std::uint8_t, 4>(bytes.data() + offset, 4));
}

void storeUInt32(SMCCallRecord::Bytes& bytes, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

class UnavailableSMCTransport final : public SMCTransport {
 public:
  std::expected<std::unique_ptr<SMCConnection>, SMCError> open() override {
    return std::unexpected(SMCError::serviceUnavailable);
  }
};

}  // namespace

std::string_view message(SMCError error) {
  switch (error) {
    case SMCError::serviceUnavailable: return "The system management controller is not available.";
    case SMCError::connectionRefused: return "The system management controller refused the connection.";
    case SMCError::callFailed: return "The system management controller call failed.";
    case SMCError::valueTooLong: return "An SMC value holds at most 32 bytes.";
  }
  return "The system management controller call failed.";
}

std::optional<FourCharCode> FourCharCode::parse(std::string_view text) {
  if (text.size() != 4) return std::nullopt;
  std::uint32_t packed = 0;
  for (const char c : text) {
    // The cast matters where char is signed: a byte above 0x7F would be negative there and pass
    // the comparison.
    if (static_cast<unsigned char>(c) > 0x7F) return std::nullopt;
    packed = (packed << 8) | static_cast<unsigned char>(c);
  }
  return FourCharCode(packed);
}

std::string FourCharCode::text() const {
  std::string text(4, '\0');
  for (int i = 0; i < 4; ++i) text[i] = static_cast<char>(value >> (8 * (3 - i)));
  return text;
}

SMCCallRecord SMCCallRecord::request(FourCharCode key, SMCCommand command) {
  SMCCallRecord record;
  record.setKey(key);
  record.setCommand(command);
  return record;
}

FourCharCode SMCCallRecord::key() const { return FourCharCode(loadUInt32(bytes_, keyOffset)); }
// The packed number is stored low byte first, so "Tp09" (0x54703039) lies in the record as 39 30
// 70 54, its letters reversed.
void SMCCallRecord::setKey(FourCharCode key) { storeUInt32(bytes_, keyOffset, key.value); }
std::uint32_t SMCCallRecord::dataSize() const { return loadUInt32(bytes_, dataSizeOffset); }
void SMCCallRecord::setDataSize(std::uint32_t size) { storeUInt32(bytes_, dataSizeOffset, size); }
FourCharCode SMCCallRecord::dataType() const { return FourCharCode(loadUInt32(bytes_, dataTypeOffset)); }
void SMCCallRecord::setDataType(FourCharCode type) { storeUInt32(bytes_, dataTypeOffset, type.value); }

std::expected<void, SMCError> SMCCallRecord::setValueBytes(std::span<const std::uint8_t> value) {
  // Checked before any write: the value area ends exactly at the record's end (48 + 32 = 80), so a
  // longer copy would run past it.
  if (value.size() > valueCapacity) return std::unexpected(SMCError::valueTooLong);
  const auto area = bytes_.begin() + valueOffset;
  std::fill(area, area + valueCapacity, 0);
  std::ranges::copy(value, area);
  return {};
}

float floatFromLittleEndian(std::span<const std::uint8_t, 4> bytes) {
  // Reinterprets the bits without converting the number: 0x42280000 becomes 42.0.
  return std::bit_cast<float>(loadUInt32(bytes));
}

std::array<std::uint8_t, 4> littleEndianBytes(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits >> 16),
          static_cast<std::uint8_t>(bits >> 24)};
}

std::shared_ptr<SMCTransport> systemSMCTransport() {
  static const auto transport = std::make_shared<UnavailableSMCTransport>();
  return transport;
}

std::expected<SMCCallRecord, SMCError> performSMCCall(SMCConnection& connection, const SMCCallRecord& request) {
  const SMCPlatformReply reply = connection.callStructMethod(smcStructMethodSelector, request);
  // Status and length come before the result byte, which means nothing in a failed or short reply.
  if (reply.status != 0 || reply.outputSize != SMCCallRecord::size || reply.output.result() != 0) {
    return std::unexpected(SMCError::callFailed);
  }
  return reply.output;
}

}  // namespace KestrelwoodCore

#pragma once
// The system management controller's call interface: the 80-byte record
// exchanged through one user-client struct method, four-character codes for
// keys and data types, and the transport that carries the calls. Chip
// temperatures and fan control both speak to the controller through these.
//
// Linux has no such controller: systemSMCTransport() reports the service as
// missing, and tests drive the record logic through a fake SMCTransport.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace KestrelwoodCore {

enum class SMCError {
  serviceUnavailable,  // no controller service on this machine
  connectionRefused,   // the service exists but would not open a connection
  callFailed,          // platform error, short output or a non-zero result byte
  valueTooLong,        // more value bytes than the record holds
};
std::string_view message(SMCError error);

// Four ASCII characters packed into 32 bits, the first in the most
// significant byte ("F0Md" -> 0x46304D64).
struct FourCharCode {
  std::uint32_t value = 0;

  constexpr FourCharCode() = default;
  constexpr explicit FourCharCode(std::uint32_t packed) : value(packed) {}
  // For literals: a code that is not four ASCII characters does not compile.
  consteval FourCharCode(const char (&text)[5]) {
    for (int i = 0; i < 4; ++i) {
      if (static_cast<unsigned char>(text[i]) > 0x7F) throw std::invalid_argument("not ASCII");
      value = (value << 8) | static_cast<unsigned char>(text[i]);
    }
  }
  // Exactly four ASCII characters, else no code.
  static std::optional<FourCharCode> parse(std::string_view text);
  std::string text() const;

  friend constexpr bool operator==(FourCharCode, FourCharCode) = default;
};

inline constexpr FourCharCode smcTypeFloat{"flt "};  // 32-bit IEEE float, little-endian
inline constexpr FourCharCode smcTypeUInt8{"ui8 "};  // one unsigned byte

enum class SMCCommand : std::uint8_t { describeKey = 9, readKey = 5, writeKey = 6 };

// The selector of the struct method that carries every call.
inline constexpr std::uint32_t smcStructMethodSelector = 2;

// The 80-byte record. Multi-byte fields are little-endian; bytes without an
// accessor are reserved and stay zero in requests. Plain value.
class SMCCallRecord {
 public:
  static constexpr std::size_t size = 80;
  static constexpr std::size_t keyOffset = 0;
  static constexpr std::size_t dataSizeOffset = 28;
  static constexpr std::size_t dataTypeOffset = 32;
  static constexpr std::size_t resultOffset = 40;
  static constexpr std::size_t commandOffset = 42;
  static constexpr std::size_t valueOffset = 48;
  static constexpr std::size_t valueCapacity = 32;
  using Bytes = std::array<std::uint8_t, size>;

  SMCCallRecord() = default;  // all zero
  explicit SMCCallRecord(const Bytes& bytes) : bytes_(bytes) {}
  // A zeroed record with the key and the command set.
  static SMCCallRecord request(FourCharCode key, SMCCommand command);

  const Bytes& bytes() const { return bytes_; }

  FourCharCode key() const;
  void setKey(FourCharCode key);
  std::uint32_t dataSize() const;
  void setDataSize(std::uint32_t size);
  FourCharCode dataType() const;
  void setDataType(FourCharCode type);
  std::uint8_t result() const { return bytes_[resultOffset]; }
  void setResult(std::uint8_t result) { bytes_[resultOffset] = result; }
  std::uint8_t command() const { return bytes_[commandOffset]; }
  void setCommand(SMCCommand command) { bytes_[commandOffset] = static_cast<std::uint8_t>(command); }

  std::span<const std::uint8_t, valueCapacity> valueBytes() const {
    return std::span<const std::uint8_t, valueCapacity>(bytes_.data() + valueOffset, valueCapacity);
  }
  // Copies `value` to the start of the value area and zeroes the rest; more
  // than 32 bytes gives valueTooLong and leaves the record unchanged.
  std::expected<void, SMCError> setValueBytes(std::span<const std::uint8_t> value);

  friend bool operator==(const SMCCallRecord&, const SMCCallRecord&) = default;

 private:
  Bytes bytes_{};
};

// The value form of "flt ".
float floatFromLittleEndian(std::span<const std::uint8_t, 4> bytes);
std::array<std::uint8_t, 4> littleEndianBytes(float value);

// What the platform answered to one struct-method call.
struct SMCPlatformReply {
  int status = -1;  // 0 is success
  std::size_t outputSize = 0;
  SMCCallRecord output;
};

// One open user-client connection, closed by its destructor. Owned by the
// operation that opened it; used from one thread at a time.
class SMCConnection {
 public:
  virtual ~SMCConnection() = default;
  virtual SMCPlatformReply callStructMethod(std::uint32_t selector, const SMCCallRecord& input) = 0;
};

// Finds the controller service and opens a connection to it; each operation
// opens its own. open() may be called from any thread.
class SMCTransport {
 public:
  virtual ~SMCTransport() = default;
  virtual std::expected<std::unique_ptr<SMCConnection>, SMCError> open() = 0;
};

// The machine's own controller: none on Linux, so open() always gives
// serviceUnavailable. Shared and stateless.
std::shared_ptr<SMCTransport> systemSMCTransport();

// One SMC call: succeeds when the platform returns success, the output is
// still 80 bytes and its result byte is 0; the reply record on success,
// callFailed otherwise.
std::expected<SMCCallRecord, SMCError> performSMCCall(SMCConnection& connection, const SMCCallRecord& request);

}  // namespace KestrelwoodCore

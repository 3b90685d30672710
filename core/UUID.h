#pragma once
// A random (version 4) UUID. Its text is 36 characters,
// upper-case hex with hyphens; parsing accepts either case. Thread-safe.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace KestrelwoodCore {

class UUID {
 public:
  UUID() = default;  // all zero
  explicit UUID(std::array<std::uint8_t, 16> bytes) : bytes_(bytes) {}

  static UUID random();
  static std::optional<UUID> parse(std::string_view text);

  std::string uuidString() const;
  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

  friend bool operator==(const UUID&, const UUID&) = default;
  friend auto operator<=>(const UUID&, const UUID&) = default;

 private:
  std::array<std::uint8_t, 16> bytes_{};
};

struct UUIDHash {
  std::size_t operator()(const UUID& uuid) const noexcept;
};

}  // namespace KestrelwoodCore

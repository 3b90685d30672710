#pragma once
// The application's own resource use, as the status item shows it. Plain
// value; any thread.
#include <cstdint>
#include <optional>

namespace Orvanta {

struct TessarineResourceUsage {
  std::optional<double> cpu;
  std::optional<std::int64_t> memoryBytes;
  std::optional<std::int64_t> storageBytes;

  friend bool operator==(const TessarineResourceUsage&, const TessarineResourceUsage&) = default;
};

}  // namespace Orvanta

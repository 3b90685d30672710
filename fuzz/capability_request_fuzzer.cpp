// libFuzzer entry: one request line per input.
#include <cstddef>
#include <cstdint>

#include "fuzz/CapabilityRequestFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OrvantaFuzz::fuzzCapabilityRequest({reinterpret_cast<const char*>(data), size});
  return 0;
}

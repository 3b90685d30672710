// libFuzzer entry: one tracker answer, cache state or search reply per input.
#include <cstddef>
#include <cstdint>

#include "fuzz/TrackerResultFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OrvantaFuzz::fuzzTrackerResult({reinterpret_cast<const char*>(data), size});
  return 0;
}

// libFuzzer entry: one Information.md per input.
#include <cstddef>
#include <cstdint>

#include "fuzz/DocumentsFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OrvantaFuzz::fuzzPersonalInformation({reinterpret_cast<const char*>(data), size});
  return 0;
}

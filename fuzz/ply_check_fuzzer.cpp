// libFuzzer entry: one PLY file per input.
#include <cstddef>
#include <cstdint>

#include "fuzz/PLYCheckFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OrvantaFuzz::fuzzPLYCheck({reinterpret_cast<const char*>(data), size});
  return 0;
}

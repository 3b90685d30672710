// libFuzzer entry: one GRIB2 body per input.
#include <cstddef>
#include <cstdint>

#include "fuzz/GRIB2WindFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OrvantaFuzz::fuzzGRIB2Wind({reinterpret_cast<const char*>(data), size});
  return 0;
}

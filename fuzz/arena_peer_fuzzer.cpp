// libFuzzer entry: one arena peer record's JSON per input.
#include <cstddef>
#include <cstdint>

#include "fuzz/ArenaPeerFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OrvantaFuzz::fuzzArenaPeerJSON({reinterpret_cast<const char*>(data), size});
  return 0;
}

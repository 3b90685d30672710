// libFuzzer entry: one rally "snapshot" payload per input.
#include <cstddef>
#include <cstdint>

#include "fuzz/RallyWireFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OrvantaFuzz::fuzzRallyRecord<Orvanta::Rally::RallyFrame>({reinterpret_cast<const char*>(data), size});
  return 0;
}

// libFuzzer entry: one rally "player" payload per input.
#include <cstddef>
#include <cstdint>

#include "fuzz/RallyWireFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OrvantaFuzz::fuzzRallyRecord<Orvanta::Rally::RallyCommand>({reinterpret_cast<const char*>(data), size});
  return 0;
}

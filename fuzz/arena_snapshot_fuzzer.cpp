// libFuzzer entry: one arena snapshot's JSON per input.
#include <cstddef>
#include <cstdint>

#include "fuzz/ArenaSnapshotFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OrvantaFuzz::fuzzArenaSnapshotJSON({reinterpret_cast<const char*>(data), size});
  return 0;
}

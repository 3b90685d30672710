// libFuzzer entry: one SRT file per input.
#include <cstddef>
#include <cstdint>

#include "fuzz/SubtitleFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OrvantaFuzz::fuzzSubtitles({reinterpret_cast<const char*>(data), size});
  return 0;
}

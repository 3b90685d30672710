// libFuzzer entry: one projects.json per input.
#include <cstddef>
#include <cstdint>

#include "fuzz/ProjectArchiveFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OrvantaFuzz::fuzzProjectArchive({reinterpret_cast<const char*>(data), size});
  return 0;
}

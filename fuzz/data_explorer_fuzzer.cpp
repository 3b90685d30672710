// libFuzzer entry: one explorer section or live body per input.
#include <cstddef>
#include <cstdint>

#include "fuzz/DataExplorerFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OrvantaFuzz::fuzzDataExplorer({reinterpret_cast<const char*>(data), size});
  return 0;
}

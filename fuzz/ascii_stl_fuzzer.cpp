// libFuzzer entry: one ASCII STL file per input.
#include <cstddef>
#include <cstdint>

#include "fuzz/STLReaderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OrvantaFuzz::fuzzASCIISTL({reinterpret_cast<const char*>(data), size});
  return 0;
}

// libFuzzer entry: one binary STL file per input.
#include <cstddef>
#include <cstdint>

#include "fuzz/STLReaderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OrvantaFuzz::fuzzBinarySTL({reinterpret_cast<const char*>(data), size});
  return 0;
}

// libFuzzer entry: one native engine section or saved state per input.
#include <cstddef>
#include <cstdint>

#include "fuzz/NativeEngineFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OrvantaFuzz::fuzzNativeEngine({reinterpret_cast<const char*>(data), size});
  return 0;
}

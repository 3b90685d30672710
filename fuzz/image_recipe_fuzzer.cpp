// libFuzzer entry: one image editor recipe per input.
#include <cstddef>
#include <cstdint>

#include "fuzz/ImageRecipeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OrvantaFuzz::fuzzImageRecipe({reinterpret_cast<const char*>(data), size});
  return 0;
}

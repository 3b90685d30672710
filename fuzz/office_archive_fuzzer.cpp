// libFuzzer entry: one docx or odt container per input.
#include <cstddef>
#include <cstdint>

#include "fuzz/DocumentsFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OrvantaFuzz::fuzzOfficeArchive({reinterpret_cast<const char*>(data), size});
  return 0;
}

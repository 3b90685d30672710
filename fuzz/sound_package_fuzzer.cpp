// libFuzzer entry: one sound package's "sound.json" per input.
#include <cstddef>
#include <cstdint>

#include "fuzz/SoundPackageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OrvantaFuzz::fuzzSoundPackageJSON({reinterpret_cast<const char*>(data), size});
  return 0;
}

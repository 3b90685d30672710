// libFuzzer entry: one podcast feed document per input.
#include <cstddef>
#include <cstdint>

#include "fuzz/PodcastFeedFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OrvantaFuzz::fuzzPodcastFeed({reinterpret_cast<const char*>(data), size});
  return 0;
}

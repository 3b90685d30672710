// libFuzzer entry: one X recent-search reply body per input.
#include <cstddef>
#include <cstdint>

#include "fuzz/PodcastFeedFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OrvantaFuzz::fuzzXRecentSearchReply({reinterpret_cast<const char*>(data), size});
  return 0;
}

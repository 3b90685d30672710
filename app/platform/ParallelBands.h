#pragma once
// Runs `band(0)` … `band(count - 1)` at once, the first on the calling thread
// and each other on a thread of its own, and returns when all are done. For
// work split into a few large, independent pieces (rows of one picture).
#include <cstddef>
#include <thread>
#include <vector>

namespace Orvanta {

template <typename Band>
void runBandsInParallel(std::size_t count, const Band& band) {
  if (count == 0) return;
  std::vector<std::jthread> helpers;
  helpers.reserve(count - 1);
  for (std::size_t index = 1; index < count; ++index) helpers.emplace_back([&band, index] { band(index); });
  band(std::size_t{0});
}

}  // namespace Orvanta

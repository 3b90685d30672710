#pragma once
// Runs `band(0)` … `band(count - 1)` at once and returns when all are done:
// the calling thread takes bands itself, helped by a few threads kept for the
// whole process (made on first use, asleep while nothing is asked). For work
// split into a few large, independent pieces (rows of one picture). Callers on
// several threads at once, and a band that splits its own work again, are fine:
// a caller never waits for a band that nobody has taken.
#include <cstddef>

namespace Orvanta {

namespace ParallelBandsDetail {
using BandCall = void (*)(const void* band, std::size_t index);
void run(std::size_t count, BandCall call, const void* band);
}  // namespace ParallelBandsDetail

template <typename Band>
void runBandsInParallel(std::size_t count, const Band& band) {
  if (count == 0) return;
  if (count == 1) {
    band(std::size_t{0});
    return;
  }
  ParallelBandsDetail::run(
      count, [](const void* function, std::size_t index) { (*static_cast<const Band*>(function))(index); }, &band);
}

}  // namespace Orvanta

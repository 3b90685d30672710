#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "app/platform/threads/ParallelBands.h"

using namespace Orvanta;

namespace {

TEST(ParallelBands, EveryBandRunsOnceBeforeTheCallReturns) {
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{8}, std::size_t{50}}) {
    for (int round = 0; round < 20; ++round) {
      std::vector<std::atomic<int>> runs(count);
      runBandsInParallel(count, [&](std::size_t band) { runs[band].fetch_add(1); });
      for (std::size_t band = 0; band < count; ++band) EXPECT_EQ(runs[band].load(), 1) << count << " bands, band " << band;
    }
  }
}

TEST(ParallelBands, CallersOnSeveralThreadsAndNestedBandsAllFinish) {
  // Each caller's bands split their own work again; with the helpers busy
  // with other callers' bands, every caller still has to finish on its own.
  constexpr int callers = 6;
  std::atomic<long> total{0};
  {
    std::vector<std::jthread> threads;
    for (int caller = 0; caller < callers; ++caller) {
      threads.emplace_back([&] {
        for (int round = 0; round < 30; ++round) {
          runBandsInParallel(4, [&](std::size_t) {
            runBandsInParallel(3, [&](std::size_t) { total.fetch_add(1); });
          });
        }
      });
    }
  }
  EXPECT_EQ(total.load(), long(callers) * 30 * 4 * 3);
}

}  // namespace

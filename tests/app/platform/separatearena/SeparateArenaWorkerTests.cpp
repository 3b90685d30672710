// The worker whose allocations keep off the GUI thread's arena: before it is
// started work runs in place; once started, work asked for from other
// threads runs there one at a time and hands back its result, and work it
// asks for itself runs in place, where a wait on itself would never end.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "app/platform/threads/SeparateArenaWorker.h"

namespace {

using Orvanta::isOnSeparateArenaWorker;
using Orvanta::onSeparateArena;

TEST(SeparateArenaWorker, RunsAskedWorkThereOneAtATimeAndItsOwnInPlace) {
  const auto caller = std::this_thread::get_id();
  EXPECT_EQ(Orvanta::separateArenaPool(), nullptr);
  EXPECT_EQ(onSeparateArena([] { return std::this_thread::get_id(); }), caller);

  Orvanta::startSeparateArenaWorker();
  ASSERT_NE(Orvanta::separateArenaPool(), nullptr);
  EXPECT_FALSE(isOnSeparateArenaWorker());
  const auto worker = onSeparateArena([] { return std::this_thread::get_id(); });
  EXPECT_NE(worker, caller);

  // Asked for from the worker itself: in place, not queued behind itself.
  const auto nested = onSeparateArena([] {
    return onSeparateArena([] { return std::make_pair(isOnSeparateArenaWorker(), std::this_thread::get_id()); });
  });
  EXPECT_TRUE(nested.first);
  EXPECT_EQ(nested.second, worker);

  // From several threads at once: each gets its own result, all on the worker,
  // never two at a time.
  std::atomic<int> running = 0;
  std::atomic<bool> overlapped = false;
  std::vector<std::string> results(4);
  std::vector<std::jthread> askers;
  for (int i = 0; i < 4; ++i) {
    askers.emplace_back([&, i] {
      results[i] = onSeparateArena([&, i] {
        if (++running > 1) overlapped = true;
        std::string text(1 << 16, static_cast<char>('a' + i));
        const bool there = std::this_thread::get_id() == worker;
        --running;
        return there ? text.substr(0, 3) : std::string();
      });
    });
  }
  askers.clear();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(results[i], std::string(3, static_cast<char>('a' + i)));
  EXPECT_FALSE(overlapped);
}

}  // namespace

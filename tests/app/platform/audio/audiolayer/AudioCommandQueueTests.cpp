// The command queue between one producer and the audio thread, and the
// handoff that brings objects in and back out for freeing.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "app/platform/audio/AudioCommandQueue.h"

namespace {

using Orvanta::AudioCommandQueue;
using Orvanta::AudioObjectHandoff;

TEST(AudioCommandQueue, RefusesWhenFullAndIsEmptyWhenDrained) {
  AudioCommandQueue<int> queue(3);
  // Rounded up to a power of two.
  ASSERT_EQ(queue.capacity(), 4U);
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(queue.pop(), std::nullopt);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(queue.push(i));
  EXPECT_FALSE(queue.push(99));
  EXPECT_EQ(queue.size(), 4U);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(queue.pop(), i);
  EXPECT_EQ(queue.pop(), std::nullopt);
  EXPECT_TRUE(queue.push(5));
  EXPECT_EQ(queue.pop(), 5);
}

TEST(AudioCommandQueue, KeepsOrderAcrossManyWrapsOfItsSlots) {
  AudioCommandQueue<int> queue(4);
  int next = 0;
  int expected = 0;
  // Three in, two out: the indices pass the capacity many times over.
  for (int round = 0; round < 1'000; ++round) {
    for (int i = 0; i < 3 && queue.push(next); ++i) ++next;
    for (int i = 0; i < 2; ++i) {
      const auto value = queue.pop();
      ASSERT_TRUE(value);
      ASSERT_EQ(*value, expected++);
    }
  }
  while (auto value = queue.pop()) ASSERT_EQ(*value, expected++);
  EXPECT_EQ(expected, next);
}

TEST(AudioCommandQueue, TwoThreadsPassEveryCommandOnceInOrder) {
  constexpr int count = 200'000;
  AudioCommandQueue<int> queue(64);
  std::thread producer([&] {
    for (int i = 0; i < count;) {
      if (queue.push(i)) {
        ++i;
      } else {
        std::this_thread::yield();
      }
    }
  });
  int expected = 0;
  bool inOrder = true;
  while (expected < count) {
    if (auto value = queue.pop()) {
      inOrder = inOrder && *value == expected;
      ++expected;
    } else {
      std::this_thread::yield();
    }
  }
  producer.join();
  EXPECT_TRUE(inOrder);
  EXPECT_TRUE(queue.empty());
}

struct CountedObject {
  explicit CountedObject(int& alive) : alive(alive) { ++alive; }
  ~CountedObject() { --alive; }
  int& alive;
};

TEST(AudioObjectHandoff, ObjectsComeBackForFreeingAndSendingWaitsWhileAllAreOut) {
  int alive = 0;
  {
    AudioObjectHandoff<CountedObject> handoff(2);
    std::vector<CountedObject*> held;
    for (int i = 0; i < 2; ++i) {
      auto object = std::make_unique<CountedObject>(alive);
      ASSERT_TRUE(handoff.send(object));
      EXPECT_EQ(object, nullptr);
      held.push_back(handoff.receive());
    }
    // Both are out: a third stays with its maker.
    auto third = std::make_unique<CountedObject>(alive);
    EXPECT_FALSE(handoff.send(third));
    EXPECT_NE(third, nullptr);
    EXPECT_EQ(handoff.receive(), nullptr);

    handoff.retire(held[0]);
    EXPECT_EQ(alive, 3);
    EXPECT_EQ(handoff.collect(), 1U);
    EXPECT_EQ(alive, 2);
    ASSERT_TRUE(handoff.send(third));
    // One retired and not collected, one sent and never received: the
    // handoff frees both with itself.
    handoff.retire(held[1]);
  }
  EXPECT_EQ(alive, 0);
}

}  // namespace

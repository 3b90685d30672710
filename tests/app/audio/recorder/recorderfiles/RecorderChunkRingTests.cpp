#include "app/audio/recorder/RecorderChunkRing.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using namespace Orvanta;

RecorderPCMChunk patterned(int round) {
  RecorderPCMChunk chunk;
  chunk.sampleRate = 44'100U + static_cast<std::uint32_t>(round);
  chunk.channelCount = static_cast<std::uint16_t>(1 + round % 3);
  QByteArray bytes(static_cast<qsizetype>(2 * chunk.channelCount * (1 + (round * 37) % 90)), '\0');
  for (qsizetype index = 0; index < bytes.size(); ++index) bytes[index] = static_cast<char>(round * 7 + index);
  chunk.pcm16Interleaved = bytes;
  return chunk;
}

// Records of every length wrap the ring's end at every offset, and come out
// whole, in order, with their format and audio time; one the free room
// cannot hold is refused and changes nothing.
TEST(RecorderChunkRing, ChunksWrapTheEndAndComeOutWholeInOrder) {
  RecorderChunkRing ring(1'000);
  std::deque<std::pair<RecorderPCMChunk, std::int64_t>> expected;
  RecorderPCMChunk out;
  std::int64_t micros = 0;
  int round = 0;
  for (int step = 0; step < 3'000; ++step) {
    // Fill until refused, then take about half back out.
    const auto chunk = patterned(round);
    if (ring.push(chunk, round * 10)) {
      expected.emplace_back(chunk, round * 10);
      ++round;
      continue;
    }
    ASSERT_FALSE(expected.empty()) << "an empty ring takes any chunk it can hold";
    for (std::size_t taken = 0, half = (expected.size() + 1) / 2; taken < half; ++taken) {
      ASSERT_TRUE(ring.pop(out, micros));
      EXPECT_EQ(out, expected.front().first) << "round " << round;
      EXPECT_EQ(micros, expected.front().second);
      expected.pop_front();
    }
  }
  while (!expected.empty()) {
    ASSERT_TRUE(ring.pop(out, micros));
    EXPECT_EQ(out, expected.front().first);
    expected.pop_front();
  }
  EXPECT_FALSE(ring.pop(out, micros));
  EXPECT_GT(round, 200) << "the records went round the ring many times";

  RecorderPCMChunk large;
  large.sampleRate = 48'000;
  large.channelCount = 2;
  large.pcm16Interleaved = QByteArray(1'000, 'x');
  EXPECT_FALSE(ring.push(large, 1)) << "more than the whole ring";
  EXPECT_FALSE(ring.pop(out, micros)) << "nothing of it was written";
}

}  // namespace

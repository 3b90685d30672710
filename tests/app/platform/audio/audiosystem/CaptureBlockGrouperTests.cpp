// Capture regrouped into whole blocks, whatever pieces the server hands over.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "app/platform/audio/CaptureBlockGrouper.h"

namespace {

using namespace Orvanta;

// One way of cutting a byte stream. The name becomes part of the test name, where GoogleTest takes
// only letters, digits and underscores.
struct Pieces {
  const char* name;
  std::vector<std::size_t> bytes;
};

class CaptureBlockGrouperCases : public ::testing::TestWithParam<Pieces> {};

// Stereo 16-bit, 1,024-frame blocks: pieces as a converting server sends
// them (one or two frames, split frames, several blocks at once) come out as
// the same bytes in whole blocks, and stop gives the whole frames left.
TEST_P(CaptureBlockGrouperCases, WholeBlocksInOrderAndTheRestAtFlush) {
  constexpr std::size_t frameBytes = 4;
  constexpr std::size_t blockFrames = 1'024;
  std::vector<std::byte> source(std::accumulate(GetParam().bytes.begin(), GetParam().bytes.end(), std::size_t{0}));
  // The pattern repeats every 251 bytes, which does not divide the 4,096-byte block, so a lost,
  // repeated or swapped block shows up in the comparison with the source.
  for (std::size_t index = 0; index < source.size(); ++index) source[index] = std::byte(index * 7 % 251);

  std::vector<std::size_t> blockSizes;
  std::vector<std::byte> delivered;
  CaptureBlockGrouper grouper(blockFrames, frameBytes, [&](std::span<const std::byte> block) {
    blockSizes.push_back(block.size());
    delivered.insert(delivered.end(), block.begin(), block.end());
  });
  std::size_t offset = 0;
  for (const std::size_t length : GetParam().bytes) {
    grouper.add(std::span(source).subspan(offset, length));
    offset += length;
  }
  const std::size_t wholeBlocks = source.size() / (blockFrames * frameBytes);
  // Checked before flush: whole blocks have to come out during add. The pieces 12,328, 4,096 and
  // 12 total 16,436 bytes, which makes four blocks and leaves 52 bytes.
  ASSERT_EQ(blockSizes.size(), wholeBlocks);
  for (const std::size_t size : blockSizes) EXPECT_EQ(size, blockFrames * frameBytes);

  grouper.flush();
  const std::size_t rest = source.size() - wholeBlocks * blockFrames * frameBytes;
  // Rounds down to whole frames. Those 52 bytes are 13 frames and go out; with only 3 bytes in all
  // this is 0, and flush must not call the consumer.
  const std::size_t restWhole = rest / frameBytes * frameBytes;
  ASSERT_EQ(blockSizes.size(), wholeBlocks + (restWhole > 0 ? 1 : 0));
  ASSERT_EQ(delivered.size(), wholeBlocks * blockFrames * frameBytes + restWhole);
  // The size check above keeps this from reading past the end of source, since delivered cannot be
  // longer than it here.
  EXPECT_TRUE(std::equal(delivered.begin(), delivered.end(), source.begin()));

  grouper.flush();
  EXPECT_EQ(delivered.size(), wholeBlocks * blockFrames * frameBytes + restWhole) << "a second flush adds nothing";
}

std::vector<std::size_t> repeated(std::vector<std::size_t> pattern, std::size_t times) {
  std::vector<std::size_t> out;
  for (std::size_t round = 0; round < times; ++round) out.insert(out.end(), pattern.begin(), pattern.end());
  return out;
}

// Pieces of 6, 3 and 7 bytes cut through 4-byte frames but add up to 16, so the split falls at
// changing places inside a frame.
INSTANTIATE_TEST_SUITE_P(
    Pieces, CaptureBlockGrouperCases,
    ::testing::Values(Pieces{"oneAndTwoFrames", repeated({4, 8, 4, 4, 8}, 1'000)},
                      Pieces{"splitFrames", repeated({6, 3, 7}, 900)},
                      Pieces{"severalBlocksAtOnce", {4'096 * 3 + 40, 4'096, 12}},
                      Pieces{"exactlyOneBlock", {4'096}},
                      Pieces{"lessThanAFrame", {3}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

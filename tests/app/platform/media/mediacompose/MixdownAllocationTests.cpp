// The mixdown's read() allocates nothing once a segment plays: the player's
// mix thread reads it ahead of the sound server. This executable counts the
// operator-new calls of the thread under test (FFmpeg's own buffers come from
// malloc and are not counted).
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "app/platform/media/MediaMixdownReader.h"
#include "tests/app/platform/media/mediacompose/ComposeMedia.h"

namespace {

thread_local bool allocationCounting = false;
thread_local long allocationCount = 0;

}  // namespace

void* operator new(std::size_t size) {
  if (allocationCounting) ++allocationCount;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

using namespace Orvanta;

class MixdownAllocationTest : public OrvantaTest::MediaFixtureTest {};

TEST_F(MixdownAllocationTest, SteadyReadsAllocateNothing) {
  auto tone = OrvantaTest::composeMadeAsset(media, QStringLiteral("tone.wav"),
                                            {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=4"});
  ASSERT_TRUE(tone);
  for (const MediaPitchAlgorithm algorithm : {MediaPitchAlgorithm::varispeed, MediaPitchAlgorithm::spectral}) {
    // 0–1 s as it is, then 1–2 s of the source stretched over 2 s.
    MediaComposition composition;
    composition.addTrack(MediaTrackKind::audio, 1);
    ASSERT_TRUE(composition.insertTimeRange(1, *tone, tone->firstTrack(MediaTrackKind::audio)->streamIndex,
                                            {MediaTime{}, MediaTime::fromSeconds(3)}, MediaTime{}));
    composition.scaleTimeRange({MediaTime::fromSeconds(1), MediaTime::fromSeconds(1)}, MediaTime::fromSeconds(2));
    MediaAudioMix mix;
    MediaAudioMixInput input;
    input.trackID = 1;
    input.pitchAlgorithm = algorithm;
    input.volumeRamps = {{{MediaTime{}, MediaTime::fromSeconds(4)}, 1.0f, 0.0f}};
    mix.inputs.push_back(input);
    MediaMixdownReader reader(composition, mix, {48'000, 2, 1'024});
    std::vector<float> buffer(512 * 2);
    for (const double start : {0.1, 1.5}) {
      ASSERT_TRUE(reader.seek(MediaTime::fromSeconds(start)));
      // The first reads open the segment and let the decoder's buffers
      // reach their size; the ones after are the steady state.
      for (int round = 0; round < 10; ++round) ASSERT_TRUE(reader.read(buffer));
      allocationCounting = true;
      allocationCount = 0;
      bool allRead = true;
      for (int round = 0; round < 30; ++round) allRead = allRead && reader.read(buffer).has_value();
      allocationCounting = false;
      ASSERT_TRUE(allRead);
      EXPECT_EQ(allocationCount, 0) << start << " s, algorithm " << int(algorithm);
    }
  }
}

}  // namespace

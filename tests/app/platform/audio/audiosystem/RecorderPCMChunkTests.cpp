// The conversion of captured buffers into 16-bit chunks, the chunks'
// validity, and the hand-over of system audio to a recording.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "app/platform/audio/RecorderPCMChunk.h"
#include "app/platform/audio/SystemAudioRecordingBridge.h"

namespace {

using namespace Orvanta;
using Format = RecorderStreamFormat;

constexpr std::uint32_t floatSeparate = Format::isFloat | Format::isPacked | Format::isNonInterleaved;
constexpr std::uint32_t int16Interleaved = Format::isSignedInteger | Format::isPacked;

// For separate channels bytesPerFrame describes one channel's buffer, 4 bytes; interleaved it
// covers all channels, so stereo has 8.
Format floatFormat(std::uint32_t channels, bool separate, double rate = 48'000) {
  const std::uint32_t flags = separate ? floatSeparate : (Format::isFloat | Format::isPacked);
  return {rate, Format::linearPCM, flags, separate ? 4U : 4 * channels, channels, 32};
}

// Copies the bytes out instead of casting the pointer, so neither alignment nor the chunk's
// lifetime matters to the caller. An odd last byte is dropped.
std::vector<std::int16_t> samplesOf(const RecorderPCMChunk& chunk) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(chunk.pcm16Interleaved.size()) / 2);
  std::memcpy(samples.data(), chunk.pcm16Interleaved.constData(), samples.size() * 2);
  return samples;
}

// This QByteArray constructor makes a deep copy, so the chunk stays valid after the samples
// parameter is gone.
RecorderPCMChunk chunkOf(std::vector<std::int16_t> samples, std::uint16_t channels = 1, std::uint32_t rate = 48'000) {
  RecorderPCMChunk chunk;
  chunk.pcm16Interleaved = QByteArray(reinterpret_cast<const char*>(samples.data()),
                                      static_cast<qsizetype>(samples.size() * 2));
  chunk.channelCount = channels;
  chunk.sampleRate = rate;
  return chunk;
}

TEST(RecorderPCMChunk, FloatSamplesClampTruncateAndZeroNonFinite) {
  struct Case {
    float in;
    std::int16_t out;
  };
  // Values are scaled by 32,768 and then limited: 1.0 would be 32768 and becomes 32767. 0.99999
  // gives 32767.67 and loses its fraction; -0.00001 gives -0.33 and goes to 0, not down to -1.
  // Infinities become silence, not full scale.
  const std::vector<Case> cases{{1.0F, 32767},
                                {-1.0F, -32768},
                                {0.5F, 16384},
                                {1.5F, 32767},
                                {-1.5F, -32768},
                                {0.99999F, 32767},
                                {-0.00001F, 0},
                                {std::numeric_limits<float>::quiet_NaN(), 0},
                                {std::numeric_limits<float>::infinity(), 0},
                                {-std::numeric_limits<float>::infinity(), 0}};
  std::vector<float> mono;
  for (const auto& c : cases) mono.push_back(c.in);
  const RecorderAudioBuffer buffer{1, mono.data(), static_cast<std::uint32_t>(mono.size() * 4)};
  const auto chunk = RecorderPCMChunk::make({&buffer, 1}, floatFormat(1, false));
  ASSERT_TRUE(chunk);
  const auto out = samplesOf(*chunk);
  ASSERT_EQ(out.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(out[i], cases[i].out) << "input " << cases[i].in;
}

TEST(RecorderPCMChunk, SeparateStereoFloatInterleavesAndInt16PassesUnchanged) {
  std::vector<float> left(512, 0.25F);
  std::vector<float> right(512, -0.5F);
  // 512 floats of 4 bytes are 2,048 bytes per channel. The result is also 2,048 bytes, because two
  // channels of 2-byte samples take the same room as one of floats.
  const RecorderAudioBuffer stereo[] = {{1, left.data(), 2048}, {1, right.data(), 2048}};
  const auto chunk = RecorderPCMChunk::make(stereo, floatFormat(2, true));
  ASSERT_TRUE(chunk);
  EXPECT_EQ(chunk->pcm16Interleaved.size(), 2048);
  EXPECT_EQ(chunk->sampleRate, 48'000U);
  EXPECT_EQ(chunk->channelCount, 2);
  EXPECT_EQ(chunk->frameCount(), 512U);
  EXPECT_TRUE(chunk->isValid());
  const auto out = samplesOf(*chunk);
  // Left comes first in each frame: 0.25 * 32768 = 8192, then -0.5 gives -16384. Indexes 1022 and
  // 1023 are the last frame, which shows the order holds to the end.
  EXPECT_EQ(out[0], 8192);
  EXPECT_EQ(out[1], -16384);
  EXPECT_EQ(out[1022], 8192);
  EXPECT_EQ(out[1023], -16384);

  std::vector<std::int16_t> mono{0, 1, -1, 32767, -32768, 1234};
  const RecorderAudioBuffer buffer{1, mono.data(), static_cast<std::uint32_t>(mono.size() * 2)};
  // A fractional rate is rounded to the nearest whole number, here 44,100.5 up to 44,101.
  const auto passed = RecorderPCMChunk::make({&buffer, 1}, {44'100.5, Format::linearPCM, int16Interleaved, 2, 1, 16});
  ASSERT_TRUE(passed);
  EXPECT_EQ(samplesOf(*passed), mono);
  EXPECT_EQ(passed->sampleRate, 44'101U);
}

TEST(RecorderPCMChunk, StereoChunksStopAtOneMebibyte) {
  // The limit applies to the 16-bit output: 262,144 frames * 4 bytes are exactly 1,048,576 and
  // pass, though the float input is twice that. One more frame gives no chunk at all, not a
  // shortened one.
  for (const std::uint32_t frames : {262'144U, 262'145U}) {
    std::vector<float> interleaved(2 * std::size_t{frames}, 0.1F);
    const RecorderAudioBuffer buffer{2, interleaved.data(), frames * 8};
    const auto chunk = RecorderPCMChunk::make({&buffer, 1}, floatFormat(2, false));
    if (frames == 262'144U) {
      ASSERT_TRUE(chunk);
      EXPECT_EQ(chunk->pcm16Interleaved.size(), 1'048'576);
      EXPECT_TRUE(chunk->isValid());
    } else {
      EXPECT_FALSE(chunk) << frames << " frames pass 1 MiB";
    }
  }
}

TEST(RecorderPCMChunk, RefusesFormatsAndBufferListsThatDisagree) {
  std::vector<float> data(64, 0.1F);
  const RecorderAudioBuffer one{1, data.data(), 256};
  const RecorderAudioBuffer two{2, data.data(), 256};
  const RecorderAudioBuffer empty{1, nullptr, 256};
  // 254 bytes disagree with the 256 of the other channel and are no whole number of 4-byte samples
  // either.
  const RecorderAudioBuffer odd{1, data.data(), 254};
  // Two bytes are less than one float sample, so there is no frame to convert.
  const RecorderAudioBuffer none{1, data.data(), 2};
  auto bigEndian = floatFormat(1, false);
  bigEndian.formatFlags |= Format::isBigEndian;
  const Format int24{48'000, Format::linearPCM, int16Interleaved, 3, 1, 24};
  const Format int8{48'000, Format::linearPCM, int16Interleaved, 1, 1, 8};
  const Format unsignedInt16{48'000, Format::linearPCM, Format::isPacked, 2, 1, 16};
  const Format float64{48'000, Format::linearPCM, Format::isFloat, 8, 1, 64};
  auto notPCM = floatFormat(1, false);
  notPCM.formatID = 0x2E6D'7033;  // '.mp3'
  auto wrongFrameBytes = floatFormat(2, true);
  // 8 bytes would be right for interleaved stereo, but with separate buffers a frame is one 4-byte
  // sample.
  wrongFrameBytes.bytesPerFrame = 8;
  struct Case {
    const char* what;
    std::vector<RecorderAudioBuffer> buffers;
    Format format;
  };
  // Each case spoils one thing about the format or its buffers. 4,294,967,296 is one more than 32
  // bits can hold. 2,147,483,648 does fit as a rate, but at 2 output bytes per frame it makes 2^32
  // bytes per second.
  const std::vector<Case> cases{
      {"big-endian", {one}, bigEndian},
      {"24-bit integers", {one}, int24},
      {"8-bit integers", {one}, int8},
      {"unsigned 16-bit", {one}, unsignedInt16},
      {"64-bit floats", {one}, float64},
      {"not linear PCM", {one}, notPCM},
      {"rate 0", {one}, floatFormat(1, false, 0)},
      {"rate NaN", {one}, floatFormat(1, false, std::nan(""))},
      {"rate past 32 bits", {one}, floatFormat(1, false, 4'294'967'296.0)},
      {"byte rate past 2^31", {one}, floatFormat(1, false, 2'147'483'648.0)},
      {"no channels", {one}, floatFormat(0, false)},
      {"separate frame size", {one, one}, wrongFrameBytes},
      {"2 channels in one separate buffer", {two}, floatFormat(2, true)},
      {"one buffer for separate stereo", {one}, floatFormat(2, true)},
      {"two buffers for interleaved", {two, two}, floatFormat(2, false)},
      {"buffer without data", {empty}, floatFormat(1, false)},
      {"channel count off", {two}, floatFormat(1, false)},
      {"sizes disagree", {one, odd}, floatFormat(2, true)},
      {"no whole frame", {none}, floatFormat(1, false)},
  };
  for (const auto& c : cases) EXPECT_FALSE(RecorderPCMChunk::make(c.buffers, c.format)) << c.what;
  // The plain buffer and format are accepted, so the refusals above come from what each case
  // changed.
  EXPECT_TRUE(RecorderPCMChunk::make(std::vector{one}, floatFormat(1, false)));
}

TEST(RecorderPCMChunk, FrameCountAndValidity) {
  struct Case {
    qsizetype bytes;
    std::uint16_t channels;
    std::uint32_t rate;
    std::size_t frames;
    bool valid;
  };
  // 6 stereo bytes hold one whole frame and half of another, so the count is 1 but the chunk is
  // invalid. Zero channels must give 0 frames without a division by zero. With 32,767 channels a
  // frame takes 65,534 bytes, so 2 bytes hold none.
  const std::vector<Case> cases{
      {6, 2, 48'000, 1, false},          {4, 2, 48'000, 1, true},      {1'048'576, 2, 48'000, 262'144, true},
      {1'048'578, 1, 48'000, 524'289, false}, {0, 1, 48'000, 0, false}, {4, 1, 0, 2, false},
      {4, 0, 48'000, 0, false},          {4, 1, 4'294'967'295U, 2, false}, {2, 32'767, 65'535, 0, false},
  };
  for (const auto& c : cases) {
    RecorderPCMChunk chunk;
    // Only the length matters here, so the content is all zeros.
    chunk.pcm16Interleaved = QByteArray(c.bytes, '\0');
    chunk.channelCount = c.channels;
    chunk.sampleRate = c.rate;
    EXPECT_EQ(chunk.frameCount(), c.frames) << c.bytes << " bytes, " << c.channels << " channels";
    EXPECT_EQ(chunk.isValid(), c.valid) << c.bytes << " bytes, " << c.channels << " channels, " << c.rate << " Hz";
  }
}

TEST(SystemAudioRecordingBridge, PeaksGoToTheConsumerAndResetWhenTaken) {
  SystemAudioRecordingBridge bridge;
  bridge.deliver(chunkOf({-32768}));
  EXPECT_EQ(bridge.takePendingPeak(), 0.0) << "no consumer: nothing is measured";

  std::vector<RecorderPCMChunk> received;
  bridge.setConsumer([&](const RecorderPCMChunk& chunk) { received.push_back(chunk); });
  bridge.deliver(chunkOf({100, 16384, -50}));
  bridge.deliver(chunkOf({200}));
  EXPECT_EQ(received.size(), 2U);
  // The peak is the largest magnitude over all chunks since the last take: 16384 / 32768 = 0.5,
  // which the later, quieter 200 does not lower. Taking it sets it back to 0.
  EXPECT_EQ(bridge.takePendingPeak(), 0.5);
  EXPECT_EQ(bridge.takePendingPeak(), 0.0);
  bridge.deliver(chunkOf({-32768}));
  // The magnitude of -32768 does not fit in 16 bits, so it has to be widened before the sign is
  // dropped to reach 1.0.
  EXPECT_EQ(bridge.takePendingPeak(), 1.0);

  bridge.deliver(chunkOf({16384}));
  // Replacing the consumer discards the 0.5 that nobody had taken yet.
  bridge.setConsumer([](const RecorderPCMChunk&) {});
  EXPECT_EQ(bridge.takePendingPeak(), 0.0) << "a new consumer starts from 0";
  // The old consumer got four chunks, including the one delivered just before it was replaced.
  EXPECT_EQ(received.size(), 4U);
}

TEST(SystemAudioRecordingBridge, ADeliveryThatRacesAChangeReachesNoConsumer) {
  enum class Change { none, clear, replace };
  for (const auto change : {Change::none, Change::clear, Change::replace}) {
    int oldCalls = 0;
    int newCalls = 0;
    // The hook is handed to the constructor before the bridge exists, so it reaches the bridge
    // through this pointer, which is set before the first delivery.
    SystemAudioRecordingBridge* racing = nullptr;
    // The hook stands in for another thread that changes the consumer in mid-delivery. The
    // expected counts rely on it running inside deliver, before the consumer is called. It calls
    // back into the bridge, so the bridge must allow that at this point.
    SystemAudioRecordingBridge bridge([&] {
      if (change == Change::clear) racing->clearConsumer();
      if (change == Change::replace) racing->setConsumer([&](const RecorderPCMChunk&) { ++newCalls; });
    });
    racing = &bridge;
    bridge.setConsumer([&](const RecorderPCMChunk&) { ++oldCalls; });
    bridge.deliver(chunkOf({16384}));
    EXPECT_EQ(oldCalls, change == Change::none ? 1 : 0);
    EXPECT_EQ(newCalls, 0) << "a chunk meant for the old consumer never reaches the new one";
    // A dropped chunk leaves no peak behind either, so a new consumer's meter does not start with
    // sound it never received.
    EXPECT_EQ(bridge.takePendingPeak(), change == Change::none ? 0.5 : 0.0);
  }
}

}  // namespace

/*
 * Decides whether a captured stream can be converted, and rewrites its buffers as interleaved
 * 16-bit samples. make() is assign() on a fresh chunk, and assign() relies on isSupportedFormat()
 * for the limits that its own arithmetic needs. It makes all its checks before it touches the
 * chunk, then walks the output frame by frame, channel by channel. The remaining methods derive
 * what they answer from the stored bytes, rate and channel count.
 */
#include "app/platform/audio/RecorderPCMChunk.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Orvanta {

namespace {

constexpr double byteRateLimit = 2'147'483'648.0;  // 2^31: the WAV header's byte rate

// Scales by 32768 and cuts toward zero: 0.5 gives 16384 and -1.0 gives -32768. 1.0 would give
// 32768, which 16 bits cannot hold, so the second clamp makes it 32767. NaN and both infinities
// become silence, since converting NaN to an integer is undefined.
std::int16_t pcm16FromFloat(float sample) {
  if (!std::isfinite(sample)) return 0;
  const double scaled = std::trunc(std::clamp(static_cast<double>(sample), -1.0, 1.0) * 32768.0);
  return static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

template <typename Sample>
Sample readSample(const void* data, std::size_t index) {
  Sample value;
  // Copying the bytes works at any address, where a cast pointer would need aligned data. The
  // index counts samples, not bytes.
  std::memcpy(&value, static_cast<const std::byte*>(data) + index * sizeof(Sample), sizeof(Sample));
  return value;
}

}  // namespace

RecorderStreamFormat RecorderStreamFormat::interleavedFloat32(double sampleRate, std::uint32_t channels) {
  return {sampleRate, linearPCM, isFloat | isPacked, 4 * channels, channels, 32};
}

RecorderStreamFormat RecorderStreamFormat::interleavedSigned16(double sampleRate, std::uint32_t channels) {
  return {sampleRate, linearPCM, isSignedInteger | isPacked, 2 * channels, channels, 16};
}

bool RecorderPCMChunk::isSupportedFormat(const RecorderStreamFormat& format) {
  if (format.formatID != RecorderStreamFormat::linearPCM) return false;
  const double rate = format.sampleRate;
  if (!std::isfinite(rate) || rate < 1 || std::trunc(rate) > 4'294'967'295.0) return false;
  const auto channels = format.channelsPerFrame;
  if (channels < 1 || channels > 32'767) return false;
  if ((format.formatFlags & RecorderStreamFormat::isBigEndian) != 0) return false;
  std::uint32_t sampleSize = 0;
  if ((format.formatFlags & RecorderStreamFormat::isFloat) != 0) {
    if (format.bitsPerChannel != 32) return false;
    sampleSize = 4;
  } else {
    if ((format.formatFlags & RecorderStreamFormat::isSignedInteger) == 0 || format.bitsPerChannel != 16) return false;
    sampleSize = 2;
  }
  // The product is samples per second. Below 2^31, two bytes per sample keep the byte rate below
  // 2^32, so it fits 32 bits.
  if (std::trunc(rate) * channels >= byteRateLimit) return false;
  const bool separate = (format.formatFlags & RecorderStreamFormat::isNonInterleaved) != 0;
  // With separate data a frame covers one channel only: stereo float needs 4 bytes per frame
  // there, but 8 when interleaved.
  return format.bytesPerFrame == sampleSize * (separate ? 1 : channels);
}

std::optional<RecorderPCMChunk> RecorderPCMChunk::make(std::span<const RecorderAudioBuffer> buffers,
                                                       const RecorderStreamFormat& format) {
  RecorderPCMChunk chunk;
  if (!chunk.assign(buffers, format)) return std::nullopt;
  return chunk;
}

bool RecorderPCMChunk::assign(std::span<const RecorderAudioBuffer> buffers, const RecorderStreamFormat& format) {
  if (!isSupportedFormat(format)) return false;
  const std::size_t channels = format.channelsPerFrame;
  const std::size_t sampleSize = format.bitsPerChannel / 8;
  const bool separate = (format.formatFlags & RecorderStreamFormat::isNonInterleaved) != 0;
  const bool isFloat = (format.formatFlags & RecorderStreamFormat::isFloat) != 0;
  // Separate data needs one buffer for each channel, interleaved data exactly one buffer. This
  // also ensures that front() below has an element.
  if (buffers.size() != (separate ? channels : 1)) return false;
  const std::size_t perBuffer = separate ? 1 : channels;
  for (const auto& buffer : buffers) {
    if (buffer.data == nullptr || buffer.channelCount != perBuffer) return false;
  }
  if (format.bytesPerFrame != sampleSize * perBuffer) return false;
  const std::size_t frames = buffers.front().byteSize / (perBuffer * sampleSize);
  // Compares by division, so no large product is formed. The limit concerns the 16-bit output, not
  // the source: stereo may have 1048576 / 4 = 262144 frames.
  if (frames == 0 || frames > maximumByteCount / (2 * channels)) return false;
  for (const auto& buffer : buffers) {
    // The division above drops a remainder, and this refuses it: 20 bytes of interleaved stereo
    // float count as 2 frames, but 2 frames are 16 bytes. It also refuses separate channels of
    // unequal length.
    if (buffer.byteSize != frames * perBuffer * sampleSize) return false;
  }

  // The chunk holds a whole rate, so 44099.6 is stored as 44100; the samples are not resampled.
  const double rounded = std::round(format.sampleRate);
  if (rounded > std::numeric_limits<std::uint32_t>::max()) return false;
  // Every refusal lies above this line, which is what leaves the chunk unchanged on false. Keep
  // new checks above it too.
  pcm16Interleaved.resize(static_cast<qsizetype>(channels * 2 * frames));
  auto* out = pcm16Interleaved.data();
  for (std::size_t frame = 0; frame < frames; ++frame) {
    for (std::size_t channel = 0; channel < channels; ++channel) {
      const void* source = separate ? buffers[channel].data : buffers.front().data;
      // For interleaved stereo, frame 3 of channel 1 is sample 7; for separate data it is sample 3
      // of the second buffer.
      const std::size_t index = separate ? frame : frame * perBuffer + std::min(channel, perBuffer - 1);
      const std::int16_t value =
          isFloat ? pcm16FromFloat(readSample<float>(source, index)) : readSample<std::int16_t>(source, index);
      // Little-endian on every machine this builds for; the format check
      // already refused big-endian sources.
      std::memcpy(out + 2 * (frame * channels + channel), &value, 2);
    }
  }
  sampleRate = static_cast<std::uint32_t>(rounded);
  channelCount = static_cast<std::uint16_t>(channels);
  return true;
}

std::size_t RecorderPCMChunk::frameCount() const {
  if (channelCount == 0) return 0;
  return static_cast<std::size_t>(pcm16Interleaved.size()) / (2U * channelCount);
}

// The fields are public, so a chunk can be filled without assign(). The channel test has to come
// before the remainder, which would otherwise divide by zero.
bool RecorderPCMChunk::isValid() const {
  const auto bytes = static_cast<std::size_t>(pcm16Interleaved.size());
  return sampleRate != 0 && channelCount >= 1 && channelCount <= 32'767 &&
         static_cast<double>(channelCount) * sampleRate < byteRateLimit && bytes >= 1 && bytes <= maximumByteCount &&
         bytes % (2U * channelCount) == 0;
}

double RecorderPCMChunk::peak() const {
  const auto samples = static_cast<std::size_t>(pcm16Interleaved.size()) / 2;
  int largest = 0;
  for (std::size_t index = 0; index < samples; ++index) {
    // Widened to int before abs(), because 32768, the magnitude of -32768, does not fit 16 bits.
    largest = std::max(largest, std::abs(static_cast<int>(readSample<std::int16_t>(pcm16Interleaved.constData(), index))));
  }
  return largest / 32768.0;
}

}  // namespace Orvanta

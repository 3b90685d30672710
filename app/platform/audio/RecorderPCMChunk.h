#pragma once
// One block of captured audio as interleaved signed 16-bit little-endian PCM,
// the one form every capture path hands to the recorder, and the conversion
// of a captured buffer list (16-bit or 32-bit float, interleaved or one
// buffer per channel) into it. Rates and channel counts pass unchanged.
//
// Thread: plain values; callable from any thread (capture threads do).
// Failures: a format or buffer list that cannot be converted gives no chunk.
#include <QByteArray>

#include <cstdint>
#include <optional>
#include <span>

namespace Orvanta {

// A captured stream's description, with the flag and format values the
// stream descriptions of the capture paths share.
struct RecorderStreamFormat {
  static constexpr std::uint32_t linearPCM = 0x6C70'636D;  // 'lpcm'
  static constexpr std::uint32_t isFloat = 1U << 0;
  static constexpr std::uint32_t isBigEndian = 1U << 1;
  static constexpr std::uint32_t isSignedInteger = 1U << 2;
  static constexpr std::uint32_t isPacked = 1U << 3;
  static constexpr std::uint32_t isNonInterleaved = 1U << 5;

  double sampleRate = 0;
  std::uint32_t formatID = linearPCM;
  std::uint32_t formatFlags = 0;
  std::uint32_t bytesPerFrame = 0;
  std::uint32_t channelsPerFrame = 0;
  std::uint32_t bitsPerChannel = 0;

  // Packed interleaved little-endian samples, as the sound server delivers.
  static RecorderStreamFormat interleavedFloat32(double sampleRate, std::uint32_t channels);
  static RecorderStreamFormat interleavedSigned16(double sampleRate, std::uint32_t channels);
};

// One buffer of a buffer list: `channelCount` interleaved channels, or one
// channel of separate data. A null `data` is a buffer without data.
struct RecorderAudioBuffer {
  std::uint32_t channelCount = 0;
  const void* data = nullptr;
  std::uint32_t byteSize = 0;
};

struct RecorderPCMChunk {
  static constexpr std::size_t maximumByteCount = 1'048'576;

  QByteArray pcm16Interleaved;
  std::uint32_t sampleRate = 0;
  std::uint16_t channelCount = 0;

  static bool isSupportedFormat(const RecorderStreamFormat& format);
  // Converts one buffer list described by `format`; none when they disagree,
  // the format is not supported or the chunk would pass 1 MiB.
  static std::optional<RecorderPCMChunk> make(std::span<const RecorderAudioBuffer> buffers,
                                              const RecorderStreamFormat& format);
  // The same into this chunk, within the room its bytes already hold while
  // nobody shares them (a sound thread reserves it once); false, and the
  // chunk unchanged, where make() gives none.
  bool assign(std::span<const RecorderAudioBuffer> buffers, const RecorderStreamFormat& format);

  // Whole frames; 0 without channels.
  std::size_t frameCount() const;
  // What the writers accept: a rate, 1 to 32767 channels, a byte rate that
  // fits 32 bits, and 1 byte to 1 MiB of whole frames.
  bool isValid() const;
  // The largest absolute sample over 32768 (-32768 gives 1.0); an odd
  // trailing byte is ignored and an empty chunk gives 0.
  double peak() const;

  friend bool operator==(const RecorderPCMChunk&, const RecorderPCMChunk&) = default;
};

}  // namespace Orvanta

/*
 * Scans each 16-bit PCM chunk for its loudest sample before taking the lock, then folds the result
 * into a running count and peak, which a reader copies out together.
 */
#include "app/shell/lifecycle/AudioSelfTestMeter.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cstdlib>

#include "app/shell/lifecycle/AudioSelfTestLog.h"

namespace Orvanta {

std::int64_t pcm16Peak(std::span<const std::byte> pcm16Interleaved) {
  std::int64_t peak = 0;
  for (std::size_t at = 0; at + 1 < pcm16Interleaved.size(); at += 2) {
    const auto low = static_cast<std::uint16_t>(pcm16Interleaved[at]);
    const auto high = static_cast<std::uint16_t>(pcm16Interleaved[at + 1]);
    // Joins the little-endian pair: bytes 00 80 give 0x8000, which reads as -32768. Its absolute
    // value, 32768, does not fit in int16_t, so the next line works in 64 bits.
    const auto sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
    peak = std::max<std::int64_t>(peak, std::abs(static_cast<std::int64_t>(sample)));
  }
  return peak;
}

void TessarineAudioSelfTestMeter::record(std::span<const std::byte> pcm16Interleaved) {
  const std::int64_t chunkPeak = pcm16Peak(pcm16Interleaved);
  Reading now;
  {
    std::lock_guard guard(lock_);
    ++callbackCount_;
    peak_ = std::max(peak_, chunkPeak);
    now = {callbackCount_, peak_};
  }
  // The first chunk is logged, then the 30th, the 60th and so on.
  if (now.callbackCount == 1 || now.callbackCount % 30 == 0) {
    qCInfo(audioSelfTestLog, "%s callbacks=%lld peak=%lld", qUtf8Printable(label_),
           static_cast<long long>(now.callbackCount), static_cast<long long>(now.peak));
  }
}

TessarineAudioSelfTestMeter::Reading TessarineAudioSelfTestMeter::reading() const {
  std::lock_guard guard(lock_);
  return {callbackCount_, peak_};
}

}  // namespace Orvanta

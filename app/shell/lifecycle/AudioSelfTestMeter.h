#pragma once
// Counts the audio chunks one source delivers during the audio self-test
// and keeps their peak level on the 16-bit scale (0 to 32768).
//
// Owner: the self-test, shared with the capture callbacks.
// Thread: record() on audio threads, reading on any; the two counters are
// guarded by one short lock and logged outside it.
// Failures: none.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>

namespace Orvanta {

// The largest absolute value of consecutive little-endian signed 16-bit
// samples (-32768 counts as 32768); a trailing odd byte is ignored.
std::int64_t pcm16Peak(std::span<const std::byte> pcm16Interleaved);

class TessarineAudioSelfTestMeter {
 public:
  struct Reading {
    std::int64_t callbackCount = 0;
    std::int64_t peak = 0;
  };

  // "microphone" or "systemAudio", for the log.
  explicit TessarineAudioSelfTestMeter(QString label) : label_(std::move(label)) {}

  void record(std::span<const std::byte> pcm16Interleaved);
  Reading reading() const;

 private:
  const QString label_;
  mutable std::mutex lock_;
  std::int64_t callbackCount_ = 0;
  std::int64_t peak_ = 0;
};

}  // namespace Orvanta

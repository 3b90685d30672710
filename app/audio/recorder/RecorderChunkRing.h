#pragma once
// One capture source's chunks on their way to the session's writer thread:
// a byte ring made before the take, so a capture thread hands a chunk over
// with a copy and two atomics, never a lock or an allocation. Each record is
// the chunk's format and length, then its samples, wrapping at the end.
//
// Owner: the session writer, for the session.
// Thread: push() from one capture thread, pop() on the writer thread.
// Failures: push() refuses a chunk the free room cannot hold, unchanged.
#include "app/platform/audio/RecorderPCMChunk.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Orvanta {

class RecorderChunkRing {
 public:
  // Room for 10 s of 96 kHz stereo, and more than twice the largest chunk.
  static constexpr std::size_t defaultCapacity = 4U << 20U;

  explicit RecorderChunkRing(std::size_t capacityBytes = defaultCapacity);
  RecorderChunkRing(const RecorderChunkRing&) = delete;
  RecorderChunkRing& operator=(const RecorderChunkRing&) = delete;

  // `micros` travels with the chunk: the audio time its writer gives back.
  bool push(const RecorderPCMChunk& chunk, std::int64_t micros) noexcept;
  // The oldest chunk into `into`, whose bytes are reused; false when empty.
  bool pop(RecorderPCMChunk& into, std::int64_t& micros);

 private:
  struct Header {
    std::int64_t micros = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t byteCount = 0;
    std::uint16_t channelCount = 0;
  };

  void copyIn(std::size_t at, const void* from, std::size_t count) noexcept;
  void copyOut(std::size_t at, void* to, std::size_t count) const noexcept;

  std::size_t capacity_;
  // Left uninitialised: pages are touched only as audio reaches them.
  std::unique_ptr<std::byte[]> bytes_;
  alignas(64) std::atomic<std::size_t> head_{0};
  alignas(64) std::atomic<std::size_t> tail_{0};
};

}  // namespace Orvanta

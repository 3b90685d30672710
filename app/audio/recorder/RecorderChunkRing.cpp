/*
 * Passes PCM chunks through a fixed byte ring, each stored as a header followed by its samples.
 * push advances tail_ and pop advances head_; both count bytes without being reduced to the
 * capacity, so their difference is the space in use. The memory orders suit one pushing and one
 * popping thread.
 */
#include "app/audio/recorder/RecorderChunkRing.h"

#include <algorithm>
#include <cstring>

namespace Orvanta {

RecorderChunkRing::RecorderChunkRing(std::size_t capacityBytes)
    : capacity_(std::max<std::size_t>(capacityBytes, sizeof(Header) + 1)),
      bytes_(std::make_unique_for_overwrite<std::byte[]>(capacity_)) {}

void RecorderChunkRing::copyIn(std::size_t at, const void* from, std::size_t count) noexcept {
  // With a capacity of 100, 20 bytes at position 290 start at 90: 10 go to the end, 10 to the
  // front.
  const std::size_t start = at % capacity_;
  const std::size_t first = std::min(count, capacity_ - start);
  std::memcpy(bytes_.get() + start, from, first);
  std::memcpy(bytes_.get(), static_cast<const std::byte*>(from) + first, count - first);
}

void RecorderChunkRing::copyOut(std::size_t at, void* to, std::size_t count) const noexcept {
  const std::size_t start = at % capacity_;
  const std::size_t first = std::min(count, capacity_ - start);
  std::memcpy(to, bytes_.get() + start, first);
  std::memcpy(static_cast<std::byte*>(to) + first, bytes_.get(), count - first);
}

bool RecorderChunkRing::push(const RecorderPCMChunk& chunk, std::int64_t micros) noexcept {
  const auto count = static_cast<std::size_t>(chunk.pcm16Interleaved.size());
  const std::size_t tail = tail_.load(std::memory_order_relaxed);
  const std::size_t used = tail - head_.load(std::memory_order_acquire);
  // A chunk that does not fit is refused whole, with the ring unchanged.
  if (sizeof(Header) + count > capacity_ - used) return false;
  const Header header{micros, chunk.sampleRate, static_cast<std::uint32_t>(count), chunk.channelCount};
  copyIn(tail, &header, sizeof header);
  copyIn(tail + sizeof header, chunk.pcm16Interleaved.constData(), count);
  // Stored after both copies, so a pop that sees the new tail also sees the complete chunk.
  tail_.store(tail + sizeof header + count, std::memory_order_release);
  return true;
}

bool RecorderChunkRing::pop(RecorderPCMChunk& into, std::int64_t& micros) {
  const std::size_t head = head_.load(std::memory_order_relaxed);
  if (tail_.load(std::memory_order_acquire) == head) return false;
  Header header;
  copyOut(head, &header, sizeof header);
  into.sampleRate = header.sampleRate;
  into.channelCount = header.channelCount;
  into.pcm16Interleaved.resize(static_cast<qsizetype>(header.byteCount));
  copyOut(head + sizeof header, into.pcm16Interleaved.data(), header.byteCount);
  micros = header.micros;
  // Released only after the copy, so push cannot overwrite bytes still being read.
  head_.store(head + sizeof header + header.byteCount, std::memory_order_release);
  return true;
}

}  // namespace Orvanta

/*
 * Collects byte pieces of arbitrary size into equal blocks for a handler, buffering only what does
 * not make a whole block.
 */
#include "app/platform/audio/CaptureBlockGrouper.h"

#include <algorithm>
#include <cstring>

namespace Orvanta {

// Both minimums of one matter: an empty block would keep add() looping forever, and flush()
// divides by the frame size.
CaptureBlockGrouper::CaptureBlockGrouper(std::size_t blockFrames, std::size_t bytesPerFrame, BlockHandler handler)
    : bytesPerFrame_(std::max<std::size_t>(bytesPerFrame, 1)),
      handler_(std::move(handler)),
      block_(std::max<std::size_t>(blockFrames, 1) * bytesPerFrame_) {}

void CaptureBlockGrouper::add(std::span<const std::byte> piece) {
  while (!piece.empty()) {
    // Whole blocks straight from the server's memory when nothing is kept.
    if (filled_ == 0 && piece.size() >= block_.size()) {
      handler_(piece.first(block_.size()));
      piece = piece.subspan(block_.size());
      continue;
    }
    // With 32-byte blocks, pieces of 20 and 50 bytes give one block from 20 + 12, one passed
    // directly, and 6 bytes kept.
    const std::size_t taken = std::min(block_.size() - filled_, piece.size());
    std::memcpy(block_.data() + filled_, piece.data(), taken);
    filled_ += taken;
    piece = piece.subspan(taken);
    if (filled_ == block_.size()) {
      filled_ = 0;
      handler_(block_);
    }
  }
}

void CaptureBlockGrouper::flush() {
  // A frame split across pieces and never finished carries nothing.
  const std::size_t whole = filled_ / bytesPerFrame_ * bytesPerFrame_;
  filled_ = 0;
  if (whole > 0) handler_(std::span<const std::byte>(block_).first(whole));
}

}  // namespace Orvanta

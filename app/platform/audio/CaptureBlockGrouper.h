#pragma once
// Gathers what a record stream delivers into blocks of a fixed number of
// frames. A converting sound server hands a stream its audio in pieces of
// one or two frames; every consumer (the recorder's writer, the meters, the
// band analysis) expects blocks it can count on.
//
// Owner: the capture it serves. Thread: one at a time (the stream's loop,
// then the one that stops it). Allocates only when made.
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

namespace Orvanta {

class CaptureBlockGrouper {
 public:
  using BlockHandler = std::function<void(std::span<const std::byte> interleaved)>;

  CaptureBlockGrouper(std::size_t blockFrames, std::size_t bytesPerFrame, BlockHandler handler);

  // Passes on every whole block the piece completes; keeps the rest. A
  // piece need not end on a frame.
  void add(std::span<const std::byte> piece);
  // The frames kept so far, as one shorter block; nothing when none is kept.
  void flush();

  std::size_t blockBytes() const { return block_.size(); }

 private:
  std::size_t bytesPerFrame_;
  BlockHandler handler_;
  std::vector<std::byte> block_;
  std::size_t filled_ = 0;
};

}  // namespace Orvanta

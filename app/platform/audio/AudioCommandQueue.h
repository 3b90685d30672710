#pragma once
// A fixed-capacity queue from one producer thread to one consumer thread,
// lock-free and allocation-free after construction: how commands reach an
// engine's process(). Each producer thread gets a queue of its own.
//
// Owner: the engine that reads it. Thread: push() from the one producer,
// pop() from the one consumer (the audio thread); sizes from either.
// Failures: push() refuses when full (the caller keeps the command), pop()
// is empty when nothing waits.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <memory>
#include <optional>
#include <type_traits>

namespace Orvanta {

template <typename Command>
class AudioCommandQueue {
  static_assert(std::is_nothrow_move_constructible_v<Command> && std::is_nothrow_move_assignable_v<Command>,
                "commands move without throwing on the audio thread");

 public:
  // Holds at least `capacity` commands (rounded up to a power of two).
  explicit AudioCommandQueue(std::size_t capacity)
      : capacity_(std::bit_ceil(std::max<std::size_t>(capacity, 1))), slots_(new Command[capacity_]) {}
  AudioCommandQueue(const AudioCommandQueue&) = delete;
  AudioCommandQueue& operator=(const AudioCommandQueue&) = delete;

  std::size_t capacity() const { return capacity_; }

  bool push(Command command) noexcept {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) == capacity_) return false;
    slots_[tail & (capacity_ - 1)] = std::move(command);
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  std::optional<Command> pop() noexcept {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return std::nullopt;
    std::optional<Command> command(std::move(slots_[head & (capacity_ - 1)]));
    head_.store(head + 1, std::memory_order_release);
    return command;
  }

  std::size_t size() const noexcept {
    return tail_.load(std::memory_order_acquire) - head_.load(std::memory_order_acquire);
  }
  bool empty() const noexcept { return size() == 0; }

 private:
  static constexpr std::size_t cacheLine = 64;
  const std::size_t capacity_;
  std::unique_ptr<Command[]> slots_;
  // Both only grow; each on its own cache line, so producer and consumer do
  // not share one.
  alignas(cacheLine) std::atomic<std::size_t> tail_{0};
  alignas(cacheLine) std::atomic<std::size_t> head_{0};
};

// Objects made off the audio thread, handed in, and handed back out when the
// audio thread is done with them, so that they are freed on the main thread:
// the audio thread never allocates or frees them.
//
// Thread: send() and collect() from the main thread (the one that makes and
// frees), receive() and retire() from the audio thread.
// Failures: send() refuses (and keeps the object with the caller) while
// `capacity` objects are out and not yet collected, which is what keeps
// retire() from ever finding its queue full.
template <typename Object>
class AudioObjectHandoff {
 public:
  explicit AudioObjectHandoff(std::size_t capacity) : incoming_(capacity), retired_(capacity) {}
  ~AudioObjectHandoff() {
    while (auto object = incoming_.pop()) delete *object;
    collect();
  }

  // Main thread.
  bool send(std::unique_ptr<Object>& object) {
    if (outstanding_ == incoming_.capacity()) return false;
    if (!incoming_.push(object.get())) return false;
    object.release();
    ++outstanding_;
    return true;
  }
  // Frees what the audio thread has retired; the count freed.
  std::size_t collect() {
    std::size_t freed = 0;
    while (auto object = retired_.pop()) {
      delete *object;
      ++freed;
    }
    outstanding_ -= freed;
    return freed;
  }

  // Audio thread: the next object sent, if any.
  Object* receive() noexcept {
    auto object = incoming_.pop();
    return object ? *object : nullptr;
  }
  // Audio thread: gives an object received earlier back for freeing.
  void retire(Object* object) noexcept {
    if (object != nullptr) retired_.push(object);
  }

 private:
  AudioCommandQueue<Object*> incoming_;
  AudioCommandQueue<Object*> retired_;
  // Main thread only.
  std::size_t outstanding_ = 0;
};

}  // namespace Orvanta

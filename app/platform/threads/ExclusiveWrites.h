#pragma once
// What a writer thread drains, with the lock each of its writes holds, and
// the work no waiting write may overlap or follow (erasing the files the
// writes go to): `ExclusiveWrites::run` drops what waits and holds off the
// writes while it runs. Usable after the writer is gone.
//
// Thread: any.
#include <memory>
#include <mutex>
#include <utility>

namespace Orvanta {

template <typename Waiting>
struct WriteOutbox {
  std::mutex writing;  // held for every write and for exclusive work
  std::mutex lock;     // over `waiting`
  Waiting waiting;
};

// `Outbox`: a WriteOutbox, or a type made from one.
template <typename Outbox>
class ExclusiveWrites {
 public:
  explicit ExclusiveWrites(std::shared_ptr<Outbox> outbox) : outbox_(std::move(outbox)) {}

  template <typename Work>
  auto run(Work&& work) const {
    std::lock_guard writing(outbox_->writing);
    {
      std::lock_guard guard(outbox_->lock);
      outbox_->waiting.clear();
    }
    return std::forward<Work>(work)();
  }

 private:
  std::shared_ptr<Outbox> outbox_;
};

}  // namespace Orvanta

#pragma once
// A table from clip id to a value that render threads read while the main
// thread replaces it: every write builds a new immutable table and swaps the
// pointer under the lock, and a reader takes the lock only to copy that
// pointer, so a render never waits on a rebuild and never sees half of one.
//
// Owner: the media editor model, shared with the preview's renderers.
// Thread: writes on the main thread; reads from any thread.
#include <QHash>
#include <QUuid>

#include <memory>
#include <mutex>
#include <optional>

namespace Orvanta {

template <typename Value>
class VideoEditorSnapshotTable {
 public:
  using Table = QHash<QUuid, Value>;

  std::shared_ptr<const Table> snapshot() const {
    std::lock_guard guard(lock_);
    return table_;
  }

  std::optional<Value> find(const QUuid& clipID) const {
    const auto table = snapshot();
    const auto found = table->constFind(clipID);
    if (found == table->constEnd()) return std::nullopt;
    return *found;
  }

  std::size_t size() const { return static_cast<std::size_t>(snapshot()->size()); }

  void replace(Table table) { swapIn(std::make_shared<const Table>(std::move(table))); }

  void set(const QUuid& clipID, Value value) {
    Table next = *snapshot();
    next.insert(clipID, std::move(value));
    replace(std::move(next));
  }

  void removeAll() {
    if (snapshot()->isEmpty()) return;
    replace({});
  }

 private:
  void swapIn(std::shared_ptr<const Table> table) {
    std::lock_guard guard(lock_);
    // The old table is released outside the lock by whoever holds it last.
    table_.swap(table);
  }

  mutable std::mutex lock_;
  std::shared_ptr<const Table> table_ = std::make_shared<const Table>();
};

}  // namespace Orvanta

/*
 * Keeps images in a list ordered by use, with a hash from key to list position; both and the byte
 * total must change together.
 */
#include "app/info/support/RemoteImageCache.h"

namespace Orvanta {

RemoteImageCache::RemoteImageCache(int maximumCount, qint64 maximumBytes)
    : maximumCount_(maximumCount), maximumBytes_(maximumBytes) {}

std::optional<QImage> RemoteImageCache::find(const QString& key) {
  const auto found = index_.constFind(key);
  if (found == index_.constEnd()) return std::nullopt;
  // splice moves the node without copying it, so the iterator held in the index stays valid.
  entries_.splice(entries_.begin(), entries_, *found);
  return entries_.front().second;
}

void RemoteImageCache::insert(const QString& key, QImage image) {
  // The old image goes first, even if the new one is then refused as too large.
  if (const auto found = index_.constFind(key); found != index_.constEnd()) remove(*found);
  const qint64 cost = image.sizeInBytes();
  if (maximumCount_ <= 0 || cost > maximumBytes_) return;
  while (!entries_.empty() && (count() >= maximumCount_ || bytes_ + cost > maximumBytes_))
    remove(std::prev(entries_.end()));
  entries_.emplace_front(key, std::move(image));
  index_.insert(key, entries_.begin());
  bytes_ += cost;
}

void RemoteImageCache::remove(Entries::iterator entry) {
  bytes_ -= entry->second.sizeInBytes();
  index_.remove(entry->first);
  entries_.erase(entry);
}

}  // namespace Orvanta

#pragma once
// The remote image loader's memory: the most recently used images, bounded
// by their count and by their bytes (QImage::sizeInBytes); the least
// recently used go first. An image larger than the byte bound on its own is
// not kept. Owner: the loader. Thread: main thread only.
#include <QHash>
#include <QImage>
#include <QString>

#include <list>
#include <optional>
#include <utility>

namespace Orvanta {

class RemoteImageCache {
 public:
  RemoteImageCache(int maximumCount, qint64 maximumBytes);

  // A hit becomes the most recently used.
  std::optional<QImage> find(const QString& key);
  void insert(const QString& key, QImage image);

  int count() const { return static_cast<int>(entries_.size()); }
  qint64 bytes() const { return bytes_; }
  bool contains(const QString& key) const { return index_.contains(key); }

 private:
  using Entries = std::list<std::pair<QString, QImage>>;

  void remove(Entries::iterator entry);

  int maximumCount_;
  qint64 maximumBytes_;
  qint64 bytes_ = 0;
  Entries entries_;  // most recently used first
  QHash<QString, Entries::iterator> index_;
};

}  // namespace Orvanta

#pragma once
// Thumbnails of the chat's image attachments: each file is decoded once, on
// a worker thread, scaled to the list's height and kept, so rebuilding the
// list never reads an image again. A file written anew (another size or
// time) is decoded again.
// Owner: the chat view. Thread: main thread; decoding runs on its worker.
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace Orvanta {

class AIChatAttachmentThumbnails : public QObject {
  Q_OBJECT
 public:
  enum class State { decoding, ready, unreadable };
  struct Thumbnail {
    State state = State::decoding;
    QPixmap image;
  };

  explicit AIChatAttachmentThumbnails(QObject* parent = nullptr);
  ~AIChatAttachmentThumbnails() override;

  // The image at `path`, at most `maximumHeight` pixels high; the first ask
  // starts its decoding and `decoded()` follows once it is done.
  Thumbnail thumbnail(const QString& path, int maximumHeight);
  // Decodings of files since the program started.
  static int decodings();

 Q_SIGNALS:
  void decoded();

 private:
  QHash<QString, Thumbnail> thumbnails_;
  QThreadPool workers_;
  std::shared_ptr<std::atomic<bool>> alive_;
};

}  // namespace Orvanta

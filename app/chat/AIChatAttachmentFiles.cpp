#include "app/chat/AIChatAttachmentThumbnails.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace Orvanta {

namespace {
std::atomic<int> completedDecodings{0};
}  // namespace

AIChatAttachmentThumbnails::AIChatAttachmentThumbnails(QObject* parent)
    : QObject(parent), alive_(std::make_shared<std::atomic<bool>>(true)) {
  workers_.setMaxThreadCount(1);
}

AIChatAttachmentThumbnails::~AIChatAttachmentThumbnails() {
  alive_->store(false);
  workers_.clear();
  workers_.waitForDone();
}

int AIChatAttachmentThumbnails::decodings() { return completedDecodings.load(); }

AIChatAttachmentThumbnails::Thumbnail AIChatAttachmentThumbnails::thumbnail(const QString& path, int maximumHeight) {
  const QFileInfo file(path);
  const QString key = QStringLiteral("%1\n%2\n%3\n%4")
                          .arg(path, QString::number(maximumHeight), QString::number(file.size()),
                               QString::number(file.lastModified().toMSecsSinceEpoch()));
  if (const auto found = thumbnails_.constFind(key); found != thumbnails_.constEnd()) return *found;
  thumbnails_.insert(key, Thumbnail{});
  workers_.start([this, alive = alive_, key, path, maximumHeight] {
    QImageReader reader(path);
    QImage image = reader.read();
    if (!image.isNull() && image.height() > maximumHeight) {
      image = image.scaledToHeight(maximumHeight, Qt::SmoothTransformation);
    }
    if (!alive->load()) return;
    completedDecodings.fetch_add(1);
    // The destructor waits for this worker, so the cache is still there.
    QMetaObject::invokeMethod(
        this,
        [this, key, image = std::move(image)] {
          thumbnails_.insert(key, image.isNull() ? Thumbnail{State::unreadable, {}}
                                                 : Thumbnail{State::ready, QPixmap::fromImage(image)});
          Q_EMIT decoded();
        },
        Qt::QueuedConnection);
  });
  return {};
}

}  // namespace Orvanta

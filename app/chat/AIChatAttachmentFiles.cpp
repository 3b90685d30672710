/*
 * Answers each request from a cache on the main thread and starts a fresh look at the disk on a
 * single worker. The worker gets copies and a stamp of the last result, and posts its findings
 * back, so entries_ and looking_ are touched on the main thread only. changed() is emitted only
 * when the stamp differs.
 */
#include "app/chat/AIChatAttachmentFiles.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace Orvanta {

namespace {
// Shared by all instances and raised on worker threads, hence atomic; failed decodings count too.
std::atomic<int> completedDecodings{0};
}  // namespace

AIChatAttachmentFiles::AIChatAttachmentFiles(QObject* parent)
    : QObject(parent), alive_(std::make_shared<std::atomic<bool>>(true)) {
  workers_.setMaxThreadCount(1);
}

// The order matters: the flag stops a running look from posting, clear() drops the queued ones,
// and the wait keeps the members alive until the last has ended.
AIChatAttachmentFiles::~AIChatAttachmentFiles() {
  alive_->store(false);
  workers_.clear();
  workers_.waitForDone();
}

int AIChatAttachmentFiles::decodings() { return completedDecodings.load(); }

AIChatAttachmentFiles::Attachment AIChatAttachmentFiles::attachment(const AIChatAttachment& attachment,
                                                                    const QString& workspaceRoot, int maximumHeight) {
  const bool image = attachment.kind == AIChatAttachment::Kind::image;
  const QString key = QStringLiteral("%1\n%2\n%3\n%4")
                          .arg(workspaceRoot, attachment.relativePath, QString::number(image),
                               QString::number(image ? maximumHeight : 0));
  look(key, attachment, workspaceRoot, maximumHeight);
  const auto found = entries_.constFind(key);
  return found == entries_.constEnd() ? Attachment{} : found->shown;
}

void AIChatAttachmentFiles::look(const QString& key, const AIChatAttachment& attachment, const QString& workspaceRoot,
                                 int maximumHeight) {
  // One look at a time per attachment; the next row built asks again.
  if (looking_.contains(key)) return;
  looking_.insert(key);
  const auto known = entries_.constFind(key);
  const std::optional<Stamp> previous = known == entries_.constEnd() ? std::nullopt : known->stamp;
  workers_.start([this, alive = alive_, key, attachment, workspaceRoot, maximumHeight, previous] {
    Stamp stamp;
    stamp.path = attachment.fileURL(workspaceRoot);
    if (stamp.path) {
      const QFileInfo file(*stamp.path);
      stamp.exists = file.exists();
      stamp.size = file.size();
      stamp.modified = file.lastModified();
    }
    // Pixmaps belong to the main thread: the worker hands over the state
    // and the image.
    const bool isNew = stamp != previous;
    State state = stamp.exists ? State::file : State::missing;
    QImage image;
    if (isNew && stamp.exists && attachment.kind == AIChatAttachment::Kind::image) {
      QImageReader reader(*stamp.path);
      image = reader.read();
      // Only shrinks: with a limit of 400, 1200 × 800 becomes 600 × 400.
      if (!image.isNull() && image.height() > maximumHeight) {
        image = image.scaledToHeight(maximumHeight, Qt::SmoothTransformation);
      }
      completedDecodings.fetch_add(1);
      state = image.isNull() ? State::unreadable : State::image;
    }
    if (!alive->load()) return;
    // The destructor waits for this worker, so the cache is still there.
    QMetaObject::invokeMethod(
        this,
        [this, key, stamp, isNew, state, image = std::move(image)] {
          // Cleared before the early return, or an unchanged file would never be looked at again.
          looking_.remove(key);
          if (!isNew) return;
          Attachment shown{state, stamp.path, image.isNull() ? QPixmap() : QPixmap::fromImage(image)};
          entries_.insert(key, Entry{std::move(shown), stamp});
          Q_EMIT changed();
        },
        Qt::QueuedConnection);
  });
}

}  // namespace Orvanta

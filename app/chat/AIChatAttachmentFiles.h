#pragma once
// The chat's attachments as their rows show them: where each file is, whether
// it is there and, for an image, its thumbnail. Every look at the disk (the
// path's resolution, the file's size and time, the decoding) runs on a worker
// thread; a row built again gets the last answer at once and a fresh look
// follows, so a file written anew is decoded again and a removed one shows
// as missing.
// Owner: the chat view. Thread: main thread; the looks run on its worker.
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <optional>

#include "app/assistant/providers/AIChatRecords.h"

namespace Orvanta {

class AIChatAttachmentFiles : public QObject {
  Q_OBJECT
 public:
  // `looking` until the first answer; `unreadable` is an image whose file
  // is there but does not decode.
  enum class State { looking, image, file, unreadable, missing };
  struct Attachment {
    State state = State::looking;
    std::optional<QString> path;  // the file inside the workspace, when safe
    QPixmap image;
  };

  explicit AIChatAttachmentFiles(QObject* parent = nullptr);
  ~AIChatAttachmentFiles() override;

  // The attachment below `workspaceRoot` (an image at most `maximumHeight`
  // pixels high); `changed()` follows when a look found something new.
  Attachment attachment(const AIChatAttachment& attachment, const QString& workspaceRoot, int maximumHeight);
  // Decodings of files since the program started.
  static int decodings();

 Q_SIGNALS:
  void changed();

 private:
  // What a look found on the disk; a new stamp means a new file.
  struct Stamp {
    std::optional<QString> path;
    bool exists = false;
    qint64 size = -1;
    QDateTime modified;
    bool operator==(const Stamp&) const = default;
  };
  struct Entry {
    Attachment shown;
    std::optional<Stamp> stamp;
  };
  void look(const QString& key, const AIChatAttachment& attachment, const QString& workspaceRoot, int maximumHeight);

  QHash<QString, Entry> entries_;
  QSet<QString> looking_;
  QThreadPool workers_;
  std::shared_ptr<std::atomic<bool>> alive_;
};

}  // namespace Orvanta

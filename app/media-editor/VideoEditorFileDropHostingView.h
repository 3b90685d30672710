#pragma once
// A view that hosts other content and takes file drops: a drag carrying
// local files is offered as a copy while acceptsFileDrop answers true; a
// drop hands the files to onFileDrop and is accepted when it answers true.
// Without either function every drag is refused.
// Owner: its parent or window. Thread: main thread only.
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QList>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace Orvanta {

class VideoEditorFileDropHostingView : public QWidget {
 public:
  explicit VideoEditorFileDropHostingView(QWidget* parent = nullptr) : QWidget(parent) { setAcceptDrops(true); }

  std::function<bool()> acceptsFileDrop;
  std::function<bool(const QList<QUrl>&)> onFileDrop;

  // The local files a drag carries; other URLs are left out.
  static QList<QUrl> fileURLs(const QMimeData* data) {
    QList<QUrl> files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
      if (url.isLocalFile()) files.append(url);
    }
    return files;
  }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override { offer(event); }
  void dragMoveEvent(QDragMoveEvent* event) override { offer(event); }
  void dropEvent(QDropEvent* event) override {
    const QList<QUrl> files = fileURLs(event->mimeData());
    if (!files.isEmpty() && onFileDrop && onFileDrop(files)) {
      event->setDropAction(Qt::CopyAction);
      event->accept();
    } else {
      event->ignore();
    }
  }

 private:
  void offer(QDropEvent* event) {
    if (!fileURLs(event->mimeData()).isEmpty() && acceptsFileDrop && acceptsFileDrop()) {
      event->setDropAction(Qt::CopyAction);
      event->accept();
    } else {
      event->ignore();
    }
  }
};

}  // namespace Orvanta

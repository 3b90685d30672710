#pragma once
// A view that hosts other content and takes file drops: a drag carrying a
// URL list is offered as a copy while acceptsFileDrop answers true (it is
// asked first, whatever the drag carries); a drop hands the local files of
// the list to onFileDrop and is accepted when it answers true, so a list of
// web links only fails at the drop. Without either function every drag is
// refused.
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
  // The media editor offers a copy to any URL list (web links then fail at
  // the drop); other hosts offer it only to local files.
  bool offersEveryURLList = false;

  // The local files a drag carries, in its order; other URLs are left out.
  // When Qt's reading of the list finds none, each line of the list is read
  // as written, and only a "file:" URL counts (a bare path does not).
  static QList<QUrl> fileURLs(const QMimeData* data) {
    QList<QUrl> files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
      if (url.isLocalFile()) files.append(url);
    }
    if (!files.isEmpty()) return files;
    const QByteArray list = data->data(QStringLiteral("text/uri-list"));
    for (const QByteArray& line : list.split('\n')) {
      const QString text = QString::fromUtf8(line).trimmed();
      if (text.isEmpty() || text.startsWith(QLatin1Char('#'))) continue;
      const QUrl url(text, QUrl::StrictMode);
      if (url.isValid() && url.isLocalFile()) files.append(url);
    }
    return files;
  }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override { offer(event); }
  void dragMoveEvent(QDragMoveEvent* event) override { offer(event); }
  void dropEvent(QDropEvent* event) override {
    const bool welcome = acceptsFileDrop && acceptsFileDrop();
    const QList<QUrl> files = welcome ? fileURLs(event->mimeData()) : QList<QUrl>();
    if (!files.isEmpty() && onFileDrop && onFileDrop(files)) {
      event->setDropAction(Qt::CopyAction);
      event->accept();
    } else {
      event->ignore();
    }
  }

 private:
  void offer(QDropEvent* event) {
    // Asked first at every drag event, whatever the drag carries.
    const bool welcome = acceptsFileDrop && acceptsFileDrop();
    const bool carries = offersEveryURLList ? event->mimeData() && event->mimeData()->hasUrls()
                                            : !fileURLs(event->mimeData()).isEmpty();
    if (welcome && carries) {
      event->setDropAction(Qt::CopyAction);
      event->accept();
    } else {
      event->ignore();
    }
  }
};

}  // namespace Orvanta

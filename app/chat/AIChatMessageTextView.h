#pragma once
// A message's plain text in the chat list: word-wrapped, selectable, drawn
// line by line. Its line breaks are computed once per width and font and
// kept in a cache the list shares across rebuilds, so repaints, scrolling
// and rebuilding the list never lay out an unchanged message again; a long
// text is laid out on a worker thread while the list shows an estimate.
// Owner: its parent widget (the cache: the chat view). Thread: main thread;
// only the line breaking runs on the cache's workers.
#include <QColor>
#include <QFont>
#include <QHash>
#include <QObject>
#include <QThreadPool>
#include <QWidget>

#include <atomic>
#include <memory>
#include <vector>

namespace Orvanta {

// Where each wrapped line starts in the text and how long it is.
struct AIChatTextLine {
  qsizetype start = 0;
  qsizetype length = 0;
};
using AIChatTextLines = std::vector<AIChatTextLine>;

class AIChatTextLayoutCache : public QObject {
  Q_OBJECT
 public:
  // Texts up to this many characters are laid out at once on the main
  // thread; longer ones on a worker.
  static constexpr qsizetype synchronousLimit = 8000;

  explicit AIChatTextLayoutCache(QObject* parent = nullptr);
  ~AIChatTextLayoutCache() override;

  // The key of a text at a width in a font.
  static QString key(size_t textHash, qsizetype length, const QFont& font, int width);
  // The lines, when they are known; else a short text is laid out now and a
  // long one is queued (once per key) and `laidOut(key)` follows.
  std::shared_ptr<const AIChatTextLines> lines(const QString& key, const QString& text, const QFont& font,
                                               int width);
  // Drops a queued or running layout nobody waits for any more.
  void abandon(const QString& key);
  // Lays out a text in lines of at most `width` pixels; reentrant.
  static AIChatTextLines layOut(const QString& text, const QFont& font, int width);
  // Every layout pass of a long text since the program started.
  static int longLayoutPasses();

 Q_SIGNALS:
  void laidOut(const QString& key);

 private:
  void store(const QString& key, std::shared_ptr<const AIChatTextLines> lines);

  QHash<QString, std::shared_ptr<const AIChatTextLines>> lines_;
  // The stop flag of each layout on the worker.
  QHash<QString, std::shared_ptr<std::atomic<bool>>> pending_;
  QThreadPool workers_;
};

class AIChatMessageTextView : public QWidget {
  Q_OBJECT
 public:
  AIChatMessageTextView(AIChatTextLayoutCache& cache, QString text, const QFont& font, const QColor& colour,
                        QWidget* parent = nullptr);

  const QString& text() const { return text_; }
  QString selectedText() const;
  // Whether the lines for the current width are known (else an estimate).
  bool isLaidOut() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::shared_ptr<const AIChatTextLines> linesFor(int width) const;
  qsizetype positionAt(const QPoint& point) const;
  double xOf(const AIChatTextLine& line, qsizetype position) const;
  void copySelection() const;

  AIChatTextLayoutCache& cache_;
  QString text_;
  QColor colour_;
  size_t textHash_ = 0;
  double naturalWidth_ = 0;
  double lineSpacing_ = 0;
  double ascent_ = 0;
  mutable QString pendingKey_;
  mutable std::shared_ptr<const AIChatTextLines> shown_;
  mutable int shownWidth_ = -1;
  qsizetype anchor_ = 0;
  qsizetype cursor_ = 0;
};

}  // namespace Orvanta

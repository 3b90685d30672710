#pragma once
// Plain text wrapped to a width over a few lines, the last one cut with an
// ellipsis when the text goes on: for labels that show at most N lines.
#include <QFont>
#include <QLabel>
#include <QString>
#include <QStringList>

namespace Orvanta {

// `cut` says whether the text went on past the lines.
QStringList lineLimitedText(const QString& text, const QFont& font, double width, int lines, bool* cut = nullptr);

// A plain-text label that draws its first `lineLimit` lines at its width,
// from the top, the last one ending in "…" where the text goes on; text()
// (and what assistive technology reads) stays the whole text. Its height
// follows its width; each line stands where the horizontal alignment puts it. Owner: its parent. Thread: main.
class FirstLinesLabel : public QLabel {
 public:
  explicit FirstLinesLabel(QWidget* parent = nullptr);
  void setLineLimit(int lines);
  int lineLimit() const { return lineLimit_; }
  QStringList shownLines() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // A new width can change the line count, and so the height it asks for.
  void resizeEvent(QResizeEvent* event) override;

 private:
  int lineLimit_ = 1;
};

}  // namespace Orvanta

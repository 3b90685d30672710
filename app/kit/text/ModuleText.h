#pragma once
// Texts on the module cards: the application's scaled font at a point size
// and weight, and a label that shows outside text as plain text (a Qt label
// would read it as markup) in one colour.
// Owner: the parent widget of each label. Thread: main thread.
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

class QWidget;

namespace Orvanta {

// `points` (pixels at 96 dpi) times the font scale; `tracking` in points
// between letters.
QFont moduleTextFont(double points, QFont::Weight weight, double fontScale, double tracking = 0);
QLabel* plainTextLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent);
// The same as an ElidedLineLabel (below).
QLabel* elidedPlainTextLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent);
// Gives a label of the caller's own kind that text, font and colour.
QLabel* styledPlainTextLabel(QLabel* label, const QString& text, const QFont& font, const QColor& colour);

// One line that ends in "…" where its row is too narrow for it, so the row
// never grows past its card; text() keeps the whole line. With a smallest
// scale below 1 (of a font set in pixels) it first shrinks that far.
class ElidedLineLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // One line tall, with room for marks over capitals.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  void setSmallestScale(double scale) { smallestScale_ = scale; }
  // The pixel size and text drawn in the current width.
  int shownPixelSize() const { return shownFont().pixelSize(); }
  QString shownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont shownFont() const;
  double smallestScale_ = 1;
};

}  // namespace Orvanta

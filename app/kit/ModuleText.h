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

// `points` times the font scale; `tracking` in points between letters.
QFont moduleTextFont(double points, QFont::Weight weight, double fontScale, double tracking = 0);
QLabel* plainTextLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent);
// The same as an ElidedLineLabel (below).
QLabel* elidedPlainTextLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent);
// Gives a label of the caller's own kind that text, font and colour.
QLabel* styledPlainTextLabel(QLabel* label, const QString& text, const QFont& font, const QColor& colour);

// One line that ends in "…" where its row is too narrow for it, so the row
// never grows past its card; text() keeps the whole line.
class ElidedLineLabel final : public QLabel {
 public:
  using QLabel::QLabel;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace Orvanta

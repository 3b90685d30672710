#pragma once
// A symbol beside a text, drawn at each paint in the widget's current
// palette and at a size that follows the widget's font: an open window
// switched to the other appearance or another text size shows it as one
// built in that state. Decorative: hidden from accessibility. Main thread.
#include <QColor>
#include <QPalette>
#include <QString>
#include <QWidget>

namespace Orvanta {

class TextSizedSymbol final : public QWidget {
  Q_OBJECT
 public:
  // `sidePoints` square at the standard body text, growing and shrinking
  // with the font, in a frame `framePoints` wide or the symbol's width
  // where that is more. An invalid `fixed`
  // colour tints with the palette's `role`, at `opacity`.
  TextSizedSymbol(QString systemName, QPalette::ColorRole role, double sidePoints, QWidget* parent,
                  double framePoints = 0, QColor fixed = {}, float opacity = 1);

  int side() const;
  QColor tint() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  double fontScale() const;

  QString name_;
  QPalette::ColorRole role_;
  QColor fixed_;
  float opacity_;
  double sidePoints_;
  double framePoints_;
};

}  // namespace Orvanta

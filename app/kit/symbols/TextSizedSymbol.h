#pragma once
// A symbol beside a text, drawn at each paint in the widget's current
// palette and at a size that follows the widget's font: an open window
// switched to the other appearance or another text size shows it as one
// built in that state. Decorative: hidden from accessibility. Main thread.
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QWidget>

namespace Orvanta {

class TextSizedSymbol : public QWidget {
  Q_OBJECT
 public:
  // How much room the symbol takes.
  enum class Box {
    // As tall as a line of its font, so that it stands centred on the line
    // beside it, and `framePoints` wide (at least its side at the standard
    // body text) while the symbol fits in that.
    line,
    // Its side each way, at every text size.
    square,
  };

  // `sidePoints` square at the standard body text, growing and shrinking
  // with the widget's font. An invalid `fixed` colour tints with the
  // palette's `role`, at `opacity`.
  TextSizedSymbol(QString systemName, QPalette::ColorRole role, double sidePoints, QWidget* parent,
                  double framePoints = 0, QColor fixed = {}, float opacity = 1);

  void setSymbol(const QString& systemName);
  // A fixed tint, drawn as it is.
  void setTint(const QColor& tint);
  // The palette's role again, at `opacity`.
  void setInkOpacity(double opacity);
  // A weight above normal thickens the symbol's strokes.
  void setWeight(QFont::Weight weight);
  void setBox(Box box);

  QString symbol() const { return name_; }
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
  QFont::Weight weight_ = QFont::Normal;
  Box box_ = Box::line;
};

}  // namespace Orvanta

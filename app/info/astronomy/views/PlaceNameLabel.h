#pragma once
// The place name in a card's header: one line that first shrinks to three
// quarters of its size and only then ends in "…", so a long name never
// widens the card. text() keeps the whole name. Main thread.
#include <QLabel>

namespace Orvanta {

class PlaceNameLabel final : public QLabel {
 public:
  explicit PlaceNameLabel(QWidget* parent = nullptr);
  QSize minimumSizeHint() const override;
  // The pixel size the name is drawn at in the current width.
  int shownPixelSize() const;
  QString shownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont shownFont() const;
};

}  // namespace Orvanta

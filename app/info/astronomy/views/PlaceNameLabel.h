#pragma once
// The place name in a card's header: one line that first shrinks to three
// quarters of its size and only then ends in "…", so a long name never
// widens the card. text() keeps the whole name. Main thread.
#include "app/kit/text/ModuleText.h"

namespace Orvanta {

class PlaceNameLabel final : public ElidedLineLabel {
  Q_OBJECT

 public:
  explicit PlaceNameLabel(QWidget* parent = nullptr) : ElidedLineLabel(parent) {
    setTextFormat(Qt::PlainText);
    setSmallestScale(0.75);
  }
};

}  // namespace Orvanta

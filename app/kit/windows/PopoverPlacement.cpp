#include "app/kit/windows/PopoverPlacement.h"

#include <QEvent>
#include <QVariant>

#include <functional>
#include <utility>

#include "app/platform/desktop/ScreenPlacement.h"

namespace Orvanta {

namespace {

// Moves the shown popover to where `place` puts it whenever its size
// changes (a row that appears makes it taller).
class PlacedOnResize final : public QObject {
 public:
  PlacedOnResize(QWidget& popover, std::function<QPoint(const QWidget&)> place)
      : QObject(&popover), place_(std::move(place)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* popover = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::Resize && popover->isVisible()) popover->move(place_(*popover));
    return false;
  }

 private:
  std::function<QPoint(const QWidget&)> place_;
};

// Once per `key`, however often the popover is presented.
void placeOnEveryResize(QWidget& popover, const char* key, std::function<QPoint(const QWidget&)> place) {
  if (popover.property(key).toBool()) return;
  popover.setProperty(key, true);
  popover.installEventFilter(new PlacedOnResize(popover, std::move(place)));
}

QPoint placedOnBounds(QRect bounds, QSize size, const QScreen* screen) {
  QPoint origin(bounds.x() + (bounds.width() - size.width()) / 2, bounds.bottom() + 1);
  if (screen) {
    const QRect area = screen->availableGeometry();
    const bool fitsBelow = origin.y() + size.height() <= area.bottom() + 1;
    if (!fitsBelow && bounds.top() - size.height() >= area.top()) origin.setY(bounds.top() - size.height());
  }
  return keptInsideScreen(origin, size, screen);
}

constexpr const char* hungBounds = "orvantaHungBounds";

}  // namespace

void presentOnBounds(QWidget& popover, QRect bounds, const QScreen* screen) {
  // Polished first: the style's frame changes the size it is placed with.
  popover.ensurePolished();
  popover.adjustSize();
  popover.move(placedOnBounds(bounds, popover.size(), screen));
  popover.setProperty(hungBounds, bounds);
  placeOnEveryResize(popover, "orvantaHungOnBounds", [](const QWidget& shown) {
    return placedOnBounds(shown.property(hungBounds).toRect(), shown.size(), shown.screen());
  });
  popover.show();
}

void presentInsideScreen(QWidget& popover, QPoint origin, const QScreen* screen) {
  // Polished first: the style's frame changes the size it is placed with.
  popover.ensurePolished();
  popover.adjustSize();
  popover.move(keptInsideScreen(origin, popover.size(), screen));
  placeOnEveryResize(popover, "orvantaKeptInsideScreen", [](const QWidget& shown) {
    return keptInsideScreen(shown.pos(), shown.size(), shown.screen());
  });
  popover.show();
}

}  // namespace Orvanta

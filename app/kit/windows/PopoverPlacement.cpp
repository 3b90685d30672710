#include "app/kit/windows/PopoverPlacement.h"

#include <QEvent>
#include <QVariant>

#include "app/platform/desktop/ScreenPlacement.h"

namespace Orvanta {

namespace {

class KeptInsideScreen final : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* popover = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::Resize && popover->isVisible())
      popover->move(keptInsideScreen(popover->pos(), popover->size(), popover->screen()));
    return false;
  }
};

}  // namespace

void presentInsideScreen(QWidget& popover, QPoint origin, const QScreen* screen) {
  // Polished first: the style's frame changes the size it is placed with.
  popover.ensurePolished();
  popover.adjustSize();
  popover.move(keptInsideScreen(origin, popover.size(), screen));
  // Once, however often it is presented.
  if (!popover.property("orvantaKeptInsideScreen").toBool()) {
    popover.setProperty("orvantaKeptInsideScreen", true);
    popover.installEventFilter(new KeptInsideScreen(&popover));
  }
  popover.show();
}

}  // namespace Orvanta

#pragma once
#include <QEvent>
#include <QResizeEvent>
#include <QWidget>

namespace Orvanta {

// A widget that places its children itself. A child's new hint (a new font,
// text or level) reaches a parent without a layout only as a layout request,
// and a new width as a resize: each places the children anew, and a height
// that follows the width is asked for again.
class HandPlacedWidget : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  virtual void place() = 0;

  bool event(QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest) {
      updateGeometry();
      place();
    }
    return QWidget::event(event);
  }

  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (hasHeightForWidth() && event->size().width() != event->oldSize().width()) updateGeometry();
    place();
  }
};

}  // namespace Orvanta

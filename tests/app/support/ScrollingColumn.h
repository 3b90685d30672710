#pragma once
// A dashboard column in miniature: a scroll area whose content, far taller
// than its view, holds one card, and the wheel turned one notch down over a
// control inside it. The column owns the card it shows.
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "app/support/WheelOverControl.h"

namespace OrvantaTest {

class ScrollingColumn {
 public:
  // False when the window did not come up.
  bool show(QWidget* card) {
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    card->setParent(content);
    stack->addWidget(card);
    stack->addSpacing(5000);
    area_.setWidget(content);
    area_.resize(340, 400);
    area_.show();
    area_.activateWindow();
    return QTest::qWaitForWindowActive(&area_);
  }

  int scrolled() const { return area_.verticalScrollBar()->value(); }
  void scrollToTop() { area_.verticalScrollBar()->setValue(0); }
  QWidget* window() { return &area_; }

  // Down, so a column at its top scrolls.
  static void turnWheelOver(QWidget* control) { OrvantaTest::turnWheelOver(control, false); }

 private:
  QScrollArea area_;
};

}  // namespace OrvantaTest

#pragma once
// A control's visible title: the label whose buddy it is, drawn before it
// on the same line, neither covering the other nor cut.
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace OrvantaTest {

inline QLabel* titleOf(QWidget* control) {
  for (auto* label : control->window()->findChildren<QLabel*>()) {
    if (label->buddy() == control) return label;
  }
  return nullptr;
}

inline void expectTitledBeside(QWidget* control, const char* text) {
  QLabel* title = titleOf(control);
  ASSERT_NE(title, nullptr) << text << " has no visible title";
  EXPECT_EQ(title->text(), QString::fromUtf8(text));
  EXPECT_TRUE(title->isVisible()) << text;
  const QRect titleRect(title->mapTo(control->window(), QPoint()), title->size());
  const QRect controlRect(control->mapTo(control->window(), QPoint()), control->size());
  EXPECT_LE(titleRect.right(), controlRect.left()) << text;
  EXPECT_TRUE(titleRect.top() < controlRect.bottom() && controlRect.top() < titleRect.bottom()) << text;
  EXPECT_GE(title->width(), title->sizeHint().width()) << text << " is cut";
}

}  // namespace OrvantaTest

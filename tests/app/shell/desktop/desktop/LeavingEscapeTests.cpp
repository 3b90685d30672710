// Escape in a popup inside a covering view closes the popup; the next
// Escape leaves the view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "app/kit/windows/LeavingEscape.h"

namespace {

TEST(LeavingEscape, ClosesAPopupInsideTheViewFirstAndThenLeaves) {
  QWidget view;
  auto* field = new QLineEdit(&view);
  (new QVBoxLayout(&view))->addWidget(field);
  int left = 0;
  Orvanta::installLeavingEscape(view, [&left] { ++left; });
  view.show();
  view.activateWindow();
  field->setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));

  // A popup of the view's own with a field (the rally's invitations).
  auto* popup = new QWidget(&view, Qt::Popup);
  auto* link = new QLineEdit(popup);
  (new QVBoxLayout(popup))->addWidget(link);
  popup->move(view.mapToGlobal(QPoint(10, 10)));
  popup->show();
  link->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == popup; }, 5000));
  QTest::keyClick(link, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == nullptr; }, 5000));
  EXPECT_EQ(left, 0) << "Escape in the popup left the view";

  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_EQ(left, 1);
}

}  // namespace

// The issue report's confirmation: its fixed texts, and Return declines.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include "app/shell/lifecycle/IssueReportConsentDialog.h"

namespace {

using namespace Orvanta;

const AIModuleIssueReport report{"clock", AIModuleIssueReport::Operation::import_export,
                                 AIModuleIssueReport::Reason::incorrect_result};

// Presses `key` on the dialog once it is up, or `button` when given. The
// dialog may take longer to come up than any fixed delay on a busy machine,
// so the timer looks again until it is there.
void answerWhenShown(Qt::Key key, const QString& button = {}) {
  auto* poll = new QTimer;
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, [poll, key, button] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    if (button.isEmpty()) {
      QTest::keyClick(box, key);
      return;
    }
    for (auto* each : box->buttons()) {
      if (each->text() == button) each->click();
    }
  });
  poll->start();
}

TEST(IssueReportConsent, ShowsTheCategoriesAndReturnDeclines) {
  std::unique_ptr<QMessageBox> box(makeIssueReportConsentDialog(report, nullptr));
  EXPECT_EQ(box->text(), "Save anonymous issue report?");
  EXPECT_TRUE(box->informativeText().endsWith("reports.\n\nclock \u00B7 import_export \u00B7 incorrect_result"));
  ASSERT_EQ(box->buttons().size(), 2);
  EXPECT_EQ(box->defaultButton()->text(), "Don't Save");

  answerWhenShown(Qt::Key_Return);
  auto declined = askIssueReportConsent(report);
  EXPECT_FALSE(QCoro::waitFor(declined));

  answerWhenShown(Qt::Key_unknown, "Save Report");
  auto approved = askIssueReportConsent(report);
  EXPECT_TRUE(QCoro::waitFor(approved));
}

}  // namespace

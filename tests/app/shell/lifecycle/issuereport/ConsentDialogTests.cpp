// The issue report's confirmation: its fixed texts, and Return declines.
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include "app/shell/lifecycle/ConsentQuestion.h"
#include "app/shell/lifecycle/IssueReportConsentDialog.h"
#include "app/support/StepWatchdog.h"

namespace {

using namespace Orvanta;

const AIModuleIssueReport report{"clock", AIModuleIssueReport::Operation::import_export,
                                 AIModuleIssueReport::Reason::incorrect_result};

// Presses `key` on the dialog once it is up, or `button` when given. The
// dialog may take longer to come up than any fixed delay on a busy machine,
// and a key sent while it is still settling can be lost, so the timer looks
// again until it is there and answers again while it stays.
void answerWhenShown(Qt::Key key, const QString& button = {}) {
  auto* poll = new QTimer;
  poll->setInterval(20);
  auto sinceAnswer = std::make_shared<QElapsedTimer>();
  QObject::connect(poll, &QTimer::timeout, [poll, key, button, sinceAnswer] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    if (sinceAnswer->isValid() && sinceAnswer->elapsed() < 500) return;
    if (!sinceAnswer->isValid()) {
      // Done once the box it answers is.
      QObject::connect(box, &QDialog::finished, poll, [poll] {
        poll->stop();
        poll->deleteLater();
      });
    }
    sinceAnswer->start();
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

  OrvantaTest::StepWatchdog watchdog(std::chrono::seconds(60), "declining with Return");
  answerWhenShown(Qt::Key_Return);
  auto declined = askIssueReportConsent(report);
  EXPECT_FALSE(QCoro::waitFor(declined));
  // The answered box goes before the next question, which would otherwise be
  // asked on it as the window that was last active (and go with it).
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  watchdog.step("approving with Save Report");
  answerWhenShown(Qt::Key_unknown, "Save Report");
  auto approved = askIssueReportConsent(report);
  EXPECT_TRUE(QCoro::waitFor(approved));
}

// A question asked on a window that closes before it was answered declines,
// and its caller goes on.
TEST(ConsentQuestion, AQuestionThatGoesWithItsWindowDeclines) {
  OrvantaTest::StepWatchdog watchdog(std::chrono::seconds(60), "waiting for the answer");
  auto window = std::make_unique<QWidget>();
  window->show();
  const ConsentQuestion question{"Go on?", {}, "Go On", "Stop", "goOn", "question"};
  auto asking = askConsent(makeConsentDialog(question, window.get()), question.acceptName);
  window.reset();
  EXPECT_FALSE(QCoro::waitFor(asking));
}

}  // namespace

// Every app suite runs with one QApplication (the offscreen platform in
// CTest), made before the first test and destroyed after the last, so that
// timers, signals, the event loop and widgets work as in the application;
// like the program's, its events can be watched by a stall monitor, and
// pictures decode under the program's one allocation limit.
#include <QApplication>
#include <QDeadlineTimer>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "app/platform/media/BoundedPicture.h"
#include "app/platform/stall/StallMonitor.h"

namespace {

class QtApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "orvanta-app-tests";
    static char* argv[] = {name, nullptr};
    application_ = std::make_unique<Orvanta::StallWatchedApplication<QApplication>>(argc, argv);
    Orvanta::setProcessPictureAllocationLimit();
  }
  void TearDown() override {
    // A coroutine still awaiting pool work when the last test ends resumes
    // here, before the application goes, and sees that its owner is gone;
    // left waiting, its frame would stay unfreed at exit.
    QThreadPool& pool = *QThreadPool::globalInstance();
    const QDeadlineTimer deadline(std::chrono::seconds(60));
    do {
      pool.waitForDone(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0)));
      QCoreApplication::sendPostedEvents();
    } while (pool.activeThreadCount() > 0 && !deadline.hasExpired());
    application_.reset();
  }

 private:
  std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace

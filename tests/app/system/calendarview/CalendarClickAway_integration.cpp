// A press on the desktop, outside every window of the application, ends the
// day's edit as a press inside one does. The offscreen platform has no
// pointer of its own, so a second run of this executable goes on the dummy
// X server, where xdotool presses the desktop.
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include "app/support/DummyScreenChildRun.h"
#include "app/support/UtilityModuleFixture.h"
#include "app/system/DesktopCalendarModule.h"
#include "app/system/calendarview/FakeCalendarSync.h"

namespace {

using Orvanta::DesktopCalendarModule;

constexpr const char* clickAwayScreenVariable = "ORVANTA_CALENDAR_CLICK_AWAY_ON_SCREEN";

class CalendarClickAwayChild : public OrvantaTest::UtilityModuleFixture {
 protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty(clickAwayScreenVariable)) GTEST_SKIP() << "started by CalendarClickAwayOnScreen";
    service_ = std::make_shared<OrvantaTest::FakeCalendarSync>();
    model().calendarSyncService = service_;
    model().setSyncsCalendarEntriesToApple(true);
  }

  bool pressDesktopAt(int x, int y) {
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(x),
                                                         QString::number(y), QStringLiteral("click"), QStringLiteral("1")}) == 0;
  }

  std::shared_ptr<OrvantaTest::FakeCalendarSync> service_;
  const QDate day_ = QDate::currentDate();
};

TEST_F(CalendarClickAwayChild, APressOnTheDesktopCommitsTheEdit) {
  DesktopCalendarModule module(model());
  module.setGeometry(20, 20, 358, 420);
  module.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&module));
  module.selectDay(day_);
  module.beginEditing();
  module.setDraft(QStringLiteral("Dentist"));
  ASSERT_TRUE(module.clickAwayObserverIsActive());

  ASSERT_TRUE(pressDesktopAt(1200, 700));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !module.isEditing(); }, 20'000));
  ASSERT_FALSE(service_->writes.empty());
  EXPECT_EQ(service_->writes.back().text, QStringLiteral("Dentist"));
  EXPECT_TRUE(module.selectedDate().has_value());
}

class CalendarClickAwayOnScreen : public OrvantaTest::DummyScreensParentRun {
 protected:
  void SetUp() override { start(clickAwayScreenVariable, {"xdotool"}, 253); }
};

TEST_F(CalendarClickAwayOnScreen, APressOutsideTheApplicationEndsTheEdit) {
  OrvantaTest::runChildOnDummyScreens(server_, clickAwayScreenVariable, "CalendarClickAwayChild.*", 1, 60'000);
}

}  // namespace

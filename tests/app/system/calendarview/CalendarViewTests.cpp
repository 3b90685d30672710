// The mini calendar: the month's cells, month steps, the default reminder,
// and the day view's reading, editing and saving states with autosave and
// commits, over the model and an in-memory shared calendar.
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/ModuleText.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/system/CalendarMonthGrid.h"
#include "app/system/DesktopCalendarModule.h"
#include "app/system/ReminderDatePicker.h"
#include "app/platform/stall/StallMonitor.h"
#include "app/support/PointerHover.h"
#include "app/support/PopupPlacement.h"
#include "app/support/UtilityModuleFixture.h"
#include "app/system/calendarview/FakeCalendarSync.h"
#include "app/system/sysmodules/ModuleRendering.h"

namespace {

using Orvanta::DesktopCalendarModule;

// Each case names its month by some day in it. The result must be a run of empty cells followed by
// one cell per day, so the first of the month sits at index `blanks` and the size is exactly
// blanks plus days.
TEST(CalendarMonthCells, BlanksBeforeTheFirstAndNoPaddingAfterTheLast) {
  struct Case {
    QDate month;
    Qt::DayOfWeek firstWeekday;
    // The distance from the chosen first weekday to the weekday of the 1st, from 0 to 6. February
    // 2024 begins on a Thursday, so a week starting on Saturday leaves Sat, Sun, Mon, Tue and Wed
    // empty: 5.
    int blanks;
    int days;
  };
  const std::vector<Case> cases{
      {{2026, 2, 14}, Qt::Sunday, 0, 28},  // starts on the first weekday: four full rows
      {{2026, 2, 14}, Qt::Monday, 6, 28},  // a Sunday start with Monday first
      {{2026, 3, 31}, Qt::Sunday, 0, 31},  // last row of three days
      {{2026, 6, 1}, Qt::Monday, 0, 30},
      {{2024, 2, 29}, Qt::Saturday, 5, 29},
  };
  for (const auto& c : cases) {
    const auto cells = Orvanta::calendarMonthDays(c.month, c.firstWeekday);
    // An assertion, not an expectation, because the lines below index into the cells and would
    // read past the end of a list that came out short.
    ASSERT_EQ(cells.size(), c.blanks + c.days) << c.month.toString(Qt::ISODate).toStdString();
    for (int i = 0; i < c.blanks; ++i) EXPECT_FALSE(cells[i]);
    EXPECT_EQ(cells[c.blanks], QDate(c.month.year(), c.month.month(), 1));
    EXPECT_EQ(cells.back(), QDate(c.month.year(), c.month.month(), c.days));
  }
  // March 2026 has no leading blanks, so 31 cells leave 31 % 7 = 3 in the last row. A grid filled
  // up to whole weeks would give 0 here.
  EXPECT_EQ(Orvanta::calendarMonthDays({2026, 3, 1}, Qt::Sunday).size() % 7, 3);
  // An invalid date gives an empty list, not a month made of blanks.
  EXPECT_TRUE(Orvanta::calendarMonthDays(QDate(), Qt::Sunday).isEmpty());
}

TEST(CalendarMonthCells, WeekdayRowStartsWithTheFirstWeekday) {
  // The locale is passed in explicitly, so the expected letters do not depend on the language of
  // the machine that runs the test.
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  EXPECT_EQ(Orvanta::calendarWeekdaySymbols(Qt::Monday, english),
            (QStringList{"M", "T", "W", "T", "F", "S", "S"}));
  EXPECT_EQ(Orvanta::calendarWeekdaySymbols(Qt::Sunday, english).first(), QStringLiteral("S"));
}

TEST(CalendarMonthCells, MonthStepsKeepTheDayWhereTheyCan) {
  // One step forward from December has to carry into the next year, and twelve steps back have to
  // land on the same month and day a year earlier.
  const QDateTime december(QDate(2025, 12, 10), QTime(15, 0));
  EXPECT_EQ(Orvanta::shiftedMonth(december, 1).date(), QDate(2026, 1, 10));
  EXPECT_EQ(Orvanta::shiftedMonth(december, -12).date(), QDate(2024, 12, 10));
  // January 31 has no counterpart in February 2026, so the day is cut to the month's last, the
  // 28th, and does not spill over into March.
  EXPECT_EQ(Orvanta::shiftedMonth(QDateTime(QDate(2026, 1, 31), QTime(9, 0)), 1).date(), QDate(2026, 2, 28));
}

TEST(CalendarDayKeys, StayGregorianUnderANonGregorianLocale) {
  // ICU's default locale belongs to the whole process, so it is kept here and put back at the end.
  // Otherwise later tests in the same run would format dates in the Buddhist calendar.
  const icu::Locale previous = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("th_TH@calendar=buddhist"), status);
  ASSERT_TRUE(U_SUCCESS(status));
  const QDateTime day(QDate(2025, 3, 14), QTime(18, 30));
  // ICU writes the Buddhist year for this locale; the key does not.
  icu::SimpleDateFormat year(icu::UnicodeString("y"), icu::Locale::getDefault(), status);
  icu::UnicodeString written;
  // A UDate counts milliseconds since the epoch, as Qt does here, so a plain cast is enough. The
  // year 2025 is written as 2025 + 543 = 2568, which proves that the locale change took effect
  // before the key is checked.
  year.format(static_cast<UDate>(day.toMSecsSinceEpoch()), written);
  // ICU's buffer need not end in a null character, so the length goes along with the pointer.
  EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(written.getBuffer()), written.length()),
            QStringLiteral("2568"));
  EXPECT_EQ(Orvanta::calendarDayKey(day), QStringLiteral("2025-03-14"));
  // March 1, 2025 is a Saturday: six blanks with Sunday first, then 31 days. A grid counted in
  // Buddhist years would not give this layout.
  EXPECT_EQ(Orvanta::calendarMonthDays(day.date(), Qt::Sunday).size(), 6 + 31);
  icu::Locale::setDefault(previous, status);
}

TEST(CalendarReminders, DefaultIsNineOnTheDayElseTheNextWholeHour) {
  const QDate today(2026, 4, 15);
  const auto at = [](QDate day, int h, int m, int s = 0) { return QDateTime(day, QTime(h, m, s), Qt::LocalTime); };
  struct Case {
    const char* name;
    QDate day;
    QDateTime now;
    QDateTime expected;
  };
  // Nine o'clock is used while it still lies ahead on the chosen day. Otherwise the reminder goes
  // to the next whole hour after now, counted from now and not from the chosen day: a day two days
  // past, seen at 14:20, gives today at 15:00.
  const std::vector<Case> cases{
      {"future day", today.addDays(3), at(today, 14, 20), at(today.addDays(3), 9, 0)},
      {"today before nine", today, at(today, 8, 30), at(today, 9, 0)},
      {"today after nine", today, at(today, 14, 20), at(today, 15, 0)},
      {"past day", today.addDays(-2), at(today, 14, 20), at(today, 15, 0)},
      {"on the hour", today, at(today, 14, 0), at(today, 15, 0)},
      {"late evening", today, at(today, 23, 40), at(today.addDays(1), 0, 0)},
  };
  // The next hour is strictly later than now, so 14:00 gives 15:00 and not 14:00 itself. From
  // 23:40 it rolls over to 00:00 of the following day.
  for (const auto& c : cases) EXPECT_EQ(Orvanta::defaultReminderDate(c.day, c.now), c.expected) << c.name;
}

TEST(CalendarDayTexts, EventTimesAndStatus) {
  const QDate day(2026, 4, 15);
  const Orvanta::AppleCalendarEventSnapshot morning{"Standup", QDateTime(day, QTime(9, 0)), QDateTime(day, QTime(10, 0)),
                                                    false, "Work"};
  // Starts at 22:00 the day before and ends at 6:00 on the day shown, so the text cannot be just
  // two times of one day.
  const Orvanta::AppleCalendarEventSnapshot overnight{
      "Flight", QDateTime(day.addDays(-1), QTime(22, 0)), QDateTime(day, QTime(6, 0)), false, "Travel"};
  const Orvanta::AppleCalendarEventSnapshot allDay{"Holiday", QDateTime(day, QTime(0, 0)),
                                                   QDateTime(day.addDays(1), QTime(0, 0)), true, "Home"};
  const QString sameDay = Orvanta::calendarEventTimeText(morning, day);
  // 0x2013 is the en dash between start and end. Counting it, instead of comparing the whole text,
  // leaves open how the times themselves are written.
  EXPECT_EQ(sameDay.count(QChar(0x2013)), 1);
  EXPECT_FALSE(sameDay.contains(QLatin1Char(' ') + QChar(0x2013)));
  // Compares lengths only: the overnight text has to say more than the one for an event that stays
  // within the day.
  EXPECT_GT(Orvanta::calendarEventTimeText(overnight, day).size(), sameDay.size());
  EXPECT_EQ(Orvanta::calendarEventTimeText(allDay, day), QStringLiteral("All day"));
  EXPECT_EQ(Orvanta::calendarEventHelpText(allDay, day), QStringLiteral("Holiday \u2014 All day \u2014 Home"));
  EXPECT_EQ(Orvanta::calendarSaveStatusText(false, std::nullopt), QStringLiteral("Saved locally"));
  EXPECT_EQ(Orvanta::calendarSaveStatusText(true, std::nullopt), QStringLiteral("Local + desktop calendar"));
  // A reminder time is added after the place the entry is saved to. Only the fixed beginning is
  // compared, since the rest holds a formatted date.
  EXPECT_TRUE(Orvanta::calendarSaveStatusText(false, QDateTime(day, QTime(9, 0)))
                  .startsWith(QStringLiteral("Saved locally \u00B7 Reminder ")));
}

// Sets up the model with an in-memory calendar service and sync switched on. The tests keep their
// own pointer to the service, so they can read what was written, plant events and hold a save open
// through its gate.
class CalendarModuleTest : public OrvantaTest::UtilityModuleFixture {
 protected:
  void SetUp() override {
    service_ = std::make_shared<OrvantaTest::FakeCalendarSync>();
    model().calendarSyncService = service_;
    model().setSyncsCalendarEntriesToApple(true);
    // The model's clock stands at 10:00 on the real current date, so "today" in the model and
    // `day_` are the same day.
    setNow(QDateTime(day_, QTime(10, 0)));
  }

  // Cancelled autosaves end when their 0.5 s wait does.
  void TearDown() override {
    // 600 ms outlasts the 500 ms wait by a small margin and comes before the base class tears
    // down, so no cancelled autosave is still waiting by then.
    QTest::qWait(600);
    UtilityModuleFixture::TearDown();
  }

  // Runs the event loop while it waits, so timers such as the autosave's go on counting.
  void wait(int ms) { QTest::qWait(ms); }

  std::shared_ptr<OrvantaTest::FakeCalendarSync> service_;
  // Read once per test, so a run that passes midnight keeps comparing against the same day.
  const QDate day_ = QDate::currentDate();
};

// Each step, then the state it leaves: editing, saving, day shown, writes.
TEST_F(CalendarModuleTest, DayViewStatesFollowItsActions) {
  // The rows form one continuous session on a single module: each step starts from the state the
  // previous one left, so rows cannot be reordered or removed on their own. The write counts are
  // running totals.
  DesktopCalendarModule module(model());
  struct Step {
    const char* name;
    std::function<void()> run;
    bool editing;
    bool saving;
    bool dayShown;
    std::size_t writes;
  };
  // The second draft comes 200 ms after the first, inside the 0.5 s pause, so it restarts the wait
  // and "Dent" is never written. Later the gate is closed before the commit, which holds the save
  // open for three rows. In that time neither the pencil nor a second commit has an effect, and
  // the first commit's wish to go back to the month still counts.
  const std::vector<Step> steps{
      {"open a day", [&] { module.selectDay(day_); }, false, false, true, 0},
      {"click away while reading", [&] { module.clickAway(); }, false, false, true, 0},
      {"pencil", [&] { module.beginEditing(); }, true, false, true, 0},
      {"type", [&] { module.setDraft(QStringLiteral("Dent")); }, true, false, true, 0},
      {"keep typing", [&] { wait(200); module.setDraft(QStringLiteral("Dentist")); }, true, false, true, 0},
      {"pause: one autosave", [&] { EXPECT_TRUE(OrvantaTest::waitUntil([&] { return !service_->writes.empty(); })); },
       true, false, true, 1},
      {"autosave finishes", [&] { service_->gate.release(); }, true, false, true, 1},
      {"back while editing", [&] { service_->gate.close(); module.commitEditing(day_, true); }, false, true, true, 2},
      {"pencil while saving", [&] { module.beginEditing(); }, false, true, true, 2},
      {"second commit while saving", [&] { module.commitEditing(day_, false); }, false, true, true, 2},
      {"save finishes: month view", [&] { service_->gate.release(); }, false, false, false, 2},
      {"open again", [&] { module.selectDay(day_); }, false, false, true, 2},
      {"back while reading: no save", [&] { module.commitEditing(day_, true); }, false, false, false, 2},
  };
  for (const auto& step : steps) {
    // The checks follow with no wait in between, so a step that releases the gate must have the
    // save finished and the state updated by the time it returns.
    step.run();
    EXPECT_EQ(module.isEditing(), step.editing) << step.name;
    EXPECT_EQ(module.isSaving(), step.saving) << step.name;
    EXPECT_EQ(module.selectedDate().has_value(), step.dayShown) << step.name;
    EXPECT_EQ(service_->writes.size(), step.writes) << step.name;
    // The name is a plain C string, so it is wrapped in a std::string to compare the characters
    // and not the pointers.
    if (std::string(step.name) == "autosave finishes") {
      EXPECT_FALSE(module.hasPendingAutoSave());
    }
    if (std::string(step.name) == "back while editing") {
      EXPECT_EQ(module.footerButtonText(), QStringLiteral("Saving\u2026"));
      EXPECT_FALSE(module.footerButtonEnabled());
    }
  }
  EXPECT_EQ(service_->writes.back().text, QStringLiteral("Dentist"));
  // The model looks entries up by the day of a date and time. Noon stands for the day here and
  // lies well clear of midnight on either side.
  EXPECT_EQ(model().calendarEntryText(QDateTime(day_, QTime(12, 0))), QStringLiteral("Dentist"));
}

TEST_F(CalendarModuleTest, ReminderPopoverEntersEditingUnfocusedAndCommitsWhenClosed) {
  auto rendered = OrvantaTest::renderCard(model(), Orvanta::DesktopModule::calendar);
  auto* module = rendered.view<DesktopCalendarModule>();
  ASSERT_NE(module, nullptr);
  module->selectDay(day_);
  EXPECT_EQ(module->reminderButtonSymbol(), QStringLiteral("bell"));
  EXPECT_EQ(module->entryReaderText(), QStringLiteral("No Orvanta entry for this day."));
  EXPECT_EQ(module->saveStatusText(), QStringLiteral("Local + desktop calendar"));

  module->openReminderEditor();
  settle();
  EXPECT_TRUE(module->isEditing());
  EXPECT_TRUE(module->showsReminderEditor());
  EXPECT_FALSE(module->editorIsFocused());
  // The popover is a window of its own, so with the observer active a press inside it could end
  // the very edit it belongs to.
  EXPECT_FALSE(module->clickAwayObserverIsActive());
  const QDateTime reminder(day_.addDays(1), QTime(9, 0));
  module->setReminderDate(reminder);
  EXPECT_EQ(module->reminderButtonSymbol(), QStringLiteral("bell.fill"));
  EXPECT_TRUE(module->saveStatusText().contains(QStringLiteral(" \u00B7 Reminder ")));
  // Closing the popover saves at once and stays on the day.
  module->setDraft(QStringLiteral("Call the garage"));
  // The other way to commit besides clicking away and the footer button. Unlike going back, it
  // leaves the day open, as the selected date below shows.
  module->setShowsReminderEditor(false);
  settle();
  EXPECT_FALSE(module->isEditing());
  EXPECT_TRUE(module->selectedDate().has_value());
  ASSERT_FALSE(service_->writes.empty());
  EXPECT_EQ(service_->writes.back().reminderDate, reminder);
  // Setting the date and the draft would each have led to an autosave. The save on closing takes
  // their place, and a wait left over would write the same entry a second time.
  EXPECT_FALSE(module->hasPendingAutoSave());
  rendered.settle();
  keepScreenshot(*rendered.backdrop, "module-calendar-day.png");

  // Spaces only: the entry and its reminder are gone after the commit.
  module->beginEditing();
  // A draft of white space counts as empty, so the commit removes the entry instead of storing
  // blank text. The reminder goes with it, as there is no entry left for it to belong to.
  module->setDraft(QStringLiteral("   \n "));
  module->clickAway();
  settle();
  EXPECT_TRUE(module->draft().isEmpty());
  EXPECT_FALSE(module->reminderDate());
  EXPECT_TRUE(model().calendarEntries().empty());
  EXPECT_EQ(module->entryReaderText(), QStringLiteral("No Orvanta entry for this day."));
}

// Without a notification service the reminder cannot stay; the day says why
// until the next change.
TEST_F(CalendarModuleTest, AReminderThatCannotBeSetSaysWhyAfterTheSave) {
  // With sync off the entry stays local, so its reminder depends on the notification service that
  // the next line takes away.
  model().setSyncsCalendarEntriesToApple(false);
  model().reminderNotifications.reset();
  DesktopCalendarModule module(model());
  module.selectDay(day_);
  module.openReminderEditor();
  module.setDraft(QStringLiteral("Call the garage"));
  module.setReminderDate(QDateTime(day_.addDays(1), QTime(9, 0)));
  module.setShowsReminderEditor(false);
  // Both conditions are needed: editing ends as soon as a save starts, so `isEditing` alone would
  // let the checks run before the result is known.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !module.isSaving() && !module.isEditing(); }, 5000));
  // A partial failure: the reminder is dropped from the day, while the text is kept in the model.
  EXPECT_FALSE(module.reminderDate());
  EXPECT_EQ(model().calendarEntryText(QDateTime(day_, QTime(12, 0))), QStringLiteral("Call the garage"));
  ASSERT_TRUE(module.reminderFailure());
  // The failure takes the place of the usual status text. Only its beginning is compared, so a
  // reason may follow it.
  EXPECT_TRUE(module.saveStatusText().startsWith(
      QStringLiteral("The calendar entry was saved, but its reminder could not be scheduled")))
      << module.saveStatusText().toStdString();
  module.beginEditing();
  // A change to the draft clears the failure at once, without waiting for the next save. The
  // status then falls back to the plain local text, since sync is off and no reminder is left.
  module.setDraft(QStringLiteral("Call the garage at nine"));
  EXPECT_FALSE(module.reminderFailure());
  EXPECT_EQ(module.saveStatusText(), QStringLiteral("Saved locally"));
}

// The bell stands at the card's trailing edge: with the card by the
// screen's right edge the popover still lies whole on that screen.
TEST_F(CalendarModuleTest, ReminderPopoverStaysOnTheScreen) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect area = screen->availableGeometry();
  const QPoint shift = OrvantaTest::offscreenPopupShift();
  DesktopCalendarModule module(model());
  module.resize(330, 260);
  module.show();
  // QRect's right() and bottom() name the last pixel inside, hence the + 1. On an 800 pixel wide
  // area starting at 0, right() is 799 and the card goes to 799 + 1 - 330 = 470, covering 470 to
  // 799. The bottom corner leaves the popover no room below either.
  module.move(area.right() + 1 - module.width(), area.bottom() + 1 - module.height());
  module.selectDay(day_);
  settle();
  module.openReminderEditor();
  settle();
  QWidget* popover = module.reminderPopover();
  ASSERT_NE(popover, nullptr);
  EXPECT_TRUE(OrvantaTest::liesOnScreen(*popover, *screen, shift)) << popover->x() << "+" << popover->width();
  // Taller once a date is set: still inside.
  ASSERT_NE(module.findChild<Orvanta::ReminderDatePicker*>(), nullptr);
  // The popover grows while it is open, so a place worked out only on opening could push its lower
  // edge off the screen.
  module.findChild<Orvanta::ReminderDatePicker*>()->pressSetReminder();
  settle();
  EXPECT_TRUE(OrvantaTest::liesOnScreen(*popover, *screen, shift)) << popover->y() << "+" << popover->height();
  // Closing commits the edit, and settling afterwards lets that work finish while the module still
  // exists.
  module.setShowsReminderEditor(false);
  settle();
}

// The reminder popover, a window of its own, takes the text size and
// follows it while open; its "Set reminder" lights under the pointer.
TEST_F(CalendarModuleTest, ReminderPopoverFollowsTheTextSizeAndItsButtonLightsUnderThePointer) {
  // Set before the module is built, so the first font size read below is the small one.
  model().setAppFontSize(Orvanta::AppFontSize::small);
  DesktopCalendarModule module(model());
  module.resize(330, 260);
  module.show();
  module.selectDay(day_);
  settle();
  module.openReminderEditor();
  settle();
  auto* picker = module.findChild<Orvanta::ReminderDatePicker*>();
  ASSERT_NE(picker, nullptr);
  QPushButton* set = picker->setButton();
  const double small = set->font().pointSizeF();
  model().setAppFontSize(Orvanta::AppFontSize::extraLarge);
  // Read straight after the change with no settling, so the open popover must follow at once. The
  // factor of 1.3 asks for a clear step in size, not a rounding difference.
  EXPECT_GT(set->font().pointSizeF(), small * 1.3);
  // Taken after the size change, so the hover check below compares colours of the same state.
  const QColor rest = set->palette().color(QPalette::ButtonText);
  OrvantaTest::pointerEnters(*set);
  EXPECT_NE(set->palette().color(QPalette::ButtonText), rest);
  OrvantaTest::pointerLeaves(*set);
  EXPECT_EQ(set->palette().color(QPalette::ButtonText), rest);
  module.setShowsReminderEditor(false);
  settle();
}

// A day entry longer than its area scrolls: the scroll bar stands beside
// the pencil, not under it.
TEST_F(CalendarModuleTest, ALongEntrysScrollBarStandsClearOfThePencil) {
  auto rendered = OrvantaTest::renderCard(model(), Orvanta::DesktopModule::calendar);
  auto* module = rendered.view<DesktopCalendarModule>();
  ASSERT_NE(module, nullptr);
  QStringList lines;
  for (int i = 0; i < 30; ++i) lines << QStringLiteral("line %1 of the day").arg(i);
  module->selectDay(day_);
  module->beginEditing();
  module->setDraft(lines.join(u'\n'));
  // Passing false stays on the day after the save, which brings up the reader that is examined
  // next. Passing true would go back to the month.
  module->commitEditing(day_, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !module->isSaving(); }, 5000));
  rendered.settle();
  auto* reader = module->findChild<QAbstractScrollArea*>(QStringLiteral("calendarEntryReader"));
  ASSERT_NE(reader, nullptr);
  QScrollBar* bar = reader->verticalScrollBar();
  ASSERT_TRUE(bar->isVisible());
  QWidget* pencil = nullptr;
  for (auto* child : module->findChildren<QWidget*>()) {
    // The pencil is found by its tooltip, and a hidden widget with the same tooltip is passed
    // over.
    if (child->toolTip() == QStringLiteral("Edit day entry") && child->isVisible()) pencil = child;
  }
  ASSERT_NE(pencil, nullptr);
  // Each widget's own geometry is relative to its parent, so both areas are moved to screen
  // coordinates before they are compared.
  const QRect barArea(bar->mapToGlobal(QPoint(0, 0)), bar->size());
  const QRect pencilArea(pencil->mapToGlobal(QPoint(0, 0)), pencil->size());
  EXPECT_FALSE(barArea.intersects(pencilArea)) << barArea.x() << " vs " << pencilArea.x();
}

// Whether a widget has painted since it was made.
class PaintWatch : public QObject {
 public:
  // The filter sees events delivered to this widget itself, not those of its children. Qt drops it
  // when the watch is destroyed.
  explicit PaintWatch(QWidget& widget) { widget.installEventFilter(this); }
  // Set by the first paint and never cleared, so waiting for another frame takes a new watch.
  bool seen = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) seen = true;
    // False passes the event on. True would swallow the paint, and the widget would not draw.
    return false;
  }
};

bool stallWatcherRuns() {
  // Linux lists each thread of the process as a directory here, and its `comm` file holds the
  // thread's name followed by a newline, hence the trimming. A thread that ends between the
  // listing and the opening just fails to open and is skipped.
  for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile name(QStringLiteral("/proc/self/task/%1/comm").arg(task));
    if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "stall-watch") return true;
  }
  return false;
}

// A day whose entry runs to over 120 K characters opens and shows without
// holding the GUI thread.
TEST_F(CalendarModuleTest, AVeryLongEntryOpensWithoutAStall) {
  // Short lines, as a pasted list or log: each is a line of the reader.
  QStringList lines;
  // The 16,000 lines come to 340,889 characters with their line breaks, well over the 120,000
  // asked for below.
  for (int i = 0; i < 16'000; ++i) lines << QStringLiteral("line %1 of the day").arg(i);
  const QString text = lines.join(u'\n');
  ASSERT_GT(text.size(), 120'000);
  Orvanta::CalendarEntries entries;
  entries[Orvanta::calendarDayKey(QDateTime(day_, QTime(12, 0)))] = {text, std::nullopt, std::nullopt};
  // Put straight into the model, so no editing or saving takes part in what is measured. The card
  // is also built and settled before the monitor starts.
  model().setCalendarEntries(entries);
  auto rendered = OrvantaTest::renderCard(model(), Orvanta::DesktopModule::calendar);
  auto* module = rendered.view<DesktopCalendarModule>();
  ASSERT_NE(module, nullptr);
  rendered.settle();

  // The monitor has a watcher thread of its own, so the list is guarded. The mutex and the list
  // are declared outside the monitor's block and outlive it, and the loop after the block reads
  // the list without the lock because the monitor is gone by then.
  std::mutex mutex;
  std::vector<Orvanta::GUIStall> stalls;
  {
    const Orvanta::StallMonitor monitor([&](const Orvanta::GUIStall& stall) {
      const std::lock_guard lock(mutex);
      // A stall still going on has no final length yet, so it is recorded only once it has ended.
      if (stall.ended) stalls.push_back(stall);
    });
    // Its watcher names its thread once it runs: on a loaded machine that
    // may come well after the monitor is made.
    ASSERT_TRUE(QTest::qWaitFor(stallWatcherRuns, 10'000));
    // As a click opens it and its column fits the card: each in an event.
    bool fitted = false;
    // The second timer is started from within the first, so opening the day and fitting the column
    // run as two events, and the time of one is not added to the other. With the module as
    // context, neither runs if it is destroyed.
    QTimer::singleShot(0, module, [&] {
      module->selectDay(day_);
      QTimer::singleShot(0, module, [&] {
        rendered.backdrop->adjustSize();
        fitted = true;
      });
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return fitted; }, 30'000));
    // And the frame that shows it.
    PaintWatch painted(*rendered.backdrop);
    // The watch is made after the fit, so a paint of the card's earlier state does not count as
    // the frame awaited here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return painted.seen; }, 30'000));
  }
  for (const auto& stall : stalls) {
    if (stall.ownTime() > Orvanta::StallMonitor::defaultThreshold)
      ADD_FAILURE() << "GUI thread stall: " << Orvanta::stallLogLine(stall).toStdString();
  }
  auto* reader = module->findChild<QPlainTextEdit*>(QStringLiteral("calendarEntryReader"));
  ASSERT_NE(reader, nullptr);
  EXPECT_TRUE(reader->isVisible());
  // The whole text has to be there, so a quick opening cannot come from cutting the entry short.
  EXPECT_EQ(reader->toPlainText(), text);
}

TEST_F(CalendarModuleTest, MonthViewMarksTodayAndDaysWithContent) {
  Orvanta::CalendarEntries entries;
  // The neighbouring day stays in the month on show: on the 1st it is the 2nd, on any other date
  // the day before.
  const QDate other = day_.day() == 1 ? day_.addDays(1) : day_.addDays(-1);
  entries[Orvanta::calendarDayKey(QDateTime(other, QTime(12, 0)))] = {QStringLiteral("Dentist"), std::nullopt,
                                                                     std::nullopt};
  model().setCalendarEntries(entries);
  // Planted before the card is rendered, because showing it triggers the read of the month's
  // events.
  service_->events_[Orvanta::calendarDayKey(QDateTime(day_, QTime(12, 0)))] = {
      {QStringLiteral("Standup"), QDateTime(day_, QTime(9, 0)), QDateTime(day_, QTime(9, 15)), false,
       QStringLiteral("Work")}};
  auto rendered = OrvantaTest::renderCard(model(), Orvanta::DesktopModule::calendar);
  auto* module = rendered.view<DesktopCalendarModule>();
  ASSERT_NE(module, nullptr);
  settle();
  // Shown: the refresh read the month's events at once.
  EXPECT_GE(service_->eventReads, 1);
  EXPECT_TRUE(module->showsSyncBadge());
  // Today has no entry of its own, so its content can come only from the shared event. That is why
  // it loses its mark once sync is off, while the other day keeps its own through its local entry.
  EXPECT_TRUE(model().hasCalendarContent(QDateTime(day_, QTime(12, 0))));
  EXPECT_EQ(module->refreshIdentity().right(5), QStringLiteral("-true"));
  rendered.settle();
  keepScreenshot(*rendered.backdrop, "module-calendar-month.png");

  module->selectDay(day_);
  EXPECT_TRUE(module->showsEventsArea());
  module->closeDay();

  // Sync off: the badge goes and the refresh empties the shared events.
  model().setSyncsCalendarEntriesToApple(false);
  settle();
  EXPECT_FALSE(module->showsSyncBadge());
  EXPECT_TRUE(model().appleCalendarEventsByDay().empty());
  EXPECT_FALSE(model().hasCalendarContent(QDateTime(day_, QTime(12, 0))));
  EXPECT_TRUE(model().hasCalendarContent(QDateTime(other, QTime(12, 0))));

  const QDateTime before = module->displayedMonth();
  module->shiftMonth(1);
  module->shiftMonth(-1);
  EXPECT_EQ(module->displayedMonth(), before);
  EXPECT_FALSE(module->selectedDate());
}

// The event row's symbol grows with the row's text at every text size,
// also switched while the day is open; the day's title (a subheadline) and
// the Close button (a caption) keep their sizes; a long title ends in "…"
// on its one line; the row reads as one element.
TEST_F(CalendarModuleTest, TheDayViewsTextsFollowTheirStylesAndAnEventRowReadsAsOne) {
  const QString longTitle = QStringLiteral(
      "Quarterly planning review with the whole product, design and engineering group, followed by lunch in the "
      "big meeting room on the fourth floor");
  service_->events_[Orvanta::calendarDayKey(QDateTime(day_, QTime(12, 0)))] = {
      {longTitle, QDateTime(day_, QTime(9, 0)), QDateTime(day_, QTime(9, 15)), false, QStringLiteral("Work")}};
  model().setAppFontSize(Orvanta::AppFontSize::small);
  auto rendered = OrvantaTest::renderCard(model(), Orvanta::DesktopModule::calendar);
  auto* module = rendered.view<DesktopCalendarModule>();
  ASSERT_NE(module, nullptr);
  settle();
  module->selectDay(day_);
  ASSERT_TRUE(module->showsEventsArea());
  const QString dayTitle = Orvanta::calendarDayTitle(day_);
  for (const auto size : {Orvanta::AppFontSize::small, Orvanta::AppFontSize::extraLarge}) {
    SCOPED_TRACE(int(size));
    model().setAppFontSize(size);
    rendered.settle();
    auto* symbol = module->findChild<QLabel*>(QStringLiteral("calendarEventSymbol"));
    ASSERT_NE(symbol, nullptr);
    // The expected side is worked out anew for each text size, while the fonts checked below come
    // from `fixedFont`, which is given no scale, and so must be the same in both passes.
    const int side = Orvanta::scaledSymbolSide(8, Orvanta::scale(size));
    // Measured in device-independent pixels, so the result does not change with the screen's pixel
    // density.
    EXPECT_EQ(symbol->pixmap().deviceIndependentSize().toSize(), QSize(side, side));
    auto* close = module->findChild<Orvanta::HoverButton*>(QStringLiteral("calendarDayFooterButton"));
    ASSERT_TRUE(close && close->text() == QStringLiteral("Close"));
    EXPECT_DOUBLE_EQ(close->font().pointSizeF(), Orvanta::fixedFont(10, QFont::DemiBold).pointSizeF());
    EXPECT_EQ(close->font().weight(), QFont::DemiBold);
    const auto labels = module->findChildren<QLabel*>();
    // The title is picked out by its text among the labels. Not finding it stops the test before
    // the iterator is used.
    const auto title = std::find_if(labels.begin(), labels.end(), [&](const QLabel* each) { return each->text() == dayTitle; });
    ASSERT_NE(title, labels.end());
    EXPECT_DOUBLE_EQ((*title)->font().pointSizeF(), Orvanta::fixedFont(11, QFont::DemiBold).pointSizeF());
    EXPECT_EQ((*title)->font().weight(), QFont::DemiBold);

    auto* eventTitle = dynamic_cast<Orvanta::ElidedLineLabel*>(module->findChild<QLabel*>(QStringLiteral("calendarEventTitle")));
    ASSERT_NE(eventTitle, nullptr);
    // `text()` keeps the full title while `shownText()` is what fits on the line, so shortening
    // the display loses nothing.
    EXPECT_EQ(eventTitle->text(), longTitle);
    EXPECT_TRUE(eventTitle->shownText().endsWith(QChar(0x2026))) << eventTitle->shownText().toStdString();
  }

  QWidget* row = module->findChild<QLabel*>(QStringLiteral("calendarEventTitle"))->parentWidget();
  // The service holds one day with one event in this test, so the first of each is the row on
  // screen.
  const QString time = Orvanta::calendarEventTimeText(service_->events_.begin()->second.front(), day_);
  EXPECT_EQ(row->toolTip(), longTitle + QStringLiteral(" \u2014 ") + time + QStringLiteral(" \u2014 Work"));
  QAccessibleInterface* access = QAccessible::queryAccessibleInterface(row);
  // The spoken name puts the time before the title, the reverse of the tooltip, which serves as
  // the description.
  EXPECT_EQ(access->text(QAccessible::Name), time + QStringLiteral(", ") + longTitle);
  EXPECT_EQ(access->text(QAccessible::Description), row->toolTip());
  // Parts left visible to assistive tools could be read out again after the row that already
  // speaks for them.
  for (auto* part : row->findChildren<QWidget*>()) EXPECT_TRUE(Orvanta::isHiddenFromAccessibility(*part));
}

// Close is a plain hover button: at rest in the ink at 0.82, pure white or
// black under the pointer, and neither while it waits for a save.
TEST_F(CalendarModuleTest, CloseTurnsPureUnderThePointerOnlyWhileEnabled) {
  auto rendered = OrvantaTest::renderCard(model(), Orvanta::DesktopModule::calendar);
  auto* module = rendered.view<DesktopCalendarModule>();
  ASSERT_NE(module, nullptr);
  module->selectDay(day_);
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark);
    model().setUsesDarkDesktopAppearance(dark);
    rendered.settle();
    auto* close = module->findChild<Orvanta::HoverButton*>(QStringLiteral("calendarDayFooterButton"));
    ASSERT_TRUE(close && close->isVisible());
    const QColor ink = Orvanta::DesktopDashboardPalette::forDarkAppearance(dark).ink;
    EXPECT_EQ(close->titleColor(), Orvanta::withOpacity(ink, 0.82));
    OrvantaTest::pointerEnters(*close);
    EXPECT_EQ(close->titleColor(), dark ? QColor(Qt::white) : QColor(Qt::black));
    OrvantaTest::pointerLeaves(*close);
    EXPECT_EQ(close->titleColor(), Orvanta::withOpacity(ink, 0.82));
  }
  // Closed before the commit, so the save cannot finish and the button stays in its waiting state
  // while it is examined.
  service_->gate.close();
  module->beginEditing();
  module->setDraft(QStringLiteral("Dentist"));
  module->commitEditing(day_, true);
  auto* close = module->findChild<Orvanta::HoverButton*>(QStringLiteral("calendarDayFooterButton"));
  ASSERT_EQ(close->text(), QStringLiteral("Saving\u2026"));
  EXPECT_FALSE(close->isEnabled());
  const QColor waiting = close->titleColor();
  // The disabled opacity multiplies the resting 0.82 instead of replacing it. The tolerance allows
  // for rounding of the stored alpha.
  EXPECT_NEAR(waiting.alphaF(), 0.82 * Orvanta::HoverButton::disabledOpacity, 0.005);
  OrvantaTest::pointerEnters(*close);
  // Entering with the pointer must leave the colour exactly as it was, since a disabled button
  // does not light up.
  EXPECT_EQ(close->titleColor(), waiting);
  OrvantaTest::pointerLeaves(*close);
  // Lets the held save end while the module is still there to receive its result.
  service_->gate.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !module->isSaving(); }, 5000));
}

// The day numbers are a caption and the title a subheadline, at every text
// size, also switched while the month is shown: the drawn digits take the
// room of the 10-point font's.
TEST_F(CalendarModuleTest, TheDayNumbersAndTheMonthTitleKeepTheirSizeAtEveryTextSize) {
  auto rendered = OrvantaTest::renderCard(model(), Orvanta::DesktopModule::calendar);
  auto* module = rendered.view<DesktopCalendarModule>();
  ASSERT_NE(module, nullptr);
  // A day that is not today and has nothing on it: only its number is drawn.
  const QDate day(day_.year(), day_.month(), day_.day() == 28 ? 27 : 28);
  const QFont caption = Orvanta::fixedFont(10, QFont::Normal, Orvanta::FontDesign::standard, true);
  const QString number = QString::number(day.day());
  // The tight rectangle covers the ink of the digits and not the line's height, so it can be
  // compared with the pixels found below.
  const QRect digits = QFontMetrics(caption).tightBoundingRect(number);
  for (const auto size : {Orvanta::AppFontSize::small, Orvanta::AppFontSize::extraLarge}) {
    SCOPED_TRACE(int(size));
    model().setAppFontSize(size);
    rendered.settle();
    auto* title = module->findChild<QLabel*>(QStringLiteral("calendarMonthTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_DOUBLE_EQ(title->font().pointSizeF(), Orvanta::fixedFont(11, QFont::Medium).pointSizeF());
    EXPECT_EQ(title->font().weight(), QFont::Medium);
    auto* cell = module->findChild<QWidget*>(QStringLiteral("day.") + day.toString(Qt::ISODate));
    ASSERT_NE(cell, nullptr);
    QImage image(cell->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Drawn without the window background, which could otherwise fill the transparent image and
    // make the whole cell count as drawn.
    cell->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QRect drawn;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        // Grows the rectangle by each pixel that is clearly painted. An alpha of 40 or less out of
        // 255 is taken for the faint edge of smoothed digits and left out.
        if (qAlpha(image.pixel(x, y)) > 40) drawn |= QRect(x, y, 1, 1);
      }
    }
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_NEAR(drawn.height(), digits.height(), 1);
    EXPECT_NEAR(drawn.width(), digits.width(), 1);
  }
}

// The SYNC badge has the plain buttons' hover: its text turns to the full
// ink (at the badge's opacity) under the pointer, only while it is enabled.
TEST_F(CalendarModuleTest, TheSyncBadgesTextTurnsToTheFullInkUnderThePointer) {
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark);
    model().setUsesDarkDesktopAppearance(dark);
    // The first pass ends with a sync marked as running, so the second has to start by clearing
    // it, or the badge would be dimmed from the outset.
    model().setIsUpdatingCalendarSync(false);
    DesktopCalendarModule module(model());
    module.show();
    settle();
    Orvanta::DesktopPaintedButton* badge = nullptr;
    for (auto* button : module.findChildren<Orvanta::DesktopPaintedButton*>()) {
      if (button->text() == QStringLiteral("SYNC")) badge = button;
    }
    ASSERT_TRUE(badge && badge->isVisible());
    const QColor ink = Orvanta::DesktopDashboardPalette::forDarkAppearance(dark).ink;
    const auto expectInk = [&](double alpha) {
      const QColor shown = badge->textColor();
      // `rgb()` leaves the alpha out, so colour and opacity are checked apart.
      EXPECT_EQ(shown.rgb(), ink.rgb());
      EXPECT_NEAR(shown.alphaF(), alpha, 0.005);
    };
    // The text's own 0.54 is multiplied by the badge's 0.72, giving about 0.39. Under the pointer
    // the text's factor rises to 1, which leaves 0.72.
    expectInk(0.54 * 0.72);
    OrvantaTest::pointerEnters(*badge);
    expectInk(0.72);
    OrvantaTest::pointerLeaves(*badge);
    expectInk(0.54 * 0.72);
    // While a sync runs the badge is dimmed and does not react.
    model().setIsUpdatingCalendarSync(true);
    settle();
    OrvantaTest::pointerEnters(*badge);
    // A running sync halves the badge's opacity to 0.36, and the text keeps its resting 0.54 in
    // spite of the pointer: about 0.19. A badge that still reacted would show 0.36.
    expectInk(0.54 * 0.36);
    OrvantaTest::pointerLeaves(*badge);
  }
}

}  // namespace

// The popover content offscreen over a model with a scripted power
// controller: the keep-awake card, the thermal rows, the launcher's lists,
// search, reordering and the error alert.
#include "TestPaths.h"
#include <QAccessible>
#include <map>
#include <QFontInfo>
#include <QScopeGuard>
#include <QApplication>
#include <QDir>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <functional>
#include <string_view>
#include <tuple>

#include <QKeySequence>

#include <gtest/gtest.h>

#include "app/chat/DesktopAIChatModuleView.h"
#include "app/chat/PersistentAIChatComposer.h"
#include "app/interfaces/created-modules/ModuleCreatorControlling.h"
#include "app/support/EventWait.h"
#include "app/support/PointerHover.h"
#include "app/support/AppearanceSwitch.h"
#include "app/support/TextSizeWalk.h"
#include "app/support/TemporaryConfigHome.h"
#include "app/kit/cards/DesktopModuleSearch.h"
#include "app/kit/cards/ModuleDiscoveryViews.h"
#include "app/model/keepawake/KeepAwakeFixture.h"
#include "app/shell/desktop/ModuleSearchCommand.h"
#include "app/shell/status-item/MenuBarContentView.h"
#include "app/kit/windows/AppScenes.h"
#include "app/shell/status-item/MenuKeepAwakeSection.h"
#include "app/shell/status-item/MenuWidgets.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/system/DisplaySleepNotice.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;

// Drives the popover with simulated clicks and keys, then checks both the model behind it and what
// the widgets show or paint. The fixture keeps one view open over its model. Model changes reach
// the rows, fonts and sizes partly through deferred rebuilds, so tests settle before reading them
// and fetch row pointers again afterwards. Sessions start and end through a worker and are waited
// for. Tests of text size and appearance compare a view switched while open with one built fresh
// in that state. The constant below is the model's message for a refused length.
const QString durationText = QStringLiteral("Choose a duration from 1 minute to 1 year, or run indefinitely.");

// Holds one shown popover over the model of the keep-awake fixture. The close callback only counts
// its calls in `closes`, so a test can tell that an action asked for the popover to close while
// the view stays usable.
class MenuContent : public KeepAwakeTest {
 protected:
  MenuContent() {
    // The model takes its search over the built-in modules as a function. It is set before the
    // view exists, so the search field works from the first key typed.
    model().moduleMenuSources.builtInModuleSearch = desktopModuleSearchResults;
    content_ = std::make_unique<MenuBarContentView>(model(), [this] { ++closes; });
    content_->show();
    QApplication::processEvents();
  }
  // The view refers to the model, which belongs to the base fixture, so it is destroyed first.
  ~MenuContent() override { content_.reset(); }

  MenuBarContentView& content() { return *content_; }
  MenuKeepAwakeSection& keepAwake() { return *content_->keepAwakeSection(); }
  // Needs a running session that has an end, as both optionals are dereferenced unchecked; an
  // endless session must be lengthened first. The time left is measured against the fixture's
  // clock, so tests can expect whole minutes although they wait in real time.
  double minutesLeft() const {
    auto& self = const_cast<MenuContent&>(*this);
    const auto& session = self.model().session();
    return (*session->endsAt - self.clock().wall).count() / 60.0;
  }
  // Deferred rebuilds, the shows they queue, then the height that follows.
  void settle() { EXPECT_TRUE(OrvantaTest::waitForPostedEvents()); }

  int closes = 0;

 private:
  std::unique_ptr<MenuBarContentView> content_;
};

TEST_F(MenuContent, StartsAnHourByDefault) {
  EXPECT_TRUE(keepAwake().segment(SessionLengthChoice::oneHour)->isChecked());
  EXPECT_EQ(keepAwake().lengthSummaryText(), "1 hour");
  // The summary is drawn at 82 % of the button title's ink.
  EXPECT_NEAR(keepAwake().lengthSummaryLabel()->palette().color(QPalette::WindowText).alphaF(),
              0.82 * keepAwake().startButton()->findChild<QLabel*>()->palette().color(QPalette::WindowText).alphaF(),
              0.01);
  // isVisibleTo asks whether the row would show if the popover did, so the answer depends on the
  // card's own state and not on the state of the window.
  EXPECT_FALSE(keepAwake().customRow()->isVisibleTo(&content()));
  QTest::mouseClick(keepAwake().startButton(), Qt::LeftButton);
  // The power service answers from a worker.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model().session().has_value(); }, 10'000));
  EXPECT_DOUBLE_EQ(minutesLeft(), 60);
  // A session swaps the card's two blocks: the running one replaces the setup one, and ending the
  // session swaps them back.
  EXPECT_TRUE(keepAwake().currentBlock()->isVisibleTo(&content()));
  EXPECT_FALSE(keepAwake().setupBlock()->isVisibleTo(&content()));
  // Only the start of the text is compared, because the time after it depends on the clock and its
  // format.
  EXPECT_TRUE(keepAwake().endsAtLabel()->text().startsWith("Ends at "));
}

TEST_F(MenuContent, CustomLengthsReachTheModelUnnarrowed) {
  QTest::mouseClick(keepAwake().segment(SessionLengthChoice::custom), Qt::LeftButton);
  EXPECT_TRUE(keepAwake().customRow()->isVisibleTo(&content()));
  EXPECT_EQ(keepAwake().customField()->text(), "30");
  EXPECT_EQ(keepAwake().lengthSummaryText(), "30 minutes");

  struct Case {
    const char* text;
    CustomUnit unit;
    std::optional<double> minutes;  // none: refused
  };
  // Values under 1 are raised to 1 of their unit, so -3 hours runs for 60 minutes. 9000 hours are
  // 540,000 minutes, more than the 525,600 of a 365-day year, and are refused. The next value is
  // the largest 64-bit number, which would overflow if turned from hours into minutes without a
  // check.
  const Case cases[] = {
      {"0", CustomUnit::minutes, 1},
      {"-3", CustomUnit::hours, 60},
      {"90", CustomUnit::minutes, 90},
      {"9000", CustomUnit::hours, std::nullopt},
      {"9223372036854775807", CustomUnit::hours, std::nullopt},
      {"4294967297", CustomUnit::minutes, std::nullopt},  // would wrap to 1 in 32 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Cleared first, as typed keys are added to what the field already holds.
    keepAwake().customField()->clear();
    // Typed as key events, so the text takes the same way through the field as a user's input.
    QTest::keyClicks(keepAwake().customField(), c.text);
    keepAwake().setCustomUnit(c.unit);
    keepAwake().start();
    if (c.minutes) {
      // The power service answers from a worker.
      ASSERT_TRUE(QTest::qWaitFor([&] { return model().session().has_value(); }, 10'000));
      EXPECT_DOUBLE_EQ(minutesLeft(), *c.minutes);
      // Waits until the session has ended. Otherwise the next case would find this one still
      // running and its wait for a session would pass at once.
      QCoro::waitFor(model().endKeepAwakeSession(std::nullopt));
    } else {
      // Read without a wait: the refusal and its message must be there when start() returns.
      EXPECT_FALSE(model().session().has_value());
      EXPECT_EQ(model().errorMessage(), durationText);
      // Cleared so that the next refused case cannot pass on this message.
      model().setErrorMessage(std::nullopt);
    }
  }
  // Text that is not a whole number keeps the last length.
  keepAwake().setCustomUnit(CustomUnit::minutes);
  keepAwake().customField()->clear();
  QTest::keyClicks(keepAwake().customField(), "45");
  QTest::keyClicks(keepAwake().customField(), "x");
  // After the "x" the text is no number, so the length stays at the 45 reached one key earlier,
  // and the summary with it.
  EXPECT_EQ(keepAwake().customDuration(), 45);
  EXPECT_EQ(keepAwake().lengthSummaryText(), "45 minutes");
  // Another length hides the row and keeps the custom values.
  QTest::mouseClick(keepAwake().segment(SessionLengthChoice::twoHours), Qt::LeftButton);
  EXPECT_FALSE(keepAwake().customRow()->isVisibleTo(&content()));
  // Choosing a preset leaves the custom length stored, so it is there again when Custom is chosen.
  EXPECT_EQ(keepAwake().customDuration(), 45);
}

// The popover scrolls: a wheel turned over the unit picker scrolls it
// rather than change the unit, until a click has given the picker the focus.
TEST_F(MenuContent, TheWheelOverTheUnitPickerLeavesTheUnit) {
  QTest::mouseClick(keepAwake().segment(SessionLengthChoice::custom), Qt::LeftButton);
  QComboBox* picker = keepAwake().unitPicker();
  ASSERT_TRUE(picker->isVisibleTo(&content()));
  // The first entry is minutes. Starting there leaves a downward wheel step an entry to move to,
  // so an unchanged index means that the step was ignored.
  ASSERT_EQ(picker->currentIndex(), 0);
  // The event needs the same point twice, in the picker's own coordinates and on the screen.
  const QPointF at(picker->width() / 2.0, picker->height() / 2.0);
  // An angle of -120 is one notch of a common wheel, turned down.
  QWheelEvent wheel(at, picker->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  // Sent straight to the picker, which has not been clicked and so stands for one that the pointer
  // merely passes over.
  QApplication::sendEvent(picker, &wheel);
  EXPECT_EQ(picker->currentIndex(), 0);
  EXPECT_EQ(keepAwake().lengthSummaryText(), "30 minutes");
}

TEST_F(MenuContent, EndlessSessionsGetAnEndWhenLengthened) {
  QTest::mouseClick(keepAwake().segment(SessionLengthChoice::indefinitely), Qt::LeftButton);
  EXPECT_EQ(keepAwake().lengthSummaryText(), "No limit");
  QTest::mouseClick(keepAwake().startButton(), Qt::LeftButton);
  // The power service answers from a worker.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model().session().has_value(); }, 10'000));
  EXPECT_EQ(keepAwake().statusLabel()->text(), "Running indefinitely");
  EXPECT_FALSE(keepAwake().endsAtLabel()->isVisibleTo(&content()));
  QTest::mouseClick(keepAwake().extendHalfHourButton(), Qt::LeftButton);
  // An endless session has no end to add to, so the half hour counts from now. The next button
  // adds to that end: 30 + 60 = 90.
  EXPECT_DOUBLE_EQ(minutesLeft(), 30);
  EXPECT_TRUE(keepAwake().endsAtLabel()->isVisibleTo(&content()));
  QTest::mouseClick(keepAwake().extendHourButton(), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(minutesLeft(), 90);
  QTest::mouseClick(keepAwake().endButton(), Qt::LeftButton);
  // Ended once the power service has answered, from a worker.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model().session().has_value(); }, 10'000));
  EXPECT_TRUE(keepAwake().setupBlock()->isVisibleTo(&content()));
}

TEST_F(MenuContent, SettingsShowTheRunningSessionsChoicesAndTheNoticeOnEachChange) {
  // The switches lie inside this group, so it is opened before they are clicked.
  keepAwake().settingsGroup()->setExpanded(true);
  auto* lid = keepAwake().lidSwitch();
  auto* sleep = keepAwake().displaySleepSwitch();
  ASSERT_NE(sleep, nullptr);
  QTest::mouseClick(lid, Qt::LeftButton);
  EXPECT_TRUE(model().closedLidByDefault());
  // Changing the lid setting brings no notice; only the display sleep switch does.
  EXPECT_FALSE(keepAwake().displaySleepNotice()->showingNotice());
  // Two clicks cover switching on and off, whichever the default is at the start, and leave it as
  // it was.
  for (int change = 0; change < 2; ++change) {
    const bool before = model().allowsDisplaySleepByDefault();
    QTest::mouseClick(sleep, Qt::LeftButton);
    EXPECT_EQ(model().allowsDisplaySleepByDefault(), !before);
    ASSERT_TRUE(keepAwake().displaySleepNotice()->showingNotice());
    // The notice is closed and its events are handled before the next click, so the second round
    // has to show a notice of its own.
    keepAwake().displaySleepNotice()->alert()->done(0);
    QApplication::processEvents();
  }
  QTest::mouseClick(lid, Qt::LeftButton);  // lid back off before starting
  model().setAllowsDisplaySleepByDefault(true);
  keepAwake().start();
  // The power service answers from a worker.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model().session().has_value(); }, 10'000));
  EXPECT_TRUE(keepAwake().runningChoices()->isVisibleTo(&content()));
  // While a session runs, its choices are shown as plain values in place of the switches, since
  // the switches set the defaults for later sessions.
  EXPECT_FALSE(lid->isVisibleTo(&content()));
  EXPECT_TRUE(keepAwake().runningLidValue()->text().endsWith("Off"));
  EXPECT_TRUE(keepAwake().runningDisplayValue()->text().endsWith("On"));
  EXPECT_EQ(keepAwake().runningDisplayValue()->accessibleName(), "Allow display sleep: On");
  // Changed defaults do not change what the running session shows.
  model().setAllowsDisplaySleepByDefault(false);
  EXPECT_TRUE(keepAwake().runningDisplayValue()->text().endsWith("On"));
}

TEST_F(MenuContent, ThermalRowsAndTheWarning) {
  // No sample has been taken yet. The battery row shows a dash for that and the thermal row its
  // loading text.
  EXPECT_EQ(keepAwake().batteryValue()->text(), QStringLiteral("\u2014"));
  EXPECT_EQ(keepAwake().thermalValue()->text(), QStringLiteral("Loading\u2026"));
  EXPECT_FALSE(keepAwake().warningLabel()->isVisibleTo(&content()));
  // The reading is set on the sensor and not in the model; the attempt to start is what takes the
  // sample that the rows then show.
  sensor().batteryCelsius = 45.0;
  keepAwake().start();  // refused for thermal safety, and the sample recorded
  EXPECT_FALSE(model().session().has_value());
  EXPECT_EQ(keepAwake().batteryValue()->text(), QStringLiteral("45.0 \u00B0C"));
  EXPECT_EQ(keepAwake().thermalValue()->text(), "Nominal");
  EXPECT_TRUE(keepAwake().warningLabel()->isVisibleTo(&content()));
  EXPECT_TRUE(keepAwake().warningLabel()->text().contains("thermal safety"));
}

// The symbols of the labels, in the order they are made.
QStringList symbolsIn(const QWidget& widget) {
  // Gathers the names in the order in which findChildren walks the tree, so a test can compare
  // order as well as content. Labels hidden inside `widget`, such as those of a closed group, are
  // left out.
  QStringList names;
  for (const auto* label : widget.findChildren<QLabel*>()) {
    const auto name = label->property("symbolName").toString();
    if (!name.isEmpty() && label->isVisibleTo(&widget)) names.append(name);
  }
  return names;
}

// The groups' labels carry their symbols after the chevron, the rows their
// own, and the footer's monitor button follows the setting, its symbol
// with its text.
TEST_F(MenuContent, TheGroupsRowsAndTheMonitorButtonShowTheirSymbols) {
  // The entry is found by its object name.
  auto* entry = content().findChild<QAbstractButton*>(QStringLiteral("aiChatEntry"));
  ASSERT_TRUE(entry);
  EXPECT_EQ(symbolsIn(*entry), (QStringList{"text.bubble", "arrow.up.right"}));
  // Opened so that the symbols of the two rows inside it, the last two in the list below, count as
  // visible.
  keepAwake().settingsGroup()->setExpanded(true);
  // The list runs from the card's top to the settings rows. The warning's triangle is missing from
  // it because the warning is hidden while there is nothing to warn of.
  EXPECT_EQ(symbolsIn(keepAwake()),
            (QStringList{"moon.stars.fill", "moon.stars", "thermometer.medium", "chevron.down", "gearshape",
                         "laptopcomputer", "display"}));

  for (const auto& [group, symbol] : {std::pair{content().dashGroup(), "square.grid.2x2"},
                                      std::pair{content().appsGroup(), "macwindow"},
                                      std::pair{keepAwake().settingsGroup(), "gearshape"}}) {
    EXPECT_EQ(group->symbolName(), QString::fromLatin1(symbol)) << group->title().toStdString();
  }
  // Every group's label is in the subheadline size at semibold weight.
  for (auto* group : {content().dashGroup(), content().appsGroup(), keepAwake().settingsGroup()}) {
    const auto* label = group->findChild<QLabel*>(QStringLiteral("disclosureTitle"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->font().weight(), QFont::DemiBold) << group->title().toStdString();
    // The subheadline size is 0.95 of the popover's base size, so it is checked as a ratio and not
    // as a fixed number of points.
    EXPECT_NEAR(label->font().pointSizeF(), content().font().pointSizeF() * 0.95, 0.01) << group->title().toStdString();
  }
  EXPECT_EQ(content().dashGroup()->title(), "Dash");
  EXPECT_EQ(content().dashGroup()->toggle()->accessibleName(), "Dash");
  // Open or closed is the toggle's value, read as assistive technology reads it.
  auto* dash = content().dashGroup();
  // Asks for the interface anew each time and gives an empty text when there is none, so a missing
  // interface fails the comparison and does not crash.
  const auto readValue = [&] {
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(dash->toggle());
    return read ? read->text(QAccessible::Value) : QString();
  };
  const bool wasExpanded = dash->isExpanded();
  // Two presses read both states whichever the group starts in, and bring it back to that state.
  for (int press = 0; press < 2; ++press) {
    EXPECT_EQ(readValue(), dash->isExpanded() ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"));
    // The state is given as the value alone; if it were in the description too, a screen reader
    // could say it twice.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(dash->toggle())->text(QAccessible::Description).isEmpty());
    dash->toggle()->click();
  }
  EXPECT_EQ(dash->isExpanded(), wasExpanded);

  auto* monitor = content().monitorButton();
  // Hidden first, so the test does not depend on the setting's default. The button names what a
  // click will do: it offers to show the monitor while that is hidden.
  model().setShowsDesktopTemperaturePanel(false);
  EXPECT_EQ(monitor->text(), "Show Monitor");
  EXPECT_EQ(monitor->property("symbolName").toString(), "eye");
  // The symbol's name is only a property, so the icon itself is checked as well.
  EXPECT_FALSE(monitor->icon().isNull());
  monitor->click();
  EXPECT_TRUE(model().showsDesktopTemperaturePanel());
  EXPECT_EQ(monitor->text(), "Hide Monitor");
  EXPECT_EQ(monitor->property("symbolName").toString(), "eye.slash");
}

// The thermal rows' and the footer's symbols stand at the size of the text
// beside them: they grow and shrink with a change of the text size, and a
// popover switched while open shows them as one made at that size.
using SymbolSides = std::map<QString, int>;

// `live` switched to Extra Large and to Small: its symbols' `sides` are a
// fresh view's (prepared by `prepare`) and all larger, or all smaller, than
// at the standard size; `check` runs on `live` after each switch.
void expectSymbolsFollowTheTextSize(AppModel& model, MenuBarContentView& live,
                                    const std::function<SymbolSides(MenuBarContentView&)>& sides,
                                    const std::function<void(MenuBarContentView&)>& prepare = {},
                                    const std::function<void()>& check = {}) {
  // Measured first, so `live` must still be at the standard size when this is called. Both later
  // sizes are compared with these numbers and not with each other.
  const SymbolSides standard = sides(live);
  // Goes from Extra Large straight to Small, so the live view has to shrink from an enlarged state
  // as well as grow from the standard one.
  for (const auto& [size, grows] : {std::pair{AppFontSize::extraLarge, true}, std::pair{AppFontSize::small, false}}) {
    SCOPED_TRACE(rawValueString(size).toStdString());
    model.setAppFontSize(size);
    // The new size is applied partly by posted events; measuring before they have run could find
    // the old symbols.
    EXPECT_TRUE(OrvantaTest::waitForPostedEvents());
    const auto switched = sides(live);
    // Built after the switch, so it has known no other size and serves as the reference.
    MenuBarContentView fresh(model, [] {});
    // Brings the fresh view into the same state as the live one. With its groups closed it could
    // lack rows, and the two maps would differ for that reason alone.
    if (prepare) prepare(fresh);
    // Comparing the maps checks the names as well as the sizes, so a symbol that one view lacks
    // also fails.
    EXPECT_EQ(switched, sides(fresh));
    if (check) check();
    for (const auto& [name, side] : switched) {
      if (grows) {
        // A name that was not measured at the standard size makes at() throw, so `sides` must use
        // the same names at each size.
        EXPECT_GT(side, standard.at(name)) << name.toStdString();
      } else {
        EXPECT_LT(side, standard.at(name)) << name.toStdString();
      }
    }
  }
  // Put back so that a caller goes on at the size it started with.
  model.setAppFontSize(AppFontSize::standard);
}

TEST_F(MenuContent, ThermalAndFooterSymbolsFollowTheTextSize) {
  // The temperature history row exists only if its window has content when the section is built,
  // so the scenes are installed before the view is made.
  AppScenes scenes(model());
  scenes.installContent(AppScene::temperatureHistory,
                        [](AppModel&, std::optional<DesktopModule>) -> QWidget* { return new QWidget; });
  installSharedScenes(&scenes);
  // Declared after the scenes, the guard runs before they are destroyed, so the shared pointer is
  // not left pointing at them, even when an assertion ends the test early.
  const auto uninstall = qScopeGuard([] { installSharedScenes(nullptr); });
  const auto sides = [](MenuBarContentView& view) {
    SymbolSides found;
    auto* section = view.keepAwakeSection();
    for (const char* symbol : {"thermometer.medium", "exclamationmark.triangle.fill"}) {
      // Hidden labels count too, so the warning's triangle is measured although no warning shows.
      // Labels with the same symbol share one key and the last one found is kept.
      for (auto* label : section->findChildren<QLabel*>()) {
        if (label->property("symbolName").toString() == QLatin1String(symbol))
          found[QString::fromLatin1(symbol)] = qRound(label->pixmap().deviceIndependentSize().width());
      }
    }
    for (const char* name : {"temperatureHistorySymbol", "temperatureHistoryChevron"}) {
      if (auto* label = section->findChild<QLabel*>(QString::fromLatin1(name)))
        found[QString::fromLatin1(name)] = qRound(label->pixmap().deviceIndependentSize().width());
    }
    // The casts give both buttons the one type that the list needs. The monitor button's text is
    // part of its key, so the setting must not change between two measurements.
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(view.findChild<QPushButton*>(QStringLiteral("footerSettings"))),
                                    static_cast<QAbstractButton*>(view.monitorButton())}) {
      // A button carries its symbol as an icon and not as a pixmap, so its size is read from the
      // icon size.
      if (button) found[button->objectName() + button->text()] = button->iconSize().width();
    }
    return found;
  };
  MenuBarContentView live(model(), [] {});
  const auto standard = sides(live);
  // Two labels found by symbol, two by object name and two buttons make six. Without this count a
  // symbol that was not found would simply go unchecked.
  ASSERT_EQ(standard.size(), 6U);
  // The gear is as large as the footer's words.
  auto* gear = live.findChild<QPushButton*>(QStringLiteral("footerSettings"));
  // QFontInfo gives the size in pixels even for a font set in points, for which QFont itself would
  // report -1.
  EXPECT_EQ(gear->iconSize().width(), QFontInfo(gear->font()).pixelSize());
  expectSymbolsFollowTheTextSize(model(), live, sides);
}

// The header's, search row's, groups' and rows' symbols stand at the size of
// the text they go with, at every text size and also when switched while open.
TEST_F(MenuContent, SearchGroupAndRowSymbolsFollowTheirTexts) {
  // The size is taken without the device pixel ratio, so the numbers match font sizes on a
  // high-density screen too.
  const auto side = [](const QLabel& label) { return qRound(label.pixmap().deviceIndependentSize().width()); };
  const auto labelNamed = [](QWidget& root, const QString& text) {
    for (auto* label : root.findChildren<QLabel*>())
      if (label->text() == text) return label;
    // The cast gives both returns of the lambda the same type; a plain nullptr would not compile
    // with the deduced one.
    return static_cast<QLabel*>(nullptr);
  };
  // Opening a group queues work that makes its rows, so the helper waits until they exist before
  // anything is measured.
  const auto open = [](MenuBarContentView& view) {
    view.dashGroup()->setExpanded(true);
    view.keepAwakeSection()->settingsGroup()->setExpanded(true);
    EXPECT_TRUE(OrvantaTest::waitForPostedEvents());
  };
  const auto sides = [&](MenuBarContentView& view) {
    // Each by its name and its place among those of that name.
    SymbolSides found;
    // Symbols that occur more than once are kept apart by a running number: the first "display"
    // becomes "display0", the next "display1". The number follows directly on the name, so
    // "square.grid.2x2" gives "square.grid.2x20".
    const auto add = [&](const QString& name, int side) {
      int place = 0;
      while (found.contains(name + QString::number(place))) ++place;
      found[name + QString::number(place)] = side;
    };
    for (const char* symbol : {"text.bubble", "arrow.up.right", "magnifyingglass", "square.grid.2x2", "macwindow",
                               "gearshape", "laptopcomputer", "display", "line.3.horizontal"}) {
      // Takes hidden labels as well, so the rows of the setup block and those of the running block
      // are both measured.
      for (auto* label : view.findChildren<QLabel*>()) {
        if (label->property("symbolName").toString() == QLatin1String(symbol))
          add(QString::fromLatin1(symbol), side(*label));
      }
    }
    // The clear mark is a button and not a label, so the loop above does not find it.
    auto* clear = view.findChild<QPushButton*>(QStringLiteral("clearSearch"));
    if (clear) add(QStringLiteral("xmark.circle.fill"), clear->iconSize().width());
    return found;
  };
  // Each symbol against the text beside it.
  const auto expectBesideTheirTexts = [&](MenuBarContentView& view) {
    const auto symbolNamed = [&](QWidget& root, const char* name) {
      for (auto* label : root.findChildren<QLabel*>())
        if (label->property("symbolName").toString() == QLatin1String(name)) return label;
      return static_cast<QLabel*>(nullptr);
    };
    auto* entry = view.findChild<QAbstractButton*>(QStringLiteral("aiChatEntry"));
    EXPECT_EQ(side(*symbolNamed(*entry, "text.bubble")), textSymbolSide(labelNamed(*entry, "AI Chat")->font()));
    // The search field's font sets the size of both the magnifier and the clear mark.
    const int field = textSymbolSide(view.searchField()->font());
    EXPECT_EQ(side(*symbolNamed(view, "magnifyingglass")), field);
    EXPECT_EQ(view.findChild<QPushButton*>(QStringLiteral("clearSearch"))->iconSize().width(), field);
    for (auto* group : {view.dashGroup(), view.appsGroup(), view.keepAwakeSection()->settingsGroup()}) {
      auto* mark = group->findChild<QLabel*>(QStringLiteral("disclosureSymbol"));
      EXPECT_EQ(side(*mark), textSymbolSide(group->findChild<QLabel*>(QStringLiteral("disclosureTitle"))->font()))
          << group->title().toStdString();
    }
    auto* section = view.keepAwakeSection();
    for (const char* title : {"Keep running with lid closed", "Run with lid closed"}) {
      auto* label = labelNamed(*section, QString::fromLatin1(title));
      // Looked for only beside its own title, because the same symbol stands in both rows and a
      // search of the whole section would return the first one twice.
      auto* mark = symbolNamed(*label->parentWidget(), "laptopcomputer");
      EXPECT_EQ(side(*mark), textSymbolSide(label->font())) << title;
    }
  };
  MenuBarContentView live(model(), [] {});
  open(live);
  const auto standard = sides(live);
  // Makes sure the measurement found what it is meant to compare. A name ending in 1 asks for a
  // second one of that symbol, which the setup and the running rows provide together.
  for (const char* shown : {"text.bubble0", "arrow.up.right0", "magnifyingglass0", "xmark.circle.fill0",
                            "square.grid.2x20", "macwindow0", "gearshape0", "laptopcomputer1", "display1",
                            "line.3.horizontal0"})
    ASSERT_TRUE(standard.contains(QString::fromLatin1(shown))) << shown;
  expectBesideTheirTexts(live);
  // The fresh views are opened by the same helper as the live one, and the live one is checked
  // against its texts again after each switch.
  expectSymbolsFollowTheTextSize(model(), live, sides, open, [&] { expectBesideTheirTexts(live); });
}

// The brand tile's symbol is in the secondary colour; the footer lies under a
// wash of the text's colour at 0.025.
TEST_F(MenuContent, TheBrandTileAndTheFooterWashTakeTheirColours) {
  // A secondary colour of its own, apart from the text's.
  QWidget host;
  // The secondary colour is the palette's placeholder colour. Three different channels and half
  // opacity make it easy to tell from the text's colour, and would show swapped channels.
  QPalette colours = host.palette();
  colours.setColor(QPalette::PlaceholderText, QColor(120, 110, 100, 128));
  host.setPalette(colours);
  // The view takes its palette from the host. It is declared after the host and so destroyed
  // first, before the host would delete it as a child.
  MenuBarContentView view(model(), [] {}, &host);
  auto* tile = view.findChild<QLabel*>(QStringLiteral("brandTile"));
  ASSERT_TRUE(tile);
  // In this format the channels are not multiplied by the alpha, so the colour of a translucent
  // pixel can be compared directly.
  const QImage mark = tile->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  // The edges of the symbol are smoothed and only partly covered. The pixel with the highest alpha
  // is the one that shows the full ink.
  QRgb strongest = 0;
  for (int y = 0; y < mark.height(); ++y)
    for (int x = 0; x < mark.width(); ++x)
      if (qAlpha(mark.pixel(x, y)) > qAlpha(strongest)) strongest = mark.pixel(x, y);
  const QColor secondary = view.palette().color(QPalette::PlaceholderText);
  EXPECT_NEAR(qRed(strongest), secondary.red(), 2);
  EXPECT_NEAR(qGreen(strongest), secondary.green(), 2);
  EXPECT_NEAR(qBlue(strongest), secondary.blue(), 2);
  // The symbol is drawn at 82 % of the colour's own opacity: with an alpha of 128 that is about
  // 105.
  EXPECT_NEAR(qAlpha(strongest), 0.82 * secondary.alpha(), 3);

  auto* footer = view.findChild<QWidget*>(QStringLiteral("menuFooter"));
  ASSERT_TRUE(footer);
  // A white ground makes the wash measurable: with black ink the red channel should come to 255 -
  // 255 * 0.025, about 249.
  QImage under(footer->size(), QImage::Format_ARGB32);
  under.fill(Qt::white);
  // Drawn without the window background, which would otherwise cover the white before the wash is
  // laid on it.
  footer->render(&under, {}, {}, QWidget::DrawChildren);
  const QColor ink = footer->palette().color(QPalette::WindowText);
  // Close to the corner, where the wash is meant to lie on the white with no text or symbol over
  // it.
  const QColor washed = under.pixelColor(2, 2);
  EXPECT_NEAR(washed.red(), 255 + (ink.red() - 255) * 0.025, 1);
  EXPECT_NEAR(washed.blue(), 255 + (ink.blue() - 255) * 0.025, 1);
}

// The popover switched while open to the dark appearance at Extra Large,
// and back to the light one at Small, shows what one made in that state
// shows: the same words, fonts, inks and symbols, its groups open.
TEST_F(MenuContent, SwitchedWhileOpenItShowsWhatAFreshOneShows) {
  // The palette belongs to the whole application. It is saved before the first switch, both as the
  // light state to return to and as what the guard puts back for later tests.
  const QPalette light = QApplication::palette();
  const auto restore = qScopeGuard([&] {
    QApplication::setPalette(light);
    model().setAppFontSize(AppFontSize::standard);
  });
  // Brings a view into the state that is compared, groups open and shown, and waits for the rows.
  // Both views go through it, so a difference can only come from the switching.
  const auto opened = [this](MenuBarContentView& view) {
    view.dashGroup()->setExpanded(true);
    view.keepAwakeSection()->settingsGroup()->setExpanded(true);
    view.show();
    settle();
  };
  MenuBarContentView live(model(), [] {});
  opened(live);
  for (const auto& [size, dark] : {std::pair{AppFontSize::extraLarge, true}, std::pair{AppFontSize::small, false}}) {
    SCOPED_TRACE(rawValueString(size).toStdString() + (dark ? " dark" : " light"));
    model().setAppFontSize(size);
    QApplication::setPalette(dark ? OrvantaTest::darkColours(light) : light);
    settle();
    // Made once the size and the palette are both in force, so it shows that state without having
    // changed into it.
    MenuBarContentView fresh(model(), [] {});
    opened(fresh);
    using OrvantaTest::ViewLook;
    const QStringList differences =
        ViewLook::differences(ViewLook(QStringLiteral("the menu"), live, {}, ViewLook::widgetsOnly),
                              ViewLook(QStringLiteral("the menu"), fresh, {}, ViewLook::widgetsOnly));
    // All differences are counted but only the first 15 are printed, to keep a failure readable.
    EXPECT_TRUE(differences.isEmpty()) << differences.size() << " differences:\n"
                                       << differences.mid(0, 15).join(u'\n').toStdString();
  }
}

// A group's label is padded by the group's inset on every edge (14 for the
// module sections, none for the keep-awake settings) and is at least 22
// points high inside it, at every text size.
TEST_F(MenuContent, GroupLabelsLieInsideTheirInset) {
  for (const AppFontSize size : {AppFontSize::standard, AppFontSize::extraLarge}) {
    model().setAppFontSize(size);
    settle();
    for (const auto& [group, inset] : {std::pair{content().dashGroup(), 14}, std::pair{content().appsGroup(), 14},
                                       std::pair{keepAwake().settingsGroup(), 0}}) {
      const std::string at = group->title().toStdString() + " at " + rawValueString(size).toStdString();
      QWidget* toggle = group->toggle();
      // Runs a pending layout now, so the geometry read below belongs to the current text size.
      toggle->layout()->activate();
      // Starts empty; uniting an empty rectangle with another gives the other, so the result
      // encloses just the three parts.
      QRect label;
      for (const char* name : {"disclosureChevron", "disclosureSymbol", "disclosureTitle"}) {
        const auto* part = toggle->findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_TRUE(part) << at << " " << name;
        label = label.united(part->geometry());
      }
      EXPECT_EQ(label.left(), inset) << at;
      EXPECT_GE(label.top(), inset) << at;
      // QRect's bottom is the last row inside the rectangle, one less than top plus height, hence
      // the extra 1.
      EXPECT_LE(label.bottom(), toggle->height() - 1 - inset) << at;
      EXPECT_GE(toggle->height() - 2 * inset, 22) << at;
      // Together with the line above this fixes the height: 22, or the label's own height if that
      // is greater. With an inset of 14 and a label under 22 high, the toggle is 22 + 28 = 50
      // high.
      EXPECT_LE(toggle->height() - 2 * inset, std::max(22, label.height())) << at << ": more than the label needs";
    }
  }
  model().setAppFontSize(AppFontSize::standard);
}

TEST_F(MenuContent, TheHistoryRowShowsOnceItsWindowHasContentAndOpensIt) {
  // The fixture's popover was built while no scenes were shared, so it has no such row.
  EXPECT_FALSE(keepAwake().findChild<QPushButton*>(QStringLiteral("temperatureHistoryRow")));
  AppScenes scenes(model());
  scenes.installContent(AppScene::temperatureHistory,
                        [](AppModel&, std::optional<DesktopModule>) -> QWidget* { return new QWidget; });
  installSharedScenes(&scenes);
  // A new section is needed, since the row is decided on when the section is built.
  MenuKeepAwakeSection section(model());
  auto* row = section.findChild<QPushButton*>(QStringLiteral("temperatureHistoryRow"));
  ASSERT_TRUE(row);
  // Its ground is the window text at 4.5 % over the popover's window colour.
  section.resize(320, section.sizeHint().height());
  section.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&section));
  const QImage shown = section.grab().toImage();
  // Near the left edge at half height, to meet the row's ground and not its symbol or text.
  const QPoint inside = row->mapTo(&section, QPoint(4, row->height() / 2));
  // The grabbed image is in device pixels, so the point is scaled by the image's ratio.
  const QColor ground = shown.pixelColor(inside * shown.devicePixelRatio());
  const QColor window = section.palette().color(QPalette::Window);
  const QColor text = section.palette().color(QPalette::WindowText);
  // Each channel lies 4.5 % of the way from the window's colour to the text's: black on white
  // gives 255 - 255 * 0.045, about 243.5.
  for (const auto& [channel, under, over] : {std::tuple{ground.red(), window.red(), text.red()},
                                             std::tuple{ground.green(), window.green(), text.green()},
                                             std::tuple{ground.blue(), window.blue(), text.blue()}}) {
    EXPECT_NEAR(channel, under + (over - under) * 0.045, 1.5);
  }
  row->click();
  row->click();
  EXPECT_EQ(scenes.windows(AppScene::temperatureHistory).size(), 1U) << "a second click brings the one window forward";
  // Taken out before the local scenes are destroyed at the end of the test.
  installSharedScenes(nullptr);
}

TEST_F(MenuContent, TheMainWindowShowsThisContentUnderAFileMenuAndConnectsOnEachAppearance) {
  AppScenes scenes(model());
  int appearances = 0;
  scenes.onMainContentAppear = [&] { ++appearances; };
  ModuleSearchCommands commands(model(), scenes);
  // The content has to be installed before the window is opened, as opening the window builds it.
  installMainWindowContent(scenes, commands);
  auto* window = scenes.openWindow(QStringLiteral("tessarine-main"));
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->findChild<MenuBarContentView*>());
  auto* bar = window->findChild<QMenuBar*>();
  ASSERT_TRUE(bar);
  ASSERT_EQ(bar->actions().size(), 1);
  EXPECT_EQ(bar->actions().front()->text(), QStringLiteral("File"));
  EXPECT_TRUE(bar->actions().front()->menu()->actions().contains(commands.action()));
  // Hiding and showing the window makes its content appear again: once on opening and once here,
  // so two in all.
  window->hide();
  window->show();
  EXPECT_EQ(appearances, 2);
  // Deleted by hand while the scenes and commands, which its content and menu use, still exist.
  delete window;
}

TEST_F(MenuContent, TheMainWindowKeepsItsDefaultSizeAndScrollsWhatDoesNotFit) {
  AppScenes scenes(model());
  ModuleSearchCommands commands(model(), scenes);
  installMainWindowContent(scenes, commands);
  auto* window = scenes.openWindow(AppScene::tessarineMain);
  ASSERT_TRUE(window);
  auto* view = window->findChild<MenuBarContentView*>();
  ASSERT_TRUE(view);
  // Both groups are opened so that the cards need more height than the window has.
  view->dashGroup()->setExpanded(true);
  view->appsGroup()->setExpanded(true);
  settle();
  // The longer content must not have stretched the window.
  EXPECT_EQ(window->size(), QSize(390, 560));
  // The footer ends at the window's bottom edge and the cards scroll above it.
  EXPECT_EQ(view->mapTo(window, QPoint(0, view->height())).y(), window->height());
  auto* area = view->scrollArea();
  // The viewport being lower than its content shows that the surplus is scrolled and not squeezed;
  // the scroll bar then has a range to move in.
  EXPECT_LT(area->viewport()->height(), area->widget()->height());
  EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
  // It grows no taller than the content.
  EXPECT_LT(window->maximumHeight(), QWIDGETSIZE_MAX);
  delete window;
}

TEST_F(MenuContent, SearchListsDashBeforeAppsAndOpensTheFirst) {
  auto* field = content().searchField();
  QTest::keyClicks(field, "audio");
  const auto results = content().launcherSearchResults();
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(results.isEmpty());
  // Set at the first app and kept from then on, so a dash module that comes after one is caught.
  bool inApps = false;
  for (const auto& id : results) {
    const auto section = model().launcherSection(id);
    ASSERT_TRUE(section.has_value());
    if (*section == ModuleLauncherSection::apps) inApps = true;
    EXPECT_FALSE(inApps && *section == ModuleLauncherSection::dash) << id.toStdString();
  }
  // The order means something only if the query also finds an app.
  EXPECT_TRUE(inApps);
  auto* list = content().findChild<QScrollArea*>(QStringLiteral("searchResults"));
  ASSERT_TRUE(list && list->widget() && list->widget()->layout());
  EXPECT_EQ(list->widget()->layout()->spacing(), 4);
  // Spaces around the query find the same.
  field->setText("  audio  ");
  EXPECT_EQ(content().launcherSearchResults(), results);
  field->setText("crop photo");
  // This query has a single result, so it is clear which module Return must open.
  EXPECT_EQ(content().launcherSearchResults(), QStringList{"imageEditor"});
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(model().menuLaunchedModule(), DesktopModule::imageEditor);
  // No result: Return changes nothing.
  field->setText("zzzz nothing");
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(content().shownRows().isEmpty());
  // Only spaces: the sections again.
  field->setText("   ");
  EXPECT_TRUE(content().dashGroup()->isVisibleTo(&content()));
}

// An "&" in a title is shown as it stands, never taken for a mnemonic
// ("Moon _Solar System"), in the launcher's rows and in its search.
TEST_F(MenuContent, TitlesWithAnAmpersandShowItAndGiveNoMnemonic) {
  content().dashGroup()->setExpanded(true);
  content().appsGroup()->setExpanded(true);
  settle();
  // Button texts write "&&" for an "&" that is to be shown; this turns the text back into what the
  // user reads.
  const auto shown = [](const QAbstractButton* button) { return QString(button->text()).replace(QStringLiteral("&&"), QStringLiteral("&")); };
  const auto check = [&] {
    bool moon = false;
    for (auto* button : content().findChildren<QAbstractButton*>()) {
      if (!button->isVisibleTo(&content())) continue;
      // The mnemonic is an empty key sequence when the text marks no letter, which is what is
      // wanted for each visible button.
      EXPECT_TRUE(QKeySequence::mnemonic(button->text()).isEmpty()) << button->text().toStdString();
      if (shown(button) == title(DesktopModule::moon)) moon = true;
    }
    // Proves that the row with the "&" was among the buttons looked at; otherwise the loop could
    // pass without it.
    EXPECT_TRUE(moon);
  };
  check();
  QTest::keyClicks(content().searchField(), "solar");
  settle();
  check();
}

TEST_F(MenuContent, FavouritesComeFirstAndRecentsAreCappedAtThree) {
  model().toggleModuleFavorite("clock");
  // The last one recorded is the most recent. Listed backwards that is notepad, clock, tides,
  // moon, weather: clock is left out of the recents as it is a favourite, and weather falls past
  // the limit of three.
  for (const char* id : {"weather", "moon", "tides", "clock", "notepad"}) model().recordRecentModule(id);
  settle();
  QList<QPair<QString, QString>> expected{{"Favorites", "clock"},
                                          {"Recent tools", "notepad"},
                                          {"Recent tools", "tides"},
                                          {"Recent tools", "moon"}};
  EXPECT_EQ(content().shownRows(), expected);
  // The star removes the favourite.
  QTest::mouseClick(content().row("Favorites", "clock")->favoriteButton(), Qt::LeftButton);
  settle();
  EXPECT_FALSE(model().moduleDiscovery().favorites.contains("clock"));
  // With the favourites empty their section is gone, and the recents move to the top.
  EXPECT_EQ(content().shownRows().first(), (QPair<QString, QString>{"Recent tools", "notepad"}));
}

TEST_F(MenuContent, SectionsReorderWithinThemselvesOnly) {
  content().dashGroup()->setExpanded(true);
  content().appsGroup()->setExpanded(true);
  settle();
  const auto dash = model().launcherModuleIdentifiers(ModuleLauncherSection::dash);
  const auto apps = model().launcherModuleIdentifiers(ModuleLauncherSection::apps);
  // Three dash modules are needed: two to swap and a third to drop on them.
  ASSERT_GE(dash.size(), 3);
  ASSERT_FALSE(apps.isEmpty());
  ASSERT_NE(content().row("Dash", dash[0]), nullptr);
  ASSERT_NE(content().row("Apps", apps.last()), nullptr);

  // The whole menu order is kept for comparison, so a move at either end that changed anything
  // else would show as well.
  const auto before = model().menuModuleIdentifiers();
  content().moveModule(dash.first(), false);  // first up: nothing
  content().moveModule(apps.last(), true);    // last down: nothing
  EXPECT_EQ(model().menuModuleIdentifiers(), before);
  // Moving the first one down swaps it with its neighbour. The model is read directly, so there is
  // no need to wait for the rows.
  content().moveModule(dash[0], true);
  auto moved = model().launcherModuleIdentifiers(ModuleLauncherSection::dash);
  EXPECT_EQ(moved[0], dash[1]);
  EXPECT_EQ(moved[1], dash[0]);
  // A dash module onto an app row is refused.
  EXPECT_FALSE(content().performModuleDrop(dash[2], apps[0], false));
  EXPECT_EQ(model().launcherModuleIdentifiers(ModuleLauncherSection::apps), apps);
  // Dropped above the first row, the third module becomes the first.
  EXPECT_TRUE(content().performModuleDrop(dash[2], moved[0], false));
  EXPECT_EQ(model().launcherModuleIdentifiers(ModuleLauncherSection::dash).first(), dash[2]);
  settle();
  EXPECT_EQ(content().shownRows()[0], (QPair<QString, QString>{"Dash", dash[2]}));
  // The indicator is drawn on the target row, never on the dragged one.
  content().draggedModuleID = dash[1];
  content().setDropTarget(dash[0], true);
  EXPECT_TRUE(content().row("Dash", dash[0])->showsDropIndicator());
  content().setDropTarget(dash[1], true);
  EXPECT_FALSE(content().row("Dash", dash[1])->showsDropIndicator());
}

// A row's Open, favourite star, "Add" and options menu are plain hover
// buttons: their symbol and title rest in the control grey and turn pure
// under the pointer, with no frame or panel drawn, in either appearance.
TEST_F(MenuContent, TheRowsButtonsRestGreyAndTurnUnderThePointerWithoutAPanel) {
  content().dashGroup()->setExpanded(true);
  settle();
  ASSERT_TRUE(OrvantaTest::walkAppearances([&](bool dark) {
    // Fetched inside the walk, so each appearance is checked on the row that is shown in it.
    auto* row = content().row("Dash", "tides");
    ASSERT_NE(row, nullptr);
    const QColor resting = dark ? QColor::fromRgbF(0.86f, 0.86f, 0.86f) : QColor::fromRgbF(0.18f, 0.18f, 0.18f);
    const QColor hovered = dark ? QColor(Qt::white) : QColor(Qt::black);
    // The cast gives all four the common hover button type that the list needs.
    for (HoverButton* button :
         {row->openButton(), row->favoriteButton(), row->addButton(), static_cast<HoverButton*>(row->desktopMenuButton())}) {
      ASSERT_NE(button, nullptr) << dark;
      const std::string what = button->accessibleName().toStdString() + (dark ? " dark" : " light");
      // An invalid colour means that no ground is painted at rest.
      EXPECT_FALSE(button->groundColor().isValid()) << what;
      // Compared as 8-bit values, because colours made from fractions keep finer channels that
      // could differ in a plain comparison.
      EXPECT_EQ(button->titleColor().rgba(), resting.rgba()) << what;
      OrvantaTest::pointerEnters(*button);
      EXPECT_EQ(button->titleColor(), hovered) << what;
      // Starts fully transparent, so whatever the button paints shows up as alpha.
      QImage shown(button->size(), QImage::Format_ARGB32_Premultiplied);
      shown.fill(Qt::transparent);
      button->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
      // A panel or frame would reach the corner, the right edge or the bottom edge; the symbol and
      // the title do not.
      for (const QPoint edge : {QPoint(0, 0), QPoint(shown.width() - 1, shown.height() / 2),
                                QPoint(shown.width() / 2, shown.height() - 1)})
        EXPECT_EQ(qAlpha(shown.pixel(edge)), 0) << what << ": a panel under the pointer";
      OrvantaTest::pointerLeaves(*button);
      EXPECT_EQ(button->titleColor().rgba(), resting.rgba()) << what;
    }
  }));
}

TEST_F(MenuContent, RowsAddToTheDesktopAndOfferOptions) {
  content().dashGroup()->setExpanded(true);
  settle();
  auto* row = content().row("Dash", "tides");
  ASSERT_NE(row, nullptr);
  ASSERT_NE(row->addButton(), nullptr);
  EXPECT_EQ(row->addButton()->accessibleName(), "Add Tides to desktop");
  QTest::mouseClick(row->addButton(), Qt::LeftButton);
  EXPECT_TRUE(model().showsTidesModule());
  settle();
  // Adding the module rebuilds the list, so the row is fetched again; the old pointer must not be
  // used any more.
  row = content().row("Dash", "tides");
  // A module that is on the desktop has no "Add" button; its menu offers removal instead.
  EXPECT_EQ(row->addButton(), nullptr);
  QStringList options;
  for (auto* action : row->desktopMenuButton()->menu()->actions()) options.append(action->text());
  EXPECT_EQ(options, (QStringList{"Remove from desktop", "Module settings", "Getting started"}));
  // A click on the borderless menu opens it under the button.
  QMenu* menu = row->desktopMenuButton()->menu();
  QTest::mouseClick(row->desktopMenuButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
  // The menu's top should lie at the button's top plus its height, give or take one pixel.
  EXPECT_LE(std::abs(menu->geometry().top() - row->desktopMenuButton()->mapToGlobal(QPoint(0, 0)).y() -
                     row->desktopMenuButton()->height()),
            1);
  menu->close();
  // Neither adding to the desktop nor opening the options closes the popover.
  EXPECT_EQ(closes, 0);
}

// "Getting started" shows the kind's getting-started view in a popover at
// the launcher card, with its settings button; closing it leaves no kind.
TEST_F(MenuContent, GettingStartedShowsItsViewInAPopoverAtTheLauncherCard) {
  content().dashGroup()->setExpanded(true);
  settle();
  auto* row = content().row("Dash", "tides");
  ASSERT_NE(row, nullptr);
  QAction* gettingStarted = nullptr;
  for (auto* action : row->desktopMenuButton()->menu()->actions())
    if (action->text() == "Getting started") gettingStarted = action;
  ASSERT_NE(gettingStarted, nullptr);
  // The action is triggered directly, without opening the menu it belongs to.
  gettingStarted->trigger();
  EXPECT_EQ(content().helpModule(), DesktopModule::tides);
  QWidget* popover = content().gettingStartedPopover();
  ASSERT_NE(popover, nullptr);
  ASSERT_TRUE(waitUntil([&] { return popover->isVisible(); }));
  auto* view = popover->findChild<ModuleGettingStartedView*>();
  ASSERT_NE(view, nullptr);
  EXPECT_NE(view->settingsButton(), nullptr);
  EXPECT_FALSE(view->bodyText().isEmpty());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no message box";
  auto* card = content().findChild<QWidget*>(QStringLiteral("launcherCard"));
  ASSERT_NE(card, nullptr);
  // The card and the popover are separate windows' contents, so both are compared in screen
  // coordinates.
  const QRect cardOnScreen(card->mapToGlobal(QPoint(0, 0)), card->size());
  const QRect shown = popover->frameGeometry();
  // Under or over the card, centred on it, within the window frame the platform may add.
  EXPECT_TRUE(std::abs(shown.top() - cardOnScreen.bottom() - 1) <= 3 ||
              std::abs(shown.bottom() + 1 - cardOnScreen.top()) <= 3)
      << shown.y() << " " << shown.height() << " at " << cardOnScreen.y() << " " << cardOnScreen.height();
  EXPECT_LE(std::abs(shown.center().x() - cardOnScreen.center().x()), 3)
      << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height() << " at " << cardOnScreen.x()
      << "," << cardOnScreen.y() << " " << cardOnScreen.width() << "x" << cardOnScreen.height();
  popover->close();
  // The popover goes away some time after close() returns, so its pointer is polled until it is
  // null; by then the kind must be cleared too.
  ASSERT_TRUE(waitUntil([&] { return content().gettingStartedPopover() == nullptr; }));
  EXPECT_EQ(content().helpModule(), std::nullopt);
}

// A row's desktop menu is borderless: it draws its label ("…", "✓ On
// desktop") and no menu arrow over it.
TEST_F(MenuContent, TheDesktopMenusDrawOnlyTheirLabels) {
  content().dashGroup()->setExpanded(true);
  settle();
  // The order matters: the second round adds the module to the desktop and then looks at the label
  // this gives the button.
  for (const char* state : {"off the desktop", "on the desktop"}) {
    SCOPED_TRACE(state);
    if (std::string_view(state) == "on the desktop") {
      QTest::mouseClick(content().row("Dash", "tides")->addButton(), Qt::LeftButton);
      settle();
    }
    // Fetched in each round, because adding the module replaced the row.
    MenuRowButton* button = content().row("Dash", "tides")->desktopMenuButton();
    ASSERT_NE(button, nullptr);
    const QImage drawn = button->grab().toImage();
    QMenu* menu = button->menu();
    // Drawn once more without a menu and then given it back. A style that marks buttons with a
    // menu by an arrow would make the two pictures differ.
    button->setMenu(nullptr);
    const QImage label = button->grab().toImage();
    button->setMenu(menu);
    EXPECT_EQ(drawn, label);
  }
}

TEST_F(MenuContent, ErrorsShowAnAlertThatClearsThem) {
  // The markup in the message shows whether it is taken as text: with the plain format the tags
  // are displayed as they were written.
  model().setErrorMessage(QStringLiteral("Something <b>failed</b>"));
  auto* alert = content().errorAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->windowTitle(), "Orvanta");
  EXPECT_EQ(alert->textFormat(), Qt::PlainText);
  alert->button(QMessageBox::Ok)->click();
  // Lets the alert finish closing, which is when the model's message is cleared.
  QApplication::processEvents();
  EXPECT_EQ(model().errorMessage(), std::nullopt);
}

TEST_F(MenuContent, ScrollingAreaFollowsTheScreen) {
  // A screen of 400 leaves 400 - 180 = 220, less than the smallest height of 240.
  content().setScreenAvailableHeight(400);
  settle();
  EXPECT_EQ(content().scrollAreaHeight(), 240);
  // With the groups open the content is taller than 720, so the screen sets the limit, 900 - 180,
  // and not the content.
  content().dashGroup()->setExpanded(true);
  content().appsGroup()->setExpanded(true);
  content().setScreenAvailableHeight(900);
  settle();
  EXPECT_EQ(content().scrollAreaHeight(), 720);
  EXPECT_EQ(content().width(), 390);
}

TEST_F(MenuContent, FontsFollowTheTextSize) {
  content().dashGroup()->setExpanded(true);
  settle();
  const auto dash = model().launcherModuleIdentifiers(ModuleLauncherSection::dash);
  ASSERT_FALSE(dash.isEmpty());
  // A function and not a stored pointer, as the rows are rebuilt when the size changes.
  const auto rowFont = [&] { return content().row("Dash", dash[0])->openButton()->font().pointSizeF(); };
  const double statusBefore = keepAwake().statusLabel()->font().pointSizeF();
  const double rowBefore = rowFont();
  model().setAppFontSize(AppFontSize::extraLarge);
  settle();
  // Set fonts by the ratio, inherited ones (rebuilt rows too) from the base.
  EXPECT_NEAR(keepAwake().statusLabel()->font().pointSizeF(), statusBefore * 1.36, 0.01);
  EXPECT_NEAR(rowFont(), rowBefore * 1.36, 0.01);
  const QString folder = QStringLiteral(ORVANTA_BINARY_DIR "/test-artifacts");
  QDir().mkpath(folder);
  // Kept as a picture to look at; the test does not depend on whether it could be saved.
  content().grab().save(folder + QStringLiteral("/status-item-popover-extra-large.png"));
  model().setAppFontSize(AppFontSize::small);
  settle();
  // Measured against the first size and not the enlarged one, so factors that pile up from switch
  // to switch would show.
  EXPECT_NEAR(keepAwake().statusLabel()->font().pointSizeF(), statusBefore * 0.88, 0.01);
}

TEST_F(MenuContent, ThePickerAndSwitchesTakeTheThemeColor) {
  model().setTessarineThemeColor({0.8, 0.1, 0.1});
  settle();
  const QColor tint = QColor::fromRgbF(0.8, 0.1, 0.1);
  EXPECT_EQ(content().palette().color(QPalette::Highlight), tint);
  QToolButton* chosen = nullptr;
  // The theme colour fills the chosen segment only, so the checked one is looked up first.
  for (auto* segment : keepAwake().findChildren<QToolButton*>(QStringLiteral("lengthSegment"))) {
    if (segment->isChecked()) chosen = segment;
  }
  ASSERT_NE(chosen, nullptr);
  const QImage segment = chosen->grab().toImage();
  // Near the left edge, to meet the fill and not the text. Comparing names reduces both colours to
  // 8 bits a channel.
  EXPECT_EQ(segment.pixelColor(3, segment.height() / 2).name(), tint.name());
  auto* lid = keepAwake().findChild<QCheckBox*>(QStringLiteral("menuSwitch"));
  ASSERT_NE(lid, nullptr);
  lid->setChecked(true);
  const QImage box = lid->grab().toImage();
  bool tinted = false;
  // Looks along the middle row for one pixel in the tint, so the test does not depend on where in
  // the widget the switch is drawn.
  for (int x = 0; x < box.width() && !tinted; ++x) tinted = box.pixelColor(x, box.height() / 2).name() == tint.name();
  EXPECT_TRUE(tinted);

  // The start button's face is the tint, its title the ink on the tint, and
  // both follow a change of the theme colour.
  const std::pair<TessarineThemeColor, QColor> tints[] = {{{0.8, 0.1, 0.1}, Qt::white}, {{0.95, 0.95, 0.5}, Qt::black}};
  // A dark red takes white ink and a pale yellow black, so the pairs show the ink following the
  // tint in both directions.
  for (const auto& [theme, ink] : tints) {
    model().setTessarineThemeColor(theme);
    settle();
    const QImage start = keepAwake().startButton()->grab().toImage();
    // Close to the right edge, past the end of the title, where the bare face shows.
    EXPECT_EQ(start.pixelColor(start.width() - 4, start.height() / 2).name(), tintColor(theme).name());
    QLabel* title = nullptr;
    for (auto* label : keepAwake().startButton()->findChildren<QLabel*>())
      if (label->text() == "Start Keep-Awake Session") title = label;
    ASSERT_TRUE(title);
    // Drawn in that ink: the title's strokes reach it.
    const QRect strokes = title->geometry();
    bool inked = false;
    for (int y = strokes.top(); y <= strokes.bottom() && !inked; ++y) {
      for (int x = strokes.left(); x <= strokes.right() && !inked; ++x) {
        // The label's geometry is in logical pixels, the picture in device pixels.
        const QColor shown = start.pixelColor(QPoint(x, y) * start.devicePixelRatio());
        // Smoothed strokes may not reach the exact ink, so a total difference under 40 over the
        // three channels is enough; the search stops at the first such pixel.
        inked = std::abs(shown.red() - ink.red()) + std::abs(shown.green() - ink.green()) +
                    std::abs(shown.blue() - ink.blue()) < 40;
      }
    }
    EXPECT_TRUE(inked) << tintColor(theme).name().toStdString();
  }
}

TEST_F(MenuContent, TheAIChatCardHoldsTheComposerWhichOpensTheChat) {
  auto* chat = content().chatComposer();
  ASSERT_NE(chat, nullptr);
  EXPECT_TRUE(chat->showsOnlyControls());
  EXPECT_TRUE(chat->composer()->isVisibleTo(&content()));
  // Its fonts follow the text size once, not once more by the popover.
  const double before = chat->composer()->font().pointSizeF();
  model().setAppFontSize(AppFontSize::extraLarge);
  settle();
  // Scaling twice would give 1.36 * 1.36, about 1.85 times the size, and fail here.
  EXPECT_NEAR(chat->composer()->font().pointSizeF(), before * 1.36, 0.01);
  // The callback is set by the popover; checked before the call, since calling an empty function
  // would throw.
  ASSERT_TRUE(chat->revealConversation);
  chat->revealConversation();
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(model().menuLaunchedModule(), DesktopModule::aiChat);
}

// Opening AI Chat brings the application forward: the window of the
// detached chat takes the keyboard from the one that had it.
TEST_F(MenuContent, OpeningAIChatActivatesTheChatsWindow) {
  QWidget panel;
  // The panel owns the view and deletes it, so the pointer is not kept.
  new DesktopAIChatModuleView(model(), nullptr, AIChatViewPlacement::detachedPanel, &panel);
  panel.resize(360, 420);
  panel.show();
  QWidget other;
  other.resize(200, 200);
  other.show();
  other.activateWindow();
  // The other window must really be active first, or the last wait could pass without anything
  // having brought the panel forward.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  auto* entry = content().findChild<QAbstractButton*>(QStringLiteral("aiChatEntry"));
  ASSERT_TRUE(entry);
  entry->click();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&panel));
  EXPECT_EQ(model().menuLaunchedModule(), DesktopModule::aiChat);
}

// A drop inside QDrag::exec rebuilds the lists; the dragged row owns the
// drag and must outlive it.
TEST_F(MenuContent, TheDraggedRowOutlivesARebuildDuringItsDrag) {
  content().dashGroup()->setExpanded(true);
  settle();
  const auto dash = model().launcherModuleIdentifiers(ModuleLauncherSection::dash);
  ASSERT_GE(dash.size(), 2);
  // A QPointer becomes null when its row is deleted, so the test can ask whether the row still
  // exists without touching freed memory.
  QPointer<MenuLauncherRow> dragged = content().row("Dash", dash[0]);
  ASSERT_TRUE(dragged);
  // Stands for the start of a drag: from here to endRowDrag the row must not be deleted, whatever
  // happens to the list.
  content().beginRowDrag(dragged);
  ASSERT_TRUE(content().performModuleDrop(dash[0], dash[1], true));
  settle();
  ASSERT_TRUE(dragged) << "the rebuild deleted the row whose drag runs";
  EXPECT_FALSE(dragged->isVisible());
  // The rebuild has made a new row for the same module, while the dragged one is only hidden.
  EXPECT_NE(content().row("Dash", dash[0]), dragged.data());
  content().endRowDrag(dragged);
  // The deletion is put off, as a real drag would still be returning through the row at this
  // point.
  EXPECT_TRUE(dragged) << "deleted under its own drag call";
  settle();
  // Deferred deletions wait for the event loop and may not run inside a nested one, so they are
  // carried out explicitly.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(dragged);
  EXPECT_EQ(model().launcherModuleIdentifiers(ModuleLauncherSection::dash)[1], dash[0]);

  // A drag that ends without a rebuild keeps its row in the list.
  QPointer<MenuLauncherRow> kept = content().row("Dash", dash[1]);
  content().beginRowDrag(kept);
  content().endRowDrag(kept);
  settle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->isVisible());
}

// A creator that does nothing but keep its mode. Both ways out of creator mode clear the flag, but
// only the one that would also stop running work is counted, so a test can tell which was used.
class CountingCreator final : public ModuleCreatorControlling {
 public:
  bool isBusy() const override { return false; }
  QCoro::Task<void> resetConversation() override { co_return; }
  QCoro::Task<void> prepareForTermination() override { co_return; }
  bool isCreatorMode() const override { return mode; }
  void returnToNormalChat() override { ++requestsCancelled; mode = false; }
  void turnOffCreatorMode() override { mode = false; }
  bool mode = true;
  int requestsCancelled = 0;
};

// Opening the chat from the menu leaves creator mode, so the next message
// goes to the assistant; what the creator runs is left alone.
TEST(MenuChatEntry, TheEntryAndTheComposersRevealTurnCreatorModeOff) {
  // Made first so that it outlives the settings opened inside it.
  TemporaryConfigHome home;
  auto defaults = UserDefaults::open(UserDefaults::standardSuiteName, home.path());
  ASSERT_TRUE(defaults.has_value());
  AppModelServices services;
  auto creator = std::make_unique<CountingCreator>();
  // Kept because ownership moves on with the services; it stays valid as long as the model does.
  auto* counting = creator.get();
  services.workServices.moduleCreator = std::move(creator);
  AppModel model(**defaults, std::move(services));
  int closes = 0;
  MenuBarContentView content(model, [&closes] { ++closes; });
  content.show();
  QApplication::processEvents();
  auto* entry = content.findChild<QAbstractButton*>(QStringLiteral("aiChatEntry"));
  ASSERT_NE(entry, nullptr);
  entry->click();
  EXPECT_FALSE(counting->mode);
  // Switched on again so that the composer's way in is tested separately from the entry's.
  counting->mode = true;
  content.chatComposer()->revealConversation();
  EXPECT_FALSE(counting->mode);
  // Zero shows that the mode was left through the quiet way, without cancelling requests.
  EXPECT_EQ(counting->requestsCancelled, 0);
  EXPECT_EQ(closes, 2);
  EXPECT_EQ(model.menuLaunchedModule(), DesktopModule::aiChat);
}

TEST_F(MenuContent, ScreenReadersMoveRowsWithTheHandlesActions) {
  content().dashGroup()->setExpanded(true);
  settle();
  const auto dash = model().launcherModuleIdentifiers(ModuleLauncherSection::dash);
  ASSERT_GE(dash.size(), 2);
  auto* handle = content().row("Dash", dash[0])->dragHandle();
  // Goes through the interface that a screen reader would use, not the handle's own functions.
  auto* accessible = QAccessible::queryAccessibleInterface(handle);
  ASSERT_NE(accessible, nullptr);
  ASSERT_NE(accessible->actionInterface(), nullptr);
  const QStringList actions = accessible->actionInterface()->actionNames();
  EXPECT_TRUE(actions.contains("Move up"));
  EXPECT_TRUE(actions.contains("Move down"));
  // Run by its name, as assistive technology would do, and it must have the same effect as
  // moveModule.
  accessible->actionInterface()->doAction(QStringLiteral("Move down"));
  const auto moved = model().launcherModuleIdentifiers(ModuleLauncherSection::dash);
  EXPECT_EQ(moved[0], dash[1]);
  EXPECT_EQ(moved[1], dash[0]);
}

// Switched to another text size while shown, the keep-awake settings header
// and the start button's texts stand where a fresh build's do: the header
// as high as its label needs, the texts as high as the button.
TEST_F(MenuContent, KeepAwakeRowsSwitchedToATextSizeAreLaidOutAsAFreshBuild) {
  // Each rectangle is relative to its parent, so those of two separate views can be compared. The
  // labels come in tree order, which is the same for two views built alike.
  const auto places = [](MenuBarContentView& view) {
    QList<QRect> found{view.keepAwakeSection()->settingsGroup()->toggle()->geometry()};
    for (const QLabel* label : view.keepAwakeSection()->startButton()->findChildren<QLabel*>()) found << label->geometry();
    return found;
  };
  // The guard restores the size even if the test is left early.
  const auto restore = qScopeGuard([this] { model().setAppFontSize(AppFontSize::standard); });
  // Ends at the standard size, so the live view must also come back to where it started, after
  // having been both larger and smaller.
  for (const AppFontSize size : {AppFontSize::extraLarge, AppFontSize::small, AppFontSize::standard}) {
    SCOPED_TRACE(rawValueString(size).toStdString());
    model().setAppFontSize(size);
    settle();
    MenuBarContentView fresh(model(), [] {});
    fresh.show();
    settle();
    EXPECT_EQ(places(content()), places(fresh));
  }
}

}  // namespace
}  // namespace OrvantaTest

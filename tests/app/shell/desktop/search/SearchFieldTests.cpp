// The desktop's search field: the drop-down, choosing a result, Return,
// the checkmarks, and Ctrl+K reaching the field of a shown left column.
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <algorithm>

#include "app/shell/desktop/desktop/DesktopFixture.h"
#include "app/shell/lifecycle/AppDelegate.h"
#include "app/shell/status-item/MenuPopover.h"
#include "app/shell/status-item/TessarineStatusItemController.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/cards/DesktopModuleSearch.h"
#include "app/shell/desktop/DesktopModuleSearchField.h"
#include "app/shell/desktop/KeyableDesktopPanel.h"

using namespace Orvanta;

namespace {

class SearchField : public OrvantaTest::DesktopFixture {
 protected:
  DesktopModuleSearchField& field() {
    if (!field_) {
      window_ = std::make_unique<QWidget>();
      field_ = new DesktopModuleSearchField(model(), DesktopDisplayContext::primary, window_.get());
      window_->show();
      window_->activateWindow();
      QApplication::setActiveWindow(window_.get());
    }
    return *field_;
  }
  // Focus as the user gives it, by a click into the text.
  void focusField() {
    auto* edit = field().findChild<QLineEdit*>();
    edit->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
  }
  void type(const QString& text) { field().findChild<QLineEdit*>()->setText(text); }
  QStringList rowTitles() {
    QStringList titles;
    for (auto* row : field().resultRows()) titles.append(row->text());
    return titles;
  }

  void TearDown() override {
    window_.reset();
    DesktopFixture::TearDown();
  }

  std::unique_ptr<QWidget> window_;
  DesktopModuleSearchField* field_ = nullptr;
};

// Over a dark root window the field must be seen although the appearance
// setting still says light: its text and fill are light then.
TEST_F(SearchField, OverADarkBackdropTheFieldDrawsInLightInk) {
  model().setUsesDarkDesktopAppearance(false);
  field().resize(180, 24);
  field().findChild<QLineEdit*>()->clearFocus();  // no text cursor in the picture
  const auto brightestOverBlack = [&] {
    QImage image(field().size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    // Over black, as a desktop without a compositor shows it.
    field().render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int brightest = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) brightest = std::max(brightest, qGray(image.pixel(x, y)));
    }
    return brightest;
  };
  const int unknown = brightestOverBlack();
  model().setDesktopBackdropIsDark(true);
  const int overDark = brightestOverBlack();
  EXPECT_LT(unknown, 40);  // dark ink on black: what the user could not see
  EXPECT_GT(overDark, 100);
  model().setDesktopBackdropIsDark(false);
  EXPECT_LT(brightestOverBlack(), 40);
}

TEST_F(SearchField, DropDownOpensForAnyTextWhileFocusedAndListsAtMostFive) {
  // The text field a reader lands on carries the search's name.
  QAccessibleInterface* text = QAccessible::queryAccessibleInterface(field().findChild<QLineEdit*>());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(QAccessible::Name), QStringLiteral("Search desktop modules"));
  focusField();
  ASSERT_TRUE(field().isFocused());
  EXPECT_FALSE(field().isDropDownShown());
  type("   ");
  ASSERT_TRUE(field().isDropDownShown());  // spaces open it, to say nothing matched
  EXPECT_TRUE(field().resultRows().isEmpty());
  auto* none = field().dropDown()->findChild<QLabel*>();
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->text(), "No modules found");

  type("e");  // matches far more than five kinds
  ASSERT_GT(desktopModuleSearchResults("e").size(), 5);
  EXPECT_EQ(field().resultRows().size(), 5);
  EXPECT_EQ(rowTitles()[0], title(desktopModuleSearchResults("e")[0]));

  field().findChild<QLineEdit*>()->clearFocus();
  QCoreApplication::processEvents();
  EXPECT_FALSE(field().isDropDownShown());
}

TEST_F(SearchField, TheMagnifierGrowsWithTheTextSize) {
  model().setAppFontSize(AppFontSize::standard);
  auto* glyph = field().findChild<QLabel*>("desktopModuleSearchGlyph");
  ASSERT_NE(glyph, nullptr);
  const int standard = glyph->width();
  EXPECT_EQ(standard, 8);  // 8 points, a pixel each
  model().setAppFontSize(AppFontSize::extraLarge);
  EXPECT_GT(glyph->width(), standard);
  EXPECT_EQ(glyph->pixmap().width(), glyph->width());
}

// The list takes the height of its rows on the keystroke that changes them,
// not one turn later.
TEST_F(SearchField, TheListsHeightFollowsItsRowsOnTheSameKeystroke) {
  focusField();
  type("cal");
  ASSERT_TRUE(field().isDropDownShown());
  const int rows = static_cast<int>(field().resultRows().size());
  ASSERT_GT(rows, 0);
  ASSERT_LT(rows, 5);
  const int fewRowsHeight = field().dropDown()->height();
  type("c");
  ASSERT_EQ(field().resultRows().size(), 5);
  const int fiveRowsHeight = field().dropDown()->height();
  EXPECT_GT(fiveRowsHeight, fewRowsHeight);
  type("cal");
  EXPECT_EQ(field().dropDown()->height(), fewRowsHeight);
  type("c");
  EXPECT_EQ(field().dropDown()->height(), fiveRowsHeight);
}

TEST_F(SearchField, RowsOfModulesOnThisDesktopCarryACheckmark) {
  showModules({{DesktopModule::audioRecorder, DesktopSide::left}});
  focusField();
  type("audio");
  const auto rows = field().resultRows();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rowTitles(), (QStringList{title(DesktopModule::audioVisualizer), title(DesktopModule::audioRecorder),
                                      title(DesktopModule::videoEditor)}));
  EXPECT_EQ(rows[0]->trailingSymbol(), "");
  EXPECT_EQ(rows[1]->trailingSymbol(), "checkmark");
  EXPECT_EQ(rows[2]->trailingSymbol(), "");
  // The checkmarks follow the layout while the list is open.
  model().setModule(DesktopModule::videoEditor, true);
  ASSERT_EQ(field().resultRows().size(), 3);
  EXPECT_EQ(field().resultRows()[2]->trailingSymbol(), "checkmark");
}

// The check is a bold symbol of 8 points at the text size shown, also after
// a switch while the list is open.
TEST_F(SearchField, TheCheckmarkIsEightPointsBoldAtEveryTextSize) {
  showModules({{DesktopModule::audioRecorder, DesktopSide::left}});
  focusField();
  type("audio");
  ASSERT_TRUE(field().isDropDownShown());
  for (const auto size : {AppFontSize::small, AppFontSize::extraLarge, AppFontSize::standard}) {
    model().setAppFontSize(size);
    const std::string at = rawValueString(size).toStdString();
    ASSERT_EQ(field().resultRows().size(), 3) << at;
    const HoverButton* row = field().resultRows()[1];
    ASSERT_EQ(row->trailingSymbol(), "checkmark") << at;
    EXPECT_EQ(row->symbolSize(), std::lround(8 * scale(size))) << at;
    EXPECT_EQ(row->symbolWeight(), QFont::Bold) << at;
  }
}

TEST_F(SearchField, ChoosingOpensTheModuleAsTheMenuDoesAndClearsTheField) {
  showModules({{DesktopModule::clock, DesktopSide::left}});
  model().expandModule(DesktopModule::clock, false);
  model().showFullDesktop(DesktopModule::moon);
  focusField();
  type("trim");
  ASSERT_FALSE(field().resultRows().isEmpty());
  field().resultRows()[0]->click();
  EXPECT_FALSE(model().fullDesktopModule().has_value());
  EXPECT_FALSE(model().isModuleExpanded(DesktopModule::clock));
  EXPECT_EQ(model().menuLaunchedModule(), DesktopModule::videoEditor);
  EXPECT_TRUE(model().isModuleExpanded(DesktopModule::videoEditor));
  EXPECT_EQ(field().query(), "");
  EXPECT_FALSE(field().isFocused());
  EXPECT_FALSE(field().isDropDownShown());
}

TEST_F(SearchField, CreatedModulesAreFoundByNameAndOpenInTheirOwnWindow) {
  const QUuid habits = QUuid::createUuid();
  const QUuid hidden = QUuid::createUuid();
  model().moduleMenuSources.installedCreatedModules = [habits, hidden] {
    return QList<CreatedModuleMenuEntry>{{habits, QStringLiteral("Habit Tracker"), QStringLiteral("Water, steps"), true},
                                         {hidden, QStringLiteral("Hydration Log"), QStringLiteral(""), false}};
  };
  auto opened = std::make_shared<std::optional<QUuid>>();
  model().openCreatedModuleWindow = [opened](const QUuid& id, bool) { *opened = id; };
  focusField();
  type("water");
  ASSERT_EQ(rowTitles(), QStringList{QStringLiteral("Habit Tracker")});
  EXPECT_EQ(field().resultRows()[0]->trailingSymbol(), "checkmark");
  type("hydra");
  ASSERT_EQ(rowTitles(), QStringList{QStringLiteral("Hydration Log")});
  EXPECT_EQ(field().resultRows()[0]->trailingSymbol(), "");
  field().resultRows()[0]->click();
  EXPECT_EQ(*opened, hidden);
  EXPECT_EQ(field().query(), "");
  // Return takes the first result, created or not.
  opened->reset();
  focusField();
  type("habit tracker");
  QTest::keyClick(field().findChild<QLineEdit*>(), Qt::Key_Return);
  EXPECT_EQ(*opened, habits);
}

TEST_F(SearchField, ReturnOpensTheFirstResultOrLeavesEverythingAsItWas) {
  focusField();
  type("xyzzy");
  QTest::keyClick(field().findChild<QLineEdit*>(), Qt::Key_Return);
  EXPECT_EQ(field().query(), "xyzzy");
  EXPECT_TRUE(field().isFocused());
  EXPECT_FALSE(model().menuLaunchedModule().has_value());

  type("moon");
  QTest::keyClick(field().findChild<QLineEdit*>(), Qt::Key_Return);
  EXPECT_EQ(model().menuLaunchedModule(), DesktopModule::moon);
  EXPECT_EQ(field().query(), "");
}

// Down and Up move a mark through the list, from none to the last row and
// back to none; Return opens the marked row, or without one the first result.
TEST_F(SearchField, ArrowsMarkARowAndReturnOpensIt) {
  focusField();
  type("no");
  auto* edit = field().findChild<QLineEdit*>();
  const auto rows = field().resultRows();
  ASSERT_GE(rows.size(), 3);
  const auto marked = [&] {
    QList<int> found;
    for (int row = 0; row < rows.size(); ++row)
      if (rows[row]->groundColor().isValid()) found.append(row);
    return found;
  };
  EXPECT_EQ(marked(), QList<int>{});
  struct Step {
    Qt::Key key;
    int presses;
    QList<int> marked;
  };
  for (const auto& [key, presses, expected] :
       {Step{Qt::Key_Down, 1, {0}}, Step{Qt::Key_Down, 1, {1}}, Step{Qt::Key_Up, 2, {}}, Step{Qt::Key_Up, 1, {}},
        Step{Qt::Key_Down, static_cast<int>(rows.size()) + 2, {static_cast<int>(rows.size()) - 1}},
        Step{Qt::Key_Up, static_cast<int>(rows.size()) - 2, {1}}}) {
    for (int press = 0; press < presses; ++press) QTest::keyClick(edit, key);
    EXPECT_EQ(marked(), expected) << presses << " x " << key;
  }
  EXPECT_EQ(field().query(), "no") << "the arrows leave the text alone";
  const QString second = rows[1]->objectName().section(u'.', 1);
  QTest::keyClick(edit, Qt::Key_Return);
  ASSERT_TRUE(model().menuLaunchedModule().has_value());
  EXPECT_EQ(rawValueString(*model().menuLaunchedModule()), second);
  EXPECT_EQ(field().query(), "");

  // A new query starts with no mark: Return takes its first result.
  focusField();
  type("no");
  QTest::keyClick(edit, Qt::Key_Down);
  type("moon");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(model().menuLaunchedModule(), DesktopModule::moon);
}

// Escape gives the search up: the list closes, the text goes and the field
// lets the keyboard go, with nothing opened.
TEST_F(SearchField, EscapeClosesTheListAndLeavesTheField) {
  focusField();
  type("moon");
  ASSERT_TRUE(field().isDropDownShown());
  QTest::keyClick(field().findChild<QLineEdit*>(), Qt::Key_Escape);
  EXPECT_FALSE(field().isDropDownShown());
  EXPECT_FALSE(field().isFocused());
  EXPECT_EQ(field().query(), "");
  EXPECT_FALSE(model().menuLaunchedModule().has_value());
}

// Without a compositor the list's see-through pixels would show black: its
// window is then as wide as the list, cut to its rounded shape, with no room
// for the shadow; with one it keeps that room.
TEST_F(SearchField, TheListHasNoSeeThroughRoomWithoutACompositor) {
  for (const bool composited : {false, true}) {
    field().isComposited = [composited] { return composited; };
    focusField();
    type(composited ? "c" : "cl");
    ASSERT_TRUE(field().isDropDownShown());
    QWidget* list = field().dropDown();
    auto* surface = list->findChild<QFrame*>();
    ASSERT_NE(surface, nullptr);
    if (composited) {
      EXPECT_EQ(list->width(), surface->width() + 16);
      EXPECT_TRUE(list->mask().isEmpty());
    } else {
      EXPECT_EQ(list->width(), surface->width());
      EXPECT_EQ(surface->geometry().topLeft(), QPoint(0, 0));
      EXPECT_EQ(list->height(), surface->height());
      EXPECT_FALSE(list->mask().contains(QPoint(0, 0)));
      EXPECT_TRUE(list->mask().contains(list->rect().center()));
      // Every pixel the shape keeps is opaque: none comes out dark at the cut.
      const QImage drawn = list->grab().toImage();
      int seeThrough = 0;
      for (const QRect& band : list->mask())
        for (int y = band.top(); y <= band.bottom(); ++y)
          for (int x = band.left(); x <= band.right(); ++x) seeThrough += qAlpha(drawn.pixel(x, y)) < 255 ? 1 : 0;
      EXPECT_EQ(seeThrough, 0);
    }
    QTest::keyClick(field().findChild<QLineEdit*>(), Qt::Key_Escape);
    ASSERT_FALSE(field().isDropDownShown());
  }
}

TEST_F(SearchField, CtrlKOpensTheStatusItemsSearchBesideTheLeftColumnsField) {
  screens.screens_ = {OrvantaTest::makeScreen("display-main", 0, 0, 1600, 1000, true)};
  showModules({{DesktopModule::clock, DesktopSide::left}, {DesktopModule::moon, DesktopSide::right}});
  AppDelegate delegate(store(), screens);
  delegate.connect(model());
  auto& columns = delegate.desktopTemperaturePanel();
  auto* left = columns.panel({"display-main", DesktopSide::left, DesktopDisplayContext::primary});
  ASSERT_NE(left, nullptr);
  ASSERT_TRUE(left->isVisible());
  // The search field belongs to the left column's header only.
  auto* right = columns.panel({"display-main", DesktopSide::right, DesktopDisplayContext::primary});
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(right->findChild<DesktopModuleSearchField*>(), nullptr);
  auto* leftField = left->findChild<DesktopModuleSearchField*>();
  ASSERT_NE(leftField, nullptr);

  EXPECT_TRUE(model().requestModuleSearch());
  QCoreApplication::processEvents();
  // The module search is the status item's popover.
  auto* popover = delegate.statusItemController().popover();
  ASSERT_NE(popover, nullptr);
  EXPECT_TRUE(popover->isVisible());
  // The launcher's search now finds built-in kinds too.
  EXPECT_EQ(model().moduleSearchResults("game"), QStringList{"moonLander"});
  delegate.applicationWillTerminate();
}

}  // namespace

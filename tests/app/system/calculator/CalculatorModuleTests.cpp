// The calculator module against a real model: its keys run the state's
// operations as one observed change each, the display follows the model,
// and the module is rendered in its card.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

#include "app/kit/cards/ModuleCard.h"
#include "app/support/UtilityModuleFixture.h"
#include "app/system/DesktopCalculatorModule.h"
#include "app/system/SystemModuleViews.h"

namespace {

using Orvanta::DesktopCalculatorModule;

// Works the calculator module from both ends: keys and keystrokes go in through the view and are
// checked in the model, while a state set on the model is checked in the view. The model holds the
// only calculation state, and the view shows it without being asked to refresh, so the checks
// follow each action directly. Each test starts from the fixture's model with a view of its own,
// and the last one places the view in its card for a screenshot.
class CalculatorModule : public OrvantaTest::UtilityModuleFixture {
 protected:
  // Keys are found by the text they show, so a renamed label fails here by name. A failed
  // assertion leaves only this helper, and the calling test goes on.
  void click(DesktopCalculatorModule& view, const QStringList& labels) {
    for (const auto& label : labels) {
      auto* key = view.key(label);
      ASSERT_NE(key, nullptr) << label.toStdString();
      key->click();
    }
  }
};

TEST_F(CalculatorModule, KeysChangeTheModelsStateOnceEach) {
  DesktopCalculatorModule view(model());
  EXPECT_EQ(view.shownDisplay(), QStringLiteral("0"));
  // An empty expression is shown as one space, not as an empty text.
  EXPECT_EQ(view.shownExpression(), QStringLiteral(" "));
  QSignalSpy changes(&model(), &Orvanta::AppModel::calculatorChanged);
  click(view, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("\u00D7"), QStringLiteral("3"),
               QStringLiteral("=")});
  // One signal for each of the five keys; a key that set the state in two steps would show up as a
  // higher count.
  EXPECT_EQ(changes.count(), 5);
  EXPECT_EQ(view.shownDisplay(), QStringLiteral("36"));
  EXPECT_EQ(view.shownExpression(), QStringLiteral("12 \u00D7 3 ="));
  EXPECT_EQ(model().calculator().display, QStringLiteral("36"));
  // A key that changes nothing tells nobody.
  click(view, {QStringLiteral("=")});
  // With the sum finished there is no operation left to run, so the state stays equal and no
  // change is announced.
  EXPECT_EQ(changes.count(), 5);
  click(view, {QStringLiteral("\u00B1"), QStringLiteral("%")});
  // The result 36 becomes -36 and then a hundredth of that, which shows that both keys work on a
  // finished result too.
  EXPECT_EQ(view.shownDisplay(), QStringLiteral("-0.36"));
  click(view, {QStringLiteral("AC")});
  // Comparing the whole state also catches a leftover accumulator or pending operation that the
  // display would not show.
  EXPECT_EQ(model().calculator(), Orvanta::CalculatorState{});
}

TEST_F(CalculatorModule, TheKeyboardWorksAsTheKeys) {
  DesktopCalculatorModule view(model());
  const auto type = [&](const QString& keys) { QTest::keyClicks(&view, keys); };
  type(QStringLiteral("12*3"));
  QTest::keyClick(&view, Qt::Key_Return);
  EXPECT_EQ(view.shownDisplay(), QStringLiteral("36"));
  EXPECT_EQ(view.shownExpression(), QStringLiteral("12 \u00D7 3 ="));
  // Backspace edits only the number being typed, never a result.
  QTest::keyClick(&view, Qt::Key_Backspace);
  EXPECT_EQ(view.shownDisplay(), QStringLiteral("36"));
  type(QStringLiteral("7.25/"));
  type(QStringLiteral("40"));
  QTest::keyClick(&view, Qt::Key_Backspace);
  QTest::keyClick(&view, Qt::Key_Backspace);
  // Removing both digits of 40 leaves 0, not an empty display, and the pending division by that
  // number is kept.
  EXPECT_EQ(view.shownDisplay(), QStringLiteral("0"));
  type(QStringLiteral("5="));
  // The 5 takes the place of the 0, so the sum is 7.25 / 5 = 1.45.
  EXPECT_EQ(view.shownDisplay(), QStringLiteral("1.45"));
  QTest::keyClick(&view, Qt::Key_Escape);
  EXPECT_EQ(model().calculator(), Orvanta::CalculatorState{});
  // Shortcuts are not typing.
  QTest::keyClick(&view, Qt::Key_5, Qt::ControlModifier);
  // Escape has just cleared the state, so a 5 here would mean that Ctrl+5 had been taken for a
  // digit.
  EXPECT_EQ(view.shownDisplay(), QStringLiteral("0"));
}

// The view must follow changes it did not make itself, such as a state put back from elsewhere.
TEST_F(CalculatorModule, ShowsAStateAssignedFromOutsideAndTheErrorTexts) {
  DesktopCalculatorModule view(model());
  click(view, {QStringLiteral("5"), QStringLiteral("\u00F7"), QStringLiteral("0"), QStringLiteral("=")});
  EXPECT_EQ(view.shownDisplay(), QStringLiteral("Error"));
  EXPECT_EQ(view.shownExpression(), QStringLiteral("Cannot divide by zero"));
  Orvanta::CalculatorState restored;
  restored.display = QStringLiteral("42");
  restored.expression = QStringLiteral("40 +");
  restored.accumulator = 40;
  restored.pendingOperation = Orvanta::CalculatorOperation::add;
  // Marks 42 as a number still being entered, so the equals key takes it as the second operand: 40
  // + 42 = 82.
  restored.replacesDisplay = false;
  model().setCalculator(restored);
  EXPECT_EQ(view.shownDisplay(), QStringLiteral("42"));
  click(view, {QStringLiteral("=")});
  EXPECT_EQ(view.shownDisplay(), QStringLiteral("82"));
  // The display block reads the number out as its value.
  QWidget* block = nullptr;
  // The block is reached by its accessible name, the same way assistive technology would meet it,
  // so no accessor is needed.
  for (auto* widget : view.findChildren<QWidget*>()) {
    if (widget->accessibleName() == QStringLiteral("Calculator display")) block = widget;
  }
  ASSERT_NE(block, nullptr);
  QAccessibleInterface* read = QAccessible::queryAccessibleInterface(block);
  EXPECT_EQ(read->text(QAccessible::Value), QStringLiteral("82"));
  // An empty description keeps a reader from hearing the number twice.
  EXPECT_TRUE(read->text(QAccessible::Description).isEmpty());
}

// One view goes through all four sizes, so this also checks that a change of size reaches a module
// already built.
TEST_F(CalculatorModule, KeepsItsHeightAtEachTextSize) {
  DesktopCalculatorModule view(model());
  for (auto [size, height] : std::vector<std::pair<Orvanta::AppFontSize, int>>{
           {Orvanta::AppFontSize::small, 222}, {Orvanta::AppFontSize::standard, 252},
           {Orvanta::AppFontSize::large, 298}, {Orvanta::AppFontSize::extraLarge, 343}}) {
    model().setAppFontSize(size);
    EXPECT_EQ(view.sizeHint().height(), height);
    // The minimum has to equal the hint, or a tight layout could press the keys together.
    EXPECT_EQ(view.minimumHeight(), height);
    // Key heights scale from 30 and are rounded to the nearest pixel, so the test has to round in
    // the same way.
    EXPECT_EQ(view.key(QStringLiteral("7"))->maximumHeight(), static_cast<int>(std::lround(30 * Orvanta::scale(size))));
  }
}

TEST_F(CalculatorModule, RendersInItsCard) {
  // Comes before the card is made, since the card is expected to hold the module's view, which the
  // lookup below confirms.
  Orvanta::installSystemModuleViews();
  model().setUsesDarkDesktopAppearance(true);
  QWidget wallpaper;
  // A child or plain widget paints its palette's window colour reliably only with this set, and
  // the card needs a known backdrop.
  wallpaper.setAutoFillBackground(true);
    QPalette backdrop = wallpaper.palette();
    backdrop.setColor(QPalette::Window, QColor(0x2b, 0x3a, 0x4a));
    wallpaper.setPalette(backdrop);
  auto* layout = new QVBoxLayout(&wallpaper);
  layout->setContentsMargins(14, 14, 14, 14);
  // Owned by the wallpaper through its parent, so it goes when that local goes and needs no
  // delete.
  auto* card = new Orvanta::ModuleCard(model(), Orvanta::DesktopModule::calculator, &wallpaper);
  layout->addWidget(card);
  wallpaper.resize(320, 300);
  wallpaper.show();
  auto* view = card->findChild<DesktopCalculatorModule*>();
  ASSERT_NE(view, nullptr);
  // The sum is left without its equals sign, so the picture shows a pending operation together
  // with a number being typed.
  click(*view, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("\u00D7"),
                QStringLiteral("8")});
  settle();
  keepScreenshot(wallpaper, "calculator-module.png");
}

}  // namespace

// The recipe preview and its line chart, offscreen: what compact and full
// forms show, the counter's and checklist's controls and what they send,
// countdown texts, locale numbers, and where the chart puts its dots.
#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

#include "app/created-modules/creator/views/ModuleCreatorDisclosure.h"
#include "app/created-modules/creator/views/ModuleLineChart.h"
#include "app/created-modules/creator/views/ModuleRecipeView.h"

namespace {

using namespace Orvanta;
using Component = ModuleRecipe::Component;

// The title is built from the id: "cups" gives "Title cups", which the counter test expects inside
// a button's accessible name. Items, points and dates are left for each test to fill in.
Component recipeComponent(QString id, ModuleComponentKind kind, double value = 0, double maximum = 100) {
  Component component;
  component.id = id;
  component.kind = kind;
  component.title = QStringLiteral("Title ") + id;
  component.value = value;
  component.maximum = maximum;
  return component;
}

ModuleRecipe recipeOf(QList<Component> components) {
  ModuleRecipe recipe;
  recipe.name = QStringLiteral("Trip");
  // The tags are deliberate. They let the compact form's test tell plain text from text that is
  // read as markup.
  recipe.summary = QStringLiteral("A <b>plain</b> summary");
  recipe.components = std::move(components);
  return recipe;
}

// Labels the values by position, starting at one: {3, 4.5} becomes P1 with 3 and P2 with 4.5.
QList<ModuleRecipe::Point> pointsOf(std::initializer_list<double> values) {
  QList<ModuleRecipe::Point> points;
  int n = 0;
  for (const double value : values) points.append({QStringLiteral("P%1").arg(++n), value});
  return points;
}

// One call of the view's action. A counter leaves item empty and sends its step as the value,
// while a checklist names the item and sends 0.
struct Sent {
  QString component;
  std::optional<QString> item;
  double value;
};

// show() builds the view and routes its actions into sent, and sections() and named() then read
// that view. Both dereference it, so show() has to come first.
class RecipePreview : public ::testing::Test {
 protected:
  // Each call replaces the view and deletes the one before, so widgets found earlier must not be
  // used afterwards. What was sent is kept, and a test that needs a fresh list clears it.
  ModuleRecipeView& show(ModuleRecipe recipe, bool compact, bool interactive = true) {
    ModuleRecipeViewOptions options;
    options.compact = compact;
    options.interactive = interactive;
    options.action = [this](const QString& component, const std::optional<QString>& item, double value) {
      sent.push_back({component, item, value});
    };
    view = std::make_unique<ModuleRecipeView>(std::move(recipe), std::move(options));
    // The view gets a fixed size but is never put on the screen, which is why the helpers below do
    // not ask isVisible().
    view->resize(300, 600);
    return *view;
  }
  QStringList sections() const {
    QStringList ids;
    // Looks at direct children only, so a matching name deeper down is not counted as a section.
    // The prefix "component." has ten characters, and mid(10) leaves the id.
    for (auto* child : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (child->objectName().startsWith(QLatin1String("component.")) && !child->isHidden())
        ids.append(child->objectName().mid(10));
    return ids;
  }
  template <typename T = QWidget>
  T* named(const QString& name) const {
    // isVisibleTo asks whether the child would show if the view did, which works for a view that
    // is off the screen. A null result therefore means either that there is no such widget or that
    // it is hidden.
    for (auto* child : view->findChildren<T*>(name))
      if (child->isVisibleTo(view.get())) return child;
    return nullptr;
  }

  std::unique_ptr<ModuleRecipeView> view;
  std::vector<Sent> sent;
};

TEST_F(RecipePreview, CompactFormShowsThreeComponentsAndTheNoteFromFour) {
  struct Case {
    int components;
    bool compact;
    int shown;
    bool note;
  };
  // The limit from both sides: three components fit the compact form without a note, a fourth is
  // held back and brings the note, and the full form shows all four without one.
  for (const Case c : {Case{3, true, 3, false}, Case{4, true, 3, true}, Case{4, false, 4, false}}) {
    QList<Component> components;
    for (int i = 0; i < c.components; ++i) components.append(recipeComponent(QString::number(i), ModuleComponentKind::text));
    show(recipeOf(components), c.compact);
    EXPECT_EQ(sections().size(), c.shown) << c.components << (c.compact ? " compact" : " full");
    EXPECT_EQ(named<QLabel>(QStringLiteral("expandNote")) != nullptr, c.note) << c.components;
  }
  // A recipe's text is never read as markup.
  const auto* summary = named<QLabel>(QStringLiteral("recipeSummary"));
  ASSERT_NE(summary, nullptr);
  // With Qt's automatic text format the tags in the summary would be taken for rich text and drawn
  // as bold.
  EXPECT_EQ(summary->textFormat(), Qt::PlainText);
}

TEST_F(RecipePreview, CounterButtonsFollowTheValueAndSendSteps) {
  struct Case {
    double value;
    double maximum;
    bool interactive;
    bool minus;
    bool plus;
    const char* reading;
  };
  // At 0 only plus works and at the maximum only minus. Between them both work, unless the view is
  // not interactive, where both are off although 3 of 8 leaves room either way.
  for (const Case c : {Case{0, 5, true, false, true, "0 / 5"}, Case{5, 5, true, true, false, "5 / 5"},
                       Case{3, 8, true, true, true, "3 / 8"}, Case{3, 8, false, false, false, "3 / 8"}}) {
    show(recipeOf({recipeComponent(QStringLiteral("cups"), ModuleComponentKind::counter, c.value, c.maximum)}), false,
         c.interactive);
    auto* minus = named<QAbstractButton>(QStringLiteral("counterDecrease"));
    auto* plus = named<QAbstractButton>(QStringLiteral("counterIncrease"));
    ASSERT_TRUE(minus && plus);
    EXPECT_EQ(minus->isEnabled(), c.minus) << c.reading;
    EXPECT_EQ(plus->isEnabled(), c.plus) << c.reading;
    EXPECT_EQ(named<QLabel>(QStringLiteral("counterReading"))->text(), QString::fromUtf8(c.reading));
    // The name carries the component's title, so that a screen reader can tell the buttons of
    // several counters apart.
    EXPECT_EQ(plus->accessibleName(), QStringLiteral("Increase Title cups"));
  }
  // The view left from the table is the one that is not interactive. Its buttons are switched on
  // by hand, because click() does nothing on a disabled button.
  sent.clear();
  named<QAbstractButton>(QStringLiteral("counterDecrease"))->setEnabled(true);
  named<QAbstractButton>(QStringLiteral("counterIncrease"))->setEnabled(true);
  named<QAbstractButton>(QStringLiteral("counterDecrease"))->click();
  named<QAbstractButton>(QStringLiteral("counterIncrease"))->click();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].component, QStringLiteral("cups"));
  EXPECT_FALSE(sent[0].item);
  // What is sent is a step and not a new value: from 3 the decrease sends -1, not 2.
  EXPECT_EQ(sent[0].value, -1);
  EXPECT_EQ(sent[1].value, 1);
}

TEST_F(RecipePreview, AChecklistClickSendsTheItemAndKeepsTheStoredMark) {
  auto packing = recipeComponent(QStringLiteral("packing"), ModuleComponentKind::checklist);
  packing.items = {{QStringLiteral("a"), QStringLiteral("Tent & poles"), true},
                   {QStringLiteral("b"), QStringLiteral("Boots"), false}};
  show(recipeOf({packing}), false);
  auto* boots = named<QCheckBox>(QStringLiteral("item.b"));
  ASSERT_NE(boots, nullptr);
  EXPECT_TRUE(named<QCheckBox>(QStringLiteral("item.a"))->isChecked());
  // Qt reads a single ampersand in a button's text as a shortcut mark and does not draw it, so the
  // view has to double it.
  EXPECT_EQ(named<QCheckBox>(QStringLiteral("item.a"))->text(), QStringLiteral("Tent && poles"));
  QTest::mouseClick(boots, Qt::LeftButton);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].component, QStringLiteral("packing"));
  EXPECT_EQ(sent[0].item, QStringLiteral("b"));
  EXPECT_EQ(sent[0].value, 0);
  // Only the host's changed recipe moves the mark.
  EXPECT_FALSE(boots->isChecked());

  // This deletes the view that boots points into, so the box is looked up again.
  show(recipeOf({packing}), false, false);
  EXPECT_FALSE(named<QCheckBox>(QStringLiteral("item.b"))->isEnabled());
}

TEST_F(RecipePreview, CountdownsCountWholeDaysFromTheStartOfToday) {
  const QDate today(2026, 2, 10);
  struct Case {
    const char* date;
    std::optional<QString> text;
  };
  // From the 10th to the 12th is 2 days and to the 9th it is -1. The unit stays "days" even for 1.
  // February has no 30th, and 1999 lies before the accepted years, so those two give no text at
  // all.
  for (const Case& c : {Case{"2026-02-12", QStringLiteral("2 days · 2026-02-12")},
                        Case{"2026-02-09", QStringLiteral("-1 days · 2026-02-09")},
                        Case{"2026-02-11", QStringLiteral("1 days · 2026-02-11")},
                        Case{"2026-02-30", std::nullopt}, Case{"1999-12-31", std::nullopt}}) {
    EXPECT_EQ(countdownText(QString::fromUtf8(c.date), today), c.text) << c.date;
    auto trip = recipeComponent(QStringLiteral("trip"), ModuleComponentKind::countdown);
    trip.date = QString::fromUtf8(c.date);
    auto& shown = show(recipeOf({trip}), false);
    // Puts the fixed day in place before the label is read, so the result does not depend on the
    // date of the test run.
    shown.setToday(today);
    // An unreadable day leaves only the refresh button.
    const auto* days = named<QLabel>(QStringLiteral("countdownDays"));
    // A missing label becomes nullopt, so one comparison covers both the readable and the
    // unreadable dates.
    EXPECT_EQ(days ? std::optional(days->text()) : std::nullopt, c.text) << c.date;
    EXPECT_NE(named<QAbstractButton>(QStringLiteral("countdownRefresh")), nullptr);
  }
  // The last case has a date out of range, and its button still moves the view from the fixed day
  // to the real one.
  named<QAbstractButton>(QStringLiteral("countdownRefresh"))->click();
  EXPECT_EQ(view->today(), QDate::currentDate());
}

TEST_F(RecipePreview, NumbersFollowTheLocale) {
  // The default locale holds for the whole process. It is kept here and put back at the end, or
  // later tests would format their numbers by this one.
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(localizedRecipeNumber(1234.5), QStringLiteral("1,234.5"));
  EXPECT_EQ(localizedRecipeNumber(3), QStringLiteral("3"));
  show(recipeOf({recipeComponent(QStringLiteral("km"), ModuleComponentKind::metric, 1234.5)}), false);
  EXPECT_EQ(named<QLabel>(QStringLiteral("metricValue"))->text(), QStringLiteral("1,234.5"));
  QLocale::setDefault(previous);
}

TEST_F(RecipePreview, ChartsAre64PointsCompactAnd120WithTheirValuesInFull) {
  auto chart = recipeComponent(QStringLiteral("sleep"), ModuleComponentKind::chart);
  chart.points = pointsOf({3, 4.5});
  show(recipeOf({chart}), true);
  EXPECT_EQ(named<ModuleLineChart>(QStringLiteral("moduleLineChart"))->height(), 64);
  EXPECT_EQ(named(QStringLiteral("chartValues")), nullptr);
  show(recipeOf({chart}), false);
  EXPECT_EQ(named<ModuleLineChart>(QStringLiteral("moduleLineChart"))->height(), 120);
  auto* values = named<ModuleCreatorDisclosure>(QStringLiteral("chartValues"));
  ASSERT_NE(values, nullptr);
  EXPECT_FALSE(values->isExpanded());
  // Two points give four labels, two to a point. They are found although the section is closed, so
  // its content exists before it is opened.
  EXPECT_EQ(values->content()->findChildren<QLabel*>().size(), 4);
}

// The chart reads out its points as its accessibility value, not as a
// description, and a changed recipe gives the new points.
TEST_F(RecipePreview, TheChartsPointsAreItsAccessibilityValue) {
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  auto chart = recipeComponent(QStringLiteral("sleep"), ModuleComponentKind::chart);
  // Finds the chart again at each call, since a new recipe may replace the widget. Without a chart
  // or an accessibility interface it returns "no chart", which fails the comparison and avoids a
  // null pointer.
  const auto readOut = [&] {
    auto* widget = named<ModuleLineChart>(QStringLiteral("moduleLineChart"));
    QAccessibleInterface* shown = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return shown ? std::pair{shown->text(QAccessible::Value), shown->text(QAccessible::Description)}
                 : std::pair{QStringLiteral("no chart"), QString()};
  };
  chart.points = {{QStringLiteral("Mon"), 3}, {QStringLiteral("Tue"), 4.5}};
  show(recipeOf({chart}), false);
  EXPECT_EQ(readOut(), (std::pair{QStringLiteral("Mon: 3, Tue: 4.5"), QString()}));
  chart.points.append({QStringLiteral("Wed"), 1200});
  view->setRecipe(recipeOf({chart}));
  // No event loop runs here, so deletions put off with deleteLater are carried out by hand.
  // Otherwise the lookup could still find the old chart.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(readOut().first, QStringLiteral("Mon: 3, Tue: 4.5, Wed: 1,200"));
  QLocale::setDefault(previous);
}

TEST(ModuleLineChartGeometry, DotsSitInsideTheInset) {
  struct Case {
    const char* name;
    std::initializer_list<double> values;
    QSizeF size;
    QList<QPointF> dots;
  };
  // The inset is 4 on each side, so at 200 by 120 x runs from 4 to 196 and y from 116 at the
  // lowest value up to 4. The value span counts as at least 1: 0.2 to 0.7 is half a span, and half
  // of 112 above 116 is 60. Equal values stay at the bottom for the same reason. At 6 by 6 no room
  // is left inside the inset, so both dots fall on the same place.
  const Case cases[] = {
      {"none", {}, {200, 120}, {}},
      {"one", {7}, {200, 120}, {{4, 116}}},
      {"two", {0, 10}, {200, 120}, {{4, 116}, {196, 4}}},
      {"equal", {5, 5, 5}, {100, 120}, {{4, 116}, {50, 116}, {96, 116}}},
      {"span of one", {0.2, 0.7}, {200, 120}, {{4, 116}, {196, 60}}},
      {"negative", {-10, 0}, {200, 120}, {{4, 116}, {196, 4}}},
      {"narrow and flat", {0, 10}, {6, 6}, {{4, 2}, {4, 2}}},
  };
  for (const auto& c : cases) {
    const auto dots = moduleLineChartPositions(pointsOf(c.values), c.size);
    // The loop below indexes both lists, so a difference in length has to end the test here.
    ASSERT_EQ(dots.size(), c.dots.size()) << c.name;
    for (qsizetype i = 0; i < dots.size(); ++i) {
      EXPECT_NEAR(dots[i].x(), c.dots[i].x(), 1e-9) << c.name << " dot " << i;
      EXPECT_NEAR(dots[i].y(), c.dots[i].y(), 1e-9) << c.name << " dot " << i;
    }
  }
}

TEST(ModuleLineChartGeometry, AccessibilityNamesEveryPointAndListsEight) {
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const auto ten = pointsOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  EXPECT_EQ(moduleLineChartAccessibleLabel(ten), QStringLiteral("Chart, 10 points"));
  // The label counts all ten points, but the value stops at eight. Splitting at a comma with a
  // space counts the entries, as the comma inside a number such as 1,200 has no space after it.
  EXPECT_EQ(moduleLineChartAccessibleValue(ten).split(QStringLiteral(", ")).size(), 8);
  QList<ModuleRecipe::Point> days{{QStringLiteral("Mon"), 3}, {QStringLiteral("Tue"), 4.5}};
  EXPECT_EQ(moduleLineChartAccessibleValue(days), QStringLiteral("Mon: 3, Tue: 4.5"));
  EXPECT_EQ(moduleLineChartAccessibleLabel({}), QStringLiteral("Chart, 0 points"));
  EXPECT_EQ(moduleLineChartAccessibleValue({}), QString());
  QLocale::setDefault(previous);
}

}  // namespace

// Created modules in a column: a card for each one the library places on
// the desktop, following the module's changes in place, its texts plain.
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/kit/cards/CreatedModuleDesktopCard.h"
#include "app/kit/cards/ModuleCard.h"
#include "app/shell/desktop/arrangement/ArrangementFixture.h"

using namespace Orvanta;
using namespace OrvantaTest;

namespace {

using CreatedCards = ArrangementFixture;

TEST_F(CreatedCards, EachPlacedModuleGetsACardThatFollowsItsRecipe) {
  showModules({{DesktopModule::clock, DesktopSide::left}});
  auto shown = createdModule(1, true, DesktopSide::left);
  shown.recipe.summary = QStringLiteral("<b>not bold</b>");
  ModuleRecipe::Component counter(u"counter", 8);
  counter.title = QStringLiteral("Glasses");
  counter.value = 3;
  shown.recipe.components = {counter};
  library().document_.installed = {shown, createdModule(2, false, DesktopSide::left)};
  auto view = column(DesktopSide::left);
  const auto cards = view->findChildren<CreatedModuleDesktopCard*>();
  ASSERT_EQ(cards.size(), 1);
  EXPECT_EQ(cards.first()->module().id, shown.id);
  const auto previewLines = [&] {
    QStringList lines;
    for (auto* line : cards.first()->findChildren<QLabel*>("createdModulePreviewLine")) {
      EXPECT_EQ(line->textFormat(), Qt::PlainText);
      lines << line->text();
    }
    return lines.join(u'\n');
  };
  EXPECT_EQ(previewLines(), QStringLiteral("<b>not bold</b>\n• Glasses: 3 / 8"));
  EXPECT_EQ(createdModuleSymbol(shown.recipe), QStringLiteral("square.stack.3d.up"));

  // A counter step and a rename reach the same card; the clock's card stays too.
  QPointer<CreatedModuleDesktopCard> card = cards.first();
  QPointer<ModuleCard> clock = view->findChild<ModuleCard*>();
  ASSERT_TRUE(clock);
  library().document_.installed.first().recipe.name = QStringLiteral("Renamed");
  library().document_.installed.first().recipe.components[0].value = 4;
  view->reload();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(card && clock);
  EXPECT_EQ(view->findChildren<CreatedModuleDesktopCard*>().size(), 1);
  EXPECT_EQ(card->module().recipe.name, QStringLiteral("Renamed"));
  EXPECT_EQ(previewLines(), QStringLiteral("<b>not bold</b>\n• Glasses: 4 / 8"));

  // A module that comes onto the column is a new entry: the stack is laid out anew.
  library().document_.installed.last().visible = true;
  view->reload();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(view->findChildren<CreatedModuleDesktopCard*>().size(), 2);
}

// A checklist's items show the icon set's boxes, never a text character, and
// a tick reaches the same row in place.
TEST_F(CreatedCards, ChecklistItemsShowTheIconSetsBoxesAndFollowATickInPlace) {
  showModules({{DesktopModule::clock, DesktopSide::left}});
  auto shown = createdModule(1, true, DesktopSide::left);
  ModuleRecipe::Component list(u"checklist", 100);
  list.title = QStringLiteral("Packing");
  list.items = {{QStringLiteral("a"), QStringLiteral("Tent"), true}, {QStringLiteral("b"), QStringLiteral("Stove"), false}};
  shown.recipe.components = {list};
  library().document_.installed = {shown};
  auto view = column(DesktopSide::left);
  const auto cards = view->findChildren<CreatedModuleDesktopCard*>();
  ASSERT_EQ(cards.size(), 1);
  const auto rows = [&] {
    QStringList seen;
    for (auto* line : cards.first()->findChildren<QLabel*>("createdModulePreviewLine")) {
      const auto* check = line->parentWidget()->findChild<QLabel*>("createdModulePreviewCheck");
      const QString symbol = check && !check->isHidden() ? check->property("symbolName").toString() : QString();
      if (!symbol.isEmpty()) EXPECT_FALSE(check->pixmap().isNull());
      seen << symbol + u'|' + line->text();
    }
    return seen;
  };
  EXPECT_EQ(rows(), QStringList({"|• Packing", "checkmark.square|Tent", "square|Stove"}));
  const QPointer<QLabel> stove = cards.first()->findChildren<QLabel*>("createdModulePreviewLine").at(2);
  library().document_.installed.first().recipe.components[0].items[1].completed = true;
  view->reload();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(stove);
  EXPECT_EQ(rows(), QStringList({"|• Packing", "checkmark.square|Tent", "checkmark.square|Stove"}));
}

// A module installed while the column shows lands at the end of its stack:
// the column scrolls to it. Modules already there at the start move nothing.
TEST_F(CreatedCards, AModuleInstalledIntoAFullColumnIsScrolledIntoView) {
  showModules({{DesktopModule::clock, DesktopSide::left},
               {DesktopModule::calendar, DesktopSide::left},
               {DesktopModule::weather, DesktopSide::left},
               {DesktopModule::todoList, DesktopSide::left}});
  library().document_.installed = {createdModule(1, true, DesktopSide::left)};
  DesktopDashboardView view(model(), DesktopSide::left, DesktopDisplayContext::primary, "display-L", 420, [](double) {});
  view.setPanelHeights(420, 420);
  view.show();
  auto* scroll = view.findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_TRUE(scroll);
  ASSERT_TRUE(QTest::qWaitFor([&] { return scroll->verticalScrollBar()->maximum() > 0; }, 5000));
  QTest::qWait(0);
  EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);

  const auto added = createdModule(2, true, DesktopSide::left);
  library().document_.installed.append(added);
  view.reload();
  const auto inView = [&] {
    QWidget* card = nullptr;
    for (auto* made : view.findChildren<CreatedModuleDesktopCard*>())
      if (made->module().id == added.id) card = made;
    if (!card || !card->isVisible()) return false;
    const QRect shown(card->mapTo(scroll->viewport(), QPoint(0, 0)), card->size());
    return scroll->viewport()->rect().contains(shown);
  };
  EXPECT_TRUE(QTest::qWaitFor(inView, 5000)) << "the new module's card stayed below the column's end";
}

// A paused library's modules leave the desktop: the column that held them
// says why, the other column says nothing, and the line goes with the pause.
TEST_F(CreatedCards, APausedLibrarySaysSoInTheColumnItsModulesLeft) {
  showModules({{DesktopModule::clock, DesktopSide::right}});
  library().document_.installed = {createdModule(1, true, DesktopSide::left)};
  library().paused = QStringLiteral("Optional modules are paused.");
  auto left = column(DesktopSide::left);
  auto right = column(DesktopSide::right);
  auto* notice = left->findChild<QLabel*>("createdModulesPausedNotice");
  ASSERT_TRUE(notice);
  EXPECT_TRUE(notice->isVisible());
  EXPECT_EQ(notice->text(), library().paused);
  EXPECT_TRUE(left->findChildren<CreatedModuleDesktopCard*>().isEmpty());
  EXPECT_FALSE(right->findChild<QLabel*>("createdModulesPausedNotice")->isVisible());

  library().paused.clear();
  left->reload();
  EXPECT_FALSE(notice->isVisible());
  EXPECT_EQ(left->findChildren<CreatedModuleDesktopCard*>().size(), 1);
}

}  // namespace

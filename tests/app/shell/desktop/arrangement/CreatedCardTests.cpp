// Created modules in a column: a card for each one the library places on
// the desktop, following the module's changes in place, its texts plain.
#include <QLabel>
#include <QPointer>

#include "app/shell/desktop/CreatedModuleDesktopCard.h"
#include "app/shell/desktop/ModuleCard.h"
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
  auto* preview = cards.first()->findChild<QLabel*>("createdModulePreview");
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->textFormat(), Qt::PlainText);
  EXPECT_EQ(preview->text(), QStringLiteral("<b>not bold</b>\n• Glasses: 3 / 8"));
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
  EXPECT_EQ(preview->text(), QStringLiteral("<b>not bold</b>\n• Glasses: 4 / 8"));

  // A module that comes onto the column is a new entry: the stack is laid out anew.
  library().document_.installed.last().visible = true;
  view->reload();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(view->findChildren<CreatedModuleDesktopCard*>().size(), 2);
}

}  // namespace

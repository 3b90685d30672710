// Created modules in a column: a card for each one the library places on
// the desktop, built again when the module changes, its texts plain.
#include <QLabel>

#include "app/shell/desktop/CreatedModuleDesktopCard.h"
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

  library().document_.installed.first().recipe.name = QStringLiteral("Renamed");
  view->reload();
  QApplication::processEvents();
  const auto rebuilt = view->findChildren<CreatedModuleDesktopCard*>();
  ASSERT_FALSE(rebuilt.isEmpty());
  EXPECT_EQ(rebuilt.last()->module().recipe.name, QStringLiteral("Renamed"));
}

}  // namespace

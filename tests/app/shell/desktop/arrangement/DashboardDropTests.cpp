// Drops on a column: the drag feedback, what a drop writes to the layout
// and to the created-module library, and when a column refuses.
#include <gtest/gtest.h>

#include "app/shell/desktop/arrangement/ArrangementFixture.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/model/ModuleMenu.h"
#include "app/kit/cards/CreatedModuleReorderFrame.h"

#include <QAbstractButton>

using namespace Orvanta;
using namespace OrvantaTest;
using Position = DesktopModuleDrop::Position;

namespace {

class ColumnDrops : public ArrangementFixture {
 protected:
  void SetUp() override {
    showModules({{DesktopModule::clock, DesktopSide::left},
                 {DesktopModule::moon, DesktopSide::left},
                 {DesktopModule::tides, DesktopSide::left},
                 {DesktopModule::weather, DesktopSide::right}});
    model().setIsReorderingDesktopModules(true);
  }


  static QWidget* marker(DesktopDashboardView& view) { return view.findChild<QWidget*>("cardDropMarker"); }
  static QWidget* laneMarker(DesktopDashboardView& view) { return view.findChild<QWidget*>("laneDropMarker"); }
};

TEST_F(ColumnDrops, DragFeedbackFollowsThePointerAndTheLaneTakesTheCardToTheEnd) {
  auto view = column(DesktopSide::left);
  ASSERT_EQ(view->entryIDs(), (QStringList{"clock", "moon", "tides"}));

  // The middle of the direct neighbour: a swap, so the neighbour lights up
  // and no insertion marker shows.
  const QMimeData* data = dragOver(*view, "clock", onCard(*view, "moon", 0.4));
  EXPECT_EQ(view->targetedModule(), "moon");
  EXPECT_EQ(view->targetedPosition(), Position::centerAbove);
  EXPECT_TRUE(view->pendingDropIsSwap());
  EXPECT_TRUE(cardOf(*view, "moon")->isSwapHighlighted());
  EXPECT_FALSE(marker(*view)->isVisible());

  // Two places away: an insertion marker in the gap above, no highlight.
  moveTo(*view, onCard(*view, "tides", 0.4), data);
  EXPECT_EQ(view->targetedModule(), "tides");
  EXPECT_FALSE(cardOf(*view, "moon")->isSwapHighlighted());
  EXPECT_FALSE(view->pendingDropIsSwap());
  EXPECT_TRUE(marker(*view)->isVisible());
  EXPECT_LT(marker(*view)->geometry().bottom(), cardOf(*view, "tides")->geometry().top());

  // Over itself: no marker.
  moveTo(*view, onCard(*view, "clock", 0.9), data);
  EXPECT_EQ(view->targetedModule(), "clock");
  EXPECT_FALSE(marker(*view)->isVisible());

  // Onto the lane, even its top band: the end of this stack.
  moveTo(*view, onLane(*view, 0.1), data);
  EXPECT_FALSE(view->targetedModule().has_value());
  EXPECT_TRUE(view->laneIsTargeted());
  EXPECT_TRUE(laneMarker(*view)->isVisible());
  EXPECT_FALSE(marker(*view)->isVisible());
  EXPECT_TRUE(dropAt(*view, onLane(*view, 0.1), data));
  EXPECT_EQ(view->entryIDs(), (QStringList{"moon", "tides", "clock"}));
  EXPECT_FALSE(view->laneIsTargeted());
  EXPECT_FALSE(draggedArrangementItemID().has_value());
  // The record went with the drop: the same data is refused now.
  EXPECT_FALSE(dropAt(*view, onCard(*view, "moon", 0.1), data));
  EXPECT_EQ(view->entryIDs(), (QStringList{"moon", "tides", "clock"}));
}

TEST_F(ColumnDrops, OnlyThisProcessesOwnDragIsTaken) {
  auto view = column(DesktopSide::left);
  dragOver(*view, "clock", onCard(*view, "tides", 0.9));
  // Same type and text, but not the data the card's drag made.
  QMimeData foreign;
  foreign.setData(desktopModuleDragType(), "clock");
  EXPECT_FALSE(dropAt(*view, onCard(*view, "tides", 0.9), &foreign));
  EXPECT_EQ(view->entryIDs(), (QStringList{"clock", "moon", "tides"}));

  // Nor outside arrangement mode.
  model().setIsReorderingDesktopModules(false);
  const QMimeData* data = dragOver(*view, "clock", onCard(*view, "tides", 0.9));
  EXPECT_FALSE(dropAt(*view, onCard(*view, "tides", 0.9), data));
  EXPECT_EQ(view->entryIDs(), (QStringList{"clock", "moon", "tides"}));
}

TEST_F(ColumnDrops, ADropWritesBothStacksOfTheDisplay) {
  auto left = column(DesktopSide::left);
  auto right = column(DesktopSide::right);
  // Into the other column, below its card.
  const QMimeData* data = dragOver(*right, "moon", onCardEdge(*right, "weather", true));
  EXPECT_EQ(right->targetedPosition(), Position::below);
  EXPECT_TRUE(dropAt(*right, onCardEdge(*right, "weather", true), data));
  EXPECT_EQ(model().side(DesktopModule::moon), DesktopSide::right);
  left->reload();
  EXPECT_EQ(left->entryIDs(), (QStringList{"clock", "tides"}));
  EXPECT_EQ(right->entryIDs(), (QStringList{"weather", "moon"}));

  // Refusals change nothing and report false.
  EXPECT_FALSE(left->performDrop({}, std::nullopt, Position::above));
  EXPECT_FALSE(left->performDrop({"clock"}, QString("clock"), Position::above));
  EXPECT_FALSE(left->performDrop({"calculator"}, QString("clock"), Position::above));
  EXPECT_FALSE(left->performDrop({"clock"}, QString("weather"), Position::above));
  EXPECT_EQ(left->entryIDs(), (QStringList{"clock", "tides"}));
  EXPECT_FALSE(left->arrangementSavePending());
}

TEST_F(ColumnDrops, CreatedModulesHoldTheColumnUntilTheirPlacesAreSaved) {
  auto& created = library();
  const auto made = createdModule(1, true, DesktopSide::left);
  created.document_.installed = {made};
  auto view = column(DesktopSide::left);
  const QString madeID = createdModuleIdentifier(made.id);
  ASSERT_EQ(view->entryIDs(), (QStringList{"clock", "moon", "tides", madeID}));

  // While the library cannot be written, even a built-in move is refused.
  created.available = false;
  EXPECT_FALSE(view->performDrop({"tides"}, QString("clock"), Position::above));
  EXPECT_EQ(model().desktopLayout(DesktopDisplayContext::primary).moduleOrder.first(), DesktopModule::clock);

  created.available = true;
  auto gate = std::make_shared<Gate>();
  created.holdSaves = gate;
  EXPECT_TRUE(view->performDrop({madeID}, QString("clock"), Position::above));
  EXPECT_TRUE(view->arrangementSavePending());
  // The layout is written at once, the library once its save ends.
  EXPECT_FALSE(view->performDrop({"tides"}, QString("clock"), Position::above));
  EXPECT_EQ(created.saves, 0);

  gate->open();
  EXPECT_FALSE(view->arrangementSavePending());
  ASSERT_EQ(created.saves, 1);
  EXPECT_EQ(created.document_.installed.front().desktopBefore, DesktopModule::clock);
  EXPECT_EQ(view->entryIDs(), (QStringList{madeID, "clock", "moon", "tides"}));
  // Another column is not held by this one's save.
  created.holdSaves.reset();
  EXPECT_TRUE(view->performDrop({"tides"}, QString("clock"), Position::above));
}

// A created module's row takes a built-in card's reorder form: its remove
// button and drag handle, the outline, an inert card; it is a drop target
// that lights up for a swap and shows the marker for an insertion.
TEST_F(ColumnDrops, ACreatedModulesRowTakesTheReorderFormAndTakesDrops) {
  auto& created = library();
  const auto made = createdModule(3, true, DesktopSide::left);
  created.document_.installed = {made};
  auto view = column(DesktopSide::left);
  const QString madeID = createdModuleIdentifier(made.id);
  ASSERT_EQ(view->entryIDs(), (QStringList{"clock", "moon", "tides", madeID}));
  auto* row = view->findChild<CreatedModuleReorderFrame*>();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->entryID(), madeID);
  EXPECT_TRUE(row->isReorderForm());
  auto* remove = row->findChild<QAbstractButton*>("removeButton");
  ASSERT_NE(remove, nullptr);
  EXPECT_TRUE(remove->isVisible());
  EXPECT_EQ(remove->accessibleName(), "Remove " + made.recipe.name + " from the desktop");
  EXPECT_EQ(remove->size(), QSize(20, 20));
  EXPECT_TRUE(row->findChild<QWidget*>("dragHandle")->isVisible());
  EXPECT_FALSE(row->card()->isEnabled());

  // Its direct neighbour dragged over its middle: a swap lights it up.
  const QRect zone = row->geometry().adjusted(0, -6, 0, 6);
  const QPoint middle(zone.center().x(), zone.top() + zone.height() * 2 / 5);
  dragOver(*view, "tides", middle);
  EXPECT_EQ(view->targetedModule(), madeID);
  EXPECT_TRUE(view->pendingDropIsSwap());
  EXPECT_TRUE(row->isSwapHighlighted());
  // From two places away an insertion: the marker in the gap above it.
  const QMimeData* far = dragOver(*view, "moon", middle);
  EXPECT_FALSE(row->isSwapHighlighted());
  EXPECT_TRUE(view->findChild<QWidget*>("cardDropMarker")->isVisible());
  EXPECT_TRUE(dropAt(*view, middle, far));
  EXPECT_EQ(view->entryIDs(), (QStringList{"clock", "tides", "moon", madeID}));

  // Its remove button hides it; back at rest the row is the card alone.
  view->findChild<CreatedModuleReorderFrame*>()->findChild<QAbstractButton*>("removeButton")->click();
  EXPECT_FALSE(created.document_.installed.front().visible);
  model().setIsReorderingDesktopModules(false);
}

TEST_F(ColumnDrops, TheExternalDisplayOfTheSeparateModeKeepsItsOwnPreset) {
  model().setDesktopDisplayMode(DesktopDisplayMode::separate);
  auto own = model().desktopLayout(DesktopDisplayContext::external);
  for (auto module : {DesktopModule::calculator, DesktopModule::notepad}) {
    own.setVisible(module, true);
    own.move(module, std::nullopt, DesktopSide::left);
  }
  model().setExternalDesktopLayout(own);
  const auto primaryBefore = model().desktopLayout(DesktopDisplayContext::primary);
  auto external = column(DesktopSide::left, DesktopDisplayContext::external);
  const auto externalBefore = model().desktopLayout(DesktopDisplayContext::external);
  const auto entries = external->entryIDs();
  ASSERT_GE(entries.size(), 2);

  EXPECT_TRUE(external->performDrop({entries.first()}, std::nullopt, Position::above));
  EXPECT_EQ(external->entryIDs().last(), entries.first());
  EXPECT_NE(model().desktopLayout(DesktopDisplayContext::external), externalBefore);
  EXPECT_EQ(model().desktopLayout(DesktopDisplayContext::primary), primaryBefore);

  external->removeEntry(entries.first());
  EXPECT_FALSE(external->entryIDs().contains(entries.first()));
  EXPECT_EQ(model().desktopLayout(DesktopDisplayContext::primary), primaryBefore);
}

QStringList actionTexts(const QMenu& menu) {
  QStringList texts;
  for (auto* action : menu.actions()) texts.append(action->text());
  return texts;
}

TEST_F(ColumnDrops, TheAddMenuOffersWhatThisStackLacks) {
  auto left = column(DesktopSide::left);
  // Weather stands in the other stack, so it is offered here; clock is not.
  const auto offered = left->addableModules();
  EXPECT_TRUE(offered.contains(DesktopModule::weather));
  EXPECT_FALSE(offered.contains(DesktopModule::clock));
  EXPECT_FALSE(offered.contains(DesktopModule::rorirEvizar));
  model().setModule(DesktopModule::moon, false);
  QMenu menu;
  left->populateAddModuleMenu(menu);
  ASSERT_TRUE(actionTexts(menu).contains(title(DesktopModule::weather)));
  // "&" in a title is shown, not taken as a shortcut marker.
  bool moonShown = false;
  for (auto* action : menu.actions()) moonShown |= action->iconText() == title(DesktopModule::moon);
  EXPECT_TRUE(moonShown);
  for (auto* action : menu.actions()) {
    if (action->text() == title(DesktopModule::weather)) action->trigger();
  }
  EXPECT_EQ(model().side(DesktopModule::weather), DesktopSide::left);
  EXPECT_EQ(left->entryIDs().last(), "weather");

  // Everything shown here and nothing hidden: one disabled line.
  DesktopModuleSet all(desktopModuleAllCases().begin(), desktopModuleAllCases().end());
  model().showDesktopModules(all, std::nullopt);
  for (auto module : desktopModuleAllCases()) model().setSide(DesktopSide::left, module);
  QMenu full;
  left->populateAddModuleMenu(full);
  EXPECT_EQ(actionTexts(full), QStringList{"All modules added"});

  // A hidden created module takes that line's place, and waits while the
  // library is busy.
  auto& created = library();
  const auto hidden = createdModule(7, false, DesktopSide::right);
  created.document_.installed = {hidden};
  created.available = false;
  QMenu withCreated;
  left->populateAddModuleMenu(withCreated);
  ASSERT_EQ(actionTexts(withCreated), QStringList{"Made 7"});
  EXPECT_FALSE(withCreated.actions().front()->isEnabled());
  created.available = true;
  QMenu ready;
  left->populateAddModuleMenu(ready);
  ready.actions().front()->trigger();
  EXPECT_TRUE(created.document_.installed.front().visible);
  EXPECT_EQ(created.document_.installed.front().desktopSide, DesktopSide::left);
  EXPECT_EQ(left->entryIDs().last(), createdModuleIdentifier(hidden.id));
}

TEST_F(ColumnDrops, RemovingHidesBuiltInAndCreatedEntries) {
  auto& created = library();
  const auto made = createdModule(2, true, DesktopSide::left);
  created.document_.installed = {made};
  auto view = column(DesktopSide::left);
  view->removeEntry("moon");
  EXPECT_FALSE(model().isModuleVisible(DesktopModule::moon));
  cardOf(*view, "tides")->removeFromStack();
  EXPECT_FALSE(model().isModuleVisible(DesktopModule::tides));

  created.available = false;
  view->removeEntry(createdModuleIdentifier(made.id));
  EXPECT_TRUE(created.document_.installed.front().visible);
  created.available = true;
  view->removeEntry(createdModuleIdentifier(made.id));
  EXPECT_FALSE(created.document_.installed.front().visible);
  // Names nothing: nothing changes.
  view->removeEntry("created:nothing");
  EXPECT_EQ(created.saves, 1);
}

}  // namespace

namespace {

// Docking the chat rebuilds its column; a card made in that rebuild may lay
// the columns out again, which reloads the column inside its own rebuild.
// The cards after the chat are there once, and only the latest are live.
TEST_F(ArrangementFixture, AReloadDuringARebuildLeavesEachCardOnce) {
  showModules({{DesktopModule::aiChat, DesktopSide::left},
               {DesktopModule::vocabularyStudy, DesktopSide::left},
               {DesktopModule::documents, DesktopSide::left}});
  model().setAIChatIsDetached(true);
  auto view = column(DesktopSide::left);
  ASSERT_EQ(view->entryIDs(), (QStringList{"aiChat", "vocabularyStudy", "documents"}));

  bool reloadInside = false;
  registerModuleView(DesktopModule::vocabularyStudy, [&](AppModel&, QWidget* parent) {
    if (std::exchange(reloadInside, false)) view->reload();
    return new QWidget(parent);
  });
  reloadInside = true;
  model().setAIChatIsDetached(false);
  view->reload();
  QApplication::processEvents();
  registerModuleView(DesktopModule::vocabularyStudy, {});

  for (const QString entry : {"aiChat", "vocabularyStudy", "documents"}) {
    const auto cards = stackOf(*view)->findChildren<ModuleCard*>("moduleCard." + entry);
    EXPECT_EQ(std::ranges::count_if(cards, [](const ModuleCard* card) { return card->isVisible(); }), 1)
        << entry.toStdString();
  }
}

}  // namespace

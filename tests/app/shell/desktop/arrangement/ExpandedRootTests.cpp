// The expanded panel's content root: what it shows for which module, and
// what it shows while a module is in Rado Redozuz.
#include <QScrollArea>
#include <QShortcut>

#include <gtest/gtest.h>

#include "app/shell/desktop/arrangement/ArrangementFixture.h"
#include "app/kit/panels/DesktopExpandedModuleRoot.h"

using namespace Orvanta;
using namespace OrvantaTest;

namespace {

TEST(ExpandedPresentation, WidthLeavesThePaddingButNeverGoesBelowTheMinimum) {
  EXPECT_EQ(expandedPresentationWidth(300), 358);
  EXPECT_EQ(expandedPresentationWidth(720), 668);
}

class ExpandedRoot : public ArrangementFixture {};

TEST_F(ExpandedRoot, ShowsTheExpandedModuleUntilRadoRedozuzOrACollapse) {
  DesktopExpandedModuleRoot root(model());
  root.resize(720, 520);
  root.show();
  EXPECT_FALSE(root.shownModule().has_value());

  model().expandModule(DesktopModule::tides, false);
  EXPECT_EQ(root.shownModule(), DesktopModule::tides);
  EXPECT_TRUE(root.showsTitleBar());
  ASSERT_NE(root.contentScrollArea(), nullptr);
  EXPECT_EQ(root.contentScrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_FALSE(root.hasBackdrop());

  // In Rado Redozuz the panel shows nothing, though tides stays expanded.
  model().showFullDesktop(DesktopModule::tides);
  EXPECT_FALSE(root.shownModule().has_value());
  EXPECT_TRUE(model().isModuleExpanded(DesktopModule::tides));
  model().exitFullDesktop();
  EXPECT_EQ(root.shownModule(), DesktopModule::tides);

  // The lander's own view carries its controls; its card alone needs the bar
  // and its close button.
  model().expandModule(DesktopModule::moonLander, false);
  EXPECT_TRUE(root.showsTitleBar());
  registerExpandedModuleView(DesktopModule::moonLander, [](AppModel&, QWidget* parent) { return new QWidget(parent); });
  model().collapseModule(std::nullopt);
  model().expandModule(DesktopModule::moonLander, false);
  EXPECT_FALSE(root.showsTitleBar());
  registerExpandedModuleView(DesktopModule::moonLander, {});
  model().expandModule(DesktopModule::audioRecorder, false);
  ASSERT_NE(root.contentScrollArea(), nullptr);
  EXPECT_EQ(root.contentScrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  model().expandModule(DesktopModule::documents, false);
  EXPECT_TRUE(root.hasBackdrop());

  // Escape collapses the shown module.
  auto shortcuts = root.findChildren<QShortcut*>();
  ASSERT_EQ(shortcuts.size(), 1);
  EXPECT_EQ(shortcuts.front()->key(), QKeySequence(Qt::Key_Escape));
  emit shortcuts.front()->activated();
  EXPECT_FALSE(model().expandedDesktopModule().has_value());
  EXPECT_FALSE(root.shownModule().has_value());
}

}  // namespace

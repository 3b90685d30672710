/*
 * Follows a model through panel, layout, full desktop and menu changes, and watches when a
 * module's costly content exists. The resources object calls a factory when the module becomes
 * active and drops the content when it stops, so counting factory calls shows each rebuild. A
 * second test covers the setting that widgets inherit down their tree.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "app/created-modules/programs/views/ModuleVisualResources.h"
#include "app/support/ModelFixture.h"

using namespace Orvanta;

namespace {

struct VisualResourcesFixture : OrvantaTest::ModelFixture {
  void TearDown() override {
    // The resources follow the fixture's model, so they have to go before the base class takes it
    // down.
    resources.reset();
    ModelFixture::TearDown();
  }
  std::unique_ptr<ModuleVisualResources> resources;
};

}  // namespace

TEST_F(VisualResourcesFixture, FollowsPanelsFullDesktopExpansionAndLayout) {
  auto& m = model();
  const auto module = DesktopModule::weather;
  m.setShowsDesktopTemperaturePanel(true);
  m.setModule(module, true);
  m.expandModule(module, false);
  ASSERT_TRUE(m.isModuleExpanded(module));
  EXPECT_TRUE(isModuleVisualResourceActive(m, module));

  int built = 0;
  resources = std::make_unique<ModuleVisualResources>(false, [&](QWidget* parent) {
    ++built;
    return new QLabel(QStringLiteral("scene"), parent);
  });
  EXPECT_EQ(built, 0) << "inactive content is never built";
  resources->follow(m, module);
  EXPECT_EQ(built, 1);
  ASSERT_TRUE(resources->content());

  // Another module takes the full desktop here, not the weather module being followed, and that is
  // enough to drop its content.
  m.setFullDesktopModule(DesktopModule::synthesizer);
  EXPECT_FALSE(resources->content()) << "a module on the full desktop drops the content";
  m.setFullDesktopModule(std::nullopt);
  EXPECT_TRUE(resources->content());
  // The content was destroyed rather than hidden, so coming back calls the factory a second time.
  EXPECT_EQ(built, 2);

  m.setShowsDesktopTemperaturePanel(false);
  EXPECT_FALSE(resources->isActive());
  m.setShowsDesktopTemperaturePanel(true);

  m.setModule(module, false);
  EXPECT_FALSE(resources->isActive()) << "hidden from the main display's layout";
  EXPECT_FALSE(isModuleVisualResourceActive(m, DesktopModule::rorirEvizar));
  EXPECT_FALSE(isModuleVisualResourceActive(m, DesktopModule::clock)) << "collapsed";

  // Opened from the search or the menu: shown without the desktop's columns
  // and without the module on the desktop, so its content is built.
  m.setShowsDesktopTemperaturePanel(false);
  m.openModuleFromMenu(module);
  EXPECT_TRUE(resources->isActive());
  ASSERT_TRUE(resources->content());
  m.collapseModule(std::nullopt);
  EXPECT_FALSE(resources->isActive());
}

TEST(VisualResources, TheTreeSettingDefaultsToActive) {
  QWidget outer;
  auto* inner = new QWidget(&outer);
  auto* leaf = new QWidget(inner);
  EXPECT_TRUE(moduleVisualResourcesActive(*leaf));
  setModuleVisualResourcesActive(outer, false);
  EXPECT_FALSE(moduleVisualResourcesActive(*leaf));
  // The nearest ancestor with a setting wins: inner's true overrides outer's false for the leaf.
  setModuleVisualResourcesActive(*inner, true);
  EXPECT_TRUE(moduleVisualResourcesActive(*leaf));
}

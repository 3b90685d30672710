// Showing a module on the default layout of the two test screens, with the
// desktop's own fit answer installed: the default columns already overflow
// there, and showing still succeeds, since visible modules are not limited.
#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

#include "app/commands/control/AIModuleControl.h"
#include "app/shell/desktop/desktop/DesktopFixture.h"
#include "app/shell/lifecycle/AppDelegate.h"

namespace {

using namespace Orvanta;
using OrvantaTest::makeScreen;

class ShowOnDefaultLayout : public OrvantaTest::DesktopFixture {};

TEST_F(ShowOnDefaultLayout, EveryHiddenModuleCanBeShownOnBothScreenSizes) {
  const auto defaults = model().currentDesktopLayout();
  for (const auto& [width, height] : {std::pair{1600, 1000}, std::pair{1280, 800}}) {
    SCOPED_TRACE(width);
    screens.screens_ = {makeScreen("display-S", 0, 0, width, height, true)};
    model().applyDesktopLayout(defaults);
    AppDelegate delegate(store(), screens);
    delegate.connect(model());
    EXPECT_FALSE(delegate.desktopTemperaturePanel().canFit(defaults, DesktopDisplayContext::primary));
    for (auto module : desktopModuleAllCases()) {
      if (module == DesktopModule::rorirEvizar || defaults.isVisible(module)) continue;
      SCOPED_TRACE(rawValueString(module).toStdString());
      model().applyDesktopLayout(defaults);
      const auto arguments = AIJSONValue::parse("{}");
      auto task = performModuleControl(rawValueString(module), QStringLiteral("show"), arguments, model(), {});
      const auto reply = QCoro::waitFor(task);
      ASSERT_TRUE(reply.has_value()) << message(reply.error()).toStdString();
      EXPECT_TRUE(reply->contains(": visible, ")) << reply->toStdString();
      EXPECT_TRUE(model().isModuleVisible(module));
    }
  }
}

}  // namespace

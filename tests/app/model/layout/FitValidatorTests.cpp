// The layout fit answer the delegate installs on the model: the column
// controller's fit check while the delegate lives, always yes after.
#include <gtest/gtest.h>

#include "app/shell/lifecycle/AppDelegate.h"
#include "app/shell/desktop/desktop/DesktopFixture.h"

namespace {

using namespace Orvanta;
using OrvantaTest::makeScreen;

// Checks the fit function that the delegate installs on the model when connected. While the
// delegate lives, the answers must match its column panel's own check; after its destruction, the
// model must still be able to ask and gets yes.
class FitValidator : public OrvantaTest::DesktopFixture {};

TEST_F(FitValidator, AnswersForTheScreensWhileTheDelegateLives) {
  // Only 420 high, too short for every module stacked on the left, while the clock alone fits.
  screens.screens_ = {makeScreen("display-S", 0, 0, 1280, 420, true)};
  DesktopLayoutPreset crowded = model().currentDesktopLayout();
  for (auto module : desktopModuleAllCases()) {
    crowded.setVisible(module, true);
    crowded.moduleSides[module] = DesktopSide::left;
  }
  crowded = crowded.sanitized();
  DesktopLayoutPreset sparse = crowded;
  sparse.visibleModules = {DesktopModule::clock};

  {
    AppDelegate delegate(store(), screens);
    delegate.connect(model());
    ASSERT_TRUE(model().desktopLayoutFitValidator);
    const auto& columns = delegate.desktopTemperaturePanel();
    for (auto context : {DesktopDisplayContext::primary, DesktopDisplayContext::external}) {
      EXPECT_FALSE(model().desktopLayoutFitValidator(crowded, context));
      EXPECT_TRUE(model().desktopLayoutFitValidator(sparse, context));
      EXPECT_EQ(model().desktopLayoutFitValidator(crowded, context), columns.canFit(crowded, context));
    }
  }
  // The delegate is gone with its scope, so the same crowded layout refused above is now accepted.
  EXPECT_TRUE(model().desktopLayoutFitValidator(crowded, DesktopDisplayContext::primary));
}

}  // namespace

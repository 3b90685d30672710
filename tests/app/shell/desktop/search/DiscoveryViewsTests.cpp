// The getting-started card, the settings and desktop buttons, and the
// module header that carries them.
#include <QImage>
#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include "app/shell/desktop/desktop/DesktopFixture.h"
#include "app/support/PointerHover.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/cards/ModuleDiscovery.h"
#include "app/kit/cards/ModuleDiscoveryViews.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"

using namespace Orvanta;

namespace {

// Counts how often the settings opener runs, in place of opening a window. GoogleTest builds a new
// fixture object for each test, so the count starts at zero every time.
class DiscoveryViews : public OrvantaTest::DesktopFixture {
 protected:
  void SetUp() override {
    installOpenSettingsAction([this] { ++settingsOpened; });
  }
  void TearDown() override {
    // The installed action captures this, so it is replaced with an empty one before the fixture
    // object goes away; otherwise a later call would reach a destroyed counter.
    installOpenSettingsAction({});
    DesktopFixture::TearDown();
  }
  int settingsOpened = 0;
};

TEST_F(DiscoveryViews, GettingStartedForTidesLeadsToTheWeatherSettings) {
  ModuleGettingStartedView card(model(), DesktopModule::tides);
  EXPECT_EQ(card.titleText(), title(DesktopModule::tides));
  EXPECT_EQ(card.bodyText(), gettingStartedText(DesktopModule::tides));
  EXPECT_EQ(card.settingsButton()->button()->text(), "Choose a location");
  // One click has two effects: it records a request on the model and runs the opener once. The
  // request names weather, not tides, because the tides card sends the user to the weather
  // module's location setting.
  card.settingsButton()->button()->click();
  ASSERT_TRUE(model().moduleSettingsRequest().has_value());
  EXPECT_EQ(model().moduleSettingsRequest()->module, DesktopModule::weather);
  EXPECT_EQ(settingsOpened, 1);

  ModuleGettingStartedView clock(model(), DesktopModule::clock);
  EXPECT_EQ(clock.settingsButton()->button()->text(), "Open module settings");
}

// The titled settings button is a plain button: in a light and a dark text
// colour alike, nothing but its gear and title is drawn under the pointer
// (no panel, no frame), and those take the hover colour.
TEST_F(DiscoveryViews, TheTitledSettingsButtonDrawsNoPanelUnderThePointer) {
  for (const QColor text : {QColor(Qt::white), QColor(20, 20, 20)}) {
    SCOPED_TRACE(text.name().toStdString());
    QWidget area;
    QPalette colours = area.palette();
    colours.setColor(QPalette::WindowText, text);
    // The palette is set before the button is created as a child of this area, so the button takes
    // its text colour from it. The area also owns the button and deletes it at the end of each
    // pass.
    area.setPalette(colours);
    auto* settings = new ModuleSettingsButton(model(), DesktopModule::weather, QStringLiteral("Choose a location"),
                                              true, &area);
    area.resize(260, 40);
    area.show();
    auto* button = qobject_cast<HoverButton*>(settings->button());
    ASSERT_NE(button, nullptr) << "not the plain button";
    // White has a lightness of 1.0 and counts as light ink; the grey of 20 is about 0.08 and
    // counts as dark.
    const bool lightInk = text.lightnessF() > 0.5;
    EXPECT_EQ(button->titleColor(), hoverForegroundColor(text, true, false, true, lightInk));
    // Rendered over a ground of the opposite brightness, as the card shows it.
    const auto drawn = [&] {
      // The image starts fully transparent and the render flags leave out the window background,
      // so a non-zero alpha marks a pixel the button itself painted.
      QImage image(button->size(), QImage::Format_ARGB32);
      image.fill(Qt::transparent);
      button->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
      return image;
    };
    const QImage resting = drawn();
    OrvantaTest::pointerEnters(*button);
    // Without this check a hover that never registered would leave both images equal, and the
    // pixel count below would pass without testing anything.
    ASSERT_TRUE(button->isHovered());
    const QImage hovered = drawn();
    EXPECT_FALSE(button->groundColor().isValid());
    EXPECT_EQ(button->titleColor(), lightInk ? QColor(Qt::white) : QColor(Qt::black));
    // Only where the resting button drew something does the hovered one.
    int panelPixels = 0;
    // A pixel counts only when it goes from fully transparent to painted: alpha 0 to 40 adds one,
    // while 200 to 255 adds nothing. Recolouring the gear and title is therefore allowed, but a
    // panel or frame around them is not.
    for (int y = 0; y < hovered.height(); ++y)
      for (int x = 0; x < hovered.width(); ++x)
        panelPixels += qAlpha(resting.pixel(x, y)) == 0 && qAlpha(hovered.pixel(x, y)) > 0 ? 1 : 0;
    EXPECT_EQ(panelPixels, 0);
    OrvantaTest::pointerLeaves(*button);
  }
}

TEST_F(DiscoveryViews, SettingsButtonAsksAfreshEachTimeButNeverForTheRetiredKind) {
  ModuleSettingsButton moon(model(), DesktopModule::moon, "Module settings", false);
  EXPECT_EQ(moon.helpText(), "Settings for " + title(DesktopModule::moon));
  moon.activate();
  // This is a copy, taken before the second press replaces the model's request. The two must
  // differ although both name the same module, so that a repeated press can be told apart from the
  // first.
  const auto first = model().moduleSettingsRequest();
  moon.activate();
  ASSERT_TRUE(first && model().moduleSettingsRequest());
  EXPECT_NE(*first, *model().moduleSettingsRequest());

  // The moon request is still set at this point and would make the check on the retired kind fail.
  model().setModuleSettingsRequest(std::nullopt);
  ModuleSettingsButton retired(model(), DesktopModule::rorirEvizar, "Module settings", true);
  retired.activate();
  EXPECT_FALSE(model().moduleSettingsRequest().has_value());
  // Two presses for moon and one for the retired kind: the opener runs for the retired kind as
  // well, only without a module request.
  EXPECT_EQ(settingsOpened, 3);
}

TEST_F(DiscoveryViews, DesktopButtonEditsTheLayoutOfItsDisplayAndFollowsIt) {
  using enum DesktopModule;
  // Only clock is placed, so moon starts off the desktop and the first label is the one that adds
  // it.
  showModules({{clock, DesktopSide::left}});
  ModuleDesktopButton primary(model(), moon, DesktopDisplayContext::primary);
  EXPECT_FALSE(primary.isOnDesktop());
  EXPECT_EQ(primary.labelText(), "Add to desktop");
  EXPECT_EQ(primary.accessibilityLabel(), "Add " + title(moon) + " to desktop");
  primary.button()->click();
  EXPECT_TRUE(model().isModuleVisible(moon));
  EXPECT_EQ(primary.labelText(), "On desktop");
  EXPECT_EQ(primary.accessibilityLabel(), title(moon) + " is on the desktop");
  // Confirms that there is exactly one action before index 0 is used below.
  ASSERT_EQ(primary.menu()->actions().size(), 1);
  EXPECT_EQ(primary.menu()->actions()[0]->text(), "Remove from desktop");
  primary.menu()->actions()[0]->trigger();
  EXPECT_FALSE(model().isModuleVisible(moon));
  EXPECT_EQ(primary.labelText(), "Add to desktop");

  // Separate displays: the external button reads and edits the external preset only.
  model().setDesktopDisplayMode(DesktopDisplayMode::separate);
  // From here the two displays keep their own layouts, so adding moon through the external button
  // must leave the primary layout and the primary button unchanged.
  model().selectExternalDesktopPreset(1);
  ModuleDesktopButton external(model(), moon, DesktopDisplayContext::external, ModuleButtonLabel::iconOnly);
  ASSERT_FALSE(external.isOnDesktop());
  external.addToDesktop();
  EXPECT_TRUE(external.isOnDesktop());
  EXPECT_TRUE(model().desktopLayout(DesktopDisplayContext::external).isVisible(moon));
  EXPECT_FALSE(model().isModuleVisible(moon));
  EXPECT_FALSE(primary.isOnDesktop());

  ModuleDesktopButton retired(model(), rorirEvizar, DesktopDisplayContext::primary);
  // Adding the retired kind has no effect, so the label still offers to add it.
  retired.addToDesktop();
  EXPECT_EQ(retired.labelText(), "Add to desktop");
}

TEST_F(DiscoveryViews, HeaderOffersGettingStartedFromTheMenuAndTheHelpButton) {
  showModules({{DesktopModule::moon, DesktopSide::right}});
  ModulePresentationControls compact(model(), DesktopModule::moon, true);
  // The signal is emitted by hand so that whatever prepares the menu on opening runs without a
  // popup on screen. The actions are read only afterwards.
  emit compact.optionsMenu()->aboutToShow();
  const auto items = compact.optionsMenu()->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[2]->text(), "Getting started");
  items[2]->trigger();
  EXPECT_TRUE(compact.showingHelp());
  compact.setShowingHelp(false);

  // With false as the last argument the header has a desktop button, and it reports moon as placed
  // because showModules put it there.
  ModulePresentationControls full(model(), DesktopModule::moon, false);
  ASSERT_NE(full.desktopButton(), nullptr);
  EXPECT_TRUE(full.desktopButton()->isOnDesktop());
  EXPECT_FALSE(full.showingHelp());
  full.toggleHelp();
  ASSERT_TRUE(full.showingHelp());
  // The card is looked up once help is showing, inside the popover, and must carry the text of the
  // header's own module.
  auto* card = full.helpPopover()->findChild<ModuleGettingStartedView*>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->bodyText(), gettingStartedText(DesktopModule::moon));
  full.toggleHelp();
  EXPECT_FALSE(full.showingHelp());
}

// The header's symbols are 12 points at the text size, in 28-point frames.
TEST_F(DiscoveryViews, HeaderSymbolsFollowTheTextSize) {
  showModules({{DesktopModule::moon, DesktopSide::right}});
  ModulePresentationControls full(model(), DesktopModule::moon, false);
  // The buttons are collected once, before the text size changes, so the same objects have to
  // update in place. An empty list would let the loops below pass without checking anything.
  const auto buttons = full.findChildren<DesktopIconButton*>();
  ASSERT_FALSE(buttons.isEmpty());
  // The sizes go up and then down, so symbols that could only grow would fail at the last step.
  // The symbol changes from 12 to 16 to 11 while the frame stays at 28 by 28.
  for (const auto& [size, side] : {std::pair{AppFontSize::standard, 12}, std::pair{AppFontSize::extraLarge, 16},
                                   std::pair{AppFontSize::small, 11}}) {
    model().setAppFontSize(size);
    for (auto* button : buttons) {
      EXPECT_EQ(button->iconSize(), QSize(side, side)) << button->accessibleName().toStdString();
      EXPECT_EQ(button->size(), QSize(28, 28));
    }
  }
}

}  // namespace

// The lander's card over a real model on a hand-driven clock: the start row
// puts an attempt up, the readouts follow it in place, the header switches
// vehicle and world, the keys fly while the card has focus, and the scene
// draws and runs frames only while it is seen.
#include "app/games/moon-lander/views/DesktopMoonLanderModule.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QUuid>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/games/moon-lander/session/LanderGameSession.h"
#include "app/games/moon-lander/views/LanderSceneView.h"
#include "app/games/moon-lander/views/LunarLanderIcon.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/module-views/DesktopModuleTitle.h"
#include "app/kit/cards/ModuleCard.h"
#include "app/kit/geometry/DesktopColumnGeometry.h"
#include "app/games/moon-lander/views/MoonLanderViews.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/model/AppModel.h"
#include "app/kit/panels/DesktopExpandedModuleRoot.h"
#include "app/kit/panels/DesktopFullDesktopRoot.h"
#include "app/support/EventWait.h"
#include "app/support/ManualClock.h"
#include "app/support/TemporaryConfigHome.h"

namespace {

using namespace Orvanta;

class LanderCardTest : public ::testing::Test {
 protected:
  LanderCardTest() {
    store_ = std::move(*UserDefaults::open(UserDefaults::standardSuiteName, home_.path()));
    model_ = std::make_unique<AppModel>(*store_, AppModelServices{});
    model_->installClock(clock_);
    installMoonLanderViews(*model_);
    game_ = dynamic_cast<LanderGameSession*>(model_->moonLander.get());
    card_.reset(moduleView(DesktopModule::moonLander, *model_, nullptr));
    card_->resize(330, 520);
  }

  QString line(const char* name) const { return card_->findChild<QLabel*>(name)->text(); }
  // The header's title row in `root` (the card's own, hidden in a stack).
  static DesktopModuleTitle* headerTitle(const QWidget& root) {
    return root.findChild<DesktopModuleTitle*>("landerTitle");
  }
  // The card's "Start landing", which must put an attempt up.
  void start() {
    ASSERT_TRUE(button("Start landing"));
    button("Start landing")->click();
    ASSERT_TRUE(game_->isPresented());
  }
  // The views' changes are looked at once what they posted has run.
  static void settled() { EXPECT_TRUE(OrvantaTest::waitForPostedEvents()); }
  QAbstractButton* button(const QString& text) const {
    for (auto* candidate : card_->findChildren<QAbstractButton*>()) {
      if (candidate->text() == text && candidate->isVisibleTo(card_.get())) return candidate;
    }
    return nullptr;
  }
  QStringList switchTips() const {
    QStringList tips;
    for (auto* tool : card_->findChildren<QAbstractButton*>()) {
      if (tool->toolTip().startsWith("Switch to ")) tips << tool->toolTip();
    }
    return tips;
  }
  QStringList environments() const {
    QStringList names;
    for (auto* action : card_->findChild<QMenu*>("landerEnvironments")->actions()) {
      names << action->text();
    }
    return names;
  }

  OrvantaTest::TemporaryConfigHome home_;
  std::unique_ptr<UserDefaults> store_;
  std::shared_ptr<OrvantaTest::ManualClock> clock_ = std::make_shared<OrvantaTest::ManualClock>();
  std::unique_ptr<AppModel> model_;
  LanderGameSession* game_ = nullptr;
  std::unique_ptr<QWidget> card_;
};

// The module's glyph (its title row and the vehicle switch) is the game's
// own lander, seen from above, its longer side across the unit square.
TEST_F(LanderCardTest, TheLanderGlyphIsTheGamesOwnModelDrawn) {
  const auto& shapes = lunarLanderIconShapes();
  for (const QPainterPath* path : {&shapes.fill, &shapes.frontStrokes, &shapes.faintStrokes}) EXPECT_FALSE(path->isEmpty());
  const QRectF all = shapes.frontStrokes.boundingRect().united(shapes.faintStrokes.boundingRect());
  EXPECT_NEAR(std::max(all.width(), all.height()), 1.0, 1e-9);
  EXPECT_NEAR(all.center().x(), 0.5, 1e-9);
  EXPECT_NEAR(all.center().y(), 0.5, 1e-9);

  const auto drawn = [](const std::function<void(QPainter&)>& paint) {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter);
    return image;
  };
  const QImage glyph = drawn([](QPainter& painter) {
    painter.drawPixmap(0, 0, symbolIcon(QStringLiteral("lander"), Qt::white, 32).pixmap(32, 32));
  });
  const QImage model = drawn([](QPainter& painter) { paintLunarLanderIcon(painter, QRectF(0, 0, 32, 32), Qt::white); });
  EXPECT_EQ(glyph, model);
  // No room at all still draws, at a side of nothing.
  for (const QSizeF size : {QSizeF(0, 0), QSizeF(1, 1)}) {
    drawn([size](QPainter& painter) { paintLunarLanderIcon(painter, QRectF(QPointF(4, 4), size), Qt::white); });
  }
}

// On the desktop the card's title row names the vehicle flown, and follows a switch.
TEST_F(LanderCardTest, TheCardsTitleRowNamesTheVehicleFlown) {
  ModuleCard card(*model_, DesktopModule::moonLander);
  const auto* row = card.findChild<DesktopModuleTitle*>();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->title(), "LUNAR LANDER");
  game_->setVehicle(LanderVehicle::starship);
  EXPECT_EQ(row->title(), "STARSHIP CATCH");
  game_->setVehicle(LanderVehicle::ship);
  EXPECT_EQ(row->title(), "STARSHIP SHIP");
}

// In a card as wide as a column the vehicle's name reads whole: where the
// switch and the terrain menu leave it too little room, they stand on the
// line below, inside the card. Only at Extra Large, where the window
// controls alone leave too little, is the name cut, its switches below.
TEST_F(LanderCardTest, TheVehiclesNameReadsWholeBesideOrAboveItsSwitches) {
  for (const AppFontSize size : {AppFontSize::small, AppFontSize::standard, AppFontSize::extraLarge}) {
    model_->setAppFontSize(size);
    ModuleCard card(*model_, DesktopModule::moonLander);
    card.resize(static_cast<int>(desktopColumnWidth) - 28, 520);
    card.show();
    for (const LanderVehicle vehicle : {LanderVehicle::lunar, LanderVehicle::starship, LanderVehicle::ship}) {
      const std::string at = rawValueString(size).toStdString() + ", vehicle " + std::to_string(int(vehicle));
      game_->setVehicle(vehicle);
      ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
      const DesktopModuleTitle* row = nullptr;
      for (auto* title : card.findChildren<DesktopModuleTitle*>())
        if (title->objectName() != QStringLiteral("landerTitle")) row = title;
      ASSERT_NE(row, nullptr) << at;
      const bool whole = row->shownTitle() == row->title();
      if (size != AppFontSize::extraLarge) EXPECT_TRUE(whole) << at << ": " << row->shownTitle().toStdString();
      const auto* header = card.findChild<QWidget*>("landerHeader");
      ASSERT_TRUE(header && header->isVisibleTo(&card)) << at;
      const QRect titleFrame(row->mapTo(&card, QPoint()), row->size());
      const QRect headerFrame(header->mapTo(&card, QPoint()), header->size());
      EXPECT_FALSE(titleFrame.intersects(headerFrame)) << at;
      if (!whole) EXPECT_GE(headerFrame.top(), titleFrame.bottom()) << at << ": cut beside its switches";
      EXPECT_LE(headerFrame.right(), card.width()) << at;
      for (auto* menu : header->findChildren<HoverButton*>())
        if (menu->isVisibleTo(header)) EXPECT_LE(menu->mapTo(&card, QPoint(menu->width(), 0)).x(), card.width()) << at;
    }
  }
}

TEST_F(LanderCardTest, StartRowPutsUpAnAttemptWhoseReadoutsFollowIt) {
  ASSERT_TRUE(game_);
  ASSERT_TRUE(dynamic_cast<DesktopMoonLanderModule*>(card_.get()));
  card_->show();
  EXPECT_EQ(line("landerInstruction"), "Guide the lunar module onto the terrain.");
  ASSERT_TRUE(button("Start landing"));
  button("Start landing")->click();
  ASSERT_TRUE(game_->isPresented());
  EXPECT_EQ(line("landerStatus"), "Powered descent");
  EXPECT_TRUE(line("landerAltitude").startsWith("Altitude ")) << line("landerAltitude").toStdString();
  EXPECT_TRUE(line("landerAltitude").endsWith("· Fuel 45 s"));
  EXPECT_EQ(line("landerMotion"), "↓ 2.0 m/s   ↔ 1.0 m/s   tilt 0°");
  auto* status = card_->findChild<QLabel*>("landerStatus");
  clock_->advance(1);
  // The same label, its text moved on.
  EXPECT_EQ(card_->findChild<QLabel*>("landerStatus"), status);
  EXPECT_NE(line("landerMotion"), "↓ 2.0 m/s   ↔ 1.0 m/s   tilt 0°");

  button("Pause")->click();
  EXPECT_EQ(line("landerStatus"), "Paused");
  ASSERT_TRUE(button("Resume"));
  button("Clear")->click();
  EXPECT_FALSE(game_->isPresented());
  EXPECT_TRUE(button("Start landing"));
}

// The gauge reads the fuel as a whole percent of the lander's 45 s tank,
// past 100 for a fuller tank, as its value rather than its description.
TEST_F(LanderCardTest, TheFuelGaugeReadsItsPercentAsItsValue) {
  card_->show();
  const std::pair<double, const char*> tanks[] = {
      {45, "100 percent"}, {22.6, "50 percent"}, {0.3, "0 percent"}, {60, "133 percent"}};
  for (const auto& [fuel, spoken] : tanks) {
    auto flight = LanderGameSession::defaultFlight();
    flight.fuel = fuel;
    game_->startFlight(model_->desktopAnimatedWallpaper(), flight);
    settled();
    auto* gauge = card_->findChild<QWidget*>("landerFuelGauge");
    ASSERT_TRUE(gauge);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(gauge);
    EXPECT_EQ(read->text(QAccessible::Name), "Fuel");
    EXPECT_EQ(read->text(QAccessible::Value), spoken) << fuel;
    EXPECT_TRUE(gauge->accessibleDescription().isEmpty());
  }
}

// A stack gives the card its size hint: as tall as the block it shows, with
// no room left under the start row, and a heads-up display whose height
// holds while the attempt plays out, to its end and after.
TEST_F(LanderCardTest, TheCardIsAsTallAsTheBlockItShows) {
  card_->show();
  // A block shown for the first time settles its wrapped lines in a second
  // layout pass: fitted once the card's wish holds still.
  const auto fitted = [&] {
    int wish = -1;
    EXPECT_TRUE(QTest::qWaitFor([&] {
      QCoreApplication::processEvents();
      card_->resize(330, card_->sizeHint().height());
      QCoreApplication::processEvents();
      return std::exchange(wish, card_->sizeHint().height()) == card_->sizeHint().height();
    }));
    return card_->height();
  };
  const int instructions = fitted();
  auto* start = button("Start landing");
  auto* rule = card_->findChild<QLabel*>("landerRule");
  ASSERT_TRUE(start && rule);
  const int startBottom = start->mapTo(card_.get(), QPoint(0, start->height())).y();
  EXPECT_LE(rule->mapTo(card_.get(), QPoint()).y() - startBottom, 2 * 7) << "a gap under the start row";

  start->click();
  const int headsUp = fitted();
  EXPECT_GT(headsUp, instructions);
  for (int second = 0; second < 90; ++second) {
    clock_->advance(1);
    QCoreApplication::processEvents();
    ASSERT_EQ(card_->sizeHint().height(), headsUp) << "after " << second + 1 << " s: " << line("landerStatus").toStdString();
  }
  button("Retry")->click();
  button("Pause")->click();
  EXPECT_EQ(card_->sizeHint().height(), headsUp);
  button("Clear")->click();
  EXPECT_EQ(fitted(), instructions);
}

// The header row's title and symbols in the palette's ink at 0.58, also
// after a switch redraws them.
TEST_F(LanderCardTest, TheHeaderRowIsInTheInkAtFiftyEightPercent) {
  const QColor ink = DesktopDashboardPalette::forDarkAppearance(model_->usesDarkDesktopAppearance()).ink;
  for (const LanderVehicle vehicle : {LanderVehicle::lunar, LanderVehicle::ship}) {
    game_->setVehicle(vehicle);
    EXPECT_EQ(card_->findChild<HoverButton*>("landerEnvironmentMenu")->titleColor(), withAlpha(ink, 0.58));
  }
  // With the ship flown, the switch back shows the lander's glyph in that
  // ink, and turns under the pointer with no frame.
  HoverButton* toLander = nullptr;
  for (auto* tool : card_->findChildren<HoverButton*>())
    if (tool->toolTip() == "Switch to LUNAR LANDER") toLander = tool;
  ASSERT_TRUE(toLander);
  EXPECT_EQ(toLander->leadingSymbol(), QStringLiteral("lander"));
  EXPECT_EQ(toLander->leadingSymbolColor(), withAlpha(ink, 0.58));
  QEnterEvent enter(QPointF(14, 14), QPointF(14, 14), QPointF(14, 14));
  QApplication::sendEvent(toLander, &enter);
  EXPECT_NE(toLander->leadingSymbolColor(), withAlpha(ink, 0.58));
  EXPECT_FALSE(toLander->groundColor().isValid());
  toLander->click();
  EXPECT_EQ(game_->vehicle(), LanderVehicle::lunar);
}

// Where the card draws its own header (the expanded panel, Rado Redozuz)
// its title is the module's title row: the flown vehicle's name beside its
// glyph, in the row's own ink, taking no clicks, and after a switch of
// vehicle, appearance or text size drawn as a row made in that state.
TEST_F(LanderCardTest, TheOwnHeadersTitleShowsTheFlownVehiclesGlyph) {
  const auto glyph = [](const QWidget& panel) {
    if (auto* row = headerTitle(panel))
      for (auto* label : row->findChildren<QLabel*>())
        if (!label->pixmap().isNull()) return label->pixmap().toImage();
    return QImage();
  };
  const auto name = [](const QWidget& panel) -> const QLabel* {
    if (auto* row = headerTitle(panel))
      for (auto* label : row->findChildren<QLabel*>())
        if (label->pixmap().isNull()) return label;
    return nullptr;
  };
  DesktopMoonLanderModule panel(*model_, *game_, true);
  panel.resize(420, 600);
  panel.show();
  DesktopModuleTitle* row = headerTitle(panel);
  ASSERT_TRUE(row);
  EXPECT_TRUE(row->testAttribute(Qt::WA_TransparentForMouseEvents));
  // Each vehicle its own glyph.
  std::vector<QImage> glyphs;
  for (const LanderVehicle vehicle : allLanderVehicles) {
    game_->setVehicle(vehicle);
    EXPECT_EQ(row->title(), QString::fromUtf8(title(vehicle).data()));
    glyphs.push_back(glyph(panel));
    EXPECT_FALSE(glyphs.back().isNull());
  }
  ASSERT_EQ(glyphs.size(), 3u);
  EXPECT_NE(glyphs[0], glyphs[1]);
  EXPECT_NE(glyphs[1], glyphs[2]);
  EXPECT_NE(glyphs[0], glyphs[2]);
  struct Step {
    LanderVehicle vehicle;
    bool dark;
    AppFontSize size;
  };
  for (const Step step : {Step{LanderVehicle::ship, true, AppFontSize::small},
                          Step{LanderVehicle::starship, false, AppFontSize::extraLarge},
                          Step{LanderVehicle::lunar, true, AppFontSize::standard}}) {
    SCOPED_TRACE(static_cast<int>(step.vehicle));
    game_->setVehicle(step.vehicle);
    model_->setUsesDarkDesktopAppearance(step.dark);
    model_->setAppFontSize(step.size);
    settled();
    DesktopMoonLanderModule fresh(*model_, *game_, true);
    fresh.resize(420, 600);
    fresh.show();
    settled();
    EXPECT_EQ(row->title(), headerTitle(fresh)->title());
    EXPECT_EQ(glyph(panel), glyph(fresh));
    ASSERT_TRUE(name(panel) && name(fresh));
    EXPECT_EQ(name(panel)->palette().color(QPalette::WindowText), name(fresh)->palette().color(QPalette::WindowText));
    EXPECT_EQ(name(panel)->font(), name(fresh)->font());
  }
}

// In Rado Redozuz the whole card draws in the palette's ink at 0.82: its
// readouts, instructions, hints and fuel label (the header's title and the
// rule line keep their own); a stack's card draws in the full ink. A
// switched appearance ends the same.
TEST_F(LanderCardTest, RadoRedozuzDrawsItsTextsInTheInkAtEightyTwoPercent) {
  game_->startFlight(model_->desktopAnimatedWallpaper(), LanderGameSession::defaultFlight());
  model_->showFullDesktop(DesktopModule::moonLander);
  std::unique_ptr<QWidget> full(fullDesktopModuleView(DesktopModule::moonLander, *model_, nullptr));
  full->resize(1200, 800);
  full->show();
  const auto colour = [](const QWidget& root, const char* name) {
    auto* text = root.findChild<QLabel*>(name);
    return text ? text->palette().color(QPalette::WindowText) : QColor();
  };
  for (const bool dark : {false, true, false}) {
    model_->setUsesDarkDesktopAppearance(dark);
    settled();
    const QColor ink = DesktopDashboardPalette::forDarkAppearance(dark).ink;
    for (const char* name : {"landerStatus", "landerMotion", "landerAltitude", "landerInstruction", "landerFuelLabel",
                             "landerOrbitHint", "landerKeyHint"}) {
      EXPECT_EQ(colour(*full, name), withAlpha(ink, 0.82)) << name << ' ' << dark;
      EXPECT_EQ(colour(*card_, name), ink) << name << ' ' << dark;
    }
    EXPECT_EQ(colour(*full, "landerRule"), withAlpha(ink, 0.6)) << dark;
    auto* retry = qobject_cast<HoverButton*>(
        [&]() -> QAbstractButton* {
          for (auto* candidate : full->findChildren<QAbstractButton*>())
            if (candidate->text() == "Retry") return candidate;
          return nullptr;
        }());
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->titleColor(), hoverForegroundColor(withAlpha(ink, 0.82), true, false, true, dark)) << dark;
  }
}

// Rado Redozuz's options corner stands on the flight over the desktop's
// backdrop, not on the card's plate: a light look over a dark backdrop (a
// desktop without a compositor) draws light controls, and back again.
TEST_F(LanderCardTest, RadoRedozuzsOptionsTakeTheInkOfTheBackdropTheyStandOn) {
  model_->showFullDesktop(DesktopModule::moonLander);
  std::unique_ptr<QWidget> full(fullDesktopModuleView(DesktopModule::moonLander, *model_, nullptr));
  full->resize(1200, 800);
  full->show();
  auto* controls = full->findChild<ModulePresentationControls*>();
  ASSERT_TRUE(controls);
  const struct {
    bool dark;
    std::optional<bool> backdropIsDark;
    bool lightControls;
  } looks[] = {{false, true, true}, {false, std::nullopt, false}, {true, false, false}, {true, std::nullopt, true}};
  for (const auto& look : looks) {
    model_->setUsesDarkDesktopAppearance(look.dark);
    model_->setDesktopBackdropIsDark(look.backdropIsDark);
    settled();
    const auto buttons = controls->findChildren<DesktopIconButton*>();
    ASSERT_FALSE(buttons.isEmpty());
    for (const DesktopIconButton* button : buttons)
      EXPECT_EQ(button->tints().resting.lightnessF() > 0.5, look.lightControls)
          << button->systemName().toStdString() << " dark " << look.dark;
  }
}

// The attempt, camera and start rows' buttons take the desktop's hover
// style over the default one: a faint rounded ground under a title in the
// card's ink that turns to the hover colour under the pointer; a disabled
// one shows no hover.
TEST_F(LanderCardTest, TheRowsButtonsAreHoverButtonsOnAGround) {
  card_->show();
  const auto hoverButton = [this](const QString& label) -> HoverButton* {
    for (auto* candidate : card_->findChildren<QAbstractButton*>())
      if ((candidate->text() == label || candidate->toolTip() == label) && candidate->isVisibleTo(card_.get()))
        return qobject_cast<HoverButton*>(candidate);
    return nullptr;
  };
  const auto expectHoverLook = [&](const QString& label) {
    SCOPED_TRACE(label.toStdString());
    HoverButton* button = hoverButton(label);
    ASSERT_TRUE(button) << "not a hover button";
    EXPECT_TRUE(button->groundColor().isValid());
    EXPECT_EQ(button->lightInk(), model_->usesDarkDesktopAppearance());
    const QColor resting = button->titleColor();
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(button, &enter);
    if (button->isEnabled()) {
      EXPECT_NE(button->titleColor(), resting);
    } else {
      EXPECT_EQ(button->titleColor(), resting);
    }
    EXPECT_EQ(button->groundColor().isValid(), true);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(button->titleColor(), resting);
  };
  for (const bool dark : {false, true}) {
    model_->setUsesDarkDesktopAppearance(dark);
    settled();
    if (game_->isPresented()) game_->dismiss();
    for (const QString& label : {QStringLiteral("Start landing"), QStringLiteral("Terrain")}) expectHoverLook(label);
    start();
    for (const QString& label : {QStringLiteral("Pause"), QStringLiteral("Retry"), QStringLiteral("Terrain"),
                                 QStringLiteral("Clear"), QStringLiteral("Zoom in"), QStringLiteral("Zoom out"),
                                 QStringLiteral("Reset view"), QStringLiteral("Calibrate")})
      expectHoverLook(label);
  }
  for (int step = 0; step < 4000 && game_->phase() != MoonLanderPhase::finished; ++step) game_->advance(0.05);
  ASSERT_EQ(game_->phase(), MoonLanderPhase::finished);
  settled();
  EXPECT_FALSE(hoverButton("Pause")->isEnabled());
  expectHoverLook(QStringLiteral("Pause"));
}

TEST_F(LanderCardTest, HeaderOffersTheOtherVehiclesAndTheirWorlds) {
  EXPECT_EQ(switchTips(), (QStringList{"Switch to STARSHIP CATCH", "Switch to STARSHIP SHIP"}));
  EXPECT_EQ(environments(), (QStringList{"Moon", "Mars"}));
  game_->setVehicle(LanderVehicle::ship);
  EXPECT_EQ(headerTitle(*card_)->title(), "STARSHIP SHIP");
  EXPECT_EQ(switchTips(), (QStringList{"Switch to LUNAR LANDER", "Switch to STARSHIP CATCH"}));
  EXPECT_EQ(environments(), (QStringList{"Moon", "Earth", "Mars"}));
  EXPECT_EQ(line("landerInstruction"), "Belly-flop, tilt upright, then brake for touchdown.");
  EXPECT_TRUE(line("landerRule").startsWith("Touchdown:"));
  game_->setVehicle(LanderVehicle::starship);
  EXPECT_TRUE(line("landerRule").startsWith("Catch:"));
}

TEST_F(LanderCardTest, KeysFlyWhileTheCardHasFocusAndLetGoWithIt) {
  card_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(card_.get()));
  // Unmapped and early keys go on to the system.
  QKeyEvent early(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QApplication::sendEvent(card_.get(), &early);
  EXPECT_FALSE(early.isAccepted());
  game_->startFlight(model_->desktopAnimatedWallpaper(), LanderGameSession::defaultFlight());
  QTest::keyPress(card_.get(), Qt::Key_Space);
  EXPECT_TRUE(game_->flight().throttle);
  QTest::keyPress(card_.get(), Qt::Key_Left);
  EXPECT_EQ(game_->rollInput(), 1);
  QTest::keyRelease(card_.get(), Qt::Key_Space);
  EXPECT_FALSE(game_->flight().throttle);
  QFocusEvent lost(QEvent::FocusOut);
  QApplication::sendEvent(card_.get(), &lost);
  EXPECT_EQ(game_->rollInput(), 0);
}

// The letters are the characters a key types, on any layout; space and the
// arrows are keys by position (the X key codes of a US keyboard here).
TEST_F(LanderCardTest, LettersAreReadAsTypedAndSpaceAndArrowsByPosition) {
  card_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(card_.get()));
  game_->startFlight(model_->desktopAnimatedWallpaper(), LanderGameSession::defaultFlight());
  struct Case {
    const char* name;
    int key;
    quint32 scanCode;
    const char* text;
    const char* control;  // held while the key is down; empty: the key is not the game's
  } cases[] = {
      {"w typed where z sits", Qt::Key_W, 52, "w", "away"},
      {"W with shift", Qt::Key_W, 25, "W", "away"},
      {"z typed where w sits", Qt::Key_Z, 25, "z", ""},
      {"q typed where a sits", Qt::Key_Q, 38, "q", ""},
      {"a typed where q sits", Qt::Key_A, 24, "a", "left"},
      {"d", Qt::Key_D, 40, "d", "right"},
      {"s", Qt::Key_S, 39, "s", "toward"},
      {"space", Qt::Key_Space, 65, " ", "thrust"},
      {"left arrow", Qt::Key_Left, 113, "", "left"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString text = QString::fromLatin1(c.text);
    QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, c.scanCode, 0, 0, text);
    QApplication::sendEvent(card_.get(), &press);
    const std::string control = c.control;
    EXPECT_EQ(press.isAccepted(), !control.empty());
    EXPECT_EQ(game_->heldKeys().contains(control), !control.empty());
    QKeyEvent release(QEvent::KeyRelease, c.key, Qt::NoModifier, c.scanCode, 0, 0, text);
    QApplication::sendEvent(card_.get(), &release);
    EXPECT_TRUE(game_->heldKeys().empty());
  }
}

// "e" and "r" have no action, but their repeats, like the flight keys', stay
// with the game while an attempt is presented; their presses go on.
TEST_F(LanderCardTest, RepeatsOfTheGamesKeysStayWithThePresentedAttempt) {
  card_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(card_.get()));
  const auto accepted = [this](int key, const QString& text, bool repeat) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text, repeat);
    QApplication::sendEvent(card_.get(), &press);
    return press.isAccepted();
  };
  EXPECT_FALSE(accepted(Qt::Key_E, QStringLiteral("e"), true)) << "no attempt presented";
  game_->startFlight(model_->desktopAnimatedWallpaper(), LanderGameSession::defaultFlight());
  for (const auto& [key, text] : {std::pair{Qt::Key_E, "e"}, std::pair{Qt::Key_R, "r"}}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(accepted(key, QString::fromLatin1(text), true));
    EXPECT_FALSE(accepted(key, QString::fromLatin1(text), false));
  }
  EXPECT_TRUE(accepted(Qt::Key_Space, QStringLiteral(" "), true));
  EXPECT_FALSE(game_->flight().throttle) << "a repeat holds nothing";
  EXPECT_FALSE(accepted(Qt::Key_Q, QStringLiteral("q"), true));
}

// A tilt button held while the assistant flies takes the lander over: the
// assistant holds it no more, and a focus loss lets the player's tilt go.
TEST_F(LanderCardTest, ATiltHoldTakesTheLanderFromTheAssistant) {
  card_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(card_.get()));
  game_->startFlight(model_->desktopAnimatedWallpaper(), LanderGameSession::defaultFlight());
  game_->claimAIControl(QUuid::createUuid());
  QWidget* left = nullptr;
  for (auto* hold : card_->findChildren<QWidget*>("landerHold"))
    if (hold->toolTip() == "Tilt left") left = hold;
  ASSERT_TRUE(left);
  QTest::mousePress(left, Qt::LeftButton);
  EXPECT_EQ(game_->rollInput(), 1);
  EXPECT_FALSE(game_->aiControlID().has_value());
  QFocusEvent lost(QEvent::FocusOut);
  QApplication::sendEvent(card_.get(), &lost);
  EXPECT_EQ(game_->rollInput(), 0);
  EXPECT_EQ(game_->flight().steering, 0);
  QTest::mouseRelease(left, Qt::LeftButton);
}

// The pad's arrows are texts in the panel's font, as THRUST is, drawn in
// their centre; the buttons keep their help texts as their names.
TEST_F(LanderCardTest, ThePadLabelsAreArrowTextsInThePanelsFont) {
  card_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(card_.get()));
  game_->startFlight(model_->desktopAnimatedWallpaper(), LanderGameSession::defaultFlight());
  const std::map<QString, QString> expected{{"Tilt left", "←"},
                                            {"Pitch away (up arrow or W)", "↑"},
                                            {"Main engine", "THRUST"},
                                            {"Pitch toward you (down arrow or S)", "↓"},
                                            {"Tilt right", "→"}};
  std::map<QString, QImage> pictures;
  std::optional<QFont> thrustFont;
  for (auto* hold : card_->findChildren<QWidget*>("landerHold")) {
    const auto named = expected.find(hold->accessibleName());
    ASSERT_NE(named, expected.end()) << hold->accessibleName().toStdString();
    EXPECT_EQ(hold->property("label").toString(), named->second);
    if (!thrustFont) thrustFont = hold->font();
    EXPECT_EQ(hold->font(), *thrustFont);
    const QImage picture = hold->grab().toImage();
    const QPoint centre = picture.rect().center();
    const QRgb ground = picture.pixel(3, centre.y());
    int inked = 0;
    for (int y = centre.y() - 6; y <= centre.y() + 6; ++y)
      for (int x = centre.x() - 6; x <= centre.x() + 6; ++x) inked += picture.pixel(x, y) != ground;
    EXPECT_GT(inked, 10) << named->second.toStdString();
    pictures[named->second] = picture;
  }
  ASSERT_EQ(pictures.size(), 5u);
  EXPECT_NE(pictures["←"], pictures["→"]);
  EXPECT_NE(pictures["↑"], pictures["↓"]);

  // The panel's 11 points, whatever the column's text size, 7 above and
  // below; a new font takes its own height.
  const QFont panel = fixedFont(11, QFont::Normal);
  model_->setAppFontSize(AppFontSize::extraLarge);
  settled();
  auto* thrust = card_->findChildren<QWidget*>("landerHold").at(2);
  EXPECT_EQ(thrust->font().pointSizeF(), panel.pointSizeF());
  EXPECT_EQ(thrust->height(), QFontMetrics(panel).height() + 14);
  QFont larger = panel;
  larger.setPointSizeF(panel.pointSizeF() * 2);
  thrust->setFont(larger);
  EXPECT_EQ(thrust->height(), QFontMetrics(larger).height() + 14);
}

// The card and the panel switched between light and dark while shown look
// as ones built in that appearance, control by control; the sound switch
// is a plain hover button whose symbol takes the hover colour.
TEST_F(LanderCardTest, ASwitchedAppearanceLooksAsACardBuiltInIt) {
  const auto looks = [](QWidget& root) {
    QStringList seen;
    for (auto* widget : root.findChildren<QWidget*>()) {
      bool inScene = false;
      for (QWidget* at = widget; at && !inScene; at = at->parentWidget()) inScene = qobject_cast<LanderSceneView*>(at);
      if (inScene) continue;
      QString look = QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName() + u' ' +
                     widget->palette().color(QPalette::WindowText).name(QColor::HexArgb) + u' ' +
                     widget->palette().color(QPalette::ButtonText).name(QColor::HexArgb);
      if (auto* button = qobject_cast<QToolButton*>(widget); button && !button->icon().isNull())
        look += u' ' + QString::number(qHashBits(button->icon().pixmap(18, 18).toImage().constBits(),
                                                 button->icon().pixmap(18, 18).toImage().sizeInBytes()));
      if (auto* hover = qobject_cast<HoverButton*>(widget))
        look += u' ' + hover->leadingSymbol() + u' ' + hover->titleColor().name(QColor::HexArgb) + u' ' +
                hover->groundColor().name(QColor::HexArgb) + u' ' + QString::number(hover->lightInk());
      if (widget->objectName() == "landerHold" || widget->objectName() == "landerFuelGauge" ||
          widget->objectName() == "landerSound") {
        const QImage drawn = widget->grab().toImage();
        look += u' ' + QString::number(qHashBits(drawn.constBits(), drawn.sizeInBytes()));
      }
      seen << look;
    }
    return seen.join(u'\n').toStdString();
  };
  game_->startFlight(model_->desktopAnimatedWallpaper(), LanderGameSession::defaultFlight());
  for (const bool ownHeader : {false, true}) {
    SCOPED_TRACE(ownHeader ? "panel" : "card");
    model_->setUsesDarkDesktopAppearance(false);
    DesktopMoonLanderModule live(*model_, *game_, ownHeader);
    live.resize(330, 520);
    live.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&live));
    for (const bool dark : {true, false}) {
      model_->setUsesDarkDesktopAppearance(dark);
      settled();
      DesktopMoonLanderModule fresh(*model_, *game_, ownHeader);
      fresh.resize(330, 520);
      fresh.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
      settled();
      EXPECT_EQ(looks(live), looks(fresh)) << dark;
      auto* sound = live.findChild<HoverButton*>("landerSound");
      ASSERT_TRUE(sound);
      EXPECT_EQ(sound->leadingSymbolColor(), controlForegroundColor(dark, false, true));
      QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
      QCoreApplication::sendEvent(sound, &enter);
      EXPECT_EQ(sound->leadingSymbolColor(), controlForegroundColor(dark, true, true));
      QEvent leave(QEvent::Leave);
      QCoreApplication::sendEvent(sound, &leave);
    }
  }
}

TEST_F(LanderCardTest, ControlPadFliesWhileHeldAndOnlyInFlight) {
  card_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(card_.get()));
  game_->startFlight(model_->desktopAnimatedWallpaper(), LanderGameSession::defaultFlight());
  QWidget* thrust = nullptr;
  QWidget* left = nullptr;
  for (auto* hold : card_->findChildren<QWidget*>("landerHold")) {
    if (hold->toolTip() == "Main engine") thrust = hold;
    if (hold->toolTip() == "Tilt left") left = hold;
  }
  ASSERT_TRUE(thrust && left);
  ASSERT_TRUE(thrust->isEnabled());
  QTest::mousePress(thrust, Qt::LeftButton);
  EXPECT_TRUE(game_->flight().throttle);
  // Dragged off the button, the engine stays on until the release.
  QMouseEvent away(QEvent::MouseMove, QPointF(-200, -200), thrust->mapToGlobal(QPointF(-200, -200)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(thrust, &away);
  EXPECT_TRUE(game_->flight().throttle);
  QTest::mouseRelease(thrust, Qt::LeftButton, {}, QPoint(-200, -200));
  EXPECT_FALSE(game_->flight().throttle);
  QTest::mousePress(left, Qt::LeftButton);
  EXPECT_EQ(game_->rollInput(), 1);
  // A pause disables the pad; the held button lets go.
  button("Pause")->click();
  EXPECT_FALSE(left->isEnabled());
  button("Resume")->click();
  EXPECT_TRUE(left->isEnabled());
  EXPECT_EQ(game_->rollInput(), 0);
  QTest::mouseRelease(left, Qt::LeftButton);
  EXPECT_EQ(game_->rollInput(), 0);
  // The pad takes no focus: the keys stay with the card.
  EXPECT_EQ(thrust->focusPolicy(), Qt::NoFocus);

  // Leaving the application pauses the flight; coming back does not resume it.
  emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_TRUE(game_->isPaused());
  emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_TRUE(game_->isPaused());
}

TEST_F(LanderCardTest, CameraRowZoomsResetsAndCalibrates) {
  card_->show();
  game_->startFlight(model_->desktopAnimatedWallpaper(), LanderGameSession::defaultFlight());
  const auto tool = [this](const QString& tip) {
    for (auto* candidate : card_->findChildren<QAbstractButton*>()) {
      if (candidate->toolTip() == tip) return candidate;
    }
    return static_cast<QAbstractButton*>(nullptr);
  };
  ASSERT_TRUE(tool("Zoom in") && tool("Zoom out"));
  // A pinch scales the zoom it began with, step by step, within the limits.
  auto* scene = card_->findChild<LanderSceneView*>();
  const auto pinch = [scene](Qt::NativeGestureType type, double value) {
    QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, QPointF(10, 10), QPointF(10, 10),
                              QPointF(10, 10), value, QPointF());
    QApplication::sendEvent(scene, &event);
  };
  pinch(Qt::BeginNativeGesture, 0);
  pinch(Qt::ZoomNativeGesture, 0.5);
  pinch(Qt::ZoomNativeGesture, 1.0);
  EXPECT_DOUBLE_EQ(game_->currentCamera().zoom, 3);
  pinch(Qt::ZoomNativeGesture, 1.0);
  EXPECT_DOUBLE_EQ(game_->currentCamera().zoom, 5);
  // Six times the start, held at 5; halving it gives 3, not 2.5.
  pinch(Qt::ZoomNativeGesture, -0.5);
  EXPECT_DOUBLE_EQ(game_->currentCamera().zoom, 3);
  pinch(Qt::EndNativeGesture, 0);
  EXPECT_FALSE(game_->zoomOrigin());
  game_->setZoom(1);
  tool("Zoom in")->click();
  tool("Zoom in")->click();
  EXPECT_DOUBLE_EQ(game_->currentCamera().zoom, 1.5625);
  tool("Zoom out")->click();
  EXPECT_DOUBLE_EQ(game_->currentCamera().zoom, 1.25);
  game_->orbitCamera(100, 0);
  game_->endCameraGesture();
  button("Calibrate")->click();
  EXPECT_NEAR(game_->controlYaw(), -0.6, 1e-9);
  button("Reset view")->click();
  EXPECT_EQ(game_->currentCamera().zoom, 1);
  EXPECT_EQ(game_->currentCamera().yaw, 0);
  EXPECT_EQ(game_->controlYaw(), 0);
  EXPECT_TRUE(button("Calibrate")->isEnabled());
  // The terrain button sits in both rows.
  EXPECT_EQ(tool("Generate new terrain")->text(), "Terrain");
  // The hint's click hands the card the keys.
  card_->clearFocus();
  QApplication::setActiveWindow(card_.get());
  QTest::mouseClick(card_->findChild<QLabel*>("landerKeyHint"), Qt::LeftButton);
  EXPECT_TRUE(card_->hasFocus());
}

// The camera row keeps its buttons whole at every text size: where the card
// is too narrow for one line, the caption takes its own line and the buttons
// fold below it, in order, above the key hint and inside the card.
TEST_F(LanderCardTest, TheCameraRowFoldsRatherThanCutsItsButtons) {
  card_->show();
  game_->startFlight(model_->desktopAnimatedWallpaper(), LanderGameSession::defaultFlight());
  const auto place = [this](const QWidget* widget) { return QRect(widget->mapTo(card_.get(), QPoint()), widget->size()); };
  for (const AppFontSize size : {AppFontSize::small, AppFontSize::standard, AppFontSize::extraLarge}) {
    for (const int width : {330, 240}) {
      const std::string at = std::to_string(int(size)) + " at " + std::to_string(width);
      model_->setAppFontSize(size);
      card_->resize(width, 520);
      settled();
      std::vector<const QWidget*> parts{card_->findChild<QLabel*>("landerOrbitHint")};
      for (const char* tip : {"Zoom out", "Zoom in"})
        for (auto* candidate : card_->findChildren<QAbstractButton*>())
          if (candidate->toolTip() == QLatin1String(tip)) parts.push_back(candidate);
      parts.push_back(button("Reset view"));
      parts.push_back(button("Calibrate"));
      ASSERT_EQ(parts.size(), 5u) << at;
      ASSERT_TRUE(std::all_of(parts.begin(), parts.end(), [](const QWidget* part) { return part != nullptr; })) << at;
      const QRect hint = place(card_->findChild<QLabel*>("landerKeyHint"));
      for (std::size_t i = 0; i < parts.size(); ++i) {
        const QRect own = place(parts[i]);
        EXPECT_TRUE(card_->rect().contains(own)) << at << ": part " << i << " leaves the card";
        EXPECT_LT(own.bottom(), hint.top()) << at << ": part " << i << " reaches the key hint";
        if (i > 0) EXPECT_GE(parts[i]->width(), parts[i]->sizeHint().width()) << at << ": button " << i << " is cut";
        for (std::size_t j = 0; j < i; ++j)
          EXPECT_FALSE(own.intersects(place(parts[j]))) << at << ": parts " << j << " and " << i << " overlap";
      }
      // At the standard size the card's width holds the row on one line.
      if (size == AppFontSize::standard && width == 330)
        for (std::size_t i = 1; i < parts.size(); ++i)
          EXPECT_EQ(place(parts[i]).center().y(), place(parts[0]).center().y()) << "button " << i;
    }
  }
}

// A pinch on Rado Redozuz's surface: a step whose product would be zero,
// negative or not a number leaves the zoom and the pinch's product as they
// were, so the next good step goes on from the zoom the pinch began with.
TEST_F(LanderCardTest, APinchStepWithoutAPositiveFactorLeavesTheZoom) {
  model_->showFullDesktop(DesktopModule::moonLander);
  std::unique_ptr<QWidget> full(fullDesktopModuleView(DesktopModule::moonLander, *model_, nullptr));
  full->resize(1200, 800);
  full->show();
  game_->startFlight(model_->desktopAnimatedWallpaper(), LanderGameSession::defaultFlight());
  LanderSceneView* surface = nullptr;
  for (auto* scene : full->findChildren<LanderSceneView*>())
    if (scene->parentWidget() == full.get()) surface = scene;
  ASSERT_TRUE(surface);
  const auto pinch = [surface](Qt::NativeGestureType type, double value) {
    QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, QPointF(600, 300), QPointF(600, 300),
                              QPointF(600, 300), value, QPointF());
    QApplication::sendEvent(surface, &event);
  };
  for (const double bad : {-1.0, -2.0, -1.5, std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()}) {
    game_->setZoom(1);
    pinch(Qt::BeginNativeGesture, 0);
    pinch(Qt::ZoomNativeGesture, 2.0);
    ASSERT_DOUBLE_EQ(game_->currentCamera().zoom, 3) << bad;
    pinch(Qt::ZoomNativeGesture, bad);
    EXPECT_DOUBLE_EQ(game_->currentCamera().zoom, 3) << bad;
    pinch(Qt::ZoomNativeGesture, -0.5);
    EXPECT_DOUBLE_EQ(game_->currentCamera().zoom, 1.5) << bad;
    pinch(Qt::EndNativeGesture, 0);
  }
}

TEST_F(LanderCardTest, ACrawlerOnTheTerrainLeavesTheCardItsInstructions) {
  card_->show();
  game_->startCrawler(QUuid::createUuid(), model_->desktopAnimatedWallpaper(), 2);
  ASSERT_TRUE(game_->isPresentingCrawler());
  EXPECT_TRUE(button("Start landing"));
  EXPECT_FALSE(button("Retry"));
}

// The card's fixture has the application's event loop the search resumes on.
TEST_F(LanderCardTest, APlanSearchRunsOffTheMainThreadAndAPauseCancelsIt) {
  game_->startFlight(model_->desktopAnimatedWallpaper(), LanderGameSession::defaultFlight());
  auto search = game_->searchLandingPlan(std::nullopt, std::nullopt);
  EXPECT_TRUE(game_->isPlanning());
  const auto plan = QCoro::waitFor(search);
  ASSERT_TRUE(plan.has_value()) << plan.error().message;
  EXPECT_FALSE(game_->isPlanning());
  EXPECT_TRUE(game_->flyPlan(*plan));

  auto cancelled = game_->searchLandingPlan(std::nullopt, std::nullopt);
  game_->togglePause();
  EXPECT_FALSE(game_->isPlanning());
  const auto none = QCoro::waitFor(cancelled);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().kind, LanderPlanError::Kind::cancelled);
  // Nothing flies to plan while paused.
  EXPECT_EQ(QCoro::waitFor(game_->searchLandingPlan(std::nullopt, std::nullopt)).error().kind,
            LanderPlanError::Kind::unavailable);
}

TEST_F(LanderCardTest, SceneDrawsAndRunsFramesOnlyWhileSeen) {
  game_->startFlight(model_->desktopAnimatedWallpaper(), LanderGameSession::defaultFlight());
  EXPECT_FALSE(game_->isLoopRunning());
  card_->show();
  EXPECT_TRUE(game_->isLoopRunning());
  auto* scene = card_->findChild<LanderSceneView*>();
  ASSERT_TRUE(scene);
  const QImage picture = scene->grab().toImage();
  const QRgb background = picture.pixel(0, 0);
  int drawn = 0;
  for (int y = 0; y < picture.height(); y += 2) {
    for (int x = 0; x < picture.width(); x += 2) drawn += picture.pixel(x, y) != background;
  }
  // The terrain's wireframe and the lander, not an empty rectangle.
  EXPECT_GT(drawn, 200);
  card_->hide();
  EXPECT_FALSE(game_->isLoopRunning());
  // Hiding the card pauses the attempt.
  EXPECT_TRUE(game_->isPaused());
}

TEST_F(LanderCardTest, PanelsDrawTheirOwnHeaderAndRadoRedozuzHidesItsButtons) {
  model_->expandModule(DesktopModule::moonLander, false);
  DesktopExpandedModuleRoot expanded(*model_);
  expanded.resize(700, 700);
  expanded.show();
  // The lander's own view replaces the panel's title bar.
  EXPECT_FALSE(expanded.showsTitleBar());
  auto* title = headerTitle(expanded);
  ASSERT_TRUE(title);
  EXPECT_TRUE(title->isVisible());
  EXPECT_EQ(title->title(), "LUNAR LANDER");
  // Its header carries the card's own buttons: the expand button, which
  // closes the expanded lander here, and Rado Redozuz.
  auto* header = expanded.findChild<QWidget*>("landerHeader");
  ASSERT_TRUE(header);
  const auto headerButton = [&](const QString& help) -> QToolButton* {
    for (auto* button : header->findChildren<QToolButton*>())
      if (button->isVisible() && button->toolTip() == help) return button;
    return nullptr;
  };
  ASSERT_TRUE(headerButton("Open Lunar Lander in Rado Redozuz"));
  auto* close = headerButton("Close expanded Lunar Lander");
  ASSERT_TRUE(close);
  close->click();
  EXPECT_FALSE(model_->isModuleExpanded(DesktopModule::moonLander));
  model_->expandModule(DesktopModule::moonLander, false);
  // The card is 420 wide at the panel's leading edge, the rest of the row empty.
  DesktopMoonLanderModule* inPanel = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    inPanel = expanded.findChild<DesktopMoonLanderModule*>();
    return inPanel && inPanel->isVisible() && inPanel->width() == 420;
  })) << (inPanel ? inPanel->width() : -1);
  const QRect card(inPanel->mapTo(&expanded, QPoint()), inPanel->size());
  EXPECT_EQ(card.left(), 26) << "not at the leading edge inside the panel's padding";
  EXPECT_LT(card.right(), expanded.width() - 26 - 200) << "no empty space beside the card";
  // In a narrower panel it takes what there is.
  expanded.resize(420, 700);
  ASSERT_TRUE(QTest::qWaitFor([&] { return inPanel->width() == 420 - 2 * 26; })) << inPanel->width();
  // The stack's card leaves the name to the card's own title row.
  card_->show();
  EXPECT_FALSE(headerTitle(*card_)->isVisible());

  model_->showFullDesktop(DesktopModule::moonLander);
  std::unique_ptr<QWidget> full(fullDesktopModuleView(DesktopModule::moonLander, *model_, nullptr));
  full->resize(1200, 800);
  full->show();
  auto* inner = full->findChild<DesktopMoonLanderModule*>();
  ASSERT_TRUE(inner);
  for (auto* button : inner->findChildren<QToolButton*>()) {
    EXPECT_FALSE(button->isVisible() && (button->toolTip() == "Expand Lunar Lander" ||
                                         button->toolTip() == "Open Lunar Lander in Rado Redozuz"));
  }
  // The card rests in the bottom corner, over the scene.
  EXPECT_EQ(inner->parentWidget()->geometry().left(), 24);
  EXPECT_EQ(inner->parentWidget()->geometry().bottom(), 800 - 24 - 1);
  // The wallpaper draws the flight: the surface over it stays clear, also
  // with an attempt up.
  auto* start = button("Start landing");
  ASSERT_TRUE(start);
  start->click();
  ASSERT_TRUE(game_->isPresented());
  QImage shown(full->size(), QImage::Format_ARGB32_Premultiplied);
  shown.fill(Qt::transparent);
  full->render(&shown, {}, {}, QWidget::DrawChildren);
  EXPECT_EQ(qAlpha(shown.pixel(700, 300)), 0);
  EXPECT_EQ(qAlpha(shown.pixel(1100, 700)), 0);
}

// In Rado Redozuz the card's plate and words follow the desktop's look when
// it changes: a black plate under the dark look's ink, a white one under
// the light look's.
TEST_F(LanderCardTest, RadoRedozuzFollowsTheDesktopsLook) {
  model_->setUsesDarkDesktopAppearance(true);
  model_->showFullDesktop(DesktopModule::moonLander);
  std::unique_ptr<QWidget> full(fullDesktopModuleView(DesktopModule::moonLander, *model_, nullptr));
  full->resize(1200, 800);
  full->show();
  const auto plateColour = [&] {
    auto* plate = full->findChild<QWidget*>("lunarLanderCardPlate");
    EXPECT_TRUE(plate);
    QImage painted(plate->size(), QImage::Format_ARGB32);
    painted.fill(Qt::transparent);
    plate->render(&painted, {}, {}, QWidget::DrawWindowBackground);
    return QColor::fromRgba(painted.pixel(plate->width() / 2, 4));
  };
  const auto wordColour = [&] {
    auto* rule = full->findChild<QLabel*>("landerRule");
    EXPECT_TRUE(rule);
    return rule ? rule->palette().color(QPalette::WindowText) : QColor();
  };
  EXPECT_EQ(plateColour().rgb(), qRgb(0, 0, 0));
  EXPECT_EQ(wordColour().rgb(), DesktopDashboardPalette::forDarkAppearance(true).ink.rgb());
  for (const bool dark : {false, true}) {
    model_->setUsesDarkDesktopAppearance(dark);
    settled();
    ASSERT_EQ(full->findChildren<DesktopMoonLanderModule*>().size(), 1);
    EXPECT_EQ(plateColour().rgb(), dark ? qRgb(0, 0, 0) : qRgb(255, 255, 255)) << dark;
    EXPECT_EQ(wordColour().rgb(), DesktopDashboardPalette::forDarkAppearance(dark).ink.rgb()) << dark;
  }
}

// The wallpaper keeps an attempt only while some view of the module can
// clear it: closing the last one takes it off; a card left on the desktop,
// or the module opened again from the menu, keeps it.
TEST_F(LanderCardTest, ClosingTheModulesLastViewTakesItsAttemptOffTheWallpaper) {

  model_->setShowsMoonLanderModule(false);
  model_->expandModule(DesktopModule::moonLander, false);
  settled();
  start();
  model_->showFullDesktop(DesktopModule::moonLander);
  // From the menu while in Rado Redozuz: out of it and into the panel at once.
  model_->openModuleFromMenu(DesktopModule::moonLander);
  settled();
  EXPECT_TRUE(game_->isPresented());
  model_->collapseModule(DesktopModule::moonLander);
  settled();
  EXPECT_FALSE(game_->isPresented()) << "the attempt stayed on the wallpaper with no view left";

  model_->setShowsMoonLanderModule(true);
  settled();
  start();
  model_->showFullDesktop(DesktopModule::moonLander);
  settled();
  model_->exitFullDesktop();
  settled();
  EXPECT_TRUE(game_->isPresented()) << "the card on the desktop still holds it";
  model_->setShowsMoonLanderModule(false);
  settled();
  EXPECT_FALSE(game_->isPresented());
}

// A created module's crawler on the lander's terrain is that module's: the
// lander's card going off the desktop, or its Rado Redozuz closing, leaves
// it driving; a flight in its place goes with the last view.
TEST_F(LanderCardTest, ACrawlerDrivesOnWhenTheLandersViewsClose) {
  model_->setShowsMoonLanderModule(true);
  settled();
  game_->startCrawler(QUuid::createUuid(), model_->desktopAnimatedWallpaper(), 2);
  ASSERT_TRUE(game_->isPresentingCrawler());
  model_->setShowsMoonLanderModule(false);
  settled();
  EXPECT_TRUE(game_->isPresentingCrawler()) << "hiding the lander's card took the crawler off";

  model_->setShowsMoonLanderModule(true);
  model_->showFullDesktop(DesktopModule::moonLander);
  settled();
  game_->pause();
  model_->setShowsMoonLanderModule(false);
  model_->exitFullDesktop();
  settled();
  EXPECT_TRUE(game_->isPresentingCrawler()) << "closing the last view took the paused crawler off";

  model_->setShowsMoonLanderModule(true);
  settled();
  start();
  model_->setShowsMoonLanderModule(false);
  settled();
  EXPECT_FALSE(game_->isPresented());
}

// With the card on the desktop, an attempt that ended or waits paused goes
// with the expanded panel or Rado Redozuz it was played in (its ground
// would stay on the wallpaper, turning); another wallpaper animation takes
// any attempt off.
TEST_F(LanderCardTest, AnEndedOrPausedAttemptGoesWithThePanelItWasPlayedInAndAnotherAnimationTakesAnyOff) {
  model_->setShowsMoonLanderModule(true);
  settled();

  start();
  model_->showFullDesktop(DesktopModule::moonLander);
  settled();
  for (int step = 0; step < 4000 && game_->phase() == MoonLanderPhase::flight; ++step) game_->advance(0.05);
  ASSERT_NE(game_->phase(), MoonLanderPhase::flight) << "the unpowered descent never touched the ground";
  model_->exitFullDesktop();
  settled();
  EXPECT_FALSE(game_->isPresented()) << "the crashed attempt stayed on the wallpaper after Rado Redozuz closed";

  start();
  model_->expandModule(DesktopModule::moonLander, false);
  settled();
  game_->pause();
  ASSERT_TRUE(game_->isPaused());
  model_->collapseModule(DesktopModule::moonLander);
  settled();
  EXPECT_FALSE(game_->isPresented()) << "the paused attempt stayed on the wallpaper after the panel closed";

  start();
  model_->modifyDesktopAnimatedWallpaper(
      [](DesktopAnimatedWallpaperConfiguration& wallpaper) { wallpaper.animation = DesktopWallpaperAnimation::auroraVeil; });
  EXPECT_FALSE(game_->isPresented()) << "the attempt's ground stayed in place of the chosen animation";
}

// In the smallest expanded panel the scene gives way to the readouts: the
// whole card fits inside the panel's padding, so the status line lies below
// the scene, on the card, not squeezed over the dark scene.
TEST_F(LanderCardTest, TheSmallestPanelKeepsTheStatusLineOffTheScene) {
  model_->expandModule(DesktopModule::moonLander, false);
  DesktopExpandedModuleRoot expanded(*model_);
  expanded.resize(720, 520);
  expanded.show();
  auto* card = expanded.findChild<DesktopMoonLanderModule*>();
  ASSERT_TRUE(card);
  ASSERT_TRUE(button("Start landing"));
  button("Start landing")->click();
  ASSERT_TRUE(game_->isPresented());
  QCoreApplication::processEvents();
  auto* status = card->findChild<QLabel*>("landerStatus");
  auto* scene = card->findChild<LanderSceneView*>();
  ASSERT_TRUE(status && scene);
  ASSERT_TRUE(status->isVisible());
  EXPECT_FALSE(status->text().isEmpty());
  EXPECT_LE(card->minimumSizeHint().height(), 520 - 2 * 26) << "the card cannot fit the panel";
  const QRect line(status->mapTo(card, QPoint()), status->size());
  EXPECT_GT(line.top(), scene->geometry().bottom()) << "the status line lies over the scene";
}

// The heads-up block is one stack with the rule line under it: each line and
// row stands 7 from the next, its captions as tall as their lines, also in a
// panel that was narrow for a moment before it took its width.
TEST_F(LanderCardTest, TheHeadsUpItemsStandSevenApart) {
  const auto stack = [](DesktopMoonLanderModule& card) {
    auto* status = card.findChild<QLabel*>("landerStatus");
    QLayout* hud = status->parentWidget()->layout();
    const int origin = status->parentWidget()->mapTo(&card, QPoint()).y();
    std::vector<std::pair<int, int>> spans;
    for (int i = 0; i < hud->count(); ++i) {
      QLayoutItem* item = hud->itemAt(i);
      if (item->isEmpty()) continue;
      spans.emplace_back(origin + item->geometry().top(), origin + item->geometry().bottom() + 1);
    }
    const QRect rule = card.findChild<QLabel*>("landerRule")->geometry();
    spans.emplace_back(rule.top(), rule.bottom() + 1);
    return spans;
  };
  const auto expect = [&](DesktopMoonLanderModule& card, const char* seen) {
    const auto spans = stack(card);
    ASSERT_EQ(spans.size(), 9u) << seen;  // status, motion, altitude, fuel, pad, attempt, camera, hint, rule
    for (std::size_t i = 1; i < spans.size(); ++i)
      EXPECT_EQ(spans[i].first - spans[i - 1].second, 7) << seen << ": item " << i;
    const auto lines = [](const QLabel& caption) {
      return QFontMetrics(caption.font())
          .boundingRect(QRect(0, 0, caption.width(), 1000), Qt::TextWordWrap, caption.text())
          .height();
    };
    // The key hint is as tall as its lines; the camera hint's row as its
    // buttons or the hint's lines, the taller.
    const auto* hint = card.findChild<QLabel*>("landerKeyHint");
    EXPECT_EQ(hint->height(), lines(*hint)) << seen;
    const auto* orbit = card.findChild<QLabel*>("landerOrbitHint");
    int buttons = 0;
    for (auto* button : card.findChildren<QAbstractButton*>())
      if (button->isVisible() && button->geometry().center().y() == orbit->geometry().center().y())
        buttons = std::max(buttons, button->height());
    ASSERT_GT(buttons, 0) << seen;
    EXPECT_EQ(orbit->height(), std::max(buttons, lines(*orbit))) << seen;
  };
  model_->expandModule(DesktopModule::moonLander, false);
  DesktopExpandedModuleRoot expanded(*model_);
  expanded.resize(160, 520);
  expanded.show();
  auto* card = expanded.findChild<DesktopMoonLanderModule*>();
  ASSERT_TRUE(card);
  game_->startFlight(model_->desktopAnimatedWallpaper(), LanderGameSession::defaultFlight());
  settled();
  expanded.resize(720, 520);
  settled();
  ASSERT_EQ(card->width(), 420);
  expect(*card, "widened");

  DesktopExpandedModuleRoot fresh(*model_);
  fresh.resize(720, 520);
  fresh.show();
  settled();
  auto* built = fresh.findChild<DesktopMoonLanderModule*>();
  ASSERT_TRUE(built);
  expect(*built, "built wide");
  EXPECT_EQ(stack(*card), stack(*built));
}

// In the expanded panel the lander's own view casts the palette's shadow as a
// whole, in one paint pass, in either appearance and after a switch; its
// texts take no effect of their own (one on each wrapped line made the card
// taller than the panel), so the card still fits the smallest panel.
TEST_F(LanderCardTest, TheExpandedViewCastsThePalettesShadowAsAWhole) {
  model_->expandModule(DesktopModule::moonLander, false);
  DesktopExpandedModuleRoot expanded(*model_);
  expanded.resize(720, 520);
  expanded.show();
  for (const bool dark : {false, true, false}) {
    model_->setUsesDarkDesktopAppearance(dark);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* frame = expanded.findChild<QWidget*>(QStringLiteral("landerExpandedFrame"));
    ASSERT_TRUE(frame) << dark;
    const auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(frame->graphicsEffect());
    ASSERT_NE(effect, nullptr) << dark;
    EXPECT_EQ(effect->color(), DesktopDashboardPalette::forDarkAppearance(dark).shadow) << dark;
    EXPECT_EQ(effect->blurRadius(), 2);
    EXPECT_EQ(effect->offset(), QPointF(0, 1));
    for (const QWidget* inner : frame->findChildren<QWidget*>())
      EXPECT_EQ(inner->graphicsEffect(), nullptr) << inner->metaObject()->className() << " " << dark;
    const auto* card = frame->findChild<DesktopMoonLanderModule*>();
    ASSERT_TRUE(card);
    EXPECT_LE(card->minimumSizeHint().height(), 520 - 2 * 26) << dark;
  }
}

}  // namespace

namespace {

// The outlines of a path as its points, one list per subpath.
std::vector<std::vector<QPointF>> outlinesOf(const QPainterPath& path) {
  std::vector<std::vector<QPointF>> outlines;
  for (int i = 0; i < path.elementCount(); ++i) {
    const auto element = path.elementAt(i);
    if (element.isMoveTo()) outlines.emplace_back();
    outlines.back().push_back(QPointF(element.x, element.y));
  }
  return outlines;
}

TEST(LanderVehicleIcons, TheOutlinesStretchOverTheOfferedArea) {
  using Orvanta::LanderVehicle;
  EXPECT_TRUE(Orvanta::landerVehicleIconPath(LanderVehicle::lunar, {18, 18}).isEmpty());
  const struct {
    LanderVehicle vehicle;
    std::vector<std::vector<QPointF>> proportions;
  } icons[] = {
      {LanderVehicle::starship,
       {{{0.38, 0.08}, {0.62, 0.08}, {0.62, 0.86}, {0.38, 0.86}, {0.38, 0.08}},
        {{0.15, 0.22}, {0.85, 0.22}},
        {{0.44, 0.86}, {0.40, 0.98}},
        {{0.56, 0.86}, {0.60, 0.98}}}},
      {LanderVehicle::ship,
       {{{0.5, 0}, {0.64, 0.2}, {0.64, 0.94}, {0.36, 0.94}, {0.36, 0.2}, {0.5, 0}},
        {{0.36, 0.22}, {0.2, 0.34}, {0.2, 0.45}, {0.36, 0.40}},
        {{0.36, 0.66}, {0.1, 0.85}, {0.1, 0.97}, {0.36, 0.92}},
        {{0.64, 0.22}, {0.8, 0.34}, {0.8, 0.45}, {0.64, 0.40}},
        {{0.64, 0.66}, {0.9, 0.85}, {0.9, 0.97}, {0.64, 0.92}}}},
  };
  // A square keeps the proportions; a wide area stretches x alone.
  for (const QSizeF size : {QSizeF(100, 100), QSizeF(300, 50)}) {
    for (const auto& icon : icons) {
      const auto outlines = outlinesOf(Orvanta::landerVehicleIconPath(icon.vehicle, size));
      ASSERT_EQ(outlines.size(), icon.proportions.size());
      for (std::size_t k = 0; k < outlines.size(); ++k) {
        ASSERT_EQ(outlines[k].size(), icon.proportions[k].size()) << k;
        for (std::size_t p = 0; p < outlines[k].size(); ++p) {
          EXPECT_NEAR(outlines[k][p].x(), icon.proportions[k][p].x() * size.width(), 1e-9) << k << "/" << p;
          EXPECT_NEAR(outlines[k][p].y(), icon.proportions[k][p].y() * size.height(), 1e-9) << k << "/" << p;
        }
      }
      // The body closes on its first point; the plumes and flaps stay open.
      EXPECT_EQ(outlines.front().front(), outlines.front().back());
      for (std::size_t k = 1; k < outlines.size(); ++k) EXPECT_NE(outlines[k].front(), outlines[k].back());
    }
  }
}

}  // namespace

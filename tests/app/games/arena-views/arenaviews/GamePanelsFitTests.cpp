// The three games in the expanded panel at its first size, in each state a
// player meets (before a match, during it, its result; every vehicle of the
// lander, both rally lobbies): no control covers another, reaches past its
// parent or is squeezed below its least size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <optional>

#include "app/created-modules/programs/views/ModuleSceneEnvironment.h"
#include "app/games/arena-session/DivaderaSession.h"
#include "app/games/arena-views/DivaderaArenaView.h"
#include "app/games/arena-views/DivaderaCanvas.h"
#include "app/games/arena-views/DivaderaModuleViews.h"
#include "app/games/arena-views/DivaderaWorkspace.h"
#include "app/games/moon-lander/session/LanderGameSession.h"
#include "app/games/moon-lander/views/MoonLanderViews.h"
#include "app/games/rally-scene/RallyScene.h"
#include "app/games/rally-session/RallySession.h"
#include "app/games/rally-views/DesktopRadaRozevModule.h"
#include "app/games/rally-views/RallyCanvas.h"
#include "app/games/rally-views/RallyHeadsUp.h"
#include "app/games/rally-views/RallyViews.h"
#include "app/games/rally-views/RallyWorkspace.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/geometry/DesktopColumnGeometry.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/text/UtilityModuleStyle.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/kit/panels/DesktopFullDesktopRoot.h"
#include "app/kit/panels/DesktopExpandedModulePanelController.h"
#include "app/kit/panels/DesktopExpandedModuleRoot.h"
#include "app/support/EventWait.h"
#include "app/support/ManualClock.h"
#include "app/support/ModelFixture.h"
#include "app/support/WidgetLayoutFaults.h"
#include "tests/app/games/rally-session/rallysession/RallyRoom.h"

namespace {

using namespace Orvanta;

class GamePanelsFitTest : public OrvantaTest::ModelFixture {
 protected:
  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();
  OrvantaTest::RallyRoom room;
  std::shared_ptr<LanderGameSession> lander = std::make_shared<LanderGameSession>(clock);

  void SetUp() override {
    lander->setAudioFactory({});
    installDivaderaViews();
    installRallyViews();
    installMoonLanderViews(model());
  }
  void TearDown() override {
    panel_.reset();
    ModelFixture::TearDown();
  }

  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    services.makeDivaderaArena = [this]() -> std::unique_ptr<DivaderaSessionControlling> {
      return std::make_unique<DivaderaSession>(clock, room.link("host", true));
    };
    services.makeRadaRozev = [this](UserDefaults& defaults, RallySessionOptions options)
        -> std::unique_ptr<RallySessionControlling> {
      options.persistsSettings = false;
      auto session = std::make_unique<RallySession>(defaults, options, clock, room.link("rally", true),
                                                    [] { return std::int64_t{7}; });
      session->setAudioFactory({});
      return session;
    };
    auto made = std::make_unique<AppModel>(store(), std::move(services));
    made->installClock(clock);
    made->moonLander = lander;
    return made;
  }

  DesktopExpandedModuleRoot& show(DesktopModule module) {
    model().expandModule(module, false);
    panel_ = std::make_unique<DesktopExpandedModuleRoot>(model());
    panel_->resize(DesktopExpandedModulePanelController::initialSize.toSize());
    panel_->show();
    settle();
    return *panel_;
  }
  void settle() { EXPECT_TRUE(OrvantaTest::waitForPostedEvents()) << "the panel's layout did not settle"; }
  void expectFits(const char* state, QSize size = DesktopExpandedModulePanelController::initialSize.toSize()) {
    settle();
    // A window is never made smaller than its layout's least size: the
    // content must ask for no more than the panel has.
    EXPECT_TRUE(size.expandedTo(panel_->minimumSizeHint()) == size && panel_->size() == size)
        << state << ": the panel asks for " << panel_->minimumSizeHint().width() << "x"
        << panel_->minimumSizeHint().height() << " and stands " << panel_->width() << "x" << panel_->height();
    const QStringList faults = OrvantaTest::layoutFaults(*panel_);
    EXPECT_TRUE(faults.isEmpty()) << state << ":\n" << faults.join(QLatin1Char('\n')).toStdString();
  }

  std::unique_ptr<DesktopExpandedModuleRoot> panel_;
};

// The arena's panel widens to the whole workspace's least width (its
// lobby rows as on Rado Redozuz), then holds it in every state.
TEST_F(GamePanelsFitTest, TheArenaFitsBeforeDuringAndAfterAMatch) {
  show(DesktopModule::divaderaArena);
  auto& session = *dynamic_cast<DivaderaSession*>(model().divaderaArena());
  auto* arena = panel_->findChild<DivaderaArenaView*>();
  ASSERT_TRUE(arena);
  const QSize first = panel_->size();
  EXPECT_EQ(first.height(), int(DesktopExpandedModulePanelController::initialSize.height()));
  auto* workspace = panel_->findChild<DivaderaWorkspace*>();
  ASSERT_TRUE(workspace);
  const auto expectFits = [&](const char* state) {
    this->expectFits(state, first);
    EXPECT_LE(workspace->minimumSizeHint().width(), workspace->parentWidget()->width()) << state << ": the arena is cut";
  };
  expectFits("solo, before the first match");
  // The arena keeps its least height in the panel; the lobby scrolls below it.
  EXPECT_GE(arena->height(), DivaderaArenaView::minimumArenaHeight);
  // The menu lies between the top bar and the fighters' badges.
  const auto* menu = arena->findChild<DivaderaMatchPanel*>();
  ASSERT_TRUE(menu && menu->isVisible());
  EXPECT_TRUE(arena->menuArea().contains(menu->geometry())) << OrvantaTest::describedWidget(*menu).toStdString();
  // The stage lies under the whole arena, the badges over it.
  auto* stage = arena->findChild<DivaderaCanvas*>();
  ASSERT_TRUE(stage);
  EXPECT_EQ(stage->geometry(), arena->rect());
  session.choose(DivaderaMode::local);
  expectFits("local versus");
  session.start();
  double t = 10;
  for (; session.engine().elapsed < 2; t += 0.05) session.tick({}, t);
  expectFits("during a match");
  session.stop();
  expectFits("paused");
  EXPECT_TRUE(arena->menuArea().contains(menu->geometry()));
  session.setMuted(true);
  session.start();
  for (; session.running() && t < 400; t += 0.1) session.tick({}, t);
  ASSERT_TRUE(session.engine().finished);
  expectFits("the result");
  EXPECT_TRUE(arena->menuArea().contains(menu->geometry()));
}

// The lobby names its pickers in words, every hero's blurb is read whole
// at the panel's first size, and each symbol of the lobby and the match
// panel is drawn (none falls back to the unknown name's dot).
TEST_F(GamePanelsFitTest, TheArenasLobbyShowsItsWordsBlurbsAndSymbols) {
  show(DesktopModule::divaderaArena);
  auto& session = *dynamic_cast<DivaderaSession*>(model().divaderaArena());
  const auto shownLabel = [&](const QString& words) {
    for (auto* label : panel_->findChildren<QLabel*>()) {
      if (label->text() == words && label->isVisible()) return true;
    }
    return false;
  };
  EXPECT_TRUE(shownLabel(QStringLiteral("Play")));
  EXPECT_TRUE(shownLabel(QStringLiteral("Rival")));
  session.choose(DivaderaMode::local);
  settle();
  EXPECT_TRUE(shownLabel(QStringLiteral("P2")));
  EXPECT_FALSE(shownLabel(QStringLiteral("Rival")));

  const auto blurbs = panel_->findChildren<QLabel*>(QStringLiteral("divaderaBlurb"));
  ASSERT_EQ(blurbs.size(), 4);
  for (auto* blurb : blurbs) {
    SCOPED_TRACE(blurb->text().toStdString());
    EXPECT_TRUE(blurb->isVisible());
    EXPECT_LE(blurb->heightForWidth(blurb->width()), blurb->height()) << "the blurb is cut";
    EXPECT_LE(blurb->geometry().right(), blurb->parentWidget()->width());
  }

  const auto picture = [](const QString& name) {
    return symbolIcon(name, Qt::white, 24).pixmap(24, 24).toImage();
  };
  const QImage dot = picture(QStringLiteral("no.such.symbol"));
  for (const char* name : {"hare.fill", "sparkles", "bolt.fill", "leaf.fill", "crown.fill", "pause.circle", "sparkle"}) {
    EXPECT_NE(picture(QString::fromLatin1(name)), dot) << name;
  }
}

// The arena's card in a column at the largest text size: its words wrap
// inside the card instead of running past it.
TEST_F(GamePanelsFitTest, TheArenasCardKeepsItsWordsInsideAtTheLargestTextSize) {
  model().setAppFontSize(AppFontSize::extraLarge);
  auto& session = *dynamic_cast<DivaderaSession*>(model().divaderaArena());
  DesktopDivaderaModule card(model(), session, false, systemSceneEnvironment());
  // The column's width less the card frame's sides, with this machine's fonts a little narrower than the desktop's.
  const int width = int(desktopColumnWidth) - 80;
  card.resize(width, card.heightForWidth(width) > 0 ? card.heightForWidth(width) : card.sizeHint().height());
  card.show();
  settle();
  const auto labels = card.findChildren<QLabel*>();
  ASSERT_FALSE(labels.empty());
  for (auto* label : labels) {
    SCOPED_TRACE(label->text().toStdString());
    EXPECT_LE(label->geometry().right(), width - 1);
    if (label->wordWrap()) {
      EXPECT_LE(label->heightForWidth(label->width()), label->height()) << "cut at the card's foot";
    } else {
      EXPECT_LE(label->sizeHint().width(), label->width()) << "cut at the card's edge";
    }
  }
}

// The two game cards' words are in the application's scaled font at their
// layout sizes, and follow the text size in place.
TEST_F(GamePanelsFitTest, TheGameCardsWordsFollowTheTextSize) {
  DesktopRadaRozevModule rally(model(), *dynamic_cast<RallySession*>(model().radaRozev()), false);
  DesktopDivaderaModule arena(model(), *dynamic_cast<DivaderaSession*>(model().divaderaArena()), false,
                              systemSceneEnvironment());
  struct Case {
    QWidget* card;
    const char* text;
    double size;
  } cases[] = {
      {&rally, "Build a buggy. Leave your rival in the dust.", 12},
      {&rally, "Procedural downhill racing \u00b7 Solo or up to six racers", 10},
      {&arena, "Small heroes. Sky-high battles.", 12},
      {&arena, "Solo \u00b7 Local versus \u00b7 Online duel", 10},
  };
  const auto label = [](QWidget* card, const char* text) -> QLabel* {
    for (auto* found : card->findChildren<QLabel*>())
      if (found->text() == QString::fromUtf8(text)) return found;
    return nullptr;
  };
  for (const AppFontSize size : {AppFontSize::standard, AppFontSize::extraLarge}) {
    model().setAppFontSize(size);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.text);
      QLabel* shown = label(c.card, c.text);
      ASSERT_TRUE(shown);
      EXPECT_DOUBLE_EQ(shown->font().pointSizeF(), scaledFont(c.size, size, QFont::Normal).pointSizeF());
    }
  }
}

// The game cards switched between light and dark while shown take the new
// palette's ink, as cards built in that appearance: the words, and the
// rally's Rado Redozuz button.
TEST_F(GamePanelsFitTest, TheGameCardsFollowTheAppearanceInPlace) {
  auto& rallySession = *dynamic_cast<RallySession*>(model().radaRozev());
  auto& arenaSession = *dynamic_cast<DivaderaSession*>(model().divaderaArena());
  const auto looks = [](QWidget& card) {
    QStringList seen;
    for (auto* label : card.findChildren<QLabel*>())
      seen << label->text() + u' ' + label->palette().color(QPalette::WindowText).name(QColor::HexArgb);
    for (auto* button : card.findChildren<DesktopIconButton*>()) {
      const QImage drawn = button->grab().toImage();
      seen << button->systemName() + u' ' + QString::number(qHashBits(drawn.constBits(), drawn.sizeInBytes()));
    }
    return seen;
  };
  model().setUsesDarkDesktopAppearance(false);
  DesktopRadaRozevModule rally(model(), rallySession, false);
  DesktopDivaderaModule arena(model(), arenaSession, false, systemSceneEnvironment());
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    model().setUsesDarkDesktopAppearance(dark);
    const QColor ink = DesktopDashboardPalette::forDarkAppearance(dark).ink;
    DesktopRadaRozevModule freshRally(model(), rallySession, false);
    DesktopDivaderaModule freshArena(model(), arenaSession, false, systemSceneEnvironment());
    EXPECT_EQ(looks(rally), looks(freshRally));
    EXPECT_EQ(looks(arena), looks(freshArena));
    for (QWidget* card : {static_cast<QWidget*>(&rally), static_cast<QWidget*>(&arena)})
      for (auto* label : card->findChildren<QLabel*>())
        EXPECT_EQ(label->palette().color(QPalette::WindowText).rgb(), ink.rgb()) << label->text().toStdString();
  }
}

// The rally's race area keeps its least height, so the panel opens at its
// first width and its content's least height, taller than its first size;
// laid out there it squeezes nothing in any state.
TEST_F(GamePanelsFitTest, TheRallyFitsInItsLobbyAndOnline) {
  show(DesktopModule::radaRozev);
  const QSize least = DesktopExpandedModulePanelController::initialSize.toSize().expandedTo(panel_->minimumSizeHint());
  EXPECT_GT(least.height(), int(DesktopExpandedModulePanelController::initialSize.height()));
  EXPECT_GE(panel_->findChild<QWidget*>(QStringLiteral("rallyRaceArea"))->height(), 260);
  panel_->resize(least);
  settle();
  expectFits("the computer race's lobby", least);
  auto& session = *dynamic_cast<RallySession*>(model().radaRozev());
  session.startCountdown();
  expectFits("the countdown", least);
  session.stop();
  expectFits("stopped", least);
}

// In a panel a little wider than its first size, at its least height, the
// rival's badge beside the driver falls under the heads-up cards; the
// canvas hands them to the scene, which leaves it out.
TEST_F(GamePanelsFitTest, TheRallysCardsKeepTheRivalsBadgeFromUnderThem) {
  show(DesktopModule::radaRozev);
  panel_->resize(panel_->width() + 100, panel_->minimumSizeHint().height());
  settle();
  auto* canvas = panel_->findChild<RallyCanvas*>();
  auto* headsUp = panel_->findChild<RallyHeadsUpOverlay*>();
  ASSERT_TRUE(canvas && headsUp);
  ASSERT_EQ(headsUp->geometry(), canvas->geometry());
  const std::vector<QRectF> cards = headsUp->cardAreas();
  ASSERT_EQ(cards.size(), 3U) << "two racer cards and the centre card";
  EXPECT_EQ(canvas->coveredAreas(), cards);

  auto& session = *dynamic_cast<RallySession*>(model().radaRozev());
  const std::vector<Rally::RallyBody> bodies = session.displayedBodies();
  ASSERT_EQ(bodies.size(), 2U);
  const double w = canvas->width(), h = canvas->height();
  std::vector<QRectF> covered;
  for (const QRectF& card : cards) covered.emplace_back(card.x() / w, card.y() / h, card.width() / w, card.height() / h);
  Rally::RallyScene scene;
  const auto& engine = session.engine();
  scene.render(engine, 0, bodies, false, {}, false, false, 1, 0, false, false, std::nullopt, w / h);
  const auto area = scene.badgeArea(1, w / h);
  ASSERT_TRUE(area);
  EXPECT_TRUE(std::ranges::any_of(covered, [&](const QRectF& card) { return card.intersects(*area); }))
      << "the badge lies under a card at this size";
  scene.render(engine, 0, bodies, false, {}, false, false, 1, 0, false, false, std::nullopt, w / h, covered);
  EXPECT_TRUE(scene.cars()[1].badge->hidden);

  panel_->resize(panel_->size() + QSize(0, 400));
  settle();
  EXPECT_EQ(canvas->coveredAreas(), headsUp->cardAreas()) << "the cards follow the race area's size";
}

// The workspace's words take the panel's ink in both looks, the captions a
// lighter shade of it: dark words on the dark panel could not be read.
// A created race names its workspace: a long name wraps in the header
// instead of widening the workspace past its window before the first race.
TEST_F(GamePanelsFitTest, ACreatedRacesNameNeverWidensItsWorkspace) {
  auto& session = *dynamic_cast<RallySession*>(model().radaRozev());
  const int plainWidth = RallyWorkspace(session, QStringLiteral("RADA ROZEV"), clock, systemSceneEnvironment())
                             .minimumSizeHint()
                             .width();
  RallyWorkspace named(session, QStringLiteral("CANYON THUNDER DOWNHILL CHAMPIONSHIP"), clock, systemSceneEnvironment());
  EXPECT_LE(named.minimumSizeHint().width(), plainWidth);
  named.resize(plainWidth, 480);
  named.show();
  settle();
  const QStringList faults = OrvantaTest::layoutFaults(named);
  EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST_F(GamePanelsFitTest, TheRallysWordsTakeThePanelsInk) {
  for (const bool dark : {true, false}) {
    model().setUsesDarkDesktopAppearance(dark);
    show(DesktopModule::radaRozev);
    const QColor ink = DesktopDashboardPalette::forDarkAppearance(dark).ink;
    for (const char* name : {"rallyTitle", "rallyKeyHelp", "rallyRaceType"}) {
      auto* label = panel_->findChild<QLabel*>(QLatin1String(name));
      ASSERT_TRUE(label) << name;
      const QColor shown = label->palette().color(QPalette::WindowText);
      EXPECT_EQ(shown.rgb(), ink.rgb()) << name << (dark ? " dark" : " light");
    }
  }
}

// Rado Redozuz's options and window controls stand out from the rally
// view's ground, which follows the measured backdrop where it is known (a
// light look over a desktop without a compositor stands on black), at rest
// and under the pointer, also after a switch while shown.
TEST_F(GamePanelsFitTest, TheRallysHeaderControlsStandOutFromItsGround) {
  model().showFullDesktop(DesktopModule::radaRozev);
  DesktopFullDesktopRoot root(model());
  root.resize(1200, 800);
  root.show();
  settle();
  auto* view = root.findChild<QWidget*>(QStringLiteral("fullDesktopRally"));
  auto* controls = view ? view->findChild<ModulePresentationControls*>() : nullptr;
  ASSERT_TRUE(view && controls);
  const struct {
    const char* name;
    bool dark;
    std::optional<bool> backdropIsDark;
  } looks[] = {{"light on a dark backdrop", false, true},
               {"light", false, std::nullopt},
               {"dark", true, std::nullopt},
               {"dark on a light backdrop", true, false},
               {"light on a dark backdrop again", false, true}};
  for (const auto& look : looks) {
    SCOPED_TRACE(look.name);
    model().setUsesDarkDesktopAppearance(look.dark);
    model().setDesktopBackdropIsDark(look.backdropIsDark);
    settle();
    const QColor ground = view->grab(QRect(4, 4, 1, 1)).toImage().pixelColor(0, 0);
    const auto onGround = [&](const QColor& ink) {
      const double a = ink.alphaF();
      return QColor::fromRgbF(ink.redF() * a + ground.redF() * (1 - a), ink.greenF() * a + ground.greenF() * (1 - a),
                              ink.blueF() * a + ground.blueF() * (1 - a));
    };
    const auto buttons = controls->findChildren<DesktopIconButton*>();
    ASSERT_FALSE(buttons.isEmpty());
    for (const DesktopIconButton* button : buttons) {
      if (!button->isVisibleTo(controls)) continue;
      for (const QColor& ink : {button->tints().resting, button->tints().hovered})
        EXPECT_GT(std::abs(onGround(ink).lightnessF() - ground.lightnessF()), 0.4)
            << button->systemName().toStdString() << " in " << ink.name(QColor::HexArgb).toStdString() << " on "
            << ground.name().toStdString();
    }
  }
}

// In the expanded panel the arena's own words take the panel's ink in both
// looks, the quiet ones at the secondary strength; the match panel's stay
// white on its plate over the arena.
TEST_F(GamePanelsFitTest, TheArenasWordsTakeThePanelsInk) {
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    model().setUsesDarkDesktopAppearance(dark);
    show(DesktopModule::divaderaArena);
    const QColor ink = DesktopDashboardPalette::forDarkAppearance(dark).ink;
    const auto inkOf = [&](const QString& text) -> std::optional<QColor> {
      for (auto* label : panel_->findChildren<QLabel*>())
        if (label->text() == text) return label->palette().color(label->foregroundRole());
      return std::nullopt;
    };
    const struct {
      const char* text;
      QColor ink;
    } words[] = {
        {"DIVADERA", ink},
        {"Stage", ink},
        {"Play", ink},
        {"Rival", ink},
        {"KITSU", ink},
        {"Quick paws \u00b7 balanced", withOpacity(ink, 150.0 / 255)},
        {"Small heroes. Sky-high battles.", withOpacity(ink, 150.0 / 255)},
        {"THE SKY IS YOUR ARENA", Qt::white},
    };
    for (const auto& word : words) {
      const auto shown = inkOf(QString::fromUtf8(word.text));
      ASSERT_TRUE(shown) << word.text;
      EXPECT_EQ(shown->rgba(), word.ink.rgba()) << word.text;
    }
  }
}

// On Rado Redozuz, which no text size rebuilds, both games' words and
// controls follow a change of it in place, at their layout sizes.
TEST_F(GamePanelsFitTest, TheWorkspacesWordsFollowTheTextSizeInPlace) {
  for (const DesktopModule module : {DesktopModule::divaderaArena, DesktopModule::radaRozev}) {
    SCOPED_TRACE(rawValueString(module).toStdString());
    model().setAppFontSize(AppFontSize::standard);
    model().showFullDesktop(module);
    DesktopFullDesktopRoot root(model());
    root.resize(1400, 900);
    root.show();
    settle();
    const auto named = [&](const char* text) -> QWidget* {
      for (auto* label : root.findChildren<QLabel*>())
        if (label->text() == QString::fromUtf8(text) || label->objectName() == QLatin1String(text)) return label;
      return root.findChild<QWidget*>(QLatin1String(text));
    };
    const std::vector<std::pair<const char*, double>> words =
        module == DesktopModule::radaRozev
            ? std::vector<std::pair<const char*, double>>{{"rallyTitle", 22}, {"rallyRaceType", 10}, {"rallyKeyHelp", 10}}
            : std::vector<std::pair<const char*, double>>{
                  {"Stage", 10}, {"KITSU", 13}, {"divaderaLegend", 10}, {"THE SKY IS YOUR ARENA", 22}};
    const char* control = module == DesktopModule::radaRozev ? "rallyStage" : "divaderaStage";
    QWidget* picker = named(control);
    ASSERT_TRUE(picker);
    const double pickerAtStandard = picker->font().pointSizeF();
    // The pixels of the hero's own tint inside a fighter card's avatar: its symbol.
    const auto avatarInk = [&] {
      auto* card = root.findChild<QWidget*>(QStringLiteral("divaderaFighter_Kitsu"));
      if (!card) return 0;
      const QImage picture = card->grab().toImage().convertToFormat(QImage::Format_ARGB32);
      const QColor tint(0xFF, 0xAD, 0x54);
      int pixels = 0;
      for (int y = (card->height() - 42) / 2; y < (card->height() + 42) / 2; ++y) {
        for (int x = 11; x < 53; ++x) {
          const QColor c = picture.pixelColor(x, y);
          pixels += std::abs(c.red() - tint.red()) + std::abs(c.green() - tint.green()) + std::abs(c.blue() - tint.blue()) < 40;
        }
      }
      return pixels;
    };
    const int avatarAtStandard = avatarInk();
    for (const AppFontSize size : {AppFontSize::extraLarge, AppFontSize::small}) {
      model().setAppFontSize(size);
      settle();
      for (const auto& [text, points] : words) {
        QWidget* shown = named(text);
        ASSERT_TRUE(shown) << text;
        EXPECT_NEAR(shown->font().pointSizeF(), scaledFont(points, size, QFont::Normal).pointSizeF(), 0.01) << text;
      }
      EXPECT_NEAR(picker->font().pointSizeF(), pickerAtStandard * scale(size), 0.01) << control;
      if (module == DesktopModule::divaderaArena) {
        // The arena's title art keeps its fixed sizes.
        QWidget* title = named("DIVADERA");
        ASSERT_TRUE(title);
        EXPECT_NEAR(title->font().pointSizeF(), fixedFont(30, QFont::Black).pointSizeF(), 0.01);
        // The fighter's symbol grows and shrinks with the card's words.
        EXPECT_GT(avatarAtStandard, 40);
        if (size == AppFontSize::extraLarge) EXPECT_GT(avatarInk(), avatarAtStandard * 1.4);
        if (size == AppFontSize::small) EXPECT_LT(avatarInk(), avatarAtStandard * 0.95);
        // The match panel's symbol grows with its title, and its button stays a capsule.
        auto* menu = root.findChild<DivaderaMatchPanel*>();
        ASSERT_TRUE(menu);
        auto* icon = menu->findChild<QLabel*>();
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->pixmap().width(), scaledSymbolSide(30, scale(size)));
        auto* start = menu->findChild<QPushButton*>(QStringLiteral("divaderaPrimaryButton"));
        ASSERT_TRUE(start);
        EXPECT_EQ(menu->capsuleRadius(), start->height() / 2);
        EXPECT_FALSE(start->styleSheet().contains(QStringLiteral("bold")));
        // The pickers measure themselves at the new size, as fresh ones would.
        for (auto* box : root.findChildren<QComboBox*>()) {
          if (!box->objectName().startsWith(QLatin1String("divadera"))) continue;
          QComboBox fresh;
          fresh.setFont(box->font());
          for (int i = 0; i < box->count(); ++i) fresh.addItem(box->itemText(i));
          EXPECT_EQ(box->minimumSizeHint(), fresh.minimumSizeHint()) << box->objectName().toStdString();
        }
      }
      // The match panel takes the room its words need at the new size.
      if (auto* menu = root.findChild<DivaderaMatchPanel*>()) {
        const QStringList faults = OrvantaTest::layoutFaults(*menu);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(menu->size(), menu->sizeHint().expandedTo(QSize(360, 0)));
      }
      // A popup opened now is laid out at the new size: no paragraph cut.
      if (auto* help = root.findChild<QPushButton*>(QStringLiteral("divaderaHowtoplay"))) {
        help->click();
        settle();
        auto* popup = root.findChild<QWidget*>(QStringLiteral("divaderaPopup"));
        ASSERT_TRUE(popup && popup->isVisible());
        for (auto* paragraph : popup->findChildren<QLabel*>()) {
          if (paragraph->wordWrap())
            EXPECT_LE(paragraph->heightForWidth(paragraph->width()), paragraph->height())
                << paragraph->text().left(40).toStdString();
        }
        // The headline's 13 points.
        EXPECT_NEAR(popup->findChild<QLabel*>()->font().pointSizeF(), scaledFont(13, size, QFont::Bold).pointSizeF(), 0.01);
        popup->close();
      }
    }
    model().exitFullDesktop();
  }
}

// Rado Redozuz draws the arena's night in both looks: its options and its
// way out are light on it, not the light desktop's dark ink.
TEST_F(GamePanelsFitTest, TheArenasRadoRedozuzOptionsAreLightOnItsNight) {
  for (const bool dark : {true, false}) {
    model().setUsesDarkDesktopAppearance(dark);
    model().showFullDesktop(DesktopModule::divaderaArena);
    std::unique_ptr<QWidget> view(fullDesktopModuleView(DesktopModule::divaderaArena, model(), nullptr));
    ASSERT_TRUE(dynamic_cast<FullDesktopDivaderaView*>(view.get()));
    const auto buttons = view->findChild<ModulePresentationControls*>()->findChildren<DesktopIconButton*>();
    ASSERT_FALSE(buttons.isEmpty());
    for (auto* button : buttons)
      EXPECT_GT(button->tints().resting.lightnessF(), 0.5) << button->toolTip().toStdString() << (dark ? " dark" : " light");
    model().exitFullDesktop();
  }
}

TEST_F(GamePanelsFitTest, TheLanderFitsWithEveryVehicle) {
  show(DesktopModule::moonLander);
  for (LanderVehicle vehicle : {LanderVehicle::lunar, LanderVehicle::starship, LanderVehicle::ship}) {
    lander->setVehicle(vehicle);
    expectFits(std::string(rawValue(vehicle)).c_str());
    for (auto* button : panel_->findChildren<QPushButton*>()) {
      if (button->text() == QStringLiteral("Start landing") && button->isVisible()) button->click();
    }
    expectFits("flying");
  }
}

}  // namespace

// The arena's views offscreen: the words and numbers of the display, the
// match panel's states, the lobby's writes, and the drawing surface's loop
// between two surfaces, its rates, pauses and keys, on a hand-driven clock.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTranslator>

#include <cmath>

#include "app/created-modules/programs/views/ModuleSceneEnvironment.h"
#include "app/games/arena-session/DivaderaSession.h"
#include "app/games/arena-views/DivaderaArenaView.h"
#include "app/games/arena-views/DivaderaCanvas.h"
#include "app/games/arena-views/DivaderaPresentation.h"
#include "app/games/arena-views/DivaderaWorkspace.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/support/ManualClock.h"
#include "tests/app/support/EventWait.h"
#include "core/JSONWriter.h"
#include "tests/app/games/rally-session/rallysession/RallyRoom.h"

namespace {

using namespace Orvanta;
using namespace Orvanta::Arena;
using OrvantaTest::ManualClock;
using OrvantaTest::RallyRoom;
using Thermal = KestrelwoodCore::SystemThermalState;

class ArenaTestEnvironment : public ModuleSceneEnvironment {
 public:
  bool key = true, reduce = false;
  Thermal thermal = Thermal::nominal;
  bool isKeyWindow(const QWidget&) const override { return key; }
  Thermal thermalState() const override { return thermal; }
  bool reducesMotion() const override { return reduce; }
  void changeThermal(Thermal now) {
    thermal = now;
    Q_EMIT thermalStateChanged();
  }
  void changeMotion(bool now) {
    reduce = now;
    Q_EMIT reducesMotionChanged();
  }
  void suspend() { Q_EMIT suspended(); }
};

// The application's environment tells the windows that lose and gain the focus.
class FocusFollowingEnvironment final : public ArenaTestEnvironment {
 public:
  FocusFollowingEnvironment() {
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
      if (old) Q_EMIT keyWindowChanged(old->window());
    });
  }
};

TEST(ArenaPresentation, ClockCountdownDamageAndTags) {
  const std::vector<std::pair<double, QString>> clocks{
      {180, "3:00"}, {65.9, "1:05"}, {9.99, "0:09"}, {0, "0:00"}, {-4, "0:00"}, {NAN, "0:00"}, {1e300, "16666666:40"}};
  for (const auto& [remaining, shown] : clocks) EXPECT_EQ(matchClockText(remaining), shown) << remaining;
  EXPECT_EQ(countdownNumber(2.01), 3);
  EXPECT_EQ(countdownNumber(1.0), 1);
  EXPECT_EQ(countdownNumber(0.2), 1);
  EXPECT_EQ(countdownNumber(NAN), 0);
  DivaderaFighter f;
  const std::vector<std::pair<double, QString>> damages{
      {0, "0%"}, {42.9, "42%"}, {90.5, "90%"}, {NAN, "-1000000000%"}, {1e300, "1000000000%"}, {-1e300, "-1000000000%"}};
  for (const auto& [damage, shown] : damages) {
    f.damage = damage;
    EXPECT_EQ(damageText(f), shown) << damage;
  }
  const QColor red = QColor::fromRgbF(1.0f, 0.49f, 0.48f);
  for (const int stocks : {2, 0}) {
    f.stocks = stocks;
    f.damage = 90;
    EXPECT_EQ(damageColor(f), QColor(Qt::white)) << stocks;
    f.damage = 90.5;
    EXPECT_EQ(damageColor(f), red) << "also once out: " << stocks;
  }
  EXPECT_EQ(damageText(f), "OUT");
  EXPECT_EQ(roleTag(DivaderaMode::local, 0, 1), "P2");
  EXPECT_EQ(roleTag(DivaderaMode::local, 0, 2), "CPU");
  EXPECT_EQ(roleTag(DivaderaMode::computer, 0, 0), "YOU");
  EXPECT_EQ(roleTag(DivaderaMode::online, 1, 0), "RIVAL");
  EXPECT_EQ(roleTag(DivaderaMode::online, 1, 1), "YOU");
  EXPECT_EQ(stageCaption(DivaderaStage::grove), "02 / MOONLIT GROVE");
  EXPECT_EQ(slotColor(5), slotColor(1));
}

class ArenaViewsTest : public ::testing::Test {
 protected:
  void SetUp() override { session = std::make_unique<DivaderaSession>(clock, room.link("host", true)); }
  std::unique_ptr<DivaderaCanvas> canvas(bool enabled) {
    auto made = std::make_unique<DivaderaCanvas>(*session, clock, environment, enabled);
    made->resize(400, 300);
    return made;
  }
  static void key(QWidget& target, QEvent::Type type, int qtKey, bool repeat = false) {
    QKeyEvent event(type, qtKey, Qt::NoModifier, 0, 0, 0, QString(), repeat);
    QApplication::sendEvent(&target, &event);
  }

  RallyRoom room;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<ArenaTestEnvironment> environment = std::make_shared<ArenaTestEnvironment>();
  std::unique_ptr<DivaderaSession> session;
};

TEST_F(ArenaViewsTest, TheMatchPanelFollowsTheMatch) {
  DivaderaMatchPanel panel(*session);
  EXPECT_EQ(panel.titleText(), "THE SKY IS YOUR ARENA");
  EXPECT_EQ(panel.buttonText(), "Start battle");
  EXPECT_TRUE(panel.buttonEnabled());
  panel.press();
  EXPECT_TRUE(session->running());
  session->tick({}, 10);
  session->tick({}, 10.1);
  session->tick({}, 10.2);  // countdown only: no elapsed yet
  for (double t = 10.3; session->engine().elapsed == 0; t += 0.1) session->tick({}, t);
  session->stop();
  panel.refresh();
  EXPECT_EQ(panel.titleText(), "TAKE A BREATHER");
  EXPECT_EQ(panel.buttonText(), "Resume battle");
  session->setMuted(true);
  panel.press();
  for (double t = 20; session->running() && t < 400; t += 0.1) session->tick({}, t);
  ASSERT_TRUE(session->engine().finished);
  panel.refresh();
  EXPECT_EQ(panel.titleText(), session->notice());
  EXPECT_EQ(panel.buttonText(), "Rematch");
  panel.press();  // a fresh match goes straight into its countdown
  EXPECT_TRUE(session->running());
  EXPECT_EQ(session->engine().remaining, 180);
}

TEST_F(ArenaViewsTest, TheGuestsPanelOffersReadyOnly) {
  auto link = room.link("guest", false);
  auto* guestLink = link.get();
  DivaderaSession guest(clock, std::move(link));
  guest.join(QStringLiteral("https://relay.example/join/x"));
  DivaderaMatchPanel panel(guest);
  EXPECT_EQ(panel.buttonText(), "Ready");
  EXPECT_TRUE(panel.buttonEnabled());
  // The prominent bordered button: the scheme's highlight under the words that read on it.
  auto* ready = panel.findChild<QPushButton*>();
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->palette().color(QPalette::Active, QPalette::Button),
            ready->palette().color(QPalette::Active, QPalette::Highlight));
  EXPECT_EQ(ready->palette().color(QPalette::Active, QPalette::ButtonText),
            inkOnFill(ready->palette().color(QPalette::Active, QPalette::Highlight)));
  EXPECT_TRUE(ready->styleSheet().isEmpty());
  panel.press();  // no host state yet: nothing to ready for
  EXPECT_EQ(panel.buttonText(), "Ready");
  session->host();
  guestLink->deliver("host", "world", KestrelwoodCore::writeJSON(encode(session->engine().snapshot())).value());
  panel.press();
  EXPECT_EQ(panel.buttonText(), "Ready · waiting for host");
  panel.press();
  EXPECT_EQ(panel.buttonText(), "Ready");
  guestLink->connected = false;
  panel.refresh();
  EXPECT_FALSE(panel.buttonEnabled());
  room.forget(guestLink);
}

// Each fighter card is a button: Tab reaches it, Space chooses it, and
// assistive tools see one button named by its name and blurb, whose press
// chooses too. The pickers carry the names their titles show.
TEST_F(ArenaViewsTest, FighterCardsAreButtonsAndThePickersAreNamed) {
  DivaderaWorkspace workspace(*session, clock, environment);
  workspace.show();
  auto* fox = workspace.findChild<QAbstractButton*>(QStringLiteral("divaderaFighter_Kitsu"));
  auto* moth = workspace.findChild<QAbstractButton*>(QStringLiteral("divaderaFighter_Luma"));
  ASSERT_TRUE(fox && moth);
  EXPECT_EQ(fox->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
  QAccessibleInterface* card = QAccessible::queryAccessibleInterface(moth);
  EXPECT_EQ(card->role(), QAccessible::Button);
  EXPECT_TRUE(card->text(QAccessible::Name).startsWith(QStringLiteral("Luma, "))) << card->text(QAccessible::Name).toStdString();
  EXPECT_GT(card->text(QAccessible::Name).size(), 8);
  for (int i = 0; i < card->childCount(); ++i) EXPECT_TRUE(card->child(i)->state().invisible) << i;
  card->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(OrvantaTest::waitUntil([&] { return session->hero() == DivaderaHero::moth; }));
  fox->setFocus(Qt::TabFocusReason);
  QTest::keyClick(fox, Qt::Key_Space);
  EXPECT_EQ(session->hero(), DivaderaHero::fox);
  // Only the primary button chooses.
  QTest::mouseClick(moth, Qt::RightButton);
  EXPECT_EQ(session->hero(), DivaderaHero::fox);
  QTest::mouseClick(moth, Qt::LeftButton);
  EXPECT_EQ(session->hero(), DivaderaHero::moth);

  // Named, and labelled by the title beside each (the relation a reader
  // on Linux names a picker by).
  for (const auto& [name, spoken] : {std::pair{"divaderaStage", "Stage"}, std::pair{"divaderaMode", "Play"}}) {
    auto* picker = workspace.findChild<QComboBox*>(QString::fromLatin1(name));
    ASSERT_TRUE(picker) << name;
    EXPECT_EQ(picker->accessibleName(), QString::fromLatin1(spoken));
    const auto labels = QAccessible::queryAccessibleInterface(picker)->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1) << name;
    EXPECT_EQ(labels.front().first->text(QAccessible::Name), QString::fromLatin1(spoken));
  }
}

// The key legend: the two-player text only in Local versus, word for word.
TEST_F(ArenaViewsTest, TheLegendNamesBothKeySetsOnlyInLocalVersus) {
  DivaderaWorkspace workspace(*session, clock, environment);
  const auto legend = [&] {
    for (auto* label : workspace.findChildren<QLabel*>())
      if (label->text().contains(QStringLiteral("Space jump"))) return label->text();
    return QString();
  };
  EXPECT_EQ(legend(), QStringLiteral("WASD move / aim · Space jump · J strike · K special · L shield · R roll · P pause"));
  session->choose(DivaderaMode::local);
  QApplication::processEvents();
  EXPECT_EQ(legend(), QStringLiteral("P1 WASD aim · Space jump · J strike · K special   |   P2 arrows aim · / jump · N "
                                     "strike · M special · , shield · . roll"));
  session->choose(DivaderaMode::computer);
  QApplication::processEvents();
  EXPECT_TRUE(legend().startsWith(QStringLiteral("WASD move")));
}

// The move guide's tab picker is one named control; each tab lists its moves.
TEST_F(ArenaViewsTest, TheMoveGuidesTabsAreOneNamedPicker) {
  DivaderaWorkspace workspace(*session, clock, environment);
  QPushButton* moves = nullptr;
  for (auto* button : workspace.findChildren<QPushButton*>())
    if (button->text() == QStringLiteral("Moves")) moves = button;
  ASSERT_TRUE(moves);
  moves->click();
  auto* picker = workspace.findChild<QWidget*>(QStringLiteral("divaderaMoveType"));
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->accessibleName(), QStringLiteral("Move type"));
  const auto tabs = picker->findChildren<QPushButton*>();
  ASSERT_EQ(tabs.size(), 3);
  EXPECT_EQ(tabs[0]->text(), QStringLiteral("Ground"));
  EXPECT_EQ(tabs[1]->text(), QStringLiteral("Air"));
  EXPECT_EQ(tabs[2]->text(), QStringLiteral("Specials"));
  auto* guide = picker->parentWidget();
  const auto rows = [guide](const QString& prefix) {
    int n = 0;
    for (auto* label : guide->findChildren<QLabel*>())
      if (label->text().startsWith(prefix)) ++n;
    return n;
  };
  EXPECT_TRUE(tabs[0]->isChecked());
  EXPECT_EQ(rows(QStringLiteral("J · ")), 4);
  // The popup stays as tall as its words on every tab: no row cut off.
  QWidget* popup = guide->window();
  const auto wholeHeight = [guide, popup] {
    return guide->heightForWidth(guide->width()) + popup->contentsMargins().top() + popup->contentsMargins().bottom();
  };
  EXPECT_EQ(popup->height(), wholeHeight());
  const int groundHeight = popup->height();
  tabs[1]->click();
  QApplication::processEvents();
  EXPECT_EQ(rows(QStringLiteral("J · ")), 5);
  EXPECT_EQ(popup->height(), wholeHeight());
  EXPECT_GT(popup->height(), groundHeight);
  tabs[2]->click();
  QApplication::processEvents();
  EXPECT_EQ(rows(QStringLiteral("K · ")), 4);
  EXPECT_EQ(rows(QStringLiteral("J · ")), 0);
  EXPECT_EQ(popup->height(), wholeHeight());
}

// The open guide follows the session's hero: its title, names and caption.
TEST_F(ArenaViewsTest, TheOpenMoveGuideFollowsTheHero) {
  DivaderaWorkspace workspace(*session, clock, environment);
  session->setHero(DivaderaHero::moth);
  for (auto* button : workspace.findChildren<QPushButton*>())
    if (button->accessibleName() == QStringLiteral("Moves")) button->click();
  auto* popup = workspace.findChild<QFrame*>(QStringLiteral("divaderaPopup"));
  ASSERT_TRUE(popup);
  for (auto* tab : popup->findChildren<QPushButton*>())
    if (tab->text() == QStringLiteral("Specials")) tab->click();
  const auto texts = [popup] {
    QStringList all;
    for (auto* label : popup->findChildren<QLabel*>()) all << label->text();
    return all;
  };
  EXPECT_TRUE(texts().contains(QStringLiteral("Luma · Moves")));
  EXPECT_TRUE(texts().contains(QStringLiteral("K · Seeking moon")));
  session->setHero(DivaderaHero::golem);
  const QStringList now = texts();
  EXPECT_TRUE(now.contains(QStringLiteral("Moss · Moves"))) << now.join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(now.contains(QStringLiteral("K · Boulder toss")));
  EXPECT_FALSE(now.contains(QStringLiteral("K · Seeking moon")));
  EXPECT_EQ(now.filter(QStringLiteral("Boulders follow an arc.")).size(), 1);
  EXPECT_TRUE(now.filter(QStringLiteral("Seeking moon tracks")).isEmpty());
  // Still on the tab the player chose.
  EXPECT_EQ(now.filter(QStringLiteral("K · ")).size(), 4);
  delete popup;
}

// Each popup's words in their text styles (layout points at the Standard
// size): title 2, headline, callout and caption.
TEST_F(ArenaViewsTest, ThePopupsWordsTakeTheirTextStyles) {
  DivaderaWorkspace workspace(*session, clock, environment);
  struct Case {
    const char* button;
    const char* text;
    double points;
    QFont::Weight weight;
  };
  const Case cases[] = {
      {"Moves", "Kitsu · Moves", 17, QFont::Bold},
      {"Moves", "Hold a direction", 10, QFont::Normal},
      {"Moves", "Crouching", 10, QFont::Bold},
      {"Moves", "J · Low tail sweep", 12, QFont::Normal},
      {"Moves", "Hold S to crouch", 10, QFont::Normal},
      {"Moves", "Mirror flame counters", 10, QFont::Normal},
      {"How to play", "A little courage.", 13, QFont::Bold},
      {"How to play", "Damage makes you fly", 12, QFont::Normal},
      {"How to play", "Local player two", 12, QFont::Normal},
      {"Invite a friend", "A duel across the sky", 13, QFont::Bold},
      {"Invite a friend", "Private two-player", 10, QFont::Normal},
  };
  for (const Case& each : cases) {
    for (auto* button : workspace.findChildren<QPushButton*>())
      if (button->accessibleName() == QString::fromUtf8(each.button)) button->click();
    auto* popup = workspace.findChild<QFrame*>(QStringLiteral("divaderaPopup"));
    ASSERT_TRUE(popup) << each.button;
    const QLabel* found = nullptr;
    for (auto* label : popup->findChildren<QLabel*>())
      if (label->text().startsWith(QString::fromUtf8(each.text))) found = label;
    ASSERT_TRUE(found) << each.text;
    EXPECT_NEAR(found->font().pointSizeF(), fixedFont(each.points, each.weight).pointSizeF(), 0.01) << each.text;
    EXPECT_EQ(found->font().weight(), each.weight) << each.text;
    delete popup;
  }
}

// The popups take the desktop's palette of the workspace's appearance (its
// ink: dark on the light desktop, light on the dark one and on Rado
// Redozuz's night), also when it changes while one is open.
TEST_F(ArenaViewsTest, ThePopupsTakeTheDesktopsPaletteOfTheWorkspace) {
  DivaderaWorkspace workspace(*session, clock, environment);
  const auto ink = [&](bool dark) {
    QPalette palette = workspace.palette();
    palette.setColor(QPalette::WindowText, DesktopDashboardPalette::forDarkAppearance(dark).ink);
    workspace.setPalette(palette);
  };
  ink(false);
  for (auto* button : workspace.findChildren<QPushButton*>())
    if (button->accessibleName() == QStringLiteral("Moves")) button->click();
  auto* popup = workspace.findChild<QFrame*>(QStringLiteral("divaderaPopup"));
  ASSERT_TRUE(popup);
  for (const bool dark : {false, true, false}) {
    ink(dark);
    const auto& desktop = DesktopDashboardPalette::forDarkAppearance(dark);
    const QImage picture = popup->grab().toImage();
    EXPECT_EQ(picture.pixelColor(4, picture.height() - 4), desktop.surface) << dark;
    // Every word in the ink, the quiet ones at its secondary strength, the
    // specials in the accent; the move rows too.
    int rowWords = 0;
    for (auto* label : popup->findChildren<QLabel*>()) {
      if (label->text().isEmpty()) continue;
      const QColor shown = label->palette().color(QPalette::WindowText);
      EXPECT_EQ(QColor(shown.rgb()), QColor(desktop.ink.rgb())) << label->text().left(20).toStdString();
      if (label->parentWidget()->objectName() == QStringLiteral("divaderaMoveRow")) {
        ++rowWords;
        EXPECT_EQ(shown.alpha(), 255) << label->text().toStdString();
        // Drawn so: some of its pixels are the ink itself.
        const QImage words = label->grab().toImage();
        bool inked = false;
        for (int y = 0; y < words.height() && !inked; ++y)
          for (int x = 0; x < words.width() && !inked; ++x)
            inked = std::abs(words.pixelColor(x, y).lightness() - desktop.ink.lightness()) < 30;
        EXPECT_TRUE(inked) << label->text().toStdString();
      }
    }
    EXPECT_EQ(rowWords, 8);
  }
  delete popup;
}

// The computer stepper's arrows are drawn in its face's text colour, not in
// the panel's ink around it, also after the panel's colours change; its
// face is that of the appearance the panel's ink shows.
TEST_F(ArenaViewsTest, TheSteppersArrowsTakeItsFacesTextColour) {
  QWidget panel;
  const auto paint = [&panel](const QColor& ink, const QColor& face) {
    QPalette colours = panel.palette();
    colours.setColor(QPalette::WindowText, ink);
    colours.setColor(QPalette::ButtonText, face);
    panel.setPalette(colours);
  };
  paint(Qt::white, Qt::black);
  auto* workspace = new DivaderaWorkspace(*session, clock, environment, &panel);
  for (const QColor& face : {QColor(Qt::black), QColor(Qt::white)}) {
    paint(face == Qt::black ? Qt::white : Qt::black, face);
    const QPalette stepper = workspace->computerStepper().palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      EXPECT_EQ(stepper.color(group, QPalette::WindowText), stepper.color(group, QPalette::ButtonText)) << group;
    // A dark face under light ink, a light one under dark ink.
    EXPECT_EQ(stepper.color(QPalette::Button).lightnessF() < 0.5, face == Qt::black);
  }
}

// The help's headline and paragraphs and the fighters' captions are looked
// up as translations, the English text the key.
TEST_F(ArenaViewsTest, TheHelpAndTheFighterCaptionsAreTranslated) {
  class Marking final : public QTranslator {
   public:
    QString translate(const char*, const char* source, const char*, int) const override {
      return QStringLiteral("«") + QString::fromUtf8(source) + QStringLiteral("»");
    }
    bool isEmpty() const override { return false; }
  } marking;
  QCoreApplication::installTranslator(&marking);
  DivaderaWorkspace workspace(*session, clock, environment);
  const auto popupTexts = [&](const QString& button) {
    for (auto* b : workspace.findChildren<QPushButton*>())
      if (b->accessibleName() == button) b->click();
    QStringList texts;
    for (auto* popup : workspace.findChildren<QFrame*>(QStringLiteral("divaderaPopup"))) {
      for (auto* label : popup->findChildren<QLabel*>())
        if (!label->text().isEmpty()) texts << label->text();
      delete popup;
    }
    return texts;
  };
  const QStringList help = popupTexts(QStringLiteral("How to play"));
  EXPECT_EQ(help.size(), 6);
  for (const QString& text : help) EXPECT_TRUE(text.startsWith(u'«')) << text.toStdString();
  EXPECT_TRUE(help.contains(QStringLiteral("«A little courage. A little air control.»")));
  const QStringList moves = popupTexts(QStringLiteral("Moves"));
  EXPECT_TRUE(moves.contains(QStringLiteral("«Mirror flame counters one close hit; it also absorbs a projectile. Ember rush "
                                            "carries you forward.»")))
      << moves.join(QStringLiteral(" | ")).toStdString();
  QCoreApplication::removeTranslator(&marking);
}

// The arena sits in a rounded frame: its corners show what lies behind it,
// the stage goes on inside them.
TEST_F(ArenaViewsTest, TheArenaIsDrawnInsideItsRoundedFrame) {
  DivaderaArenaView arena(*session, clock, environment);
  arena.resize(700, 460);
  const QImage picture = arena.grab().toImage();
  const QColor behind = arena.palette().color(QPalette::Window);
  EXPECT_EQ(picture.pixelColor(1, 1), behind);
  EXPECT_EQ(picture.pixelColor(picture.width() - 2, 1), behind);
  EXPECT_NE(picture.pixelColor(40, 40), behind);
}

// The card's rounded preview leaves its corners to what lies behind it (the
// card's own ground, here a dark one the canvas's palette knows nothing of).
TEST_F(ArenaViewsTest, ThePreviewsCornersShowTheGroundBehindIt) {
  class Ground final : public QWidget {
   protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(20, 30, 40)); }
  } ground;
  ground.resize(320, 200);
  auto* preview = new DivaderaCanvas(*session, clock, environment, false, &ground);
  preview->setGeometry(10, 20, 300, 160);
  preview->setCornerRadius(10);
  const QImage picture = ground.grab().toImage();
  EXPECT_EQ(picture.pixelColor(10, 20), QColor(20, 30, 40));
  EXPECT_EQ(picture.pixelColor(309, 179), QColor(20, 30, 40));
  EXPECT_NE(picture.pixelColor(160, 100), QColor(20, 30, 40));
}

// A re-timed loop takes the keys back, as a newly started one does.
TEST_F(ArenaViewsTest, ARetimedLoopTakesTheKeysBack) {
  QWidget window;
  auto* surface = new DivaderaCanvas(*session, clock, environment, true, &window);
  surface->resize(400, 300);
  auto* field = new QLineEdit(&window);
  field->move(0, 310);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QApplication::setActiveWindow(&window);
  session->start();
  ASSERT_TRUE(surface->isDriving());
  EXPECT_EQ(window.focusWidget(), surface);
  for (const bool reduce : {true, false}) {
    field->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(window.focusWidget(), field);
    environment->changeMotion(reduce);
    EXPECT_EQ(surface->cadenceMs(), reduce ? 1000 / 30 : 1000 / 60);
    EXPECT_EQ(window.focusWidget(), surface) << reduce;
  }
}

// The stage lies under the whole arena: a click on a fighter's badge, or on
// the clock, reaches the canvas, which takes the focus. Over it, the match
// panel's icon stands 4 points further from the title than its spacing.
TEST_F(ArenaViewsTest, TheCanvasLiesUnderTheBadgesAndTakesTheirClicks) {
  DivaderaArenaView arena(*session, clock, environment);
  arena.resize(700, DivaderaArenaView::minimumArenaHeight);
  arena.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&arena));
  QApplication::setActiveWindow(&arena);
  ASSERT_FALSE(session->engine().fighters.empty());
  EXPECT_EQ(arena.canvas().geometry(), arena.rect());
  for (const QPoint at : {QPoint(arena.width() / 2, arena.height() - 30), QPoint(arena.width() - 30, 26)}) {
    arena.setFocus();
    QWidget* hit = arena.childAt(at);
    ASSERT_EQ(hit, &arena.canvas()) << at.x() << "," << at.y();
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&arena, at));
    EXPECT_TRUE(arena.canvas().hasFocus()) << at.x() << "," << at.y();
  }
  const auto labels = arena.panel().findChildren<QLabel*>();
  ASSERT_GE(labels.size(), 2);
  const QLabel& icon = *labels[0];
  const QLabel& title = *labels[1];
  ASSERT_FALSE(icon.pixmap().isNull());
  const int iconBottom = icon.geometry().top() + icon.contentsRect().top() + icon.pixmap().deviceIndependentSize().toSize().height();
  EXPECT_EQ(title.geometry().top() - iconBottom, 14);
}

// The countdown's number stands in the arena's middle at its full 100
// layout points, also in the lowest arena.
TEST_F(ArenaViewsTest, TheCountdownStandsAtItsFullSizeInTheMiddle) {
  DivaderaArenaView arena(*session, clock, environment);
  arena.resize(700, DivaderaArenaView::minimumArenaHeight);
  arena.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&arena));
  const QImage still = arena.grab().toImage();
  session->start();
  ASSERT_TRUE(session->running());
  ASSERT_GT(session->engine().countdown, 2);
  const QImage counting = arena.grab().toImage();

  // The figure "3": the white pixels the countdown adds.
  QRect figure;
  for (int y = 0; y < counting.height(); ++y)
    for (int x = 0; x < counting.width(); ++x) {
      const QColor c = counting.pixelColor(x, y);
      if (c.red() > 245 && c.green() > 245 && c.blue() > 245 && still.pixelColor(x, y) != c) figure |= QRect(x, y, 1, 1);
    }
  ASSERT_FALSE(figure.isEmpty());
  const QRectF glyph = QFontMetricsF(fixedFont(100, QFont::Black, FontDesign::rounded)).tightBoundingRect(QStringLiteral("3"));
  EXPECT_NEAR(figure.height(), glyph.height(), 3);
  EXPECT_NEAR(figure.center().x(), arena.width() / 2.0, 3);
}

TEST_F(ArenaViewsTest, TheLobbyWritesOnlyChangesThenAsksForANewMatch) {
  DivaderaWorkspace workspace(*session, clock, environment);
  int stageWrites = 0, revisions = 0;
  QObject::connect(session.get(), &DivaderaSession::stageChanged, [&] { ++stageWrites; });
  QObject::connect(session.get(), &DivaderaSession::revisionChanged, [&] { ++revisions; });
  auto& stage = workspace.stagePicker();
  Q_EMIT stage.activated(0);  // the same stage: no write, still a new match
  EXPECT_EQ(stageWrites, 0);
  EXPECT_EQ(revisions, 1);
  stage.setCurrentIndex(2);
  Q_EMIT stage.activated(2);
  EXPECT_EQ(stageWrites, 1);
  EXPECT_EQ(session->engine().stage, DivaderaStage::foundry);
  // Local versus sets the stepper to 0 with the range 0 to 2.
  Q_EMIT workspace.modePicker().activated(1);
  EXPECT_EQ(session->mode(), DivaderaMode::local);
  EXPECT_EQ(workspace.computerStepper().value(), 0);
  EXPECT_EQ(workspace.computerStepper().maximum(), 2);
  workspace.computerStepper().setValue(2);
  EXPECT_EQ(session->engine().fighters.size(), 4u);
  workspace.chooseFighter(1);
  EXPECT_EQ(session->engine().fighters[0].hero, DivaderaHero::moth);
  // Running: the pickers are off and the end button pauses.
  workspace.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&workspace));
  session->start();
  EXPECT_FALSE(workspace.stagePicker().isEnabled());
  EXPECT_EQ(workspace.endButton().text(), "Pause");
  workspace.endButton().click();
  EXPECT_FALSE(session->running());
}

TEST_F(ArenaViewsTest, OneSurfaceDrivesAndPausesOnEveryTrigger) {
  auto first = canvas(true);
  auto second = canvas(true);
  first->show();
  second->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(first.get()));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(second.get()));
  session->start();
  // The first to refresh owns the loop; the other waits.
  EXPECT_NE(first->isDriving(), second->isDriving());
  auto* driver = first->isDriving() ? first.get() : second.get();
  auto* waiter = driver == first.get() ? second.get() : first.get();
  EXPECT_EQ(session->renderOwner, driver->owner());
  EXPECT_EQ(driver->cadenceMs(), 1000 / 60);
  environment->changeMotion(true);
  EXPECT_EQ(driver->cadenceMs(), 1000 / 30);
  environment->changeMotion(false);
  EXPECT_EQ(driver->cadenceMs(), 1000 / 60);
  // P pauses; the owner lets go once the match stops.
  key(*driver, QEvent::KeyPress, Qt::Key_P);
  EXPECT_FALSE(session->running());
  EXPECT_FALSE(driver->isDriving());
  EXPECT_FALSE(session->renderOwner);
  session->start();
  EXPECT_TRUE(first->isDriving() || second->isDriving());
  // Any thermal change pauses, even to nominal.
  environment->changeThermal(Thermal::fair);
  EXPECT_FALSE(session->running());
  environment->thermal = Thermal::nominal;
  session->start();
  environment->suspend();
  EXPECT_FALSE(session->running());
  // A disabled surface never drives nor pauses.
  auto preview = canvas(false);
  preview->show();
  session->start();
  preview->stop();
  EXPECT_TRUE(session->running());
  EXPECT_FALSE(preview->isDriving());
  (void)waiter;
}

// The match steps at the loop's 60 a second and asks for a picture at each
// tick where no software rasteriser draws them.
TEST_F(ArenaViewsTest, TheLoopStepsAndAsksForAPictureEveryTick) {
  auto surface = canvas(true);
  surface->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(surface.get()));
  session->start();
  ASSERT_EQ(surface->cadenceMs(), 1000 / 60);
  for (int i = 0; i < 60; ++i) {  // past the countdown
    clock->advance(0.1);
    surface->tick();
  }
  ASSERT_TRUE(session->running());
  const auto asked = surface->picturesAsked();
  for (int i = 0; i < 60; ++i) {
    const double before = session->engine().elapsed;
    clock->advance(1.0 / 60);
    surface->tick();
    EXPECT_GT(session->engine().elapsed, before) << i;
  }
  EXPECT_EQ(surface->picturesAsked() - asked, 60U);
}

TEST_F(ArenaViewsTest, ATapActsOnceAndAHeldKeySurvivesAutoRepeat) {
  auto surface = canvas(true);
  surface->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(surface.get()));
  session->start();
  ASSERT_TRUE(surface->isDriving());
  // D held, with X11's auto-repeat release-press pairs between.
  key(*surface, QEvent::KeyPress, Qt::Key_D);
  key(*surface, QEvent::KeyRelease, Qt::Key_D, true);
  key(*surface, QEvent::KeyPress, Qt::Key_D, true);
  EXPECT_EQ(surface->heldKeys(), DivaderaSession::Keys{2});
  key(*surface, QEvent::KeyRelease, Qt::Key_D);
  EXPECT_TRUE(surface->heldKeys().empty());
  // A non-game key reaches nothing.
  key(*surface, QEvent::KeyPress, Qt::Key_Q);
  EXPECT_TRUE(surface->heldKeys().empty());
  // Jump tapped and released between ticks reaches the session in one tick call.
  for (int i = 0; i < 40; ++i) {  // past the countdown
    clock->advance(0.1);
    surface->tick();
  }
  ASSERT_TRUE(session->running());
  const auto lastJump = [&] { return session->engine().fighters[0].previous.jump; };
  key(*surface, QEvent::KeyPress, Qt::Key_Space);
  key(*surface, QEvent::KeyRelease, Qt::Key_Space);
  clock->advance(0.02);
  surface->tick();
  EXPECT_TRUE(lastJump());
  clock->advance(0.02);
  surface->tick();
  EXPECT_FALSE(lastJump());
  // Held across ticks, it stays in every call until released.
  key(*surface, QEvent::KeyPress, Qt::Key_Space);
  for (int i = 0; i < 3; ++i) {
    clock->advance(0.02);
    surface->tick();
    EXPECT_TRUE(lastJump());
  }
  key(*surface, QEvent::KeyRelease, Qt::Key_Space);
  // Losing focus lets every key go.
  key(*surface, QEvent::KeyPress, Qt::Key_A);
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(surface.get(), &out);
  EXPECT_TRUE(surface->heldKeys().empty());
}

// A view can go while its canvas holds the focus: the focus change that
// the canvas's going causes must not reach the canvas any more.
TEST_F(ArenaViewsTest, ACanvasGoingWhileItHasTheFocusLeavesNothingBehind) {
  // The environment outlives the canvas, as the application's does.
  const auto following = std::make_shared<FocusFollowingEnvironment>();
  QWidget window;
  auto* made = new DivaderaCanvas(*session, clock, following, true, &window);
  made->resize(400, 300);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QApplication::setActiveWindow(&window);
  made->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(made->hasFocus());
  delete made;
  EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

}  // namespace

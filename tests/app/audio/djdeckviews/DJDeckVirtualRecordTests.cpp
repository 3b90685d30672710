// The detached deck: the record's pointer capture and its callbacks, the
// virtual record over two real decks off the sound server, and the panel's
// visibility, keys and frame.
#include <QAccessible>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include "app/kit/text/ModuleText.h"

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/audio/dj-deck/DJDeckPlayer.h"
#include "app/audio/dj-deck/views/DJTrackpadCaptureView.h"
#include "app/audio/dj-deck/views/DesktopDJDeckPanelController.h"
#include "app/audio/dj-deck/views/ExpandedDJDeckRoot.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/panels/ExpandedModulePanel.h"
#include "tests/app/audio/djdeck/DJDeckModelFixture.h"
#include "tests/app/audio/djdeck/DJDeckTestTracks.h"

namespace {

using namespace Orvanta;

// The disc follows the deck's time eased over a 30th of a second, not in jumps.
TEST(DJVirtualRecordView, EachTurnIsEasedToTheDecksAngle) {
  DJVirtualRecordView view;
  view.setAngle(100);
  EXPECT_EQ(view.angle(), 100);
  EXPECT_LT(view.shownAngle(), 100) << "eased, not jumped";
  EXPECT_TRUE(QTest::qWaitFor([&] { return view.shownAngle() == 100; }, 5000));
}

TEST(DJCrossfaderSpokenValue, NamesTheEndsTheCentreAndTruncatedShares) {
  const std::pair<double, const char*> cases[] = {{0, "Track 1 only"},
                                                  {0.02, "Track 1 only"},
                                                  {0.021, "Track 1 97% · Track 2 2%"},
                                                  {0.3, "Track 1 70% · Track 2 30%"},
                                                  {0.333, "Track 1 66% · Track 2 33%"},
                                                  {0.47, "Track 1 53% · Track 2 47%"},
                                                  {0.49, "Tracks 1 and 2 balanced"},
                                                  {0.51, "Tracks 1 and 2 balanced"},
                                                  {0.98, "Track 2 only"}};
  for (const auto& [position, text] : cases) {
    EXPECT_EQ(crossfaderAccessibilityValue(position), QString::fromUtf8(text)) << position;
  }
}

// Every callback as a word, in order.
class DJTrackpadCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.uptime = [this] { return now; };
    DJTrackpadCaptureSurface surface;
    surface.onCaptureChanged = [this](bool on) { calls.push_back(on ? "capture" : "release"); };
    surface.onScratchBegan = [this] { calls.push_back("began"); };
    surface.onScratchDelta = [this](double step) { calls.push_back("scratch " + QString::number(step).toStdString()); };
    surface.onScratchEnded = [this] { calls.push_back("ended"); };
    surface.onFaderDelta = [this](double step) { calls.push_back("fader " + QString::number(step).toStdString()); };
    view.configure(surface);
    view.resize(390, 390);
  }
  static std::vector<DJCaptureTouch> at(double x, double y) { return {{7, QPointF(x, y), true}}; }
  void click() { QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(195, 195)); }
  std::vector<std::string> taken() { return std::exchange(calls, {}); }

  double now = 100;
  // Before the view: a view going away mid-scratch still reports the end.
  std::vector<std::string> calls;
  DJTrackpadCaptureView view;
};

TEST_F(DJTrackpadCaptureTest, ClicksToggleAndNothingReportsWhileReleased) {
  view.touchesBegan(at(0.5, 0.5));
  view.touchesMoved(at(0.5, 0.6));
  view.handlePointerMotion(3);
  view.releaseTrackpadCapture();
  EXPECT_TRUE(taken().empty());
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(&view, &escape);
  EXPECT_TRUE(escape.isAccepted()) << "Escape while released is swallowed";
  click();
  click();
  EXPECT_EQ(taken(), (std::vector<std::string>{"capture", "release"}));
  // The owner's own setting is applied without a report.
  view.setCapturing(true, false);
  EXPECT_TRUE(view.isCapturing());
  EXPECT_TRUE(taken().empty());
}

TEST_F(DJTrackpadCaptureTest, TheLeftEdgeMovesTheFaderAndTheRestScratches) {
  view.setCapturing(true, false);
  // A finger already down when the capture began: its first move only
  // records where it is.
  view.touchesMoved(at(0.5, 0.5));
  view.touchesMoved(at(0.5, 0.6));
  view.touchesMoved(at(0.5, 0.601));  // under the dead zone: dropped
  view.touchesEnded();
  EXPECT_EQ(taken(), (std::vector<std::string>{"began", "scratch 10", "ended"}));

  view.touchesBegan(at(0.319, 0.5));
  view.touchesMoved(at(0.9, 0.6));
  view.touchesMoved(at(0.9, 0.6001));  // the fader has no dead zone
  view.touchesEnded();
  const auto fader = taken();
  ASSERT_EQ(fader.size(), 2u);
  EXPECT_EQ(fader[0], "fader -0.135");
  EXPECT_EQ(fader[1].rfind("fader -0.000135", 0), 0u) << fader[1];

  view.touchesBegan(at(0.32, 0.5));
  view.touchesMoved(at(0.32, 0.4));
  EXPECT_EQ(taken(), (std::vector<std::string>{"began", "scratch -10"}));
  // The lowest identity among resting fingers stays primary.
  view.touchesMoved({{9, QPointF(0.32, 0.9), true}, {3, QPointF(0.32, 0.5), true}});
  EXPECT_EQ(taken(), (std::vector<std::string>{"scratch 10"}));
}

TEST_F(DJTrackpadCaptureTest, MouseScratchesAboveTheThresholdAndEndsAfterAPause) {
  view.setCapturing(true, false);
  view.touchesBegan(at(0.5, 0.5));
  view.touchesEnded();
  now += 0.05;
  view.handlePointerMotion(5);  // within 60 ms of a touch
  now += 0.02;
  view.handlePointerMotion(0.14);
  EXPECT_TRUE(taken().empty());
  view.handlePointerMotion(0.15);
  view.handlePointerMotion(-2);
  EXPECT_EQ(taken(), (std::vector<std::string>{"began", "scratch 0.15", "scratch -2"}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !view.scratchIsActive(); }, 1'000));
  EXPECT_EQ(taken(), (std::vector<std::string>{"ended"}));
  // A release mid-scratch ends the scratch first.
  view.handlePointerMotion(4);
  view.releaseTrackpadCapture();
  EXPECT_EQ(taken(), (std::vector<std::string>{"began", "scratch 4", "ended", "release"}));
}

TEST_F(DJTrackpadCaptureTest, GoingAwayWhileCapturingDoesNotReport) {
  auto* gone = new DJTrackpadCaptureView;
  bool reported = false;
  DJTrackpadCaptureSurface surface;
  surface.onCaptureChanged = [&](bool) { reported = true; };
  gone->configure(surface);
  gone->setCapturing(true, false);
  delete gone;
  EXPECT_FALSE(reported);
}

class ExpandedDJDeckTest : public OrvantaTest::DJDeckModelFixture {
 protected:
  void TearDown() override {
    controller.reset();
    root.reset();
    DJDeckModelFixture::TearDown();
  }
  void activate() {
    model().setShowsDJDeckModule(true);
    model().setDJDeckIsExpanded(true);
  }
  static void give(DJDeckPlayer& deck, const QString& title, double frequency = 440) {
    ASSERT_TRUE(deck.install(QUrl::fromLocalFile(QStringLiteral("/music/%1.wav").arg(title)),
                             OrvantaTest::sineTrack(frequency, 4)));
  }
  ExpandedDJDeckRoot& makeRoot() {
    root = std::make_unique<ExpandedDJDeckRoot>(model());
    return *root;
  }
  DesktopDJDeckPanelController& panels() {
    if (!controller) {
      controller = std::make_unique<DesktopDJDeckPanelController>(store(), screens);
      controller->install(model());
    }
    return *controller;
  }
  bool key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return panels().handleKeyDown(QKeyEvent(QEvent::KeyPress, code, modifiers));
  }

  OrvantaTest::FakeScreenProvider screens;
  std::unique_ptr<ExpandedDJDeckRoot> root;
  std::unique_ptr<DesktopDJDeckPanelController> controller;
};

TEST_F(ExpandedDJDeckTest, EmptyUntilActiveThenTheRecordFollowsTrack2) {
  auto& record = makeRoot();
  EXPECT_FALSE(record.content());
  activate();
  ASSERT_TRUE(record.content()) << "the module is expanded on the desktop";
  EXPECT_EQ(record.titleLabel()->text(), QStringLiteral("No track loaded"));
  EXPECT_EQ(record.statusLabel()->text(), QStringLiteral("CLICK RECORD TO CONTROL"));
  // The hints name what works here: no trackpad edge reaches the program.
  QStringList texts;
  for (const QLabel* label : record.content()->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Z / X / C · FADER")));
  EXPECT_FALSE(texts.join(u'|').contains(QStringLiteral("EDGE"))) << texts.join(u'|').toStdString();
  give(*mainDeck, QStringLiteral("One"));
  EXPECT_EQ(record.recordDeck(), mainDeck);
  EXPECT_EQ(record.titleLabel()->text(), QStringLiteral("One"));
  give(*secondDeck, QStringLiteral("Two"), 880);
  EXPECT_EQ(record.recordDeck(), secondDeck);
  EXPECT_EQ(record.titleLabel()->text(), QStringLiteral("Two"));
  // A title longer than "VIRTUAL RECORD" takes the row up to the status,
  // whole while it fits and ending in "…" only where it does not.
  record.resize(560, 720);
  record.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&record));
  auto* title = static_cast<ElidedLineLabel*>(record.titleLabel());
  const QString longer = QStringLiteral("Midnight Drive (Extended)");
  give(*secondDeck, longer, 880);
  ASSERT_TRUE(QTest::qWaitFor([&] { return title->text() == longer; }, 5'000));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  EXPECT_EQ(title->shownText(), longer) << "cut while the row has room";
  const int statusLeft = record.statusLabel()->mapTo(&record, QPoint()).x();
  EXPECT_LE(title->mapTo(&record, QPoint(title->width(), 0)).x(), statusLeft);
  const QString longest = longer.repeated(6);
  give(*secondDeck, longest, 880);
  ASSERT_TRUE(QTest::qWaitFor([&] { return title->text() == longest; }, 5'000));
  EXPECT_TRUE(title->shownText().endsWith(QChar(0x2026))) << title->shownText().toStdString();
  record.hide();
  // The roles decide which deck is Track 2.
  model().setDJDeckRoleAssignment(DJDeckRoleAssignment::swapped);
  EXPECT_EQ(record.recordDeck(), mainDeck);
  // Lighter on the dark desktop.
  model().setUsesDarkDesktopAppearance(true);
  EXPECT_EQ(record.record()->bodyOpacity(), 0.42);
  model().setUsesDarkDesktopAppearance(false);
  EXPECT_EQ(record.record()->bodyOpacity(), 0.78);
}

// The record's shadow falls under the disc, just below its lower edge, and
// is not cut by the view's edge.
TEST(DJVirtualRecordView, PaintsTheContentShadowBelowTheDisc) {
  const auto lowerEdge = [](std::optional<QColor> shadow) {
    DJVirtualRecordView view;
    view.setLook(false, false, Qt::red, Qt::black);
    view.setContentShadow(shadow);
    QImage picture(view.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    view.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRect disc = view.discRect();
    return std::pair(qAlpha(picture.pixel(disc.center().x(), disc.bottom() + 2)),
                     qAlpha(picture.pixel(disc.center().x(), picture.height() - 1)));
  };
  EXPECT_EQ(lowerEdge(std::nullopt).first, 0);
  const auto [below, edge] = lowerEdge(QColor(0, 0, 0, 180));
  EXPECT_GT(below, 0) << "no shadow under the disc";
  EXPECT_EQ(edge, 0) << "the shadow reaches the view's edge and is cut";
}

TEST_F(ExpandedDJDeckTest, AMouseScratchMovesTrack2AndTheRecordTurnsWithIt) {
  activate();
  give(*mainDeck, QStringLiteral("One"));
  give(*secondDeck, QStringLiteral("Two"), 880);
  auto& record = makeRoot();
  auto* capture = record.captureView();
  ASSERT_TRUE(capture);
  capture->uptime = [] { return 1'000.0; };
  capture->setCapturing(true, true);
  EXPECT_TRUE(record.isCapturingTrackpad());
  EXPECT_EQ(record.statusLabel()->text(), QStringLiteral("TRACKPAD ACTIVE"));
  model().setDJScratchSensitivity(1);
  // 50 points at sensitivity 1: a second forward.
  for (int step = 0; step < 5; ++step) capture->handlePointerMotion(10);
  EXPECT_TRUE(secondDeck->isScratching());
  EXPECT_FALSE(mainDeck->isScratching());
  EXPECT_NEAR(secondDeck->currentTime(), 1.0, 0.05);
  EXPECT_NEAR(record.record()->angle(), secondDeck->currentTime() * 200, 1e-9);
  // The panel hiding lets go of the pointer and ends the scratch.
  record.releaseTrackpadCapture();
  EXPECT_FALSE(record.isCapturingTrackpad());
  EXPECT_FALSE(secondDeck->isScratching());
  EXPECT_EQ(record.statusLabel()->text(), QStringLiteral("CLICK RECORD TO CONTROL"));
}

TEST_F(ExpandedDJDeckTest, TheSliderStopsARunningMixButNotAnEndedOne) {
  activate();
  auto& record = makeRoot();
  ASSERT_TRUE(record.crossfader());
  model().setDJAIMixState(DJAIMixState::blending(0.4));
  record.crossfader()->setValue(250);
  EXPECT_EQ(model().djAIMixState(), DJAIMixState::idle());
  EXPECT_DOUBLE_EQ(model().djCrossfaderPosition(), 0.25);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(record.crossfader())->text(QAccessible::Value),
            QStringLiteral("Track 1 75% · Track 2 25%"));
  model().setDJAIMixState(DJAIMixState::completed());
  record.crossfader()->setValue(900);
  EXPECT_EQ(model().djAIMixState(), DJAIMixState::completed());
  EXPECT_DOUBLE_EQ(model().djCrossfaderPosition(), 0.9);
  // The model's own change moves the slider without a second write.
  model().setDJCrossfader(0.5);
  EXPECT_EQ(record.crossfader()->value(), 500);
}

TEST_F(ExpandedDJDeckTest, ThePanelShowsWhileExpandedOnTheDashboardOrFromTheMenu) {
  screens.screens_ = {{QStringLiteral("display-a"), QRectF(0, 0, 1600, 1000), QRectF(0, 0, 1600, 1000)}};
  auto& controller = panels();
  ASSERT_TRUE(controller.panel());
  EXPECT_EQ(controller.panel()->windowTitle(), QStringLiteral("Orvanta virtual record"));
  EXPECT_EQ(controller.panel()->frame().size(), QSizeF(540, 590));
  activate();
  controller.updatePanelVisibility();
  EXPECT_FALSE(controller.panel()->isVisible()) << "the dashboard is hidden";
  controller.dashboardIsVisible = true;
  controller.updatePanelVisibility();
  EXPECT_TRUE(controller.panel()->isVisible());
  EXPECT_FALSE(controller.panel()->hasShadow());
  // Escape collapses the deck; the update hides the panel and lets go.
  controller.root()->captureView()->setCapturing(true, true);
  controller.panel()->escapeKeyAction();
  EXPECT_FALSE(model().djDeckIsExpanded());
  controller.updatePanelVisibility();
  EXPECT_FALSE(controller.panel()->isVisible());
  EXPECT_FALSE(controller.root()->isCapturingTrackpad());
  // From the menu: shown with a shadow, dashboard hidden, deck off the desktop.
  model().setShowsDJDeckModule(false);
  controller.dashboardIsVisible = false;
  model().openModuleFromMenu(DesktopModule::djDeck);
  controller.updatePanelVisibility();
  EXPECT_TRUE(controller.panel()->isVisible());
  EXPECT_TRUE(controller.panel()->hasShadow());
}

TEST_F(ExpandedDJDeckTest, KeysSetTheFaderAndNudgeOnlyInTheActivePanel) {
  screens.screens_ = {{QStringLiteral("display-a"), QRectF(0, 0, 1600, 1000), QRectF(0, 0, 1600, 1000)}};
  activate();
  give(*mainDeck, QStringLiteral("One"));
  auto& controller = panels();
  controller.dashboardIsVisible = true;
  controller.updatePanelVisibility();
  ASSERT_TRUE(QTest::qWaitForWindowActive(controller.panel()));
  model().setDJAIMixState(DJAIMixState::blending(0.2));
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    bool consumed;
    double fader;
  };
  model().setDJCrossfader(0.3);
  const Case cases[] = {{Qt::Key_C, Qt::NoModifier, true, 1},        {Qt::Key_Z, Qt::ShiftModifier, true, 0},
                        {Qt::Key_X, Qt::NoModifier, true, 0.5},      {Qt::Key_Z, Qt::ControlModifier, false, 0.5},
                        {Qt::Key_C, Qt::AltModifier, false, 0.5},    {Qt::Key_Z, Qt::MetaModifier, false, 0.5},
                        {Qt::Key_A, Qt::NoModifier, false, 0.5}};
  for (const auto& c : cases) {
    EXPECT_EQ(key(c.key, c.modifiers), c.consumed) << c.key;
    EXPECT_DOUBLE_EQ(model().djCrossfaderPosition(), c.fader) << c.key;
  }
  EXPECT_EQ(model().djAIMixState(), DJAIMixState::blending(0.2)) << "the presets leave the mix running";
  // The sine has no tempo: the arrows pass through.
  EXPECT_FALSE(key(Qt::Key_Up));
  EXPECT_FALSE(key(Qt::Key_Down));
  // Collapsed, nothing is taken.
  model().collapseModule(DesktopModule::djDeck);
  EXPECT_FALSE(key(Qt::Key_Z));
  EXPECT_DOUBLE_EQ(model().djCrossfaderPosition(), 0.5);
}

// The record, once clicked, holds the keyboard focus: Escape still reaches
// the panel first and collapses the deck, captured or not.
TEST_F(ExpandedDJDeckTest, EscapeCollapsesTheDeckAfterTheRecordWasClicked) {
  screens.screens_ = {{QStringLiteral("display-a"), QRectF(0, 0, 1600, 1000), QRectF(0, 0, 1600, 1000)}};
  activate();
  give(*mainDeck, QStringLiteral("One"));
  auto& controller = panels();
  controller.dashboardIsVisible = true;
  for (const bool capturing : {true, false}) {
    SCOPED_TRACE(capturing ? "captured" : "released");
    activate();
    controller.updatePanelVisibility();
    QApplication::setActiveWindow(controller.panel());
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller.panel()));
    auto* record = controller.root()->captureView();
    record->setFocus(Qt::MouseFocusReason);
    record->setCapturing(capturing, true);
    QTest::keyClick(controller.panel()->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(model().djDeckIsExpanded());
    controller.updatePanelVisibility();
    EXPECT_FALSE(controller.panel()->isVisible());
    EXPECT_FALSE(controller.root()->isCapturingTrackpad());
  }
}

TEST_F(ExpandedDJDeckTest, TheFrameIsSavedAndComesBackOnAScreen) {
  screens.screens_ = {{QStringLiteral("display-a"), QRectF(0, 0, 1600, 1000), QRectF(0, 0, 1600, 1000)}};
  store().set(djDeckPanelFrameKey, QStringLiteral("{{120, 80}, {300, 200}}"));
  EXPECT_EQ(panels().panel()->frame(), QRectF(120, 80, 540, 590));
  EXPECT_EQ(store().string(djDeckPanelFrameKey), QStringLiteral("{{120, 80}, {300, 200}}"))
      << "restoring is no move of the user's";
  activate();
  panels().dashboardIsVisible = true;
  panels().updatePanelVisibility();
  panels().panel()->setFrame(QRectF(200, 100, 600, 620));
  QCoreApplication::processEvents();
  EXPECT_EQ(store().string(djDeckPanelFrameKey), QStringLiteral("{{200, 100}, {600, 620}}"));
  // The display went away: centred on the main one.
  screens.screens_ = {{QStringLiteral("display-b"), QRectF(3000, 0, 800, 800), QRectF(3000, 0, 800, 800)}};
  panels().keepPanelOnScreen();
  EXPECT_EQ(panels().panel()->frame().center(), QPointF(3400, 400));
}

TEST_F(ExpandedDJDeckTest, ASavedFrameOffEveryScreenOrNoRectangleIsPlacedAnew) {
  screens.screens_ = {{QStringLiteral("display-a"), QRectF(0, 0, 1600, 1000), QRectF(0, 0, 1600, 1000)}};
  store().set(djDeckPanelFrameKey, QStringLiteral("{{5000, 80}, {540, 590}}"));
  EXPECT_EQ(panels().panel()->frame().center(), QPointF(800, 500));
  controller.reset();
  // Text that is no rectangle: the upper-left corner of the screens.
  store().set(djDeckPanelFrameKey, QStringLiteral("garbage"));
  EXPECT_EQ(panels().panel()->frame(), QRectF(0, 410, 540, 590));
}

// The record's texts are their layout points (a point a pixel at 96 dpi)
// times the text size, and keep their tracking as the size changes.
TEST_F(ExpandedDJDeckTest, TheTextsAreLayoutPointsTimesTheTextSize) {
  activate();
  auto& record = makeRoot();
  ASSERT_TRUE(record.content());
  for (const AppFontSize size : {AppFontSize::standard, AppFontSize::extraLarge}) {
    model().setAppFontSize(size);
    const std::tuple<const char*, const QLabel*, double, QFont::Weight, double> texts[] = {
        {"title", record.titleLabel(), 11, QFont::Medium, 0}, {"status", record.statusLabel(), 8, QFont::Bold, 0.7}};
    for (const auto& [name, label, points, weight, tracking] : texts) {
      SCOPED_TRACE(std::string(name) + " at x" + std::to_string(scale(size)));
      EXPECT_NEAR(label->font().pointSizeF() * 96 / 72, points * scale(size), 0.01);
      EXPECT_EQ(label->font().weight(), weight);
      // Qt keeps a font's spacing in 64ths of a pixel.
      EXPECT_NEAR(label->font().letterSpacing(), tracking, 1.0 / 64);
    }
    // The record's own lettering follows the text size too.
    const QFont lettering = record.record()->labelFont();
    EXPECT_NEAR(lettering.pointSizeF() * 96 / 72, 9 * scale(size), 0.01);
    EXPECT_EQ(lettering.weight(), QFont::Bold);
  }
  model().setAppFontSize(AppFontSize::standard);
}

// The still rows carry the panel's soft shadow in the palette's colour; the
// turning record paints the same shadow itself and carries no effect, which
// would draw it again off screen on every frame. The hints stand in one row, whole, at either text size: the
// panel's minimum grows with the content's.
TEST_F(ExpandedDJDeckTest, TheStillRowsCastTheShadowAndTheHintsStandInOneRow) {
  activate();
  auto* panel = panels().panel();
  ExpandedDJDeckRoot& record = *panels().root();
  ASSERT_TRUE(record.content());
  auto* hints = record.content()->findChild<QWidget*>(QStringLiteral("djVirtualRecordHints"));
  ASSERT_NE(hints, nullptr);
  const QWidget* rows[] = {record.content()->findChild<QWidget*>(QStringLiteral("djVirtualRecordHeader")),
                           record.crossfader()->parentWidget(), hints};
  for (const bool dark : {true, false}) {
    model().setUsesDarkDesktopAppearance(dark);
    for (const QWidget* row : rows) {
      ASSERT_NE(row, nullptr);
      auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(row->graphicsEffect());
      ASSERT_NE(shadow, nullptr) << row->objectName().toStdString();
      EXPECT_EQ(shadow->color(), DesktopDashboardPalette::forDarkAppearance(dark).shadow);
      EXPECT_EQ(shadow->blurRadius(), 2);
      EXPECT_EQ(shadow->offset(), QPointF(0, 1));
    }
    EXPECT_EQ(record.record()->contentShadow(), DesktopDashboardPalette::forDarkAppearance(dark).shadow);
  }
  EXPECT_EQ(record.record()->graphicsEffect(), nullptr);
  for (const AppFontSize size : {AppFontSize::standard, AppFontSize::extraLarge}) {
    model().setAppFontSize(size);
    panel->show();
    panel->resize(panel->minimumSize());
    const auto texts = hints->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    // The layouts pass the new minimum up to the window over a few rounds.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return std::ranges::all_of(texts, [](const QLabel* text) { return text->width() >= text->sizeHint().width(); });
        },
        5000))
        << "a hint is cut at x" << scale(size);
    EXPECT_LE(panel->minimumWidth(), panel->width());
    std::set<int> tops;
    for (auto* text : texts) {
      if (!text->text().isEmpty()) tops.insert(text->y());
    }
    EXPECT_EQ(tops.size(), 1u) << "x" << scale(size);
    EXPECT_TRUE(record.content()->rect().contains(hints->geometry())) << "x" << scale(size);
  }
  model().setAppFontSize(AppFontSize::standard);
}

}  // namespace

// The synthesizer's expanded panel offscreen over a real service: it shows
// with the expansion, the computer keyboard plays through it (repeats,
// Shift, shortcuts, an octave change while a key is held, a focused text
// field), held notes end when it hides or loses the keyboard, Escape
// collapses it, its frame is kept; the expanded view's keys, texts and its
// hold on the service's expanded features.
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include "app/platform/audio/AudioOfflineDriver.h"
#include "app/model/AppModel.h"
#include "app/model/AppModelServices.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/panels/ExpandedModulePanel.h"
#include "app/synth/instrument-editor/SynthInstrumentEditor.h"
#include "app/synth/service/SynthesizerService.h"
#include "app/synth/views/DesktopSynthesizerModule.h"
#include "app/synth/views/DesktopSynthesizerPanelController.h"
#include "app/synth/views/ExpandedSynthesizerRoot.h"
#include "app/synth/views/SynthControls.h"
#include "app/synth/views/SynthKeyboard.h"
#include "tests/app/support/EventWait.h"
#include "tests/app/support/ModelFixture.h"
#include "tests/app/synth/service/synthservice/SynthServiceFixture.h"

namespace {

using namespace Orvanta;

class SynthPanelTest : public OrvantaTest::SynthServiceTest {
 protected:
  void SetUp() override {
    SynthServiceTest::SetUp();
    screens.screens_ = {{QStringLiteral("display-left"), QRectF(0, 0, 1600, 1000), QRectF(0, 0, 1600, 970), false}};
    AppModelServices services;
    auto owned = std::make_unique<SynthesizerService>(*defaults, false, false);
    synth = owned.get();
    services.synthesizer = std::move(owned);
    model = std::make_unique<AppModel>(*defaults, std::move(services));
    model->setShowsSynthesizerModule(true);
    controller = std::make_unique<DesktopSynthesizerPanelController>(*defaults, screens);
    controller->install(*model);
    controller->dashboardIsVisible = true;
  }
  void TearDown() override {
    controller.reset();
    model.reset();
    SynthServiceTest::TearDown();
  }

  // Expanded, shown and key.
  void expand() {
    model->expandModule(DesktopModule::synthesizer, false);
    controller->updatePanelVisibility();
    ASSERT_TRUE(controller->panel()->isVisible());
    QApplication::setActiveWindow(controller->panel());
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller->panel()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return synth->isActive(); }, 2'000));
  }

  bool send(QEvent::Type type, Qt::Key key, const QString& text, bool autoRepeat = false,
            Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(type, key, modifiers, text, autoRepeat);
    return controller->handleKeyEvent(&event, type == QEvent::KeyPress);
  }

  // The renderer's voice for `note` is releasing (or gone).
  bool releasing(int note) {
    AudioOfflineDriver driver(synth->renderEngine(), {48'000, 2}, 256);
    driver.render(512);
    synth->renderEngine().collect();
    for (const auto& voice : synth->renderEngine().renderer().voices()) {
      if (voice.note == note && voice.stage != SynthEnvelopeStage::release && voice.stage != SynthEnvelopeStage::finished) {
        return false;
      }
    }
    return true;
  }

  OrvantaTest::FakeScreenProvider screens;
  SynthesizerService* synth = nullptr;
  std::unique_ptr<AppModel> model;
  std::unique_ptr<DesktopSynthesizerPanelController> controller;
};

TEST_F(SynthPanelTest, ItShowsWhileExpandedAndEscapeCollapsesIt) {
  auto* panel = controller->panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->isVisible());
  EXPECT_EQ(panel->frame().size(), DesktopSynthesizerPanelController::initialSize);
  // Centred on the main screen's visible frame.
  EXPECT_EQ(panel->frame().center(), QPointF(800, 485));
  EXPECT_FALSE(controller->root()->registersSurface());
  expand();
  EXPECT_TRUE(controller->root()->registersSurface());
  EXPECT_TRUE(synth->expandedFeaturesActive());

  // Rado Redozuz takes it off screen.
  model->showFullDesktop(DesktopModule::synthesizer);
  controller->updatePanelVisibility();
  EXPECT_FALSE(panel->isVisible());
  EXPECT_FALSE(synth->expandedFeaturesActive());
  model->exitFullDesktop();
  expand();

  QTest::keyClick(panel, Qt::Key_Escape);
  EXPECT_FALSE(model->synthesizerIsExpanded());
  controller->updatePanelVisibility();
  EXPECT_FALSE(panel->isVisible());
  EXPECT_FALSE(synth->expandedFeaturesActive());
}

TEST_F(SynthPanelTest, TheComputerKeyboardPlaysAndEachReleaseEndsItsOwnNote) {
  expand();
  // A repeat plays nothing; Shift plays the same note.
  EXPECT_TRUE(send(QEvent::KeyPress, Qt::Key_Z, QStringLiteral("z")));
  EXPECT_TRUE(send(QEvent::KeyPress, Qt::Key_Z, QStringLiteral("z"), true));
  EXPECT_EQ(synth->pressedPreviewNotes(), std::set<int>{60});
  // A held key's repeated release ends nothing.
  EXPECT_TRUE(send(QEvent::KeyRelease, Qt::Key_Z, QStringLiteral("z"), true));
  EXPECT_TRUE(send(QEvent::KeyPress, Qt::Key_Z, QStringLiteral("z"), true));
  EXPECT_EQ(synth->pressedPreviewNotes(), std::set<int>{60});
  EXPECT_FALSE(releasing(60));
  EXPECT_TRUE(send(QEvent::KeyRelease, Qt::Key_Z, QStringLiteral("z")));
  EXPECT_TRUE(synth->pressedPreviewNotes().empty());
  EXPECT_TRUE(send(QEvent::KeyPress, Qt::Key_C, QStringLiteral("C"), false, Qt::ShiftModifier));
  EXPECT_EQ(synth->pressedPreviewNotes(), std::set<int>{64});
  EXPECT_TRUE(send(QEvent::KeyRelease, Qt::Key_C, QStringLiteral("C"), false, Qt::ShiftModifier));

  // Control+Z is a shortcut; a, space and the arrows play nothing, and only
  // the printable a is swallowed.
  EXPECT_FALSE(send(QEvent::KeyPress, Qt::Key_Z, QStringLiteral("\x1a"), false, Qt::ControlModifier));
  EXPECT_TRUE(send(QEvent::KeyPress, Qt::Key_A, QStringLiteral("a")));
  EXPECT_FALSE(send(QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" ")));
  EXPECT_FALSE(send(QEvent::KeyPress, Qt::Key_Up, {}));
  EXPECT_TRUE(synth->pressedPreviewNotes().empty());

  // The octave changes while x is held: its release ends 62, not 74.
  EXPECT_TRUE(send(QEvent::KeyPress, Qt::Key_X, QStringLiteral("x")));
  synth->shiftKeyboardOctave(1);
  EXPECT_TRUE(send(QEvent::KeyPress, Qt::Key_D, QStringLiteral("d")));
  EXPECT_EQ(synth->pressedPreviewNotes(), (std::set<int>{62, 75}));
  EXPECT_TRUE(send(QEvent::KeyRelease, Qt::Key_X, QStringLiteral("x")));
  EXPECT_EQ(synth->pressedPreviewNotes(), std::set<int>{75});
  EXPECT_TRUE(releasing(62));
  EXPECT_FALSE(releasing(75));

  // Hiding ends the rest.
  model->collapseModule(DesktopModule::synthesizer);
  controller->updatePanelVisibility();
  EXPECT_TRUE(controller->pressedKeyboardNotes().empty());
  EXPECT_TRUE(synth->pressedPreviewNotes().empty());
  EXPECT_TRUE(releasing(75));
  EXPECT_FALSE(send(QEvent::KeyPress, Qt::Key_Z, QStringLiteral("z")));
}

TEST_F(SynthPanelTest, ComputerKeyboardNotesLightTheCardsAndTheExpandedKeys) {
  // No renderer runs here, as without a sound server: the held notes light.
  DesktopSynthesizerModule card(*model, *synth);
  expand();
  auto* expanded = controller->root()->keyboard();
  auto* small = card.keyboard();
  ASSERT_TRUE(expanded && small);
  ASSERT_EQ(small->lower(), 60);
  EXPECT_TRUE(send(QEvent::KeyPress, Qt::Key_Z, QStringLiteral("z")));
  EXPECT_TRUE(send(QEvent::KeyPress, Qt::Key_D, QStringLiteral("d")));
  for (auto* keys : {small, expanded}) {
    EXPECT_TRUE(keys->isLit(60));
    EXPECT_TRUE(keys->isLit(63));
    EXPECT_FALSE(keys->isLit(62));
    EXPECT_FALSE(keys->pressedNote());
  }
  EXPECT_TRUE(send(QEvent::KeyRelease, Qt::Key_Z, QStringLiteral("z")));
  EXPECT_FALSE(small->isLit(60));
  EXPECT_FALSE(expanded->isLit(60));
  EXPECT_TRUE(small->isLit(63));
  // Collapsing lets the rest go, and their keys go dark.
  model->collapseModule(DesktopModule::synthesizer);
  controller->updatePanelVisibility();
  EXPECT_FALSE(small->isLit(63));
}

TEST_F(SynthPanelTest, KeysGoThroughThePanelButATextFieldKeepsItsOwn) {
  expand();
  // Keys arrive at the focused control, as the window system sends them.
  QWidget* focused = QApplication::focusWidget();
  QTest::keyPress(focused ? focused : controller->panel(), Qt::Key_X, Qt::NoModifier);
  EXPECT_EQ(synth->pressedPreviewNotes(), std::set<int>{62});

  auto* field = new QLineEdit(controller->root());
  field->show();
  field->setFocus();
  QTest::keyClick(field, Qt::Key_D);
  EXPECT_EQ(field->text(), QStringLiteral("d"));
  EXPECT_EQ(synth->pressedPreviewNotes(), std::set<int>{62});
  // The key held from before still ends.
  QTest::keyRelease(field, Qt::Key_X, Qt::NoModifier);
  EXPECT_TRUE(synth->pressedPreviewNotes().empty());
}

TEST_F(SynthPanelTest, LosingTheKeyboardEndsHeldNotes) {
  expand();
  EXPECT_TRUE(send(QEvent::KeyPress, Qt::Key_S, QStringLiteral("s")));
  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_TRUE(controller->pressedKeyboardNotes().empty());
  EXPECT_TRUE(synth->pressedPreviewNotes().empty());
}

TEST_F(SynthPanelTest, ItsFrameIsKeptAndASmallOneIsWidened) {
  expand();
  controller->panel()->setFrame(QRectF(100, 120, 800, 520));
  emit controller->panel()->didMove();
  EXPECT_EQ(defaults->string(synthesizerPanelFrameKey), QStringLiteral("{{100, 120}, {800, 520}}"));

  defaults->set(synthesizerPanelFrameKey, QStringLiteral("{{40, 50}, {300, 200}}"));
  DesktopSynthesizerPanelController again(*defaults, screens);
  again.install(*model);
  EXPECT_EQ(again.panel()->frame(), QRectF(40, 50, 620, 420));
}

// The header leads with the module's presentation controls and the
// titled symbol; it and the strip along the top edge move the panel.
TEST_F(SynthPanelTest, TheHeaderAndTheTopStripMoveThePanel) {
  expand();
  auto* root = controller->root();
  auto* strip = root->findChild<WindowDragArea*>(QStringLiteral("windowDragStrip"));
  auto* header = root->findChild<WindowDragArea*>(QStringLiteral("synthExpandedHeader"));
  ASSERT_TRUE(strip && header);
  EXPECT_EQ(strip->geometry(), QRect(0, 0, root->width(), 26));
  EXPECT_GE(header->height(), 28);
  auto* row = qobject_cast<QHBoxLayout*>(header->layout());
  ASSERT_TRUE(row && row->count() > 2);
  EXPECT_TRUE(qobject_cast<ModulePresentationControls*>(row->itemAt(0)->widget()));

  for (WindowDragArea* area : {strip, header}) {
    const QRectF before = controller->panel()->frame();
    const QPoint at(area->width() / 2, 6);
    QTest::mousePress(area, Qt::LeftButton, {}, at);
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(40, 0)), area->mapToGlobal(QPointF(at + QPoint(40, 0))),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(area, &move);
    QTest::mouseRelease(area, Qt::LeftButton, {}, at + QPoint(40, 0));
    EXPECT_NEAR(controller->panel()->frame().x(), before.x() + 40, 1) << area->objectName().toStdString();
  }
}

TEST_F(SynthPanelTest, TheExpandedViewFollowsTheService) {
  auto* root = controller->root();
  EXPECT_EQ(root->keyboard()->lower(), 48);
  EXPECT_EQ(root->keyboard()->upper(), 72);
  synth->setKeyboardOctave(7);
  EXPECT_EQ(root->keyboard()->lower(), 84);
  EXPECT_EQ(root->hint()->octaveLabel()->text(), QStringLiteral("OCT 7"));
  EXPECT_EQ(synthExpandedMIDIStatus(0), QStringLiteral("OMNI MIDI · LISTENING FOR DEVICES"));
  EXPECT_EQ(synthExpandedMIDIStatus(3), QStringLiteral("OMNI MIDI · 3 SOURCE(S)"));
  EXPECT_EQ(root->summary()->text(), QStringLiteral("Luminous FM bells with a long, weightless tail"));
  synth->setInstrument(SynthInstrument::marimba);
  EXPECT_EQ(root->summary()->text(), QStringLiteral("Warm wooden bars with softly decaying tuned overtones"));
  // The preset menu has the large control size here.
  EXPECT_DOUBLE_EQ(root->presetButton()->appearance().fontSize, 15 * scale(model->appFontSize()));

  // The switch to the studio and back; the keys shrink on the studio page.
  EXPECT_EQ(root->tracksButton()->text(), QStringLiteral("Tracks"));
  EXPECT_EQ(root->keyboard()->maximumHeight(), 96);
  root->tracksButton()->click();
  EXPECT_TRUE(synth->showsTracks());
  EXPECT_EQ(root->tracksButton()->text(), QStringLiteral("Instrument"));
  EXPECT_EQ(root->keyboard()->maximumHeight(), 62);
}

TEST_F(SynthPanelTest, TheControlGridWritesTheServiceAndReadsItBack) {
  EXPECT_EQ(synthPercentReadout(0.05), QStringLiteral("05"));
  EXPECT_EQ(synthPercentReadout(1), QStringLiteral("100"));
  EXPECT_EQ(synthTuningReadout(0), QStringLiteral("+0¢"));
  EXPECT_EQ(synthTuningReadout(-12), QStringLiteral("-12¢"));

  auto* grid = controller->root()->controlGrid();
  grid->parameter(2)->slider()->setValue(750);
  EXPECT_DOUBLE_EQ(synth->motion(), 0.75);
  EXPECT_EQ(grid->parameter(2)->readout()->text(), QStringLiteral("75"));
  // Tuning moves in whole cents.
  grid->parameter(5)->slider()->setValue(88);
  EXPECT_DOUBLE_EQ(synth->tuningCents(), -12);
  EXPECT_EQ(grid->parameter(5)->readout()->text(), QStringLiteral("-12¢"));
  synth->setMasterGain(0.3);
  EXPECT_EQ(grid->parameter(4)->slider()->value(), 300);
  EXPECT_EQ(grid->parameter(4)->readout()->text(), QStringLiteral("30"));
  // Each slider reads out what its readout shows, never its step.
  for (const int index : {2, 4, 5}) {
    EXPECT_EQ(accessibleValue(*grid->parameter(index)->slider()), grid->parameter(index)->readout()->text()) << index;
  }
}

// The floating panel is no scene window: it passes the theme colour on to
// the controls inside, and the drawer's text rests at 82 % of the ink.
TEST_F(SynthPanelTest, TheExpandedViewPassesTheThemeColourAndItsForegroundOn) {
  auto* root = controller->root();
  const auto* slider = root->controlGrid()->parameter(0)->slider();
  const QColor ink = modulePalette(*model).ink;
  for (const TessarineThemeColor theme : {TessarineThemeColor{}, TessarineThemeColor{0.9, 0.2, 0.4}}) {
    model->setTessarineThemeColor(theme);
    EXPECT_EQ(slider->palette().color(QPalette::Highlight), tintColor(theme));
    EXPECT_EQ(root->instrumentEditor()->palette().color(QPalette::Highlight), tintColor(theme));
    EXPECT_EQ(root->instrumentEditor()->palette().color(QPalette::WindowText), withAlpha(ink, 0.82));
  }
}

// Opened in the panel, the drawer's page area keeps its own height, however
// tall the panel's page is.
TEST_F(SynthPanelTest, TheOpenDrawersPageAreaKeepsItsHeightInThePanel) {
  expand();
  auto* root = controller->panel()->findChild<ExpandedSynthesizerRoot*>();
  ASSERT_NE(root, nullptr);
  SynthInstrumentEditor* editor = root->instrumentEditor();
  auto& designer = synth->soundDesigner();
  designer.expanded = true;
  for (const char* page : {"Sound", "Effects"}) {
    SCOPED_TRACE(page);
    designer.editorPage = QString::fromLatin1(page);
    QTRY_VERIFY_WITH_TIMEOUT(editor->pageScroll()->isVisible(), 5'000);
    // The layouts' and the scroll's queued passes.
    EXPECT_TRUE(OrvantaTest::waitUntil(
        [&] { return editor->pageScroll()->height() == SynthInstrumentEditor::defaultPageAreaHeight; }));
    EXPECT_EQ(editor->pageScroll()->height(), SynthInstrumentEditor::defaultPageAreaHeight);
  }
}

}  // namespace

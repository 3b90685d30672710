// The full-desktop synthesizer offscreen: Rado Redozuz gives it once the
// synthesizer's views are installed (and nothing for rorirEvizar), its four
// octaves, its MIDI status, and its surface, which makes the visualizer the
// full-desktop one and leaves the synthesizer on when it goes.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/model/AppModelServices.h"
#include "app/kit/panels/DesktopFullDesktopRoot.h"
#include "app/synth/instrument-editor/SynthVisualizerMenu.h"
#include "app/synth/service/SynthesizerService.h"
#include "app/synth/views/DesktopSynthesizerModule.h"
#include "app/synth/views/FullDesktopSynthesizerView.h"
#include "app/synth/views/SynthBackdropLayer.h"
#include "app/synth/views/SynthKeyboard.h"
#include "app/synth/views/ExpandedSynthesizerRoot.h"
#include "app/synth/views/SynthPresetButton.h"
#include "tests/app/synth/service/synthservice/SynthServiceFixture.h"

namespace {

using namespace Orvanta;

class FullDesktopSynthTest : public OrvantaTest::SynthServiceTest {
 protected:
  void SetUp() override {
    SynthServiceTest::SetUp();
    AppModelServices services;
    auto owned = std::make_unique<SynthesizerService>(*defaults, false, false);
    synth = owned.get();
    services.synthesizer = std::move(owned);
    model = std::make_unique<AppModel>(*defaults, std::move(services));
    installSynthesizerViews();
  }
  void TearDown() override {
    model.reset();
    SynthServiceTest::TearDown();
  }

  SynthesizerService* synth = nullptr;
  std::unique_ptr<AppModel> model;
};

TEST_F(FullDesktopSynthTest, RadoRedozuzShowsTheSynthesizerAndNothingForRorirEvizar) {
  QWidget parent;
  QWidget* view = fullDesktopModuleView(DesktopModule::synthesizer, *model, &parent);
  EXPECT_NE(qobject_cast<FullDesktopSynthesizerView*>(view), nullptr);
  // The preset menu has the large control size here.
  auto* preset = view->findChild<SynthPresetButton*>();
  ASSERT_NE(preset, nullptr);
  EXPECT_DOUBLE_EQ(preset->appearance().fontSize, 15 * scale(model->appFontSize()));
  QWidget* retired = fullDesktopModuleView(DesktopModule::rorirEvizar, *model, &parent);
  EXPECT_EQ(qobject_cast<GenericFullDesktopModuleView*>(retired), nullptr);
  EXPECT_TRUE(retired->children().isEmpty());
  EXPECT_NE(qobject_cast<GenericFullDesktopModuleView*>(fullDesktopModuleView(DesktopModule::djDeck, *model, &parent)),
            nullptr);
}

// The large preset button of the expanded view and of Rado Redozuz rests at
// 82 % of the ink and shows the whole ink under the pointer.
TEST_F(FullDesktopSynthTest, TheLargePresetButtonsTakeTheWholeInkUnderThePointer) {
  QWidget parent;
  ExpandedSynthesizerRoot expanded(*model, *synth, &parent);
  QWidget* full = fullDesktopModuleView(DesktopModule::synthesizer, *model, &parent);
  for (QWidget* view : {static_cast<QWidget*>(&expanded), full}) {
    SCOPED_TRACE(view->metaObject()->className());
    auto* button = view->findChild<SynthPresetButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_NEAR(button->tint().alphaF(), 0.82, 0.005);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(button->tint(), button->appearance().ink);
    EXPECT_DOUBLE_EQ(button->tint().alphaF(), 1.0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_NEAR(button->tint().alphaF(), 0.82, 0.005);
  }
}

TEST_F(FullDesktopSynthTest, FourOctavesFromTheClampedOctaveAndTheMIDIStatus) {
  EXPECT_EQ(synthFullDesktopNoteRange(0), std::make_pair(0, 48));
  EXPECT_EQ(synthFullDesktopNoteRange(4), std::make_pair(36, 84));
  EXPECT_EQ(synthFullDesktopNoteRange(8), std::make_pair(72, 120));
  EXPECT_EQ(synthFullDesktopMIDIStatus(0), QStringLiteral("MIDI OMNI · READY"));
  EXPECT_EQ(synthFullDesktopMIDIStatus(1), QStringLiteral("MIDI OMNI · 1 CONNECTED"));

  FullDesktopSynthesizerView view(*model, *synth);
  EXPECT_EQ(view.midiStatus()->text(), QStringLiteral("MIDI OMNI · READY"));
  EXPECT_EQ(std::make_pair(view.keyboard()->lower(), view.keyboard()->upper()), std::make_pair(36, 84));
  synth->setKeyboardOctave(6);
  EXPECT_EQ(std::make_pair(view.keyboard()->lower(), view.keyboard()->upper()), std::make_pair(60, 108));
}

TEST_F(FullDesktopSynthTest, ItsSurfaceMakesTheVisualizerFullDesktopAndLeavesTheSynthesizerOn) {
  auto view = std::make_unique<FullDesktopSynthesizerView>(*model, *synth);
  view->resize(1200, 800);
  EXPECT_FALSE(synth->fullDesktopVisualizerActive());
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  EXPECT_TRUE(synth->isActive());
  EXPECT_TRUE(synth->fullDesktopVisualizerActive());
  EXPECT_TRUE(synth->expandedFeaturesActive());
  // A plain sound: the fluid backdrop; the studio: none, and no menu.
  // Either way assistive technology passes the layer by.
  const auto unseenByAssistiveTechnology = [&] {
    QAccessibleInterface* layer = QAccessible::queryAccessibleInterface(view->backdrop());
    return layer && layer->state().invisible && layer->childCount() == 0;
  };
  EXPECT_EQ(view->backdrop()->kind(), SynthBackdropKind::fluid);
  EXPECT_TRUE(unseenByAssistiveTechnology());
  synth->setShowsTracks(true);
  EXPECT_EQ(view->backdrop()->kind(), SynthBackdropKind::none);
  EXPECT_TRUE(unseenByAssistiveTechnology());
  EXPECT_TRUE(view->visualizerMenu()->isHidden());
  synth->setShowsTracks(false);
  view->hide();
  EXPECT_FALSE(synth->fullDesktopVisualizerActive());
  EXPECT_FALSE(synth->expandedFeaturesActive());
  EXPECT_TRUE(synth->isActive());
  view.reset();
  EXPECT_FALSE(synth->fullDesktopVisualizerActive());
}

// The Tracks page, at most 800 wide, sits in the middle of the card, as the
// instrument's editor and keys do.
TEST_F(FullDesktopSynthTest, TheTracksPageIsCentredInTheCard) {
  FullDesktopSynthesizerView view(*model, *synth);
  view.resize(1600, 900);
  synth->setShowsTracks(true);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QWidget* slot = view.studioSlot();
  ASSERT_TRUE(slot->isVisible());
  EXPECT_EQ(slot->width(), 800);
  EXPECT_EQ(slot->height(), 360);
  const int centre = slot->mapTo(&view, slot->rect().center()).x();
  EXPECT_NEAR(centre, view.width() / 2, 2);
  synth->setShowsTracks(false);
}

}  // namespace

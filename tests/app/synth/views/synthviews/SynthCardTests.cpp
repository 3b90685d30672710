// The Synthesizer card offscreen over a real service (no sound server, the
// render engine driven offline): key geometry, keys and pads playing and
// releasing, the preset button's title rules and menu, its deferral while
// the menu is open, the MIDI status, the sliders and the octave.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/controls/AccessibleValue.h"

#include <algorithm>

#include "app/kit/hover/ControlHover.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/cards/ModuleCard.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/model/AppModel.h"
#include "app/synth/dsp/SynthModulation.h"
#include "app/synth/sound-design/SynthFactoryPresets.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/synth/views/DesktopSynthesizerModule.h"
#include "app/synth/views/SynthBackdropLayer.h"
#include "app/synth/views/SynthControls.h"
#include "app/synth/views/SynthKeyboard.h"
#include "app/synth/views/SynthPresetButton.h"
#include "app/support/EventWait.h"
#include "app/support/ScrollingColumn.h"
#include "tests/app/platform/audio/audiomidi/FakeMIDISequencer.h"
#include "tests/app/synth/service/synthservice/SynthServiceFixture.h"

namespace {

using namespace Orvanta;

TEST(SynthKeyboardLayoutTests, KeysOverARange) {
  struct Case {
    int lower, upper;
    double width;
    std::size_t whites, blacks;
  };
  const Case cases[] = {
      {60, 72, 140, 7, 5},  // one octave from C
      {61, 73, 140, 7, 4},  // the first black key has no white key below it
      {60, 60, 140, 0, 0},  // empty
      {61, 62, 140, 0, 0},  // one black note only
      {24, 108, 10, 49, 35},
  };
  for (const auto& c : cases) {
    const auto keys = synthKeyboardLayout(c.lower, c.upper, c.width, 34);
    const auto blacks = static_cast<std::size_t>(std::ranges::count_if(keys, &SynthKeyFrame::isBlack));
    EXPECT_EQ(keys.size() - blacks, c.whites) << c.lower << ".." << c.upper;
    EXPECT_EQ(blacks, c.blacks) << c.lower << ".." << c.upper;
    for (const auto& key : keys) {
      EXPECT_EQ(key.isBlack, synthNoteIsBlack(key.note));
      // Narrow keyboards still give 4-point white and 3-point black keys.
      EXPECT_GE(key.rect.width(), key.isBlack ? 3 : 4);
      EXPECT_EQ(key.rect.height(), key.isBlack ? 0.61 * 34 : 34);
    }
  }
  const auto octave = synthKeyboardLayout(60, 72, 140, 34);
  EXPECT_EQ(octave[0].rect, QRectF(0, 0, 19, 34));
  EXPECT_EQ(octave[6].rect, QRectF(120, 0, 19, 34));
  // C♯ sits on the boundary of C and D, A♯ on that of A and B.
  EXPECT_EQ(octave[7].note, 61);
  EXPECT_DOUBLE_EQ(octave[7].rect.center().x(), 20);
  EXPECT_EQ(octave[11].note, 70);
  EXPECT_DOUBLE_EQ(octave[11].rect.center().x(), 120);
  EXPECT_TRUE(synthNoteIsBlack(-11));
  EXPECT_FALSE(synthNoteIsBlack(-12));
  EXPECT_EQ(synthCardNoteRange(0), std::make_pair(24, 36));
  EXPECT_EQ(synthCardNoteRange(4), std::make_pair(60, 72));
  EXPECT_EQ(synthCardNoteRange(9), std::make_pair(96, 108));
}

class SynthCardTest : public OrvantaTest::SynthServiceTest {
 protected:
  void TearDown() override {
    card.reset();
    model.reset();
    SynthServiceTest::TearDown();
  }
  DesktopSynthesizerModule& makeCard(SynthesizerService& synth) {
    model = std::make_unique<AppModel>(*defaults);
    card = std::make_unique<DesktopSynthesizerModule>(*model, synth);
    card->resize(358, card->height());
    card->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(card.get()));
    return *card;
  }
  static QPoint keyCentre(const SynthMiniKeyboard& keyboard, int note) {
    for (const auto& key : keyboard.keys()) {
      if (key.note == note) {
        // Below the black keys for a white key.
        return key.isBlack ? key.rect.center().toPoint() : QPoint(int(key.rect.center().x()), int(key.rect.bottom() - 3));
      }
    }
    return {};
  }

  std::unique_ptr<AppModel> model;
  std::unique_ptr<DesktopSynthesizerModule> card;
};

TEST_F(SynthCardTest, ShownItSwitchesTheSynthesizerOnAndItsKeysPressAndRelease) {
  auto& synth = restart(false);
  auto& shown = makeCard(synth);
  ASSERT_TRUE(QTest::qWaitFor([&] { return synth.isActive(); }, 2'000));
  EXPECT_EQ(shown.height(), 174);
  auto* keyboard = shown.keyboard();
  EXPECT_EQ(keyboard->lower(), 60);

  for (const int note : {60, 61}) {
    QTest::mousePress(keyboard, Qt::LeftButton, {}, keyCentre(*keyboard, note));
    EXPECT_EQ(keyboard->pressedNote(), note);
    EXPECT_TRUE(keyboard->isLit(note));
    EXPECT_EQ(synth.pressedPreviewNotes(), std::set<int>{note});
    render();
    const auto voice = [&] {
      return std::ranges::find_if(renderer().voices(), [note](const SynthVoice& v) { return v.note == note; });
    };
    ASSERT_NE(voice(), renderer().voices().end());
    EXPECT_NEAR(voice()->velocity * 127, 104, 1e-9);
    EXPECT_NE(voice()->stage, SynthEnvelopeStage::release);
    // Let go anywhere: the note ends.
    QTest::mouseRelease(keyboard, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_FALSE(keyboard->pressedNote());
    EXPECT_TRUE(synth.pressedPreviewNotes().empty());
    render();
    EXPECT_EQ(voice()->stage, SynthEnvelopeStage::release);
  }

  // A held key whose note leaves the range with the octave is released.
  QTest::mousePress(keyboard, Qt::LeftButton, {}, keyCentre(*keyboard, 64));
  ASSERT_EQ(keyboard->pressedNote(), 64);
  shown.octaveButton()->raiseButton()->click();
  EXPECT_EQ(synth.keyboardOctave(), 5);
  EXPECT_EQ(keyboard->lower(), 72);
  EXPECT_FALSE(keyboard->pressedNote());
  EXPECT_TRUE(synth.pressedPreviewNotes().empty());
  render();
  EXPECT_EQ(renderer().voices().back().stage, SynthEnvelopeStage::release);

  // Sounding notes light their keys, from the meter's frame.
  synth.pressPreviewNote(74, 104);
  render();
  ASSERT_TRUE(QTest::qWaitFor([&] { return keyboard->isLit(74); }, 2'000));
  EXPECT_FALSE(keyboard->isLit(76));
}

// The card's title row takes the octave stepper, Tracks, expand and Rado
// Redozuz, in that order; the expand symbol follows the expansion; Tracks
// expands only a collapsed synthesizer.
TEST_F(SynthCardTest, TheTitleRowOffersOctaveTracksExpandAndRadoRedozuzInOrder) {
  auto& synth = restart(false);
  auto& shown = makeCard(synth);
  QWidget* header = moduleTitleAccessory(&shown);
  ASSERT_NE(header, nullptr);
  auto* row = qobject_cast<QHBoxLayout*>(header->layout());
  ASSERT_NE(row, nullptr);
  std::vector<QWidget*> order;
  for (int index = 0; index < row->count(); ++index)
    if (QWidget* item = row->itemAt(index)->widget()) order.push_back(item);
  EXPECT_EQ(order, (std::vector<QWidget*>{shown.octaveButton(), shown.tracksButton(), shown.expandButton(),
                                          shown.fullDesktopButton()}));

  DesktopIconButton* expand = shown.expandButton();
  EXPECT_EQ(expand->toolTip(), QStringLiteral("Expand synthesizer"));
  EXPECT_EQ(expand->systemName(), QStringLiteral("arrow.up.left.and.arrow.down.right"));
  expand->click();
  ASSERT_TRUE(model->synthesizerIsExpanded());
  EXPECT_EQ(expand->systemName(), QStringLiteral("arrow.down.right.and.arrow.up.left"));
  EXPECT_EQ(expand->toolTip(), QStringLiteral("Expand synthesizer"));
  expand->click();
  EXPECT_FALSE(model->synthesizerIsExpanded());
  EXPECT_EQ(expand->systemName(), QStringLiteral("arrow.up.left.and.arrow.down.right"));

  HoverButton* tracks = shown.tracksButton();
  EXPECT_EQ(tracks->toolTip(), QStringLiteral("Tracks and effects"));
  tracks->click();
  EXPECT_TRUE(synth.showsTracks());
  EXPECT_TRUE(model->synthesizerIsExpanded());
  synth.setShowsTracks(false);
  tracks->click();
  EXPECT_TRUE(synth.showsTracks());
  EXPECT_TRUE(model->synthesizerIsExpanded());

  DesktopIconButton* full = shown.fullDesktopButton();
  EXPECT_EQ(full->toolTip(), QStringLiteral("Open synthesizer in Rado Redozuz"));
  EXPECT_EQ(full->size(), QSize(18, 18));
  full->click();
  EXPECT_EQ(model->fullDesktopModule(), DesktopModule::synthesizer);
}

// The row's symbols are drawn at its 10-point text size, and their frames
// follow them; the Rado Redozuz button keeps its 18 by 18.
TEST_F(SynthCardTest, TheTitleRowsSymbolsFollowTheTextSize) {
  auto& shown = makeCard(restart(false));
  for (const AppFontSize size : {AppFontSize::small, AppFontSize::extraLarge, AppFontSize::standard}) {
    model->setAppFontSize(size);
    const int side = scaledSymbolSide(10, scale(size));
    EXPECT_EQ(shown.tracksButton()->symbolSize(), side) << scale(size);
    EXPECT_GE(shown.tracksButton()->width(), side);
    EXPECT_GE(shown.tracksButton()->height(), side);
    EXPECT_EQ(shown.expandButton()->iconSize(), QSize(side, side)) << scale(size);
    EXPECT_GE(shown.expandButton()->width(), side);
    EXPECT_EQ(shown.fullDesktopButton()->size(), QSize(18, 18));
  }
}

// On the desktop, at a column card's width, the card's title row shows the
// card's own Rado Redozuz button and no second one from the frame,
// collapsed and expanded; the title reads whole beside the four controls,
// the frame's three option buttons going to the line below where they would
// cut it, and no control overlaps it or another.
TEST_F(SynthCardTest, AtTheCardsWidthTheTitleRowHoldsItsControlsAndTheWholeTitle) {
  auto& synth = restart(false);
  model = std::make_unique<AppModel>(*defaults);
  registerModuleView(DesktopModule::synthesizer, [&synth](AppModel& owner, QWidget* parent) -> QWidget* {
    return new DesktopSynthesizerModule(owner, synth, parent);
  });
  // The installed maker again afterwards: this one holds the test's service.
  const std::unique_ptr<void, void (*)(void*)> reinstall(&synth, [](void*) { installSynthesizerViews(); });
  ModuleCard frame(*model, DesktopModule::synthesizer);
  frame.resize(329, frame.sizeHint().height());
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  auto* shown = frame.findChild<DesktopSynthesizerModule*>();
  ASSERT_NE(shown, nullptr);
  for (const auto& [size, expanded] : {std::pair{AppFontSize::small, false}, std::pair{AppFontSize::standard, false},
                                        std::pair{AppFontSize::standard, true}, std::pair{AppFontSize::extraLarge, true},
                                        std::pair{AppFontSize::extraLarge, false}}) {
    SCOPED_TRACE(rawValueString(size).toStdString() + (expanded ? ", expanded" : ", collapsed"));
    model->setAppFontSize(size);
    if (expanded != model->synthesizerIsExpanded()) {
      if (expanded) {
        model->expandModule(DesktopModule::synthesizer, false);
      } else {
        model->collapseModule(DesktopModule::synthesizer);
      }
    }
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    std::vector<DesktopIconButton*> radoRedozuz;
    for (auto* button : frame.findChildren<DesktopIconButton*>()) {
      if (button->isVisibleTo(&frame) && button->systemName() == QStringLiteral("rectangle.inset.filled")) {
        radoRedozuz.push_back(button);
      }
    }
    EXPECT_EQ(radoRedozuz, std::vector<DesktopIconButton*>{shown->fullDesktopButton()});
    // The name reads whole beside its own controls; the frame's option
    // buttons take the line below where they would cut it.
    const QString whole = frame.shownTitle();
    EXPECT_EQ(whole, QStringLiteral("CINDRAL SYNTH ENGINE"));

    // The title's drawn text, then each control, left to right in the card.
    auto* title = frame.findChild<DesktopModuleTitle*>();
    ASSERT_NE(title, nullptr);
    QLabel* text = nullptr;
    for (auto* label : title->findChildren<QLabel*>()) {
      if (label->text() == whole) text = label;
    }
    ASSERT_NE(text, nullptr);
    const auto inCard = [&frame](const QWidget* widget, QRect area) {
      return QRect(widget->mapTo(&frame, area.topLeft()), area.size());
    };
    const int textRight =
        inCard(text, text->contentsRect()).left() + QFontMetrics(text->font()).horizontalAdvance(text->text());
    int right = textRight;
    for (QWidget* control : std::initializer_list<QWidget*>{shown->octaveButton(), shown->tracksButton(),
                                                            shown->expandButton(), shown->fullDesktopButton()}) {
      ASSERT_TRUE(control->isVisibleTo(&frame)) << control->metaObject()->className();
      const QRect area = inCard(control, control->rect());
      EXPECT_GT(area.left(), right) << control->metaObject()->className();
      EXPECT_LE(area.right(), frame.width()) << control->metaObject()->className();
      right = area.right();
    }
    // The frame's own controls come after them, on the name's line or at
    // the end of the line below.
    const QRect name = inCard(text, text->rect());
    for (auto* controls : frame.findChildren<ModulePresentationControls*>()) {
      if (!controls->isVisibleTo(&frame)) continue;
      const QRect area = inCard(controls, controls->rect());
      EXPECT_LE(area.right(), frame.width());
      if (area.top() > name.bottom()) {
        EXPECT_LT(area.top(), shown->mapTo(&frame, QPoint()).y() + 1);
      } else {
        EXPECT_GT(area.left(), right);
      }
    }
  }
}

TEST_F(SynthCardTest, TheOctaveStepperStopsAtItsEndsAndTheSlidersWriteTheService) {
  auto& synth = restart(false);
  auto& shown = makeCard(synth);
  auto* octave = shown.octaveButton();
  for (int step = 0; step < 8; ++step) octave->lowerButton()->click();
  EXPECT_EQ(synth.keyboardOctave(), 1);
  EXPECT_FALSE(octave->lowerButton()->isEnabled());
  EXPECT_TRUE(octave->raiseButton()->isEnabled());
  EXPECT_EQ(octave->octaveLabel()->text(), QStringLiteral("OCT 1"));
  EXPECT_EQ(shown.keyboard()->lower(), 24);
  synth.setKeyboardOctave(7);
  EXPECT_FALSE(octave->raiseButton()->isEnabled());
  EXPECT_EQ(shown.keyboard()->lower(), 96);

  shown.parameter(0)->slider()->setValue(250);
  EXPECT_DOUBLE_EQ(synth.brightness(), 0.25);
  shown.parameter(2)->slider()->setValue(1000);
  EXPECT_DOUBLE_EQ(synth.space(), 1);
  synth.setTexture(1.4);
  EXPECT_EQ(shown.parameter(1)->slider()->value(), 1000);
}

// In a dashboard column the wheel over a slider scrolls the column; it
// moves the sound only once a click gave the slider the focus.
TEST_F(SynthCardTest, TheWheelOverASliderScrollsTheColumnUntilTheSliderIsClicked) {
  auto& synth = restart(false);
  model = std::make_unique<AppModel>(*defaults);
  OrvantaTest::ScrollingColumn column;
  auto* shown = new DesktopSynthesizerModule(*model, synth);
  ASSERT_TRUE(column.show(shown));
  QSlider* tone = shown->parameter(0)->slider();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tone->isVisibleTo(column.window()); }, 5000));
  const int resting = tone->value();
  OrvantaTest::ScrollingColumn::turnWheelOver(tone);
  EXPECT_EQ(tone->value(), resting);
  EXPECT_GT(column.scrolled(), 0) << "the column scrolls instead";
  column.scrollToTop();
  QTest::mouseClick(tone, Qt::LeftButton, {}, QPoint(tone->width() / 2, tone->height() / 2));
  ASSERT_TRUE(tone->hasFocus());
  const int clicked = tone->value();
  OrvantaTest::ScrollingColumn::turnWheelOver(tone);
  EXPECT_NE(tone->value(), clicked);
  EXPECT_EQ(column.scrolled(), 0);
}

TEST_F(SynthCardTest, ThePresetTitleFollowsTheSound) {
  auto& synth = restart(false);
  const auto presets = synthFactoryPresets();
  synth.applyFactoryPreset(presets[3].id);
  EXPECT_EQ(synthPresetTitle(synth), presets[3].name);
  // The tuning takes no part.
  synth.setTuningCents(40);
  EXPECT_EQ(synthPresetTitle(synth), presets[3].name);

  synth.soundDesigner().generate(false, 42);
  ASSERT_TRUE(synth.soundDesign() && synth.soundDesign()->source);
  EXPECT_EQ(synthPresetTitle(synth), QStringLiteral("Generated 42 \u00B7 ") +
                                         displayName(synth.soundDesign()->source->structure));
  auto sound = synth.parameters();
  sound.instrument = SynthInstrument::vibraphone;
  sound.design = SynthSoundDesign{};
  sound.design->synthesis.enabled = true;
  synth.apply(sound);
  ASSERT_TRUE(synth.soundDesign());
  EXPECT_EQ(synthPresetTitle(synth), QStringLiteral("Vibraphone"));
  synth.selectInstrument(0, QStringLiteral("drumKit"));
  EXPECT_EQ(synthPresetTitle(synth), QStringLiteral("Drum Kit"));
}

TEST_F(SynthCardTest, TheMenuPlaysPresetsTheDrumKitAndInstruments) {
  auto& synth = restart(false);
  auto& shown = makeCard(synth);
  auto* button = shown.presetButton();
  const auto entries = button->presetMenu()->actions();
  ASSERT_EQ(entries.size(), 10);
  const std::pair<const char*, int> categories[] = {{"Pads", 4},     {"Bass", 4},         {"Plucks", 5},
                                                    {"Keys", 5},     {"Poly & Leads", 5}, {"Acoustic", 3},
                                                    {"Atmospheres", 18}};
  for (int index = 0; index < 7; ++index) {
    EXPECT_EQ(entries[index]->text().replace(QStringLiteral("&&"), QStringLiteral("&")),
              QString::fromUtf8(categories[index].first));
    ASSERT_TRUE(entries[index]->menu());
    EXPECT_EQ(entries[index]->menu()->actions().size(), categories[index].second);
  }
  EXPECT_TRUE(entries[7]->isSeparator());
  EXPECT_EQ(entries[8]->text(), QStringLiteral("Drum Kit"));
  ASSERT_TRUE(entries[9]->menu());
  EXPECT_EQ(entries[9]->menu()->actions().size(), 22);

  // Keys → Concert Grand.
  QAction* grand = entries[3]->menu()->actions()[2];
  EXPECT_EQ(grand->text(), QStringLiteral("Concert Grand"));
  grand->trigger();
  EXPECT_EQ(button->appearance().title, QStringLiteral("Concert Grand"));
  EXPECT_EQ(accessibleValue(*button), QStringLiteral("Concert Grand"));
  EXPECT_TRUE(button->accessibleDescription().isEmpty());

  // The drum kit: its title, and pads in the keys' place, a scrolling row
  // at the card's 34 points.
  entries[8]->trigger();
  EXPECT_EQ(button->appearance().title, QStringLiteral("Drum Kit"));
  auto* keyboard = shown.keyboard();
  ASSERT_TRUE(keyboard->showsDrumPads());
  auto* pads = keyboard->drumPads();
  EXPECT_FALSE(pads->showsGrid());
  auto* kick = pads->pads()[0];
  EXPECT_EQ(kick->pitch(), 36);
  EXPECT_EQ(kick->width(), 62);
  QTest::mousePress(kick, Qt::LeftButton);
  EXPECT_TRUE(kick->isHeld());
  render();
  ASSERT_FALSE(renderer().voices().empty());
  EXPECT_TRUE(renderer().voices().back().drum.has_value());
  QTest::mouseRelease(kick, Qt::LeftButton);
  EXPECT_FALSE(kick->isHeld());
  EXPECT_TRUE(synth.pressedPreviewNotes().empty());
  // Assistive tools see a named button whose press plays one tap.
  QAccessibleInterface* snare = QAccessible::queryAccessibleInterface(pads->pads()[1]);
  ASSERT_NE(snare, nullptr);
  EXPECT_EQ(snare->role(), QAccessible::Button);
  EXPECT_EQ(snare->text(QAccessible::Name), QStringLiteral("Snare"));
  ASSERT_NE(snare->actionInterface(), nullptr);
  snare->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_FALSE(pads->pads()[1]->isHeld());
  EXPECT_TRUE(synth.pressedPreviewNotes().empty());
  render();
  EXPECT_TRUE(std::ranges::any_of(renderer().voices(), [](const auto& voice) { return voice.drum && voice.note == 38; }));
  pads->resize(358, 72);
  EXPECT_TRUE(pads->showsGrid());
  EXPECT_EQ(kick->height(), 22);
  pads->resize(358, 71);
  EXPECT_FALSE(pads->showsGrid());

  // A preset chosen on the drum kit gives the track the preset's instrument.
  QAction* velvet = entries[0]->menu()->actions()[0];
  velvet->trigger();
  EXPECT_FALSE(synth.isDrumKitSelected());
  EXPECT_FALSE(keyboard->showsDrumPads());
  EXPECT_EQ(button->appearance().title, velvet->text());
  entries[9]->menu()->actions()[21]->trigger();
  EXPECT_EQ(synth.instrument(), SynthInstrument::marimba);
}

// Below 72 points the pads' row keeps the whole height: its scroll
// indicator is a thin handle in the ink laid over the pads' lower edge. A
// press there strikes the pad beneath; the wheel over it and the arrow keys
// scroll the row.
TEST_F(SynthCardTest, TheScrollingPadRowKeepsTheWholeHeightUnderAThinIndicatorInTheInk) {
  auto& synth = restart(false);
  // Placed by its keyboard, as the card's is.
  QWidget keyboard;
  keyboard.resize(358, 34);
  auto& pads = *new SynthDrumPads(synth, &keyboard);
  pads.setInk(Qt::white);
  pads.setGeometry(keyboard.rect());
  keyboard.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&keyboard));
  ASSERT_FALSE(pads.showsGrid());
  for (const auto* pad : pads.pads()) EXPECT_EQ(pad->height(), 34) << pad->accessibleName().toStdString();
  QScrollBar* indicator = pads.scrollIndicator();
  ASSERT_TRUE(indicator->isVisible());
  EXPECT_EQ(indicator->geometry(), QRect(0, 34 - SynthDrumPads::indicatorThickness, 358,
                                         SynthDrumPads::indicatorThickness));
  QImage drawn(indicator->size(), QImage::Format_ARGB32);
  drawn.fill(Qt::transparent);
  indicator->render(&drawn, {}, {}, QWidget::DrawChildren);
  int strongest = 0;
  int covered = 0;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x) {
      const QRgb pixel = drawn.pixel(x, y);
      if (qAlpha(pixel) == 0) continue;
      ++covered;
      strongest = std::max(strongest, qAlpha(pixel));
      EXPECT_EQ(QColor(pixel).rgb(), QColor(Qt::white).rgb()) << x << "," << y;
    }
  EXPECT_GT(covered, 0) << "no handle";
  EXPECT_LE(strongest, 80) << "a faint handle, not an opaque bar";
  EXPECT_LT(covered, drawn.width() * drawn.height()) << "a handle, not a groove across the row";

  // A press on the indicator past its handle, where a bar would page the
  // row on, strikes the pad under it.
  const auto rowStart = [&] { return pads.pads().front()->mapTo(&pads, QPoint()).x(); };
  const QPoint pastTheHandle =
      indicator->mapTo(&keyboard, QPoint(indicator->width() - 2, SynthDrumPads::indicatorThickness / 2));
  const auto under = std::ranges::find_if(pads.pads(), [&](const SynthDrumPad* pad) {
    return QRect(pad->mapTo(&keyboard, QPoint()), pad->size()).contains(pastTheHandle);
  });
  ASSERT_NE(under, pads.pads().end());
  SynthDrumPad* struck = *under;
  QTest::mousePress(keyboard.windowHandle(), Qt::LeftButton, {}, pastTheHandle);
  EXPECT_TRUE(struck->isHeld()) << struck->accessibleName().toStdString();
  QTest::mouseRelease(keyboard.windowHandle(), Qt::LeftButton, {}, pastTheHandle);
  EXPECT_FALSE(struck->isHeld());
  EXPECT_EQ(rowStart(), 0) << "the press paged the row";
  // The wheel turned over the indicator scrolls the row on, as one from the
  // window system: found where the pointer is and passed up from there. So
  // does the arrow key in the row.
  QWheelEvent turned(pastTheHandle, keyboard.mapToGlobal(pastTheHandle), {}, QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&turned);
  QCoreApplication::instance()->notify(keyboard.windowHandle(), &turned);
  EXPECT_LT(rowStart(), 0) << "the wheel did not scroll the row";
  indicator->setValue(0);
  auto* row = pads.findChild<QScrollArea*>();
  ASSERT_NE(row, nullptr);
  QTest::keyClick(row, Qt::Key_Right);
  EXPECT_LT(rowStart(), 0) << "the arrow key did not scroll the row";
  // Its end shows the last pad at the row's end.
  indicator->setValue(indicator->maximum());
  const SynthDrumPad* last = pads.pads().back();
  EXPECT_EQ(last->mapTo(&pads, QPoint(last->width(), 0)).x(), pads.width());
  pads.setGeometry(0, 0, 358, 72);
  EXPECT_TRUE(pads.showsGrid());
  EXPECT_FALSE(indicator->isVisible());
}

TEST_F(SynthCardTest, UpdatesWhileTheMenuIsOpenWaitAndOnlyTheLastIsApplied) {
  auto& synth = restart(false);
  auto& shown = makeCard(synth);
  auto* button = shown.presetButton();
  const SynthPresetButton::Appearance before = button->appearance();
  button->showPresets();
  ASSERT_TRUE(QTest::qWaitFor([&] { return button->isTrackingPresets(); }, 2'000));
  synth.setInstrument(SynthInstrument::marimba);
  synth.setInstrument(SynthInstrument::uprightBass);
  SynthPresetButton::Appearance last = before;
  last.title = QStringLiteral("Third");
  last.enabled = false;
  button->updateAppearance(last);
  EXPECT_EQ(button->appearance(), before);
  EXPECT_EQ(button->text(), before.title);
  button->presetMenu()->hide();
  EXPECT_FALSE(button->isTrackingPresets());
  EXPECT_EQ(button->appearance(), last);
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(button->tint(), withAlpha(modulePalette(*model).ink, 0.82));
}

// The button and its preset menus take the dark appearance when the row
// is dark, the light one otherwise.
TEST_F(SynthCardTest, ThePresetMenuTakesTheRowsAppearance) {
  auto& synth = restart(false);
  auto& shown = makeCard(synth);
  auto* button = shown.presetButton();
  for (const bool dark : {true, false, true}) {
    SynthPresetButton::Appearance appearance = button->appearance();
    appearance.dark = dark;
    button->updateAppearance(appearance);
    const auto isDark = [](const QWidget* widget) { return widget->palette().color(QPalette::Window).lightness() < 128; };
    EXPECT_EQ(isDark(button), dark);
    EXPECT_EQ(isDark(button->presetMenu()), dark);
    for (const QMenu* submenu : button->presetMenu()->findChildren<QMenu*>()) EXPECT_EQ(isDark(submenu), dark);
    EXPECT_EQ(button->presetMenu()->palette().color(QPalette::Text).lightness() > 128, dark);
  }
}

TEST_F(SynthCardTest, TheMIDIStatusCountsTheSources) {
  auto state = std::make_shared<OrvantaTest::FakeMIDISequencerState>();
  openDefaults();
  service = std::make_unique<SynthesizerService>(*defaults, false, std::make_unique<OrvantaTest::FakeMIDISequencer>(state));
  auto& shown = makeCard(*service);
  EXPECT_EQ(shown.midiStatus()->text(), QStringLiteral("MIDI READY"));
  EXPECT_EQ(shown.midiStatus()->toolTip(), QString());
  EXPECT_EQ(shown.midiDotColor(), withAlpha(modulePalette(*model).ink, 0.2));
  state->addSource(20, QStringLiteral("Keystation"));
  state->addSource(24, QStringLiteral("Pads"));
  state->notify();
  ASSERT_TRUE(QTest::qWaitFor([&] { return service->midiSourceNames().size() == 2; }, 5'000));
  EXPECT_EQ(shown.midiStatus()->text(), QStringLiteral("2 MIDI"));
  EXPECT_EQ(shown.midiStatus()->toolTip(), service->midiSourceNames().join(QStringLiteral(", ")));
  EXPECT_EQ(shown.midiDotColor(), QColor::fromRgbF(61 / 255.0F, 185 / 255.0F, 220 / 255.0F, 0.9F));
}

// The MIDI status is 7 points bold at every text size's own factor, small
// included, with its 0.45 of tracking.
TEST_F(SynthCardTest, TheMIDIStatusFollowsTheTextSize) {
  auto& shown = makeCard(restart(false));
  for (const AppFontSize size : {AppFontSize::small, AppFontSize::standard, AppFontSize::extraLarge}) {
    model->setAppFontSize(size);
    const QFont font = shown.midiStatus()->font();
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 7 * scale(size) * 0.75) << scale(size);
    EXPECT_EQ(font.weight(), QFont::Bold);
    EXPECT_NEAR(font.letterSpacing(), 0.45, 1.0 / 64) << "Qt keeps spacing in 64ths of a pixel";
  }
}

// Each key is a button of its own for assistive tools, named by its note
// and pressed while it sounds; the strip is labelled as a whole.
TEST_F(SynthCardTest, EachKeyIsANamedButtonForAssistiveTools) {
  auto& synth = restart(false);
  auto& shown = makeCard(synth);
  auto* keyboard = shown.keyboard();
  QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(keyboard);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->text(QAccessible::Name), QStringLiteral("On-screen keyboard"));
  ASSERT_EQ(strip->childCount(), 12);
  QAccessibleInterface* first = strip->child(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->role(), QAccessible::Button);
  EXPECT_EQ(strip->indexOfChild(first), 0);
  QStringList names;
  for (int index = 0; index < strip->childCount(); ++index) names.append(strip->child(index)->text(QAccessible::Name));
  EXPECT_TRUE(names.contains(QStringLiteral("MIDI note 60")));
  EXPECT_TRUE(names.contains(QStringLiteral("MIDI note 71")));
  const int c4 = static_cast<int>(names.indexOf(QStringLiteral("MIDI note 60")));
  QAccessibleInterface* key = strip->child(c4);
  EXPECT_FALSE(key->state().pressed);
  EXPECT_TRUE(keyboard->rect().contains(keyboard->mapFromGlobal(key->rect().center())));
  QTest::mousePress(keyboard, Qt::LeftButton, {}, keyCentre(*keyboard, 60));
  EXPECT_TRUE(key->state().pressed);
  QTest::mouseRelease(keyboard, Qt::LeftButton, {}, keyCentre(*keyboard, 60));
  EXPECT_FALSE(key->state().pressed);
}

TEST(SynthSignalLineTests, AmplitudeFollowsEnergyAndBothEndsRest) {
  const QSizeF strip(420, 34);
  for (const double energy : {0.0, 1.0}) {
    const auto points = SynthSignalLine::points(energy, 0, strip);
    ASSERT_EQ(points.size(), 43u);
    EXPECT_DOUBLE_EQ(points.front().y(), 17);
    EXPECT_NEAR(points.back().y(), 17, 1e-9);
    EXPECT_DOUBLE_EQ(points.back().x(), 420);
    double excursion = 0;
    for (const auto& point : points) excursion = std::max(excursion, std::abs(point.y() - 17));
    EXPECT_LE(excursion, (energy * 0.34 + 0.06) * 34 + 1e-9);
    EXPECT_GT(excursion, (energy * 0.34 + 0.06) * 34 * 0.8);
  }
  EXPECT_NE(SynthSignalLine::points(0.5, 1, strip)[10], SynthSignalLine::points(0.5, 2, strip)[10]);
}

}  // namespace

// The keys and the card behind them are drawn from kept pictures; each must
// follow every change of what it shows.
// A black key sits over the gap and the borders of the two white keys
// beside it: none of them shows through it.
TEST_F(SynthCardTest, NoWhiteKeyBorderShowsThroughABlackKey) {
  auto& synth = restart(false);
  auto* keyboard = makeCard(synth).keyboard();
  const QImage look = keyboard->grab().toImage();
  const auto keys = keyboard->keys();
  int checked = 0;
  for (const auto& black : keys) {
    if (!black.isBlack) continue;
    const auto right = std::ranges::find_if(keys, [&](const SynthKeyFrame& key) {
      return !key.isBlack && key.rect.left() > black.rect.left() && key.rect.left() < black.rect.right();
    });
    ASSERT_NE(right, keys.end());
    const int y = int(black.rect.center().y());
    const QRgb inside = look.pixel(int(black.rect.left() + black.rect.width() * 0.2), y);
    for (const double edge : {right->rect.left() - 1, right->rect.left(), right->rect.left() + 0.5})
      EXPECT_EQ(look.pixel(int(edge), y), inside) << "key " << black.note << " at x " << edge;
    ++checked;
  }
  EXPECT_EQ(checked, 5);
}

TEST_F(SynthCardTest, TheKeysAndTheCardFillRedrawOnEveryChange) {
  auto& synth = restart(false);
  auto* keyboard = makeCard(synth).keyboard();
  const auto look = [](QWidget& widget) { return widget.grab().toImage(); };
  const QImage idle = look(*keyboard);
  const QPoint key = keyCentre(*keyboard, 62);
  QTest::mousePress(keyboard, Qt::LeftButton, {}, key);
  const QImage pressed = look(*keyboard);
  EXPECT_NE(pressed.pixel(key), idle.pixel(key));
  QPalette palette = keyboard->palette();
  palette.setColor(QPalette::Highlight, Qt::red);
  keyboard->setPalette(palette);
  EXPECT_NE(look(*keyboard).pixel(key), pressed.pixel(key)) << "a new accent";
  QTest::mouseRelease(keyboard, Qt::LeftButton, {}, key);
  EXPECT_EQ(look(*keyboard), idle);
  keyboard->resize(keyboard->width() / 2, keyboard->height());
  EXPECT_NE(look(*keyboard), idle.copy(keyboard->rect())) << "the keys narrow";

  QWidget host;
  host.resize(120, 80);
  auto* fill = new SynthCardFill(&host);
  fill->setFill(QColor(Qt::blue), std::nullopt);
  const QImage blue = look(*fill);
  EXPECT_EQ(blue.pixel(60, 40), QColor(Qt::blue).rgb());
  fill->setFill(QColor(Qt::green), QColor(Qt::red));
  EXPECT_EQ(look(*fill).pixel(60, 40), QColor(Qt::green).rgb());
  host.resize(200, 80);
  EXPECT_EQ(look(*fill).size(), QSize(200, 80));
  EXPECT_EQ(look(*fill).pixel(160, 40), QColor(Qt::green).rgb()) << "the card fills its new width";
}

// The studio's views switched while shown, between appearances and text
// sizes, end as views built in that state.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/windows/AppScenes.h"
#include "app/synth/instrument-editor/SynthEffectVisualization.h"
#include "app/synth/instrument-editor/SynthEffectsPage.h"
#include "app/synth/service/SynthesizerService.h"
#include "app/synth/views/SynthTrackEffectsPanel.h"
#include "app/synth/views/SynthTrackSamplerPanel.h"
#include "app/synth/views/SynthTrackWorkspace.h"
#include "tests/app/synth/service/synthservice/SynthServiceFixture.h"

using namespace Orvanta;

namespace {

// The base SetUp runs first, since restart() and service are inherited and used right after it.
// Each test then starts with the "workspace" surface expanded and the service active, and can
// build a SynthTrackWorkspace on it directly.
class SynthStudioSwitchTest : public OrvantaTest::SynthServiceTest {
 protected:
  void SetUp() override {
    SynthServiceTest::SetUp();
    restart(false).setExpandedSurface(QStringLiteral("workspace"), true);
    service->setActive(true);
  }
};

// Each ink is named for the appearance it is drawn in, not for its own lightness: the dark
// appearance writes in white. The traces below tell the two apart by a lightness over 0.5.
const QColor darkInk = Qt::white;
const QColor lightInk(28, 28, 30);

// Changes the size on a copy of the widget's own font, so family and weight stay. Qt passes the
// new size down to children that have not set a size themselves.
void setFontSize(QWidget& widget, double points) {
  QFont font = widget.font();
  font.setPointSizeF(points);
  widget.setFont(font);
}

// A label without a picture counts as side 0, so a missing symbol shows up as a number in the
// failure message.
int pixmapSide(const QLabel& label) { return label.pixmap().isNull() ? 0 : label.pixmap().height(); }

// What an appearance decides in the studio: the effect cards' knob labels,
// the sampler's texts and symbol, and the two segmented pickers' pictures.
struct StudioInk {
  std::vector<QColor> knobLabels;
  std::vector<QColor> samplerTexts;
  QImage micSymbol;
  QImage editorPicker;
  QImage modePicker;
  // Compares member by member: the vectors by length and order, the images by their pixels.
  bool operator==(const StudioInk&) const = default;
};

// Texts are read from the palettes, symbol and pickers as pictures. grab() draws a widget at its
// present size and state, so two results compare only if both workspaces have the same size, panel
// and mode.
StudioInk inkOf(SynthTrackWorkspace& workspace) {
  StudioInk ink;
  // Adds three colours for each card, in card order, so a studio with one pedal gives exactly
  // three.
  for (const auto& card : workspace.effectsPanel()->cards())
    for (const auto knob : {SynthEffectUnitEditor::mixKnob, SynthEffectUnitEditor::amountKnob,
                            SynthEffectUnitEditor::characterKnob})
      ink.knobLabels.push_back(card.editor->knobLabel(knob)->palette().color(QPalette::WindowText));
  // findChildren goes through the widget tree in child order, so the colours of two panels built
  // alike line up by index.
  for (const QLabel* label : workspace.samplerPanel()->findChildren<QLabel*>())
    ink.samplerTexts.push_back(label->palette().color(QPalette::WindowText));
  ink.micSymbol = workspace.samplerPanel()->microphoneSymbol()->pixmap().toImage();
  ink.editorPicker = workspace.panelPicker()->grab().toImage();
  ink.modePicker = workspace.modePicker()->grab().toImage();
  return ink;
}

}  // namespace

TEST_F(SynthStudioSwitchTest, TheMuteSymbolGrowsWithTheTitleAndTheSelectedCardSaysItIsSelected) {
  SynthTrackWorkspace workspace(*service);
  workspace.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&workspace));
  // The mute label is waited for after this call, because its size is only worth comparing once it
  // is shown.
  service->setTrackMix(0, 1, true, false);
  QLabel* mute = workspace.trackCardMute(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return mute->isVisible(); }, 5'000));
  // The size goes up and then down again, so a symbol that only grows, or that is drawn once,
  // fails at 11 points.
  for (const double points : {9.0, 20.0, 11.0}) {
    SCOPED_TRACE(points);
    setFontSize(workspace, points);
    const QLabel* title = workspace.trackCard(0)->findChild<QLabel*>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(pixmapSide(*mute), textSymbolSide(title->font())) << "as large as the track's title";
  }
  // The second round also checks that track 1 gives up its value when track 3 takes the selection.
  for (const int selected : {1, 3}) {
    service->setSelectedTrack(selected);
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace.trackCard(selected)->isChecked(); }, 5'000));
    for (int track = 0; track < 4; ++track)
      EXPECT_EQ(accessibleValue(*workspace.trackCard(track)), track == selected ? QStringLiteral("Selected") : QString())
          << track;
  }
}

TEST_F(SynthStudioSwitchTest, TheMicrophoneSymbolGrowsWithItsTitle) {
  SynthTrackWorkspace workspace(*service);
  // Chosen before the window is shown, so the sampler's symbol is resized while its panel is the
  // current one.
  workspace.setPanel(SynthTrackPanel::sampler);
  workspace.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&workspace));
  QLabel* symbol = workspace.samplerPanel()->microphoneSymbol();
  for (const double points : {9.0, 22.0, 12.0}) {
    SCOPED_TRACE(points);
    setFontSize(workspace, points);
    EXPECT_EQ(pixmapSide(*symbol), textSymbolSide(symbol->font()));
    // Two missing symbols would pass the equality above as 0 and 0; this line rules that out.
    EXPECT_GT(pixmapSide(*symbol), 0);
  }
}

// The effect drawing's caption and the "Add effect" menu, a window of its
// own, follow the text size as the panel around them does, switched while
// open too.
TEST_F(SynthStudioSwitchTest, TheEffectCaptionAndTheAddMenuFollowTheTextSize) {
  // The pedal has to be there for the panel to have a card, from which the caption is taken below.
  service->addStudioPedal(SynthPedalKind::tremolo);
  SynthTrackWorkspace workspace(*service);
  // Sets the scale to 1 before anything is measured, so that standardCaption is the unscaled size.
  applyingAppFontScale(workspace, 1);
  workspace.resize(700, 900);
  workspace.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&workspace));
  SynthTrackEffectsPanel& panel = *workspace.effectsPanel();
  // The cards may come only after the event loop has run. The assertion also guards front(), which
  // must not be called on an empty list.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.cards().empty(); }, 5'000));
  const auto* caption = panel.cards().front().editor->findChild<SynthEffectVisualization*>()->caption();
  ASSERT_TRUE(caption->text().contains(QStringLiteral("Amplitude")));
  const double standardCaption = caption->font().pointSizeF();
  // Each factor applies to the standard size, not to the one before it: a 10 point caption goes to
  // 8 and then to 16, not to 12.8.
  for (const double factor : {1.0, 0.8, 1.6}) {
    SCOPED_TRACE(factor);
    applyingAppFontScale(workspace, factor);
    EXPECT_NEAR(caption->font().pointSizeF(), standardCaption * factor, 0.05);
    // Equality with the panel alone would also hold if neither had been scaled, so the next check
    // measures the menu against the application's font.
    EXPECT_DOUBLE_EQ(panel.addMenu()->font().pointSizeF(), panel.font().pointSizeF()) << "the panel's body text";
    EXPECT_NEAR(panel.addMenu()->font().pointSizeF(), QApplication::font().pointSizeF() * factor, 0.05);
  }
}

// Built in one appearance and switched to the other while shown, the knob
// labels, the sampler's secondary texts and symbol and the segmented pickers
// (with their chosen segment) look as in a studio built in the second one.
TEST_F(SynthStudioSwitchTest, ASwitchedStudioTakesTheNewAppearancesSecondaryTextsSymbolsAndSegments) {
  service->addStudioPedal(SynthPedalKind::reverb);
  // In each pair the first ink is the one to end in, the second the one the switched studio starts
  // in.
  for (const auto& [ink, before] : {std::pair{darkInk, lightInk}, std::pair{lightInk, darkInk}}) {
    SCOPED_TRACE(ink.lightnessF() > 0.5 ? "to dark" : "to light");
    // Both studios go through the same size and the same wait for cards; without that their
    // grabbed pickers could differ for reasons other than the ink.
    const auto shown = [&](SynthTrackWorkspace& workspace) {
      workspace.resize(700, 900);
      workspace.show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(&workspace));
      EXPECT_TRUE(QTest::qWaitFor([&] { return !workspace.effectsPanel()->cards().empty(); }, 5'000));
    };
    SynthTrackWorkspace fresh(*service);
    fresh.setInk(withAlpha(ink, 0.58));
    shown(fresh);
    // Taken before the panel is changed to notes below. Later, the picker's picture would show
    // another chosen segment than that of the switched studio, which keeps its first panel.
    const StudioInk wanted = inkOf(fresh);
    // Makes sure there is something to compare, as two empty lists would be equal too.
    ASSERT_EQ(wanted.knobLabels.size(), 3U);
    for (const QColor& label : wanted.knobLabels) EXPECT_EQ(label, withAlpha(ink, 0.5)) << "secondary text";
    // The chosen segment stands apart from the others in either appearance.
    fresh.setPanel(SynthTrackPanel::notes);
    const QImage chosen = fresh.panelButton(SynthTrackPanel::notes)->grab().toImage();
    const QImage other = fresh.panelButton(SynthTrackPanel::sampler)->grab().toImage();
    // Both buttons are sampled at the same spot, four pixels from the left edge at half height.
    // Greys of 40 and 60 are just far enough apart, 40 and 55 are not.
    const QRgb chosenFace = chosen.pixel(4, chosen.height() / 2);
    const QRgb otherFace = other.pixel(4, other.height() / 2);
    EXPECT_GE(std::abs(qGray(chosenFace) - qGray(otherFace)), 20) << "faces " << qGray(chosenFace) << " and "
                                                                   << qGray(otherFace);
    fresh.hide();

    SynthTrackWorkspace switched(*service);
    switched.setInk(withAlpha(before, 0.58));
    shown(switched);
    // The switch under test: the studio is already shown with its cards built, so they have to be
    // recoloured in place.
    switched.setInk(withAlpha(ink, 0.58));
    const StudioInk got = inkOf(switched);
    EXPECT_EQ(got.knobLabels, wanted.knobLabels);
    EXPECT_EQ(got.samplerTexts, wanted.samplerTexts);
    EXPECT_EQ(got.micSymbol, wanted.micSymbol);
    EXPECT_EQ(got.editorPicker, wanted.editorPicker) << "the track editor's chosen segment";
    EXPECT_EQ(got.modePicker, wanted.modePicker) << "the recording mode's chosen segment";
  }
}

namespace {

// The colour of a label's fullest text pixel, drawn over nothing.
QColor drawnTextColour(QLabel& label) {
  QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // Empty flags leave out the window background and the children. With the default flags the
  // background could fill the image, and the fullest pixel would no longer have to be text.
  label.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
  // Antialiased edges have less alpha than the inside of a stroke, so the highest alpha gives the
  // text's own colour. If nothing is drawn this stays transparent, and the alpha check in
  // expectDrawnAs fails for a visible colour.
  QColor strongest(Qt::transparent);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (const QColor pixel = image.pixelColor(x, y); pixel.alpha() > strongest.alpha()) strongest = pixel;
  return strongest;
}

// The alpha tolerance is narrow enough to tell the inks apart: for a wanted 0.5 it accepts about
// 0.46 to 0.54, so text left at the 0.58 given to setInk fails. The channels may be off by 8 of
// 255, as premultiplied pixels lose some precision.
void expectDrawnAs(QLabel& label, const QColor& wanted) {
  const QColor drawn = drawnTextColour(label);
  SCOPED_TRACE(label.text().toStdString() + " drawn " + drawn.name(QColor::HexArgb).toStdString() + ", wanted " +
               wanted.name(QColor::HexArgb).toStdString());
  EXPECT_NEAR(drawn.alphaF(), wanted.alphaF(), 0.04);
  for (const auto channel : {&QColor::red, &QColor::green, &QColor::blue})
    EXPECT_NEAR((drawn.*channel)(), (wanted.*channel)(), 8);
}

}  // namespace

// A card's state text is drawn in the secondary colour, red only while its
// track records (a queued take too), in either appearance and after a switch
// while shown; the instrument line above it stays in the full ink.
TEST_F(SynthStudioSwitchTest, TheCardsStateTextIsSecondaryAndRedOnlyWhileItsTrackRecords) {
  auto& studio = service->renderEngine().renderer().studio();
  // The index is also the track number. Track 2 has both flags set: queued decides its words,
  // recording its colour.
  const struct {
    bool queued;
    bool recording;
    const char* text;
  } states[] = {{false, false, "Empty"}, {true, false, "Next loop"}, {true, true, "Next loop"}, {false, true, "Recording"}};
  for (std::size_t track = 0; track < std::size(states); ++track) {
    studio.tracks[track].queued = states[track].queued;
    studio.tracks[track].recording = states[track].recording;
  }
  SynthTrackWorkspace workspace(*service);
  // Starts in the light ink, so the first round below checks the studio as built and the second
  // one after a switch.
  workspace.setInk(withAlpha(lightInk, 0.58));
  workspace.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&workspace));
  // The flags were written straight into the renderer's studio, so the status is refreshed before
  // the cards are read. Track 3 is waited for since its text comes from the recording flag alone.
  service->refreshStatus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace.trackCardState(3)->text() == QStringLiteral("Recording"); }, 5'000));
  for (const QColor& ink : {lightInk, darkInk}) {
    SCOPED_TRACE(ink.lightnessF() > 0.5 ? "dark" : "light");
    workspace.setInk(withAlpha(ink, 0.58));
    for (std::size_t track = 0; track < std::size(states); ++track) {
      SCOPED_TRACE(track);
      QLabel* state = workspace.trackCardState(static_cast<int>(track));
      ASSERT_EQ(state->text(), QString::fromLatin1(states[track].text));
      expectDrawnAs(*state, states[track].recording ? systemRed() : withAlpha(ink, 0.5));
      // The line is expected opaque although setInk was given the ink at 0.58.
      expectDrawnAs(*workspace.trackCardInstrument(static_cast<int>(track)), ink);
    }
  }
  // Clears the flags set above while the service is still there, so no track is left queued or
  // recording when the test ends.
  for (auto& track : studio.tracks) track.queued = track.recording = false;
}

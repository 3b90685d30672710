// The DJ deck card over two real decks off the sound server: its texts, the
// buttons that need tracks, the mix row, loads into the slot's deck through
// the roles, and drops.
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

#include "app/audio/dj-deck/DJDeckPlayer.h"
#include "app/audio/dj-deck/views/DJDeckTrackPanel.h"
#include "app/audio/dj-deck/views/DJDeckViews.h"
#include "app/audio/dj-deck/views/DesktopDJDeckModule.h"
#include "app/kit/cards/ModuleCard.h"
#include "app/kit/geometry/DesktopColumnGeometry.h"
#include "app/kit/module-views/DesktopModuleTitle.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "tests/app/audio/djdeck/DJDeckTestTracks.h"
#include "tests/app/audio/visualizer/ToneWave.h"
#include "tests/app/audio/djdeck/DJDeckModelFixture.h"
#include "app/support/NoSoundServer.h"
#include "app/support/TableTranslator.h"

namespace {

using namespace Orvanta;

TEST(DJDeckCardTextTests, TimesAndTempos) {
  // Seconds are rounded to whole ones before they are split into minutes and hours. 59.5 becomes
  // 60 and so reads 1:00, not 0:60, and 3599.6 becomes 3600, which brings in the hours. A negative
  // or infinite length reads as zero.
  const std::pair<double, const char*> times[] = {{59.5, "1:00"},
                                                  {3599.6, "1:00:00"},
                                                  {-1, "0:00"},
                                                  {std::numeric_limits<double>::infinity(), "0:00"},
                                                  {3725, "1:02:05"},
                                                  {65, "1:05"}};
  for (const auto& [seconds, text] : times) EXPECT_EQ(djTrackTimeText(seconds), QString::fromUtf8(text)) << seconds;

  // 128 × 0.9766 is 125.0048, shown as 125, and the rate itself is cut to two decimals. The match
  // part needs both the scratch slot and the true flag: the next line clears only the flag and
  // loses it.
  EXPECT_EQ(djBPMText(128 * 0.9766, DJDeckSlot::scratch, true, 0.9766), QStringLiteral("125 BPM · MATCH 0.98×"));
  EXPECT_EQ(djBPMText(128 * 0.9766, DJDeckSlot::scratch, false, 0.9766), QStringLiteral("125 BPM"));
  EXPECT_EQ(djBPMText(120, DJDeckSlot::primary, true, 1), QStringLiteral("120 BPM"));
  // No tempo gives no text at all rather than an empty one, so a caller has to handle the missing
  // value.
  EXPECT_EQ(djBPMText(std::nullopt, DJDeckSlot::primary, true, 1), std::nullopt);
}

TEST(DJDeckCardTextTests, TheFirstAudioFileOfADrop) {
  QTemporaryDir folder;
  // Makes an empty file in the temporary folder and returns its address. With nothing inside the
  // files, the pick below can rest only on their names and on what kind of entry they are.
  const auto file = [&](const char* name) {
    const QString path = QDir(folder.path()).filePath(QString::fromUtf8(name));
    QFile made(path);
    EXPECT_TRUE(made.open(QIODevice::WriteOnly));
    return QUrl::fromLocalFile(path);
  };
  const QUrl text = file("notes.txt");
  const QUrl bare = file("noextension");
  const QUrl song = file("song.MP3");
  const QUrl flac = file("other.flac");
  // A folder named like a sound file: the extension alone must not be enough to be picked.
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("album.wav")));
  const QUrl folderURL = QUrl::fromLocalFile(QDir(folder.path()).filePath(QStringLiteral("album.wav")));
  // Three entries are passed over before the song, whose extension in capitals still counts. The
  // FLAC after it is left alone because the first match wins, as the next line shows with the
  // order turned round.
  EXPECT_EQ(firstDJAudioFileURL({text, bare, folderURL, song, flac}), song);
  EXPECT_EQ(firstDJAudioFileURL({flac, song}), flac);
  // An address on the web is refused even with an audio extension; only local files count.
  EXPECT_EQ(firstDJAudioFileURL({text, bare, folderURL, QUrl(QStringLiteral("https://example.com/a.mp3"))}),
            std::nullopt);
}

// Holds at most one card over the fixture's model and its two decks. In the standard roles
// mainDeck is shown in the primary panel and secondDeck in the scratch panel; swapping the roles
// exchanges them.
class DJDeckCardTest : public OrvantaTest::DJDeckModelFixture {
 protected:
  void TearDown() override {
    // The card was built on the model, so it has to be gone before the base fixture takes its own
    // things down.
    card.reset();
    DJDeckModelFixture::TearDown();
  }
  // A second call destroys the first card, so a reference from an earlier call must not be used
  // after it.
  DesktopDJDeckModule& makeCard() {
    card = std::make_unique<DesktopDJDeckModule>(model());
    return *card;
  }
  // Installs a two-second sine straight from memory, with no decoding and no waiting. The address
  // supplies the title: 440 gives "440.wav", which the panel shows as "440". A failed assertion
  // here leaves only this helper, and the calling test carries on.
  static void give(DJDeckPlayer& deck, double frequency) {
    ASSERT_TRUE(deck.install(QUrl::fromLocalFile(QStringLiteral("/music/%1.wav").arg(frequency)),
                             OrvantaTest::sineTrack(frequency, 2)));
  }

  std::unique_ptr<DesktopDJDeckModule> card;
};

TEST_F(DJDeckCardTest, TheExpandAndMixButtonsNeedTracks) {
  auto& deckCard = makeCard();
  // The strongest alpha the expand button's symbol is drawn with.
  const auto expandInk = [&deckCard] {
    QWidget* expand = deckCard.expandButton();
    QImage drawn(expand->size(), QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    // Only the children are drawn, without the window background, on a transparent image. Whatever
    // alpha is found therefore comes from the button's own drawing.
    expand->render(&drawn, {}, {}, QWidget::DrawChildren);
    int strongest = 0;
    for (int y = 0; y < drawn.height(); ++y) {
      // The highest alpha is taken because the symbol's smoothed edges are fainter than its body.
      for (int x = 0; x < drawn.width(); ++x) strongest = std::max(strongest, qAlpha(drawn.pixel(x, y)));
    }
    return strongest;
  };
  // Measured while no track is loaded, as the button is enabled by the first track and its dimmed
  // look is then gone.
  const int dimmed = expandInk();
  EXPECT_FALSE(deckCard.expandButton()->isEnabled());
  EXPECT_FALSE(deckCard.mixButton()->isEnabled());
  EXPECT_EQ(deckCard.panel(DJDeckSlot::primary)->trackTitle()->text(), QStringLiteral("No track loaded"));
  EXPECT_FALSE(deckCard.panel(DJDeckSlot::primary)->playButton()->isEnabled());
  give(*mainDeck, 440);
  EXPECT_TRUE(deckCard.expandButton()->isEnabled());
  const int full = expandInk();
  ASSERT_GT(full, 0);
  // The ratio cancels the ink's own opacity and leaves just the dimming of a disabled button. The
  // assertion above keeps the division from having a zero below it.
  EXPECT_NEAR(double(dimmed) / full, HoverButton::disabledOpacity, 0.05) << dimmed << " of " << full;
  // One track is enough to expand the record, but a mix needs both.
  EXPECT_FALSE(deckCard.mixButton()->isEnabled());
  EXPECT_EQ(deckCard.panel(DJDeckSlot::primary)->trackTitle()->text(), QStringLiteral("440"));
  EXPECT_EQ(deckCard.panel(DJDeckSlot::primary)->loadButton()->text(), QStringLiteral("REPLACE"));
  EXPECT_TRUE(deckCard.panel(DJDeckSlot::primary)->playButton()->isEnabled());
  EXPECT_TRUE(deckCard.panel(DJDeckSlot::scratch)->dragHandle()->isHidden());
  give(*secondDeck, 880);
  EXPECT_TRUE(deckCard.mixButton()->isEnabled());
  EXPECT_FALSE(deckCard.panel(DJDeckSlot::scratch)->dragHandle()->isHidden());
  // The length comes from the samples: 96,000 frames at 48,000 Hz are two seconds.
  EXPECT_EQ(deckCard.panel(DJDeckSlot::scratch)->time()->text(), QStringLiteral("0:00 / 0:02"));
}

TEST_F(DJDeckCardTest, Track2sTextsFitBesideTheHandleAtTheColumnsWidth) {
  auto& deckCard = makeCard();
  ASSERT_TRUE(mainDeck->install(QUrl::fromLocalFile(QStringLiteral("/music/Tempo 120.wav")),
                                OrvantaTest::beatTrack(120, 8)));
  ASSERT_TRUE(secondDeck->install(QUrl::fromLocalFile(QStringLiteral("/music/Tempo 125.wav")),
                                  OrvantaTest::beatTrack(125, 8)));
  // Track 2 slows from about 125 to 120 BPM, which adds the MATCH part to its tempo line. Without
  // this the panel would be measured with its shorter text.
  model().matchDJTempo();
  // The narrowest column, which never widens for its cards.
  deckCard.setFixedWidth(330);
  deckCard.show();
  // The widths and heights below are real only once the window is up and its layout has run.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&deckCard));
  auto* panel = deckCard.panel(DJDeckSlot::scratch);
  // These two assertions make sure the crowded case is the one measured: the long tempo text is
  // there and the handle takes its share of the width.
  ASSERT_TRUE(panel->bpm()->text().startsWith(QStringLiteral("120 BPM · MATCH "))) << panel->bpm()->text().toStdString();
  ASSERT_FALSE(panel->dragHandle()->isHidden());
  const QLabel* title = panel->trackTitle();
  // The title has one line, so its full text width must fit within the label.
  EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->contentsRect().width());
  const QLabel* bpm = panel->bpm();
  // The tempo may wrap, so what counts is the height its text needs at the width it was given.
  EXPECT_LE(bpm->heightForWidth(bpm->width()), bpm->height()) << "the tempo's lines are cut";
}

TEST_F(DJDeckCardTest, TheMixRowFollowsThePhase) {
  auto& deckCard = makeCard();
  model().setDJAIMixState(DJAIMixState::blending(0.5));
  EXPECT_EQ(deckCard.mixLabel()->text(), QStringLiteral("BLENDING 50%"));
  EXPECT_EQ(deckCard.mixButton()->text(), QStringLiteral("CANCEL"));
  // Cancel stays on even without tracks.
  EXPECT_TRUE(deckCard.mixButton()->isEnabled());
  // Both ways of ending bring back the resting label and button. The button then needs tracks
  // again, and as none are loaded here it goes from an enabled CANCEL to a disabled AI MIX.
  for (const auto& ended : {DJAIMixState::completed(), DJAIMixState::failed(QStringLiteral("No snare."))}) {
    model().setDJAIMixState(ended);
    EXPECT_EQ(deckCard.mixLabel()->text(), QStringLiteral("SNARE-SYNC AI MIX"));
    EXPECT_EQ(deckCard.mixButton()->text(), QStringLiteral("AI MIX"));
    EXPECT_FALSE(deckCard.mixButton()->isEnabled());
  }
}

// The phase words in capitals are a key of the string table.
TEST_F(DJDeckCardTest, TheMixPhaseWordsAreLookedUpInTheStringTable) {
  // The translator is made before the card so that the card's texts find it. Its single entry
  // leaves every other key without a translation, which the blending check below relies on.
  const OrvantaTest::TableTranslator translator(std::nullopt,
                                                {{QStringLiteral("MATCHING TEMPO"), QStringLiteral("TEMPO ANGLEICHEN")}});
  auto& deckCard = makeCard();
  model().setDJAIMixState(DJAIMixState::matchingTempo());
  EXPECT_EQ(deckCard.mixLabel()->text(), QStringLiteral("TEMPO ANGLEICHEN"));
  model().setDJAIMixState(DJAIMixState::blending(0.25));
  EXPECT_EQ(deckCard.mixLabel()->text(), QStringLiteral("BLENDING 25%")) << "a key without an entry reads as itself";
}

// Play, the Track 2 handle and the mix row show symbols of the icon set,
// never text characters standing in for them.
TEST_F(DJDeckCardTest, PlayTheHandleAndTheMixRowShowSymbols) {
  auto& deckCard = makeCard();
  give(*mainDeck, 440);
  give(*secondDeck, 880);
  const auto* play = deckCard.panel(DJDeckSlot::primary)->playButton();
  EXPECT_TRUE(play->text().isEmpty());
  EXPECT_EQ(play->leadingSymbol(), QStringLiteral("play.fill"));
  const QLabel* handle = deckCard.panel(DJDeckSlot::scratch)->dragHandle();
  EXPECT_TRUE(handle->text().isEmpty());
  EXPECT_FALSE(handle->pixmap().isNull());
  // One state from a running mix and one from an ended mix, since the row changes its symbol
  // between the two.
  for (const auto& [state, symbol] : {std::pair{DJAIMixState::blending(0.5), "waveform.path.ecg"},
                                      std::pair{DJAIMixState::completed(), "sparkles"}}) {
    model().setDJAIMixState(state);
    EXPECT_TRUE(deckCard.mixSymbol()->text().isEmpty());
    EXPECT_FALSE(deckCard.mixSymbol()->pixmap().isNull());
    // A pixmap cannot tell which symbol it shows, so the name is read from the label's accessible
    // name.
    EXPECT_EQ(deckCard.mixSymbol()->accessibleName(), QString::fromLatin1(symbol));
  }
}

// The mix row's symbol stands at the row's 7 points, play's and the Track 2
// handle's at their 8 points, at every text size switched to; their frames
// keep their size.
TEST_F(DJDeckCardTest, TheSymbolsFollowTheTextSize) {
  auto& deckCard = makeCard();
  give(*mainDeck, 440);
  give(*secondDeck, 880);
  const auto* play = deckCard.panel(DJDeckSlot::primary)->playButton();
  const QLabel* handle = deckCard.panel(DJDeckSlot::scratch)->dragHandle();
  // The expected symbol sizes in points at one text size: `mix` for the mix row, `track` for both
  // play and the handle.
  struct Case {
    AppFontSize size;
    int mix;
    int track;
  };
  // The sizes are rounded after scaling. Extra large takes the card from 196 to 267 points, about
  // 1.36 times, so 7 becomes 9.5 and then 10, and 8 becomes 10.9 and then 11. Each case is a
  // switch made on the same live card, and the last one returns to the base sizes.
  for (const Case c : {Case{AppFontSize::extraLarge, 10, 11}, Case{AppFontSize::small, 6, 7},
                       Case{AppFontSize::large, 8, 9}, Case{AppFontSize::standard, 7, 8}}) {
    SCOPED_TRACE(rawValue(c.size));
    model().setAppFontSize(c.size);
    EXPECT_EQ(deckCard.mixSymbol()->pixmap().size(), QSize(c.mix, c.mix));
    EXPECT_EQ(play->symbolSize(), c.track);
    // The device-independent size takes the screen's pixel ratio out, so the comparison is in
    // points.
    EXPECT_EQ(handle->pixmap().deviceIndependentSize().toSize(), QSize(c.track, c.track));
    EXPECT_EQ(play->size(), QSize(22, 22));
    EXPECT_EQ(handle->size(), QSize(18, 22));
  }
}

TEST_F(DJDeckCardTest, HighPassAndLowPassChipsSwitchTheDecksFilters) {
  auto& deckCard = makeCard();
  // The chips and play are disabled without a track, and a click on a disabled button does
  // nothing.
  give(*mainDeck, 440);
  auto* panel = deckCard.panel(DJDeckSlot::primary);
  panel->highPassChip()->click();
  // The deck keeps the high-pass as an amount, of which the chip uses just the two ends, 0 and 1.
  // The low-pass is a plain on or off.
  EXPECT_EQ(mainDeck->highPassFilterAmount(), 1);
  panel->highPassChip()->click();
  EXPECT_EQ(mainDeck->highPassFilterAmount(), 0);
  panel->lowPassChip()->click();
  EXPECT_TRUE(mainDeck->isLowPassEnabled());
  // The chip's state must also reach assistive technology, which reads it as the control's value.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(panel->lowPassChip())->text(QAccessible::Value), QStringLiteral("On"));
  panel->playButton()->click();
  EXPECT_TRUE(mainDeck->isPlaying());
  // The button carries no text, so its accessible name has to change with the state, naming what
  // the next press does.
  EXPECT_EQ(panel->playButton()->accessibleName(), QStringLiteral("Pause"));
}

// The panel's buttons are drawn in the card's ink on either appearance, as
// its labels are: never the desktop buttons' resting white, which a light
// card hides.
TEST_F(DJDeckCardTest, TheTrackButtonsAreDrawnInTheCardsInk) {
  auto& deckCard = makeCard();
  give(*mainDeck, 440);
  // With both decks loaded the mix button is enabled too; a disabled one would be drawn fainter
  // than the 0.4 expected below.
  give(*secondDeck, 880);
  auto* panel = deckCard.panel(DJDeckSlot::primary);
  // Switched on so that one chip shows the theme colour while the high-pass chip beside it stays
  // in the ink.
  panel->lowPassChip()->click();
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    model().setUsesDarkDesktopAppearance(dark);
    const QColor ink = DesktopDashboardPalette::forDarkAppearance(dark).ink;
    const auto drawnIn = [&](const HoverButton* button, double opacity) {
      const QColor drawn = button->titleColor();
      // rgb() leaves the alpha out, so the colour is compared here and the opacity separately on
      // the next line.
      EXPECT_EQ(drawn.rgb(), ink.rgb()) << button->text().toStdString();
      EXPECT_NEAR(drawn.alphaF(), opacity, 0.01) << button->text().toStdString();
    };
    drawnIn(panel->loadButton(), 0.52);
    drawnIn(panel->highPassChip(), 0.42);
    drawnIn(deckCard.mixButton(), 0.4);
    // Play is drawn as a symbol, so it is told which ink to use through a flag: light ink on the
    // dark card, dark ink on the light one.
    EXPECT_EQ(panel->playButton()->lightInk(), dark);
    const QColor on = panel->lowPassChip()->titleColor();
    const auto& theme = model().tessarineThemeColor();
    EXPECT_EQ(on.rgb(), QColor::fromRgbF(theme.red, theme.green, theme.blue).rgb());
  }
}

// The chips sit on rounded grounds, the play button on a circle, both of
// the card's ink or the theme colour; a control that needs a track reads
// as disabled without one.
TEST_F(DJDeckCardTest, ChipsAndPlayAreRoundAndDimmedWithoutATrack) {
  auto& deckCard = makeCard();
  auto* panel = deckCard.panel(DJDeckSlot::primary);
  const QColor ink = DesktopDashboardPalette::forDarkAppearance(model().usesDarkDesktopAppearance()).ink;
  const auto& theme = model().tessarineThemeColor();
  const QColor tint = QColor::fromRgbF(theme.red, theme.green, theme.blue);
  // Checks the ground's colour exactly and its opacity within 0.01, as a fractional alpha does not
  // come back exactly from a QColor.
  const auto groundIs = [](const HoverButton* button, const QColor& colour, double opacity) {
    const QColor ground = button->groundColor();
    EXPECT_EQ(ground.rgb(), colour.rgb()) << button->text().toStdString();
    EXPECT_NEAR(ground.alphaF(), opacity, 0.01) << button->text().toStdString();
  };
  const double dim = HoverButton::disabledOpacity;
  // Each one's ink when enabled, dimmed.
  for (const auto& [needsTrack, opacity] : {std::pair{panel->highPassChip(), 0.42}, std::pair{panel->lowPassChip(), 0.42},
                                            std::pair{panel->playButton(), 1.0}, std::pair{deckCard.mixButton(), 0.4}}) {
    ASSERT_FALSE(needsTrack->isEnabled());
    EXPECT_NEAR(needsTrack->titleColor().alphaF(), opacity * dim, 0.01) << needsTrack->text().toStdString();
  }
  // The ground is dimmed by the same factor as the title.
  groundIs(panel->highPassChip(), ink, 0.055 * dim);
  groundIs(panel->playButton(), ink, 0.08 * dim);
  // LOAD is how a track gets in, so it stays enabled and undimmed on an empty deck.
  EXPECT_TRUE(panel->loadButton()->isEnabled());
  EXPECT_NEAR(panel->loadButton()->titleColor().alphaF(), 0.52, 0.01);

  give(*mainDeck, 440);
  panel->lowPassChip()->click();
  groundIs(panel->highPassChip(), ink, 0.055);
  // A chip that is on trades the ink for the theme colour on its ground as well, at 0.16 instead
  // of 0.055.
  groundIs(panel->lowPassChip(), tint, 0.16);
  groundIs(panel->playButton(), ink, 0.08);
  // An invalid colour stands for no ground at all, unlike a transparent one, which would be valid.
  EXPECT_FALSE(panel->loadButton()->groundColor().isValid()) << "LOAD is plain text";
  deckCard.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&deckCard));
  for (HoverButton* round : {panel->highPassChip(), panel->lowPassChip(), panel->playButton()}) {
    QImage image(round->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    round->render(&image, {}, {}, QWidget::DrawChildren);
    // A square ground would fill the very corner, so a clear pixel there shows the rounding. The
    // pixel near the middle of the top edge shows that a ground was painted at all.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "rounded corners: " << round->text().toStdString();
    EXPECT_GT(qAlpha(image.pixel(image.width() / 2, 1)), 0) << "a ground: " << round->text().toStdString();
  }
}

TEST_F(DJDeckCardTest, ALoadWhileSwappedGoesToTheDeckShownInThePanel) {
  QTemporaryDir folder;
  const QString path = QDir(folder.path()).filePath(QStringLiteral("Swapped Tone.wav"));
  // The load reads and decodes from disk, so this test needs a real wave file, not samples handed
  // over in memory.
  OrvantaTest::writeToneWave(path, 1, [](quint32) { return 330.0; });
  auto& deckCard = makeCard();
  // The roles are swapped before the load, so the primary slot now stands for secondDeck.
  model().setDJDeckRoleAssignment(DJDeckRoleAssignment::swapped);
  // The spy has to be listening before the load starts, or the signal could be missed.
  QSignalSpy finished(&deckCard, &DesktopDJDeckModule::loadFinished);
  // True means only that the load was started. How it ended arrives later with loadFinished, whose
  // second argument is the success.
  ASSERT_TRUE(deckCard.loadAudioFile(QUrl::fromLocalFile(path), DJDeckSlot::primary, "selected"));
  // Checked before the event loop runs again, while the load is still under way.
  EXPECT_TRUE(deckCard.isLoading(DJDeckSlot::primary));
  EXPECT_EQ(deckCard.panel(DJDeckSlot::primary)->trackTitle()->text(), QStringLiteral("Loading…"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 10'000));
  EXPECT_TRUE(finished.front().at(1).toBool());
  EXPECT_TRUE(secondDeck->hasTrack());
  EXPECT_FALSE(mainDeck->hasTrack());
  EXPECT_EQ(deckCard.panel(DJDeckSlot::primary)->trackTitle()->text(), QStringLiteral("Swapped Tone"));

  // A file that is not sound: the deck stays empty.
  const QString text = QDir(folder.path()).filePath(QStringLiteral("notes.wav"));
  QFile notSound(text);
  ASSERT_TRUE(notSound.open(QIODevice::WriteOnly));
  notSound.write("text");
  // Closing writes the text out, so the load below finds the whole file.
  notSound.close();
  // The name ends in .wav, so the load starts and returns true; the failure shows only once the
  // content is read. While swapped, the scratch slot is mainDeck.
  ASSERT_TRUE(deckCard.loadAudioFile(QUrl::fromLocalFile(text), DJDeckSlot::scratch, "dropped"));
  // The spy keeps the first load's signal too, so the second one makes two and is read from the
  // back.
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 2; }, 10'000));
  EXPECT_FALSE(finished.back().at(1).toBool());
  EXPECT_FALSE(mainDeck->hasTrack());
  // The deck keeps why; the card shows its empty panel, with the panel's own tip.
  ASSERT_TRUE(mainDeck->errorMessage());
  EXPECT_TRUE(mainDeck->errorMessage()->startsWith(QStringLiteral("Orvanta could not load that audio file: ")));
  auto* failed = deckCard.panel(DJDeckSlot::scratch);
  EXPECT_EQ(failed->trackTitle()->text(), QStringLiteral("No track loaded"));
  EXPECT_TRUE(failed->trackTitle()->toolTip().isEmpty());
  EXPECT_EQ(failed->toolTip(), QStringLiteral("Drop an MP3 or other audio file onto this track"));
}

// Track 2's handle drags the plain text "com.tessarine.dj.track2" only; a
// text drag lights Track 1 while over it, and its drop makes Track 2 the new
// Track 1 only when its texts include that name. Track 2 takes no text, and
// a drag that carries file addresses stays a file drop.
TEST_F(DJDeckCardTest, ATextDropOnTrack1PromotesTrack2OnlyForItsName) {
  auto& deckCard = makeCard();
  give(*mainDeck, 440);
  give(*secondDeck, 880);
  auto* track1 = deckCard.panel(DJDeckSlot::primary);
  auto* track2 = deckCard.panel(DJDeckSlot::scratch);
  // A null text leaves the text format out altogether, while an empty one would still be set.
  const auto mime = [](const QString& text, const QList<QUrl>& urls = {}) {
    auto data = std::make_unique<QMimeData>();
    if (!text.isNull()) data->setText(text);
    if (!urls.isEmpty()) data->setUrls(urls);
    return data;
  };
  // Sends the event straight to the panel without a real drag. The delivery is synchronous, so the
  // answer can be read from the event at once, and the data only has to live as long as the call.
  const auto enters = [](QWidget* panel, const QMimeData& data) {
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &enter);
    return enter.isAccepted();
  };
  const auto drops = [](QWidget* panel, const QMimeData& data) {
    QDropEvent drop(QPointF(10, 10), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &drop);
    return drop.isAccepted();
  };

  const auto other = mime(QStringLiteral("some other text"));
  // Any text is accepted on entering; whether it holds the right name is decided at the drop.
  EXPECT_TRUE(enters(track1, *other));
  EXPECT_TRUE(track1->isDropTarget()) << "a text drag over Track 1 lights it";
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(track1, &leave);
  EXPECT_FALSE(track1->isDropTarget());
  EXPECT_FALSE(drops(track1, *other)) << "a text without the name is refused";
  EXPECT_EQ(model().djDeckRoleAssignment(), DJDeckRoleAssignment::standard);

  // The name stands on the second line, so a drop must look through the lines and not compare the
  // whole text.
  const auto named = mime(QStringLiteral("first line\ncom.tessarine.dj.track2"));
  EXPECT_FALSE(enters(track2, *named)) << "Track 2 takes no text";
  EXPECT_FALSE(track1->isDropTarget());
  EXPECT_FALSE(drops(track2, *named));
  EXPECT_EQ(model().djDeckRoleAssignment(), DJDeckRoleAssignment::standard);
  EXPECT_TRUE(enters(track1, *named));
  EXPECT_TRUE(drops(track1, *named));
  EXPECT_EQ(model().djDeckRoleAssignment(), DJDeckRoleAssignment::swapped) << "Track 2 became Track 1";
  // The drop also has to put the light out, since no leave event follows it.
  EXPECT_FALSE(track1->isDropTarget());

  // File addresses with the name as text: a file drop, Track 1 lights as the
  // file's target and nothing is promoted by the text.
  const auto files = mime(QStringLiteral("com.tessarine.dj.track2"), {QUrl::fromLocalFile("/nowhere/notes.txt")});
  EXPECT_TRUE(enters(track1, *files));
  // The addresses decide, and a .txt file is not audio. The drop is refused even though the text
  // alone would have been taken.
  EXPECT_FALSE(drops(track1, *files)) << "no audio file among them";
  EXPECT_EQ(model().djDeckRoleAssignment(), DJDeckRoleAssignment::swapped);
}

// With no sound server the deck cannot be heard, so a load through the card
// fails: the deck keeps why and stays empty rather than playing silently,
// and its panel reads as an empty one.
TEST_F(DJDeckCardTest, ALoadWithNoSoundServerFailsAndLeavesTheDeckEmpty) {
  QTemporaryDir folder;
  // Set up before anything connects and kept to the end of the test, so the load finds no server
  // at any point.
  const OrvantaTest::NoSoundServer noServer(QDir(folder.path()).filePath(QStringLiteral("no-server")));
  decksConnectToServer = true;
  const QString path = QDir(folder.path()).filePath(QStringLiteral("Click Track 120.wav"));
  // The file is a sound wave that would decode, which leaves the missing server as the cause of
  // the failure.
  OrvantaTest::writeToneWave(path, 1, [](quint32) { return 440.0; });
  auto& deckCard = makeCard();
  QSignalSpy finished(&deckCard, &DesktopDJDeckModule::loadFinished);
  ASSERT_TRUE(deckCard.loadAudioFile(QUrl::fromLocalFile(path), DJDeckSlot::primary, "selected"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 10'000));
  EXPECT_FALSE(finished.front().at(1).toBool());
  EXPECT_FALSE(mainDeck->hasTrack());
  EXPECT_FALSE(mainDeck->isPlaying());
  EXPECT_EQ(mainDeck->sourceURL(), std::nullopt);
  ASSERT_TRUE(mainDeck->errorMessage());
  const QString prefix = QStringLiteral("Orvanta could not load that audio file: ");
  EXPECT_TRUE(mainDeck->errorMessage()->startsWith(prefix)) << mainDeck->errorMessage()->toStdString();
  // The message must go on after the fixed opening words, so that the cause is told as well.
  EXPECT_GT(mainDeck->errorMessage()->size(), prefix.size()) << "the reason is missing";
  auto* panel = deckCard.panel(DJDeckSlot::primary);
  EXPECT_EQ(panel->trackTitle()->text(), QStringLiteral("No track loaded"));
  EXPECT_TRUE(panel->trackTitle()->toolTip().isEmpty());
  EXPECT_FALSE(panel->playButton()->isEnabled());
  EXPECT_TRUE(panel->bpm()->text().isEmpty() || panel->bpm()->isHidden()) << panel->bpm()->text().toStdString();
}

}  // namespace
namespace {

// Gives a widget's rectangle in the card's coordinates, so that widgets with different parents can
// be compared. The card must be an ancestor of the widget, as mapTo requires.
QRect placedIn(const QWidget& card, const QWidget& widget) {
  return {widget.mapTo(&card, QPoint(0, 0)), widget.size()};
}

// In a card as wide as a column the name "DJ DECK" stays whole at every
// text size: where the MIDI menu and the expand button leave it too little
// room beside them, they take the line below, above the tracks; a card
// switched to a text size stands as one built in it.
TEST_F(DJDeckCardTest, TheCardsNameStaysWholeBeforeTheMIDIMenuAndTheExpandButton) {
  // Has to come before the cards are built, which look for the DJ deck's view inside them.
  installDJDeckViews();
  const int width = static_cast<int>(desktopColumnWidth - 2 * desktopColumnInset);
  // This card lives through all the text sizes, while a fresh one is built for each, so any size
  // that a switch fails to update shows up as a difference.
  ModuleCard live(model(), DesktopModule::djDeck);
  live.resize(width, live.sizeHint().height());
  live.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&live));
  bool belowSomewhere = false;
  for (const AppFontSize size : {AppFontSize::extraLarge, AppFontSize::small, AppFontSize::standard}) {
    SCOPED_TRACE(rawValue(size));
    model().setAppFontSize(size);
    ModuleCard fresh(model(), DesktopModule::djDeck);
    fresh.resize(width, fresh.sizeHint().height());
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    for (ModuleCard* card : {&fresh, &live}) {
      SCOPED_TRACE(card == &live ? "switched" : "fresh");
      // The wanted height changes with the text size, and nothing here but this resize applies it
      // to the card.
      card->resize(width, card->sizeHint().height());
      const auto* view = card->findChild<DesktopDJDeckModule*>();
      ASSERT_NE(view, nullptr);
      const auto* title = card->findChild<DesktopModuleTitle*>();
      // The title may be shown shortened, so the text on display is compared, and after a wait
      // because the layout settles later.
      ASSERT_TRUE(QTest::qWaitFor([&] { return title->shownTitle() == QStringLiteral("DJ DECK"); }, 2'000))
          << title->shownTitle().toStdString();
      const auto inCard = [&](const QWidget* widget) { return placedIn(*card, *widget); };
      const QRect named = inCard(title);
      const QRect tracks = inCard(view->panel(DJDeckSlot::primary));
      // The list names the common base type, as the two controls are pointers to different
      // classes.
      for (const QWidget* control : std::initializer_list<const QWidget*>{view->midiMenu(), view->expandButton()}) {
        const QRect placed = inCard(control);
        EXPECT_TRUE(control->isVisible());
        EXPECT_TRUE(card->rect().contains(placed));
        EXPECT_FALSE(placed.intersects(named)) << "over the name";
        EXPECT_LE(placed.bottom(), tracks.top()) << "over Track 1";
        // Records whether the controls moved under the name at any size. Without it the test could
        // pass with everything on one line and never try the second arrangement.
        belowSomewhere = belowSomewhere || placed.top() > named.bottom();
      }
    }
    const auto midiIn = [](ModuleCard& card) { return placedIn(card, *card.findChild<DesktopDJDeckModule*>()->midiMenu()); };
    // Both laid out: the switched card's title row as the fresh one's.
    QTest::qWaitFor([&] { return midiIn(live) == midiIn(fresh); }, 2'000);
    EXPECT_EQ(midiIn(live), midiIn(fresh));
  }
  EXPECT_TRUE(belowSomewhere) << "the text sizes never moved the controls below the name";
}

// The card is 196 points tall at the text size's scale, Small's too.
TEST_F(DJDeckCardTest, TheCardsHeightFollowsTheTextSize) {
  auto& live = makeCard();
  // 173 is about 0.88 of 196 and 267 about 1.36 of it. Neither card is shown or waited for, so the
  // height must be right as soon as the size is set or the card is built.
  for (const auto [size, height] : {std::pair{AppFontSize::small, 173}, std::pair{AppFontSize::standard, 196},
                                    std::pair{AppFontSize::extraLarge, 267}}) {
    model().setAppFontSize(size);
    const DesktopDJDeckModule fresh(model());
    EXPECT_EQ(fresh.height(), height) << rawValue(size);
    EXPECT_EQ(live.height(), height) << rawValue(size);
  }
}

// An empty deck's row keeps a place for its tempo line at the text size's
// height: a card switched to a text size stands as one built in it.
TEST_F(DJDeckCardTest, TheTrackRowsFollowATextSizeSwitch) {
  // The heights of both rows as a pair, so one comparison covers Track 1 and Track 2.
  const auto heights = [](const DesktopDJDeckModule& card) {
    return std::pair{card.panel(DJDeckSlot::primary)->height(), card.panel(DJDeckSlot::scratch)->height()};
  };
  auto& live = makeCard();
  // Both cards get the same fixed width, so a difference in height can come only from the text
  // size.
  live.setFixedWidth(330);
  live.show();
  for (const AppFontSize size : {AppFontSize::extraLarge, AppFontSize::standard, AppFontSize::small}) {
    model().setAppFontSize(size);
    DesktopDJDeckModule fresh(model());
    fresh.setFixedWidth(330);
    fresh.show();
    // Both laid out: the fresh card's rows follow its fonts, as the live one's must.
    QTest::qWaitFor([&] { return heights(live) == heights(fresh); }, 2000);
    EXPECT_EQ(heights(live), heights(fresh)) << rawValue(size);
  }
}

}  // namespace

// The instrument editor offscreen over a real service: the drawer's header
// and summary, the commands' enabled states (locked, no undo, no
// alternate), Undo and A/B through the designer, the Generate page's
// defaults, that its sliders store without sounding, generation and
// variation with their seeds and message, the recipe texts; the visualizer
// menu and the settings it keeps.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/hover/ControlHover.h"
#include "app/synth/instrument-editor/SynthGeneratePage.h"
#include "app/synth/instrument-editor/SynthInstrumentEditor.h"
#include "app/synth/instrument-editor/SynthInstrumentEditorTexts.h"
#include <QFontMetrics>
#include <QStyle>
#include "app/kit/windows/AppScenes.h"
#include "app/synth/instrument-editor/SynthVisualizerMenu.h"
#include "tests/app/synth/service/synthservice/SynthServiceFixture.h"
#include "tests/app/synth/views/synthviews/SynthTextSizeWalk.h"

namespace {

using namespace Orvanta;

TEST(SynthInstrumentEditorTextTests, SummaryAndRecipe) {
  SynthNoteSettings performance;
  performance.chordEnabled = true;
  EXPECT_EQ(synthSoundSummary(2, performance), QStringLiteral("2/4 · Arp off · Chords on"));
  performance.arpEnabled = true;
  performance.chordEnabled = false;
  EXPECT_EQ(synthSoundSummary(0, performance), QStringLiteral("0/4 · Arp on · Chords off"));

  SynthProceduralSource source;
  source.structure = SynthProceduralSource::Structure::harmonicCascade;
  for (const double ratio : {1.0, 2.5, 3.75}) source.partials.push_back({ratio, 0.5, 0, 0});
  EXPECT_EQ(synthRecipeHeadline(source, 42), QStringLiteral("Harmonic cascade · 42"));
  EXPECT_EQ(synthRecipeRatios(source), QStringLiteral("1.00× · 2.50× · 3.75×"));
  source.partials.clear();
  EXPECT_EQ(synthRecipeRatios(source), QString());
  EXPECT_EQ(synthStructureTitle(SynthProceduralSource::Structure::spectrum), QStringLiteral("Evolving spectrum"));
  EXPECT_EQ(synthStructureTitle(SynthProceduralSource::Structure::resonantSwarm), QStringLiteral("Resonant swarm"));
}

class SynthInstrumentEditorTest : public OrvantaTest::SynthServiceTest {
 protected:
  void TearDown() override {
    editor.reset();
    SynthServiceTest::TearDown();
  }
  SynthInstrumentEditor& make(bool persists = false) {
    auto& synth = restart(persists);
    editor = std::make_unique<SynthInstrumentEditor>(synth);
    editor->resize(700, 400);
    editor->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    return *editor;
  }
  std::unique_ptr<SynthInstrumentEditor> editor;
};

// The visualizer menu's section title is drawn whole, in the bold its
// style draws it in, however short the modes' titles below it are.
TEST_F(SynthInstrumentEditorTest, TheVisualizerMenuIsWideEnoughForItsSectionTitle) {
  auto& synth = restart(false);
  SynthVisualizerMenu button(synth);
  QMenu* menu = button.choices();
  ASSERT_TRUE(menu);
  QFont bold = menu->font();
  bold.setBold(true);
  const int title = QFontMetrics(bold).horizontalAdvance(QStringLiteral("Generated sound visualizer"));
  menu->popup(QPoint(0, 0));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  EXPECT_GE(menu->width(), title + 2 * menu->style()->pixelMetric(QStyle::PM_MenuHMargin, nullptr, menu) + 16);
  menu->hide();
}

// The page selector is a segmented picker: one joined segment per page in
// the pages' order, exactly one checked, each choosing its page's tag.
TEST_F(SynthInstrumentEditorTest, ThePageSelectorIsOneJoinedSegmentPerPage) {
  auto& e = make();
  e.header()->click();
  ASSERT_TRUE(e.pageArea()->isVisible());
  EXPECT_EQ(e.pageSelector()->accessibleName(), QStringLiteral("Sound editor"));
  const QStringList pages = synthEditorPages();
  ASSERT_EQ(e.pageCount(), pages.size());
  for (int index = 0; index < e.pageCount(); ++index) {
    QPushButton* segment = e.pageButton(index);
    EXPECT_EQ(segment->text(), QString(pages[index]).replace(u'&', QStringLiteral("&&")));
    EXPECT_TRUE(segment->isCheckable());
    if (index > 0) {
      EXPECT_EQ(segment->geometry().left(), e.pageButton(index - 1)->geometry().right() + 1) << "segments apart";
      EXPECT_EQ(segment->geometry().top(), e.pageButton(index - 1)->geometry().top());
    }
  }
  for (int index = e.pageCount() - 1; index >= 0; --index) {
    e.pageButton(index)->click();
    EXPECT_EQ(service->soundDesigner().editorPage.value(), pages[index]);
    for (int other = 0; other < e.pageCount(); ++other) {
      EXPECT_EQ(e.pageButton(other)->isChecked(), other == index) << index << " chosen, " << other;
    }
  }
}

// Two views of one designer: opening the drawer or choosing a page in one
// shows in the other at once.
TEST_F(SynthInstrumentEditorTest, TheDrawerAndItsPageFollowAnotherViewOfTheDesigner) {
  auto& e = make();
  SynthInstrumentEditor other(*service);
  other.resize(700, 400);
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  QSignalSpy expansions(&e, &SynthInstrumentEditor::expansionChanged);
  other.header()->click();
  EXPECT_TRUE(e.pageArea()->isVisible());
  EXPECT_EQ(expansions.count(), 1);
  other.pageButton(2)->click();
  EXPECT_TRUE(e.pageButton(2)->isChecked());
  ASSERT_NE(e.currentPage(), e.generatePage());
  EXPECT_TRUE(e.currentPage()->isVisible());
  other.header()->click();
  EXPECT_FALSE(e.pageArea()->isVisible());
  EXPECT_EQ(expansions.count(), 2);
}

// The header is one button across the drawer's row, the summary at its
// trailing end: a click there opens and closes the drawer, and the header
// says which as its accessible value. The drawer and its pages are set in
// the caption size.
TEST_F(SynthInstrumentEditorTest, TheWholeHeaderRowTogglesTheDrawerAndSaysItsState) {
  auto& e = make();
  auto& designer = service->soundDesigner();
  SynthDrawerHeader* header = e.header();
  EXPECT_GE(header->width(), e.width() - 20) << "the header spans the row";
  const auto valueOf = [&] {
    return QAccessible::queryAccessibleInterface(header)->text(QAccessible::Value);
  };
  EXPECT_EQ(valueOf(), QStringLiteral("Collapsed"));
  EXPECT_TRUE(header->accessibleDescription().isEmpty());
  // Where the summary is drawn, near the trailing end.
  const QPoint summary(header->width() - 12, header->height() / 2);
  QTest::mouseClick(header, Qt::LeftButton, {}, summary);
  EXPECT_TRUE(designer.expanded);
  EXPECT_EQ(valueOf(), QStringLiteral("Expanded"));
  QTest::mouseClick(header, Qt::LeftButton, {}, summary);
  EXPECT_FALSE(designer.expanded);

  const QFont body = QApplication::font();
  EXPECT_DOUBLE_EQ(e.font().pointSizeF(), body.pointSizeF() * 0.85);
  EXPECT_EQ(header->font().weight(), QFont::DemiBold);
  EXPECT_EQ(header->trailingTextFont().weight(), QFont::Normal);
  header->click();
  for (int page = 0; page < e.pageCount(); ++page) {
    e.pageButton(page)->click();
    EXPECT_DOUBLE_EQ(e.currentPage()->font().pointSizeF(), e.font().pointSizeF()) << page;
  }
  EXPECT_DOUBLE_EQ(e.stopButton()->font().pointSizeF(), e.font().pointSizeF());
}

// Switched while it is open, the text size reaches every text of the drawer
// in place, on every page: all at the caption size of the new body text.
TEST_F(SynthInstrumentEditorTest, TheDrawerFollowsTheTextSizeInPlace) {
  auto& synth = restart(false);
  QWidget window;
  applyingAppFontSize(window, AppFontSize::standard);
  auto* drawer = new SynthInstrumentEditor(synth, &window);
  window.resize(700, 500);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  drawer->header()->click();
  for (const AppFontSize size : {AppFontSize::extraLarge, AppFontSize::small, AppFontSize::standard}) {
    applyingAppFontSize(window, size);
    const double caption = QApplication::font().pointSizeF() * scale(size) * 0.85;
    EXPECT_NEAR(drawer->font().pointSizeF(), caption, 1e-6);
    EXPECT_EQ(drawer->header()->font().weight(), QFont::DemiBold);
    EXPECT_NEAR(drawer->header()->trailingTextFont().pointSizeF(), caption, 1e-6);
    for (int page = 0; page < drawer->pageCount(); ++page) {
      drawer->pageButton(page)->click();
      EXPECT_EQ(OrvantaTest::textsNotAtSize(*drawer, caption), std::vector<std::string>{})
          << rawValue(size) << ", page " << page;
    }
  }
}

TEST_F(SynthInstrumentEditorTest, TheHeaderOpensTheDrawerAndTheCommandsFollowTheDesigner) {
  auto& e = make();
  auto& designer = service->soundDesigner();
  EXPECT_FALSE(e.pageArea()->isVisible());
  EXPECT_EQ(e.summary(), QStringLiteral("0/4 · Arp off · Chords off"));
  e.header()->click();
  EXPECT_TRUE(designer.expanded);
  EXPECT_TRUE(e.pageArea()->isVisible());
  EXPECT_EQ(e.pageButton(0)->text(), QStringLiteral("Generate"));

  // A fresh designer: nothing to undo or compare; Stop All Notes always works.
  EXPECT_FALSE(e.undoButton()->isEnabled());
  EXPECT_FALSE(e.compareButton()->isEnabled());
  EXPECT_TRUE(e.stopButton()->isEnabled());
  EXPECT_FALSE(e.messageLine()->isVisible());

  const auto before = service->parameters();
  e.generatePage()->generateButton()->click();
  const auto generated = service->parameters();
  EXPECT_NE(generated, before);
  EXPECT_TRUE(e.messageLine()->isVisible());
  EXPECT_EQ(e.messageLine()->text(), SynthInstrumentDesigner::generatedMessage);
  EXPECT_TRUE(e.undoButton()->isEnabled());
  ASSERT_TRUE(e.compareButton()->isEnabled());
  ASSERT_TRUE(designer.currentDesign().source);
  EXPECT_EQ(e.generatePage()->recipeHeadline()->text(),
            synthRecipeHeadline(*designer.currentDesign().source, designer.currentDesign().seed));
  // The ratios line is secondary text, as the notes below it are.
  EXPECT_EQ(e.generatePage()->recipeRatios()->foregroundRole(), QPalette::PlaceholderText);

  // A/B twice returns to the generated sound; Undo steps back before it.
  e.compareButton()->click();
  EXPECT_EQ(service->parameters(), before);
  e.compareButton()->click();
  EXPECT_EQ(service->parameters(), generated);
  e.undoButton()->click();
  EXPECT_EQ(service->parameters(), before);

  // Locked (a sample being recorded): the commands and the page go off.
  designer.recording = true;
  ASSERT_TRUE(designer.isLocked());
  service->setBrightness(0.7);
  EXPECT_FALSE(e.undoButton()->isEnabled());
  EXPECT_FALSE(e.compareButton()->isEnabled());
  EXPECT_FALSE(e.generatePage()->isEnabled());
  EXPECT_TRUE(e.stopButton()->isEnabled());
}

// A disabled command reads as one: its text in the ink at half, in either
// appearance, where it drew as the enabled ones did.
TEST_F(SynthInstrumentEditorTest, DisabledCommandsDrawDimmedInEitherAppearance) {
  auto& e = make();
  ASSERT_FALSE(e.undoButton()->isEnabled()) << "a fresh designer has nothing to undo";
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const QColor ink = dark ? QColor(Qt::white) : QColor(Qt::black);
    e.setInk(ink, dark);
    const QPalette colours = e.undoButton()->palette();
    EXPECT_EQ(colours.color(QPalette::Active, QPalette::ButtonText), ink);
    EXPECT_NE(colours.color(QPalette::Disabled, QPalette::ButtonText), colours.color(QPalette::Active, QPalette::ButtonText));
    EXPECT_NEAR(colours.color(QPalette::Disabled, QPalette::ButtonText).alphaF(), 0.5, 0.01);
  }
}

TEST_F(SynthInstrumentEditorTest, TheGeneratePageStoresItsChoicesAndVariationsAdvanceTheSeed) {
  auto& e = make();
  auto& designer = service->soundDesigner();
  auto* page = e.generatePage();
  EXPECT_EQ(page->familyPicker()->currentData().toString(), QStringLiteral("Unrestricted"));
  EXPECT_EQ(page->familyPicker()->count(), 9);
  const int sliders[] = {500, 350, 250, 550};
  for (int index = 0; index < 4; ++index) EXPECT_EQ(page->slider(index)->value(), sliders[index]) << index;
  const bool locks[] = {false, false, true, true};
  for (int index = 0; index < 4; ++index) EXPECT_EQ(page->lock(index)->isChecked(), locks[index]) << index;
  EXPECT_FALSE(page->effectsToggle()->isChecked());
  EXPECT_EQ(page->generateButton()->text(), QStringLiteral("Generate"));

  // Choices are stored, the sound stays until a generation.
  const auto before = service->parameters();
  page->slider(0)->setValue(900);
  page->familyPicker()->setCurrentIndex(4);
  emit page->familyPicker()->activated(4);
  page->lock(0)->setChecked(true);
  EXPECT_DOUBLE_EQ(designer.character, 0.9);
  EXPECT_EQ(designer.family, QStringLiteral("Pads"));
  EXPECT_TRUE(designer.lockSound);
  EXPECT_EQ(service->parameters(), before);
  page->lock(0)->setChecked(false);

  const auto seed = designer.seed();
  page->variationButton()->click();
  page->variationButton()->click();
  EXPECT_EQ(designer.seed(), seed + 2);
  EXPECT_EQ(designer.undoList().size(), 2U);
}

// The page's "Procedural effects" is remembered as the assistant's is.
TEST_F(SynthInstrumentEditorTest, ProceduralEffectsFromThePageComeBackAfterARestart) {
  make(true).generatePage()->effectsToggle()->click();
  EXPECT_TRUE(service->soundDesigner().randomizeEffects);
  editor.reset();
  EXPECT_TRUE(make(true).generatePage()->effectsToggle()->isChecked());
  EXPECT_TRUE(service->soundDesigner().randomizeEffects);
}

TEST_F(SynthInstrumentEditorTest, TheVisualizerMenuWritesTheKeptSettings) {
  // Matching is exact: "Abstract" is no stored mode, an unknown expression
  // is the sound-driven one.
  defaults->set("synthGeneratedVisualizer", QStringLiteral("Abstract"));
  defaults->set("synthAbstractExpression", QStringLiteral("sparkles"));
  auto& e = make(true);
  EXPECT_EQ(service->generatedVisualizer(), SynthGeneratedVisualizer::terrain);
  EXPECT_EQ(service->abstractExpression(), SynthAbstractExpression::soundDriven);
  auto* menu = e.generatePage()->visualizerMenu();
  EXPECT_EQ(menu->text(), QStringLiteral("Terrain"));
  EXPECT_EQ(menu->accessibleName(), QStringLiteral("Generated sound visualizer"));
  EXPECT_EQ(accessibleValue(*menu), QStringLiteral("Terrain, Sound-driven"));
  EXPECT_TRUE(menu->accessibleDescription().isEmpty()) << "the value is no description";
  EXPECT_FALSE(e.generatePage()->expressionTitle()->isVisibleTo(e.generatePage()));

  const auto actions = menu->choices()->actions();
  const auto abstract = std::ranges::find(actions, QStringLiteral("Abstract"), &QAction::text);
  ASSERT_NE(abstract, actions.end());
  (*abstract)->trigger();
  EXPECT_EQ(defaults->string("synthGeneratedVisualizer"), QStringLiteral("abstract"));
  EXPECT_EQ(menu->text(), QStringLiteral("Abstract"));
  EXPECT_TRUE(e.generatePage()->expressionTitle()->isVisibleTo(e.generatePage()));
  EXPECT_EQ(e.generatePage()->expressionTitle()->text(), QStringLiteral("Sound-driven"));
  service->setAbstractExpression(SynthAbstractExpression::phaseKnots);
  EXPECT_EQ(defaults->string("synthAbstractExpression"), QStringLiteral("phaseKnots"));
  EXPECT_EQ(e.generatePage()->expressionTitle()->text(), QStringLiteral("Phase knots"));

  // An equal assignment writes nothing.
  defaults->set("synthGeneratedVisualizer", QStringLiteral("marker"));
  (*abstract)->trigger();
  EXPECT_EQ(defaults->string("synthGeneratedVisualizer"), QStringLiteral("marker"));
  service->setGeneratedVisualizer(SynthGeneratedVisualizer::off);
  EXPECT_EQ(accessibleValue(*menu), QStringLiteral("Off, Phase knots")) << "the value follows both in place";

  // The full-desktop flag is view state: told only of a change, never kept.
  QSignalSpy fullDesktop(service.get(), &SynthesizerService::fullDesktopVisualizerActiveChanged);
  service->setFullDesktopVisualizerActive(false);
  service->setFullDesktopVisualizerActive(true);
  service->setFullDesktopVisualizerActive(true);
  EXPECT_EQ(fullDesktop.count(), 1);
  EXPECT_TRUE(service->fullDesktopVisualizerActive());
}

}  // namespace

// The instrument editor's Sound and Arp & Chords pages offscreen over a
// real service: which rows a design shows, typed values the designer
// refuses, the locked states, the modulation routes by id, the custom
// intervals, the step accents and the rate items; the texts they use.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <QThreadPool>

#include <gtest/gtest.h>

#include <fstream>

#include "TestPaths.h"

#include "app/synth/instrument-editor/SynthArpChordsPage.h"
#include "app/synth/instrument-editor/SynthDrawerRows.h"
#include "app/synth/instrument-editor/SynthEffectVisualization.h"
#include "app/synth/instrument-editor/SynthEffectsPage.h"
#include "app/synth/instrument-editor/SynthGeneratePage.h"
#include "app/synth/instrument-editor/SynthInstrumentEditor.h"
#include "app/synth/instrument-editor/SynthInstrumentEditorTexts.h"
#include "app/synth/instrument-editor/SynthModulationSection.h"
#include "app/support/TableTranslator.h"
#include "tests/app/synth/views/synthviews/TitledControls.h"
#include "app/synth/instrument-editor/SynthSamplePage.h"
#include "app/synth/instrument-editor/SynthSoundPage.h"
#include "app/synth/sound-design/SynthSoundPackage.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/support/AppearanceSwitch.h"
#include "app/support/ShownFileDialog.h"
#include "app/support/PoolWorkDrain.h"
#include "app/support/WheelOverControl.h"
#include "tests/app/synth/service/synthservice/SynthServiceFixture.h"

namespace {

using namespace Orvanta;
using Structure = SynthProceduralSource::Structure;

// These helpers are free functions, so this is a plain test with no editor or service behind it.
// The Arp & Chords page test further down shows the same parser and labels at work in the page.
TEST(SynthEditorPageTextTests, IntervalsBeatsAndAccents) {
  // Text is split at commas and each entry is trimmed, Unicode spaces included. An empty entry, or
  // one that is not a whole number, is dropped while its neighbours stay, so "3, x, 7" gives 3 and
  // 7. "3 7" is one entry with a space inside and gives nothing. One leading plus is accepted,
  // "+-7" is not. 9223372036854775808 is one past the largest 64-bit signed value and is dropped,
  // not wrapped.
  const std::vector<std::pair<QString, std::vector<std::int64_t>>> intervals{
      {QStringLiteral(" 3, , -5 ,\t10 "), {3, -5, 10}},
      {QStringLiteral("3, x, 7"), {3, 7}},
      {QStringLiteral("3 7"), {}},
      {QStringLiteral("+7"), {7}},
      {QStringLiteral("+-7, --2, 1.5, 9223372036854775808"), {}},
      {QStringLiteral("4\n, 2"), {2}},
      {QString::fromUtf8("\u00a012\u2003"), {12}},
  };
  for (const auto& [text, expected] : intervals) EXPECT_EQ(synthParseIntervals(text), expected) << text.toStdString();

  // Joining the labels into one string pins the order of the rates along with their texts. The
  // order matters because the rate picker is addressed by position: index 5, counted from zero, is
  // the third of a beat. The 3 means significant digits, not decimals, so a twelfth reads 0.0833.
  QStringList rates;
  for (const double beats : synthArpRates) rates.append(synthBeatsItem(beats, 3));
  EXPECT_EQ(rates.join(QLatin1Char('|')),
            QStringLiteral("4 beats|2 beats|1 beats|0.75 beats|0.5 beats|0.333 beats|0.375 beats|0.25 beats|"
                           "0.167 beats|0.188 beats|0.125 beats|0.0833 beats"));
  // The digit count is an upper bound: with six allowed, 0.25 is not padded with zeros and 8 gets
  // no decimal point.
  EXPECT_EQ(synthBeatsItem(0.25, 6), QStringLiteral("0.25 beats"));
  EXPECT_EQ(synthBeatsItem(8, 6), QStringLiteral("8 beats"));
  // The step index counts from zero and is shown from one, and the accent is a fraction shown in
  // percent: index 2 with 0.5 reads "3: 50".
  EXPECT_EQ(synthStepAccentText(0, 1.0), QStringLiteral("1: 100"));
  EXPECT_EQ(synthStepAccentText(2, 0.5), QStringLiteral("3: 50"));
  EXPECT_EQ(synthStepAccentText(0, 0.8), QStringLiteral("1: 80"));
}

// Fixture for tests that drive a real editor over a real service. Most tests call open() and then
// compare what the controls show with what designer() and design() hold. Tests that need a file
// panel set up first restart the service and build the editor themselves, but still keep it in the
// editor member so that TearDown destroys it in the right order.
class SynthEditorPagesTest : public OrvantaTest::SynthServiceTest {
 protected:
  void TearDown() override {
    // A sample read the page started ends, and reports, before the page goes.
    OrvantaTest::finishPoolWork();
    // The editor was built over the service, so it has to go before the base fixture takes the
    // service down.
    editor.reset();
    SynthServiceTest::TearDown();
  }
  // Starts over with a restarted service and a new editor on the named page. A reference from an
  // earlier call dangles afterwards, so each caller takes the returned one. The name is the page's
  // plain name, with a single ampersand in "Arp & Chords"; a name that matches no page shows
  // Generate.
  SynthInstrumentEditor& open(const QString& page) {
    editor.reset();  // before the service it shows
    auto& synth = restart(false);
    synth.soundDesigner().expanded = true;
    // The page name is set before the editor is constructed, so the editor comes up on that page
    // without a click on the selector.
    synth.soundDesigner().editorPage = page;
    editor = std::make_unique<SynthInstrumentEditor>(synth);
    editor->resize(700, 500);
    editor->show();
    // An EXPECT and not an ASSERT, because a fatal assertion returns without a value and this
    // function has to return a reference.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    return *editor;
  }
  // Looked up through the service on each call, so it stays right after open() has restarted the
  // service.
  SynthInstrumentDesigner& designer() { return service->soundDesigner(); }
  // Returns a copy. A design kept in a variable is therefore a snapshot, which the tests compare
  // with the design after later edits.
  SynthSoundDesign design() { return designer().currentDesign(); }
  // A valid source of `structure`, with an articulation (and a journey) when asked.
  void useSource(Structure structure, bool articulation, bool journey = false) {
    // The source is built anew each time, so an articulation or journey from an earlier call is
    // gone unless asked for again. The edit passes through applyDesign and is validated like any
    // other. Synthesis is switched on as well, since the page hides the source's rows without it.
    designer().applyDesign([&](SynthSoundDesign& d) {
      d.version = 4;
      d.synthesis.enabled = true;
      SynthProceduralSource source;
      source.structure = structure;
      source.partials = {{1, 0.4, 1, 0}, {2, 0.3, 1, 0}, {3, 0.2, 1, 0}};
      if (articulation) source.articulation = SynthProceduralSource::Articulation{};
      if (journey) source.journey = SynthProceduralSource::Journey{};
      d.source = source;
    });
    // A fatal assertion here leaves only this helper; the calling test carries on, with the
    // failure recorded.
    ASSERT_TRUE(design().source);
  }
  // Replaces a field's whole text as a user would. Selecting first makes the keys overwrite the
  // old value instead of adding to it, and Return commits the entry, which is when the designer
  // accepts or refuses it.
  static void type(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
  }
  std::unique_ptr<SynthInstrumentEditor> editor;
};

TEST_F(SynthEditorPagesTest, TheSoundPageShowsTheRowsItsDesignUses) {
  auto& e = open(QStringLiteral("Sound"));
  ASSERT_EQ(e.currentPage(), e.soundPage());
  auto* page = e.soundPage();
  // isVisibleTo asks whether the row would show if the page did, so the answer does not depend on
  // the window. A title for which row() returns null counts as not shown.
  const auto shown = [&](const char* title) {
    auto* row = page->row(QString::fromUtf8(title));
    return row && row->isVisibleTo(page);
  };
  // Synthesis off: only the toggle, the Modulation group and the reset.
  EXPECT_FALSE(shown("Attack"));
  EXPECT_FALSE(page->toggle(QStringLiteral("Mono"))->isVisibleTo(page));
  EXPECT_TRUE(page->modulationGroup()->isVisibleTo(page));
  EXPECT_TRUE(page->resetButton()->isVisibleTo(page));

  // The click has to reach the design and come back to the page before it returns: the rows are
  // checked right after it, with no event loop in between.
  page->toggle(QStringLiteral("Edit synthesis"))->box()->click();
  ASSERT_TRUE(design().synthesis.enabled);
  EXPECT_TRUE(shown("Attack"));
  EXPECT_TRUE(shown("Glide"));
  EXPECT_FALSE(shown("Sine / Saw"));
  EXPECT_FALSE(shown("Noise"));
  // The blend has rows of its own, and they need no source. The structure picker does need one, so
  // it is still hidden here.
  page->toggle(QStringLiteral("Procedural oscillator blend"))->box()->click();
  EXPECT_TRUE(shown("Sine / Saw"));
  EXPECT_TRUE(shown("FM amount"));
  EXPECT_TRUE(shown("Detune layer"));
  EXPECT_FALSE(page->structurePicker()->isVisibleTo(page));

  struct Case {
    Structure structure;
    bool articulation;
    std::vector<const char*> visible;
    std::vector<const char*> hidden;
  };
  // The strike rows follow the articulation, which is why the spectrum case, having none, hides
  // them. An articulation alone does not bring the other rows: modal has one and still hides
  // "Source depth" and "Spectral drift". "FM amount" was visible for the blend just above and has
  // to go in each case once a source is there.
  const std::vector<Case> cases{
      {Structure::analog, true, {"Source depth", "Spectral drift", "Spectral balance", "Strike layer"},
       {"Modulator ratio", "Evolution", "FM amount"}},
      {Structure::spectrum, false, {"Modulator ratio", "Evolution", "FM amount"},
       {"Source depth", "Spectral drift", "Strike layer"}},
      {Structure::modal, true, {"Evolution", "Strike decay"}, {"Source depth", "Spectral drift", "FM amount"}},
  };
  // The same page serves all the cases, so each one also checks that rows from the one before are
  // taken away: "Source depth" shows for analog and must be gone for spectrum.
  for (const auto& c : cases) {
    useSource(c.structure, c.articulation);
    EXPECT_EQ(page->structurePicker()->currentData().toInt(), int(c.structure));
    for (const char* title : c.visible) EXPECT_TRUE(shown(title)) << title << " " << int(c.structure);
    for (const char* title : c.hidden) EXPECT_FALSE(shown(title)) << title << " " << int(c.structure);
  }
  EXPECT_FALSE(page->journeyGroup()->isVisibleTo(page));

  // Spectral cloud needs an articulation: the designer adds one.
  useSource(Structure::spectrum, false);
  // The item is found by the structure stored in its data, so the test does not depend on the
  // order of the picker's items.
  const int cloud = page->structurePicker()->findData(int(Structure::spectralCloud));
  page->structurePicker()->setCurrentIndex(cloud);
  // Qt emits activated only when a user picks an item, not when setCurrentIndex is called, so the
  // test has to emit it by hand. The same holds for the other pickers in these tests.
  emit page->structurePicker()->activated(cloud);
  ASSERT_TRUE(design().source->articulation);
  // design() returns a temporary, which lives until the end of this statement; the articulation
  // may be dereferenced within it but not kept by reference.
  EXPECT_EQ(*design().source->articulation, (SynthProceduralSource::Articulation{0, 2.0, 0.1, 0, 0.4}));
  for (const char* title : {"Strike layer", "Strike ratio", "Strike decay", "Sub body", "Spectral drift"}) {
    EXPECT_TRUE(shown(title)) << title;
  }

  // The journey's group comes back collapsed once the journey left.
  useSource(Structure::formant, true, true);
  ASSERT_TRUE(page->journeyGroup()->isVisibleTo(page));
  EXPECT_FALSE(page->journeyGroup()->isOpen());
  // The group is opened here on purpose: only an open group can show, further down, that losing
  // the journey closes it.
  page->journeyGroup()->header()->click();
  EXPECT_TRUE(page->row(QStringLiteral("Bloom time"))->isVisibleTo(page));
  // One step without a journey and one with it again. The open state must not survive the gap, so
  // the group is closed when it returns.
  useSource(Structure::formant, true, false);
  useSource(Structure::formant, true, true);
  EXPECT_FALSE(page->journeyGroup()->isOpen());
}

TEST_F(SynthEditorPagesTest, SoundPageEditsGoThroughTheDesignerAndRefusedOnesChangeNothing) {
  auto& e = open(QStringLiteral("Sound"));
  auto* page = e.soundPage();
  // A source slider without a source shows its lower bound and writes nothing.
  auto* evolution = page->row(QStringLiteral("Evolution"));
  EXPECT_EQ(evolution->slider()->value(), 0);
  // The slider is put back to 0 at once, because there is no source to hold the value. The refused
  // move must leave no undo step either, or Undo would appear to do nothing.
  evolution->slider()->setValue(5000);
  EXPECT_EQ(evolution->slider()->value(), 0);
  EXPECT_TRUE(designer().undoList().empty());

  page->toggle(QStringLiteral("Edit synthesis"))->box()->click();
  auto* attack = page->row(QStringLiteral("Attack"));
  EXPECT_EQ(attack->numberField()->text(), QStringLiteral("0.010"));
  type(attack->numberField(), QStringLiteral("2.5"));
  EXPECT_DOUBLE_EQ(design().synthesis.attack, 2.5);
  // The designer's copy is not enough: the edit must also arrive in the parameters the service
  // holds.
  EXPECT_DOUBLE_EQ(service->parameters().design->synthesis.attack, 2.5);
  // 20 is outside what the design's validation accepts. The refusal shows in three places: the
  // design keeps 2.5, the message line appears, and the field returns to the stored value in its
  // three-decimal form.
  type(attack->numberField(), QStringLiteral("20"));
  EXPECT_DOUBLE_EQ(design().synthesis.attack, 2.5);
  EXPECT_EQ(designer().message(), SynthInstrumentDesigner::invalidMessage);
  EXPECT_TRUE(e.messageLine()->isVisibleTo(&e));
  EXPECT_EQ(attack->numberField()->text(), QStringLiteral("2.500"));
  // Refused twice: the line already says so and the field still goes back.
  type(attack->numberField(), QStringLiteral("30"));
  EXPECT_EQ(attack->numberField()->text(), QStringLiteral("2.500"));

  // The slider writes too; Undo takes it back.
  page->row(QStringLiteral("Cutoff"))->slider()->setValue(2500);
  // The slider counts in ten-thousandths, so 2500 stands for 0.25. Undo returns the cutoff to 0.7,
  // which the slider then shows as 7000.
  EXPECT_DOUBLE_EQ(design().synthesis.cutoff, 0.25);
  e.undoButton()->click();
  EXPECT_DOUBLE_EQ(design().synthesis.cutoff, 0.7);
  EXPECT_DOUBLE_EQ(page->row(QStringLiteral("Cutoff"))->slider()->value(), 7000);

  // Locked: rows, toggles and Modulation off; the structure picker and reset stay.
  useSource(Structure::analog, true);
  // The flag is set directly, without an operation that would tell the page, so refresh() makes it
  // read the lock again.
  designer().busy = true;
  page->refresh();
  EXPECT_FALSE(attack->isEnabled());
  EXPECT_FALSE(page->row(QStringLiteral("Source depth"))->isEnabled());
  EXPECT_FALSE(page->toggle(QStringLiteral("Mono"))->isEnabled());
  EXPECT_FALSE(page->modulationGroup()->isEnabled());
  EXPECT_TRUE(page->structurePicker()->isEnabled());
  EXPECT_TRUE(page->resetButton()->isEnabled());
  // The button stays enabled while locked, so the refusal has to come from behind it: the click
  // goes through and synthesis is still on.
  page->resetButton()->click();
  EXPECT_TRUE(design().synthesis.enabled);
  // The lock must be lifted before the next steps, since the designer would refuse the new routes
  // and the reset.
  designer().busy = false;

  // Reset clears the routes and the synthesis, keeping the source.
  for (int i = 0; i < 3; ++i) designer().addModulationRoute();
  ASSERT_EQ(design().routes.size(), 3U);
  // Reset switches synthesis off but leaves the source in the design, so the source is there when
  // synthesis is switched on again. The Attack row hides for the same reason as at the start of
  // the first page test.
  page->resetButton()->click();
  EXPECT_TRUE(design().routes.empty());
  EXPECT_FALSE(design().synthesis.enabled);
  EXPECT_TRUE(design().source);
  EXPECT_FALSE(attack->isVisibleTo(page));
}

TEST_F(SynthEditorPagesTest, ModulationRoutesAndLFOs) {
  auto& e = open(QStringLiteral("Sound"));
  auto* section = e.soundPage()->modulation();
  // The LFO controls are there without any route. The flag on syncPicker, shapePicker and rateRow
  // selects the LFO: true is lfo1 and false is lfo2. Item 0 of the sync picker is the free rate
  // and the beat lengths follow it.
  EXPECT_EQ(section->routeRowCount(), 0U);
  EXPECT_EQ(section->syncPicker(true)->currentText(), QStringLiteral("Free rate"));
  EXPECT_EQ(section->syncPicker(true)->itemText(1), QStringLiteral("0.25 beats"));
  // Eight routes are the limit. Seven clicks leave the button on, the eighth fills the list and
  // turns it off, so both sides of the limit are checked.
  for (int i = 0; i < 7; ++i) section->addButton()->click();
  EXPECT_TRUE(section->addButton()->isEnabled());
  section->addButton()->click();
  ASSERT_EQ(design().routes.size(), 8U);
  EXPECT_EQ(section->routeRowCount(), 8U);
  EXPECT_FALSE(section->addButton()->isEnabled());
  const auto last = design().routes.back();
  EXPECT_EQ(last.source, SynthRouteSource::lfo1);
  EXPECT_EQ(last.target, SynthRouteTarget::cutoff);
  EXPECT_DOUBLE_EQ(last.depth, 0.2);
  // The depth slider counts in thousandths and takes negative values: 0.2 is 200, and -500 further
  // down is stored as -0.5.
  EXPECT_EQ(section->routeDepth(7)->value(), 200);
  // The depth reads out as its value, also when shown from the design.
  EXPECT_EQ(accessibleValue(*section->routeDepth(7)), QStringLiteral("20%"));
  // The remove symbol follows the section's ink and the text size.
  QToolButton* remove = section->routeRemove(0);
  // Two inks are tried so that an icon drawn once and never redrawn fails at least one of them.
  // The palette is changed on the section alone, and the button has to follow without a refresh().
  for (const QColor ink : {QColor(Qt::white), QColor(28, 28, 30)}) {
    QPalette colours = section->palette();
    colours.setColor(QPalette::WindowText, ink);
    section->setPalette(colours);
    // rgb() leaves out the alpha, so the comparison is about the colour alone.
    EXPECT_EQ(OrvantaTest::iconInk(*remove).rgb(), ink.rgb());
  }
  // The icon is a square as high as the text, so a 24 pixel font gives 24 by 24.
  QFont large = section->font();
  large.setPixelSize(24);
  section->setFont(large);
  EXPECT_EQ(remove->iconSize(), QSize(24, 24));
  // Each picker shows its title beside it.
  e.soundPage()->modulationGroup()->setOpen(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return section->routeTarget(0)->isVisible(); }, 5'000));
  // Delivers the pending layout requests, so that the positions of the pickers and their titles
  // are up to date before they are compared.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  for (const bool first : {true, false}) {
    OrvantaTest::expectTitledBeside(section->shapePicker(first), "Shape");
    OrvantaTest::expectTitledBeside(section->syncPicker(first), "Sync");
  }
  OrvantaTest::expectTitledBeside(section->routeSource(0), "Source");
  OrvantaTest::expectTitledBeside(section->routeTarget(0), "Target");

  // Rows address routes by id: removing the second keeps the others in order.
  const auto before = design().routes;
  // Three different rows are touched in turn, the first retargeted, the third given a new depth
  // and the second removed, so a mix-up between row positions and routes shows in the result.
  section->routeTarget(0)->setCurrentIndex(3);
  emit section->routeTarget(0)->activated(3);
  section->routeDepth(2)->setValue(-500);
  EXPECT_EQ(accessibleValue(*section->routeDepth(2)), QStringLiteral("-50%"));
  section->routeRemove(1)->click();
  const auto after = design().routes;
  ASSERT_EQ(after.size(), 7U);
  // Seven routes are below the limit again, so the button has to come back on.
  EXPECT_TRUE(section->addButton()->isEnabled());
  EXPECT_EQ(after[0].id, before[0].id);
  EXPECT_EQ(after[0].target, SynthRouteTarget::pitch);
  // The route that was third is now second and still carries its new depth of -0.5. Removing by a
  // stale position, or writing the depth to the wrong route, would break one of these two checks.
  EXPECT_EQ(after[1].id, before[2].id);
  EXPECT_DOUBLE_EQ(after[1].depth, -0.5);
  EXPECT_EQ(section->routeRowCount(), 7U);
  EXPECT_EQ(section->routeTarget(0)->currentData().toInt(), int(SynthRouteTarget::pitch));

  // Sync: a beat length is stored, Free rate stores none; the rate stays.
  auto* sync = section->syncPicker(false);
  const int half = sync->findData(0.5);
  // The current index is not moved first, so the section has to take the index from the signal's
  // argument.
  emit sync->activated(half);
  EXPECT_EQ(design().lfo2.beats, 0.5);
  emit sync->activated(0);
  EXPECT_FALSE(design().lfo2.beats);
  // The free rate is kept while a beat length is in force, so going back to Free rate continues at
  // 0.15 and not at some default.
  EXPECT_DOUBLE_EQ(design().lfo2.rate, 0.15);
  emit section->shapePicker(true)->activated(3);
  EXPECT_EQ(design().lfo1.shape, SynthModulationShape::steps);
  // The designer accepts a shape for which the picker has no item. The picker then selects
  // nothing, instead of showing a shape the LFO does not have.
  designer().setLFOShape(SynthModulationShape::envelope, true);
  EXPECT_EQ(section->shapePicker(true)->currentIndex(), -1);

  // A rate of 2 is refused like the attack before: the stored 0.3 stays and the field returns to
  // it.
  type(section->rateRow(true)->numberField(), QStringLiteral("2"));
  EXPECT_DOUBLE_EQ(design().lfo1.rate, 0.3);
  EXPECT_EQ(designer().message(), SynthInstrumentDesigner::invalidMessage);
  EXPECT_EQ(section->rateRow(true)->numberField()->text(), QStringLiteral("0.300"));
}

TEST_F(SynthEditorPagesTest, ArpAndChordsPage) {
  auto& e = open(QStringLiteral("Arp & Chords"));
  auto* page = e.arpChordsPage();
  ASSERT_EQ(e.currentPage(), page);
  EXPECT_TRUE(e.pageButton(4)->isChecked());
  // Qt reads a single ampersand in a button's text as a shortcut marker, so the page's name is
  // doubled for display. The name used to open the page keeps one.
  EXPECT_EQ(e.pageButton(4)->text(), QStringLiteral("Arp && Chords"));
  EXPECT_FALSE(page->chordSection()->isVisibleTo(page));
  EXPECT_FALSE(page->arpSection()->isVisibleTo(page));
  // The scale controls belong to neither section and stay visible with chords and arpeggiator both
  // off.
  EXPECT_TRUE(page->toggle(QStringLiteral("Scale aware"))->isVisibleTo(page));
  EXPECT_EQ(page->scaleRoot()->label()->text(), QStringLiteral("Scale root 0"));

  page->toggle(QStringLiteral("Chords"))->box()->click();
  ASSERT_TRUE(page->chordSection()->isVisibleTo(page));
  // The first part counts the effect units against their limit of four; the Effects page test
  // reaches "4/4".
  EXPECT_EQ(e.summary(), QStringLiteral("0/4 · Arp off · Chords on"));
  EXPECT_FALSE(page->intervalsRow()->isVisibleTo(page));
  const int custom = page->chordPicker()->findData(int(SynthChordKind::custom));
  emit page->chordPicker()->activated(custom);
  ASSERT_TRUE(page->intervalsRow()->isVisibleTo(page));
  EXPECT_EQ(page->intervalsField()->text(), QStringLiteral("0, 4, 7"));
  // Setting the text writes nothing yet; the intervals reach the design when Apply is clicked. The
  // blank entry is dropped on the way, which leaves 3, -5 and 10.
  page->intervalsField()->setText(QStringLiteral(" 3, , -5, 10 "));
  page->applyButton()->click();
  EXPECT_EQ(design().performance.intervals, (std::vector<std::int64_t>{3, -5, 10}));
  // Three kinds of refusal: "3 7" parses to an empty list, the second has nine entries, and 40 is
  // out of range. Unlike the number fields, this one keeps the refused text so that it can be
  // corrected.
  for (const auto* refused : {"3 7", "1,2,3,4,5,6,7,8,9", "40"}) {
    page->intervalsField()->setText(QString::fromUtf8(refused));
    page->applyButton()->click();
    EXPECT_EQ(design().performance.intervals, (std::vector<std::int64_t>{3, -5, 10})) << refused;
    EXPECT_EQ(designer().message(), SynthInstrumentDesigner::invalidMessage);
    EXPECT_EQ(page->intervalsField()->text(), QString::fromUtf8(refused));
  }
  EXPECT_EQ(design().performance.chord, SynthChordKind::custom);
  // The stepper limits 9 to its maximum of 7 before anything is written, so this is an accepted
  // edit and not a refusal.
  page->inversion()->stepper()->setValue(9);
  EXPECT_EQ(design().performance.inversion, 7);
  EXPECT_EQ(page->inversion()->label()->text(), QStringLiteral("Inversion 7"));

  page->toggle(QStringLiteral("Arpeggiator"))->box()->click();
  ASSERT_TRUE(page->arpSection()->isVisibleTo(page));
  EXPECT_EQ(page->ratePicker()->currentText(), QStringLiteral("0.25 beats"));
  EXPECT_EQ(page->stepButtons().size(), 4U);
  auto* first = page->stepButtons()[0];
  EXPECT_EQ(first->text(), QStringLiteral("1: 100"));
  // The button's text is just a number and a level, so a screen reader needs a name that says what
  // they belong to.
  EXPECT_EQ(first->accessibleName(), QStringLiteral("Step 1 accent"));
  // A click steps the accent from 100 to 50 to 0 and back to 100. The first button is held across
  // the clicks, so a refresh after an accent change must not replace it.
  for (const char* expected : {"1: 50", "1: 0", "1: 100"}) {
    first->click();
    EXPECT_EQ(page->stepButtons()[0]->text(), QString::fromUtf8(expected));
  }
  page->stepCount()->stepper()->setValue(6);
  ASSERT_EQ(page->stepButtons().size(), 6U);
  EXPECT_EQ(page->stepButtons()[5]->text(), QStringLiteral("6: 100"));
  // The second step is lowered before the count shrinks, so the result, 1 and 0.5, shows that
  // shortening keeps the leading steps with their accents.
  page->stepButtons()[1]->click();
  page->stepCount()->stepper()->setValue(2);
  EXPECT_EQ(design().performance.steps, (std::vector<double>{1, 0.5}));
  page->stepCount()->stepper()->setValue(12);
  int row = 0, column = 0, span = 0;
  // The grid has eight buttons to a row, so the ninth, index 8, starts the second row at column 0.
  // The spans do not matter here, which is why both go into one variable.
  page->stepGrid()->getItemPosition(page->stepGrid()->indexOf(page->stepButtons()[8]), &row, &column, &span, &span);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(column, 0);

  type(page->row(QStringLiteral("Tempo"))->numberField(), QStringLiteral("500"));
  EXPECT_DOUBLE_EQ(design().performance.bpm, 120);
  type(page->row(QStringLiteral("Gate"))->numberField(), QStringLiteral("0.01"));
  EXPECT_DOUBLE_EQ(design().performance.gate, 0.75);
  // Index 5 is shown as "0.333 beats", but the stored value is the full third and not the rounded
  // label.
  emit page->ratePicker()->activated(5);
  EXPECT_DOUBLE_EQ(design().performance.beats, 1.0 / 3);
  // A length of 0.3 is valid for the design but is not one of the offered rates, so the picker
  // selects nothing instead of a nearby one.
  designer().applyDesign([](SynthSoundDesign& d) { d.performance.beats = 0.3; });
  EXPECT_EQ(page->ratePicker()->currentIndex(), -1);

  // Locked: the whole page goes off.
  designer().recording = true;
  // The recording flag was set directly, so a change in the service follows it to have the editor
  // refresh and see the lock.
  service->setBrightness(0.6);
  EXPECT_FALSE(page->isEnabled());
  designer().recording = false;
}

TEST_F(SynthEditorPagesTest, TheEffectsPageEditsUnitsByIdAndOpensOneEditor) {
  auto& e = open(QStringLiteral("Effects"));
  auto* page = e.effectsPage();
  ASSERT_EQ(e.currentPage(), page);
  // The menu's actions stand in the order of the kinds' values, so a kind can serve as the index.
  const auto add = [&](SynthPedalKind kind) { page->addButton()->menu()->actions()[int(kind)]->trigger(); };
  // Reads the chain again at each use, because the clicks in between change it.
  const auto chain = [&] { return designer().liveEffects(); };
  EXPECT_TRUE(page->cards().empty());
  EXPECT_EQ(page->addButton()->menu()->actions().size(), 20);
  EXPECT_EQ(page->addButton()->menu()->actions()[14]->text(), QStringLiteral("Three-band EQ"));
  add(SynthPedalKind::equalizer);
  ASSERT_EQ(page->cards().size(), 1U);
  // A single unit is first and last at once, so it can move neither up nor down.
  EXPECT_FALSE(page->cards()[0].up->isEnabled());
  EXPECT_FALSE(page->cards()[0].down->isEnabled());
  add(SynthPedalKind::sidechainCompressor);
  add(SynthPedalKind::lowpass);
  add(SynthPedalKind::lowpass);
  ASSERT_EQ(chain().size(), 4U);
  EXPECT_EQ(e.summary(), QStringLiteral("4/4 · Arp off · Chords off"));
  // Four units are the limit; removing one further down turns the button on again.
  EXPECT_FALSE(page->addButton()->isEnabled());
  // The starting values depend on the kind: the equalizer comes with its mix at 1.0, the
  // compressor at 0.35.
  EXPECT_EQ(chain()[0].mix, 1.0);
  EXPECT_EQ(chain()[0].amount, 0.5);
  EXPECT_EQ(chain()[1].mix, 0.35);
  EXPECT_EQ(chain()[2].character, 0.4);
  // Two units of the same kind are told apart by id alone, and the page relies on that for
  // opening, moving and removing.
  EXPECT_NE(chain()[2].id, chain()[3].id);
  EXPECT_FALSE(page->openUnit());

  // Bypass and enable the chain; a row toggles its own unit.
  page->bypassButton()->click();
  // A checked toggle means the unit is active, the reverse of the stored bypassed flag. The click
  // on the second card below therefore unchecks it and sets the flag.
  for (const auto& card : page->cards()) EXPECT_FALSE(card.toggle->isChecked());
  page->enableButton()->click();
  page->cards()[1].toggle->click();
  EXPECT_TRUE(chain()[1].bypassed);
  EXPECT_FALSE(chain()[0].bypassed);

  // Moving keeps the open unit open; it is found by id.
  const QUuid eq = chain()[0].id;
  page->cards()[0].edit->click();
  ASSERT_EQ(page->openUnit(), eq);
  ASSERT_NE(page->cards()[0].editor, nullptr);
  auto* editor = page->cards()[0].editor;
  // The knobs are shared between the kinds and relabelled: for an equalizer the amount knob is its
  // low gain. The high gain knob writes to extra, in thousandths, so 800 becomes 0.8.
  EXPECT_EQ(editor->knobLabel(SynthEffectUnitEditor::amountKnob)->text(), QStringLiteral("Low gain"));
  EXPECT_EQ(editor->knob(SynthEffectUnitEditor::highGainKnob)->value(), 500);
  editor->knob(SynthEffectUnitEditor::highGainKnob)->setValue(800);
  EXPECT_EQ(chain()[0].extra, 0.8);
  page->cards()[0].down->click();
  EXPECT_EQ(chain()[1].id, eq);
  EXPECT_EQ(page->cards()[1].id, eq);
  // The editor is looked up from the cards again after the move, since a card's place follows the
  // chain and the open editor now belongs to the second one.
  ASSERT_NE(page->cards()[1].editor, nullptr);
  EXPECT_EQ(page->cards()[0].editor, nullptr);

  // The compressor listens to a sidechain; with no tracks only its own input.
  page->cards()[0].edit->click();
  editor = page->cards()[0].editor;
  ASSERT_NE(editor, nullptr);
  // Opening one unit closes the other, so at most one card has an editor.
  EXPECT_EQ(page->cards()[1].editor, nullptr);
  // A kind without a high gain has no such knob, and knob() returns null for it, so callers have
  // to check.
  EXPECT_EQ(editor->knob(SynthEffectUnitEditor::highGainKnob), nullptr);
  EXPECT_TRUE(editor->sidechainRow()->isVisibleTo(editor));
  EXPECT_EQ(editor->sidechainPicker()->count(), 1);
  EXPECT_FALSE(editor->modulationControls()->isVisibleTo(editor));

  // Modulation off and on starts again from its defaults.
  editor->modulationToggle()->click();
  ASSERT_TRUE(chain()[0].modulation);
  // Depth and beat length are both moved away from their defaults, so the check after switching
  // off and on can tell a fresh modulation from a kept one.
  editor->depthSlider()->setValue(900);
  emit editor->syncPicker()->activated(editor->syncPicker()->findData(2.0));
  EXPECT_EQ(chain()[0].modulation->beats, 2.0);
  // The rate slider stays visible although a beat length is chosen.
  EXPECT_TRUE(editor->rateSlider()->isVisibleTo(editor));
  // Switching off discards the modulation itself, not just its effect. Switching on then builds a
  // new one with a sine shape, 0.4, 0.3 and no beat length, which the picker shows as Free rate.
  editor->modulationToggle()->click();
  EXPECT_FALSE(chain()[0].modulation);
  editor->modulationToggle()->click();
  EXPECT_EQ(*chain()[0].modulation, (SynthEffectModulation{SynthModulationShape::sine, 0.4, 0.3, std::nullopt}));
  EXPECT_EQ(editor->syncPicker()->currentText(), QStringLiteral("Free rate"));

  // Removing the open unit closes its editor; its id stays chosen.
  const QUuid compressor = chain()[0].id;
  page->cards()[0].remove->click();
  EXPECT_EQ(chain().size(), 3U);
  EXPECT_TRUE(page->addButton()->isEnabled());
  // openUnit() still returns the id of the removed unit. No card matches it, so none has an
  // editor; code that uses openUnit() must not assume that the unit is still in the chain.
  EXPECT_EQ(page->openUnit(), compressor);
  for (const auto& card : page->cards()) EXPECT_EQ(card.editor, nullptr);
  // A change for a removed unit leaves the chain as it was.
  const auto before = chain();
  // The edit looks the unit up by id and does nothing when it finds none, so a late change from a
  // closing control cannot land on another unit.
  editSynthEffect(designer(), compressor, [](SynthPedalSettings& u) { u.mix = 0.9; });
  EXPECT_EQ(chain(), before);

  // Locked: the whole page is off.
  designer().busy = true;
  service->setBrightness(0.6);
  EXPECT_FALSE(page->isEnabled());
  EXPECT_FALSE(page->addButton()->isEnabled());
  designer().busy = false;
}

TEST_F(SynthEditorPagesTest, TheEffectsPageShowsEachKindByItsLocalizedName) {
  // Installed before the editor is built, so that menu texts set during construction are
  // translated too. It stays in scope until the end of the test.
  const OrvantaTest::TableTranslator translator("SynthPedalKind", {{QStringLiteral("Reverb"), QStringLiteral("Hall")}});
  auto& e = open(QStringLiteral("Effects"));
  auto* page = e.effectsPage();
  auto* reverb = page->addButton()->menu()->actions()[int(SynthPedalKind::reverb)];
  EXPECT_EQ(reverb->text(), QStringLiteral("Hall"));
  reverb->trigger();
  ASSERT_EQ(page->cards().size(), 1U);
  // The card's name passes through the same translation as the menu item, so both read alike.
  EXPECT_EQ(page->cards()[0].toggle->text(), QStringLiteral("Hall"));
}

// The open unit's drawing follows its settings alone, under its parameter
// lines and above the Modulation toggle: the page claims no live readout,
// even while an expanded view shows it and the chain plays.
TEST_F(SynthEditorPagesTest, TheOpenUnitsDrawingFollowsItsSettingsUnderItsLines) {
  auto& e = open(QStringLiteral("Effects"));
  // An expanded surface and, below, an installed chain set up the situation in which a live
  // readout would be most likely to appear.
  service->setExpandedSurface(QStringLiteral("workspace"), true);
  auto* page = e.effectsPage();
  page->addButton()->menu()->actions()[int(SynthPedalKind::tremolo)]->trigger();
  ASSERT_EQ(page->cards().size(), 1U);
  page->cards()[0].edit->click();
  SynthEffectUnitEditor* editor = page->cards()[0].editor;
  ASSERT_NE(editor, nullptr);
  auto* drawing = editor->drawing();
  ASSERT_NE(drawing, nullptr);
  // Checked with the unit's editor open: showing the drawing must not register the page as an
  // owner of effect visualizations.
  EXPECT_TRUE(service->effectVisualizationOwners().empty());
  auto sound = std::make_unique<SynthSoundInstall>();
  // The renderer gets the same units the page shows, so a missing readout cannot be put down to a
  // missing chain.
  for (const auto& effect : designer().liveEffects()) sound->effects.emplace_back(effect, true);
  service->renderEngine().post(SynthRendererCommand::install(std::move(sound)));
  // Posting only queues the command. With the engine stopped, this applies it on the test's own
  // thread, and refreshStatus() then lets the service pick up the result.
  service->renderEngine().applyWhileStopped();
  service->refreshStatus();
  EXPECT_FALSE(drawing->readout());
  // Lets pending layout work run, so that the positions compared below are the final ones.
  QCoreApplication::processEvents();
  // The widgets may have different parents, so their tops are compared in the editor's own
  // coordinates.
  const auto top = [&](QWidget* widget) { return widget->mapTo(editor, QPoint(0, 0)).y(); };
  EXPECT_GT(top(drawing), top(editor->knob(SynthEffectUnitEditor::characterKnob)));
  EXPECT_LT(top(drawing), top(editor->modulationToggle()));
}

TEST_F(SynthEditorPagesTest, SaveSoundAndOpenSoundGoThroughTheirPanels) {
  QTemporaryDir places;
  ASSERT_TRUE(places.isValid());
  // A package is a folder; its presence is recognised below by the sound.json inside it.
  const std::filesystem::path package = std::filesystem::path(places.path().toStdString()) / "My Sound.orvansound";
  auto& synth = restart(false);
  auto& d = synth.soundDesigner();
  // The panels capture this variable by reference, so changing it changes their next answer: first
  // the package, later nothing for a cancelled panel, then a plain folder.
  std::optional<std::filesystem::path> chosen = package;
  const auto panel = [&chosen]() -> QCoro::Task<std::optional<std::filesystem::path>> { co_return chosen; };
  d.setSavePanel(panel);
  d.setOpenPanel(panel);
  d.expanded = true;
  editor = std::make_unique<SynthInstrumentEditor>(synth);
  editor->show();
  auto& e = *editor;

  // The brightness lies outside the design and the chords inside it, so comparing the parameters
  // after opening covers both.
  synth.setBrightness(0.3);
  d.applyDesign([](SynthSoundDesign& design) { design.performance.chordEnabled = true; });
  const auto saved = synth.parameters();
  e.saveButton()->click();
  // Saving finishes later, through the event loop, so the test waits up to ten seconds for the
  // message. By the time it shows, the lock has to be released again.
  QTRY_COMPARE_WITH_TIMEOUT(d.message().value_or(QString()), SynthInstrumentDesigner::savedMessage, 10'000);
  EXPECT_FALSE(d.isLocked());
  EXPECT_TRUE(std::filesystem::is_regular_file(package / "sound.json"));

  // The brightness moves away from the saved 0.3, so that opening the package has something to
  // bring back and Undo has something to return to.
  synth.setBrightness(0.9);
  const auto changed = synth.parameters();
  const auto steps = d.undoList().size();
  e.openButton()->click();
  QTRY_COMPARE_WITH_TIMEOUT(d.message().value_or(QString()), SynthInstrumentDesigner::openedMessage, 10'000);
  EXPECT_EQ(synth.parameters(), saved);
  EXPECT_EQ(e.summary(), QStringLiteral("0/4 · Arp off · Chords on"));
  // Opening counts as one undo step however much it changes, so a single Undo restores the
  // complete earlier parameters.
  ASSERT_EQ(d.undoList().size(), steps + 1);
  e.undoButton()->click();
  EXPECT_EQ(synth.parameters(), changed);

  // A cancelled panel does nothing and says nothing; a folder that is no
  // package says why.
  chosen.reset();
  e.saveButton()->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(d.message(), SynthInstrumentDesigner::openedMessage);
  // The folder exists but has no sound.json of its own, since the package is one level below it.
  // The refusal must leave the parameters as they were.
  chosen = std::filesystem::path(places.path().toStdString());
  e.openButton()->click();
  QTRY_VERIFY_WITH_TIMEOUT(d.message() != SynthInstrumentDesigner::openedMessage, 10'000);
  EXPECT_EQ(synth.parameters(), changed);
}

// The editor's own panels: a second Save Sound… under the proposed name
// asks, then replaces the package as a whole instead of saving into it.
TEST_F(SynthEditorPagesTest, ASecondSaveUnderTheProposedNameReplacesThePackage) {
  QTemporaryDir places;
  ASSERT_TRUE(places.isValid());
  const std::filesystem::path package =
      std::filesystem::path(places.path().toStdString()) / SynthInstrumentDesigner::proposedPackageName.toStdString();
  auto& synth = restart(false);
  synth.soundDesigner().expanded = true;
  editor = std::make_unique<SynthInstrumentEditor>(synth);
  editor->show();
  // Answers the real file dialog with the proposed name in the temporary folder. It returns the
  // dialog, or null if none appeared, and the caller has to check that. The wait uses EXPECT
  // because a lambda that returns a value cannot use ASSERT.
  const auto choose = [&] {
    editor->saveButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([] { return OrvantaTest::shownFileDialog() != nullptr; }, 10'000));
    auto* dialog = OrvantaTest::shownFileDialog();
    if (!dialog) return dialog;
    dialog->setDirectory(places.path());
    dialog->selectFile(SynthInstrumentDesigner::proposedPackageName);
    // accept() is protected in QFileDialog, so it is called by name through the meta-object
    // system.
    QMetaObject::invokeMethod(dialog, "accept");
    return dialog;
  };
  // The question is a child of the file dialog and is found by its object name. The result is null
  // if none came within ten seconds.
  const auto question = [](QFileDialog* dialog) {
    QMessageBox* box = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] {
      box = dialog->findChild<QMessageBox*>(QStringLiteral("replaceDocumentQuestion"));
      return box && box->isVisible();
    }, 10'000));
    return box;
  };

  synth.setBrightness(0.3);
  // No package exists yet, so this first save completes without a question.
  choose();
  QTRY_COMPARE_WITH_TIMEOUT(synth.soundDesigner().message().value_or(QString()), SynthInstrumentDesigner::savedMessage,
                            10'000);
  ASSERT_TRUE(std::filesystem::is_regular_file(package / "sound.json"));
  // A file that no save writes. It survives a save into the existing folder and disappears only
  // when the folder is replaced as a whole.
  std::ofstream(package / "old.txt") << "old";

  synth.setBrightness(0.7);
  auto* dialog = choose();
  ASSERT_NE(dialog, nullptr);
  auto* box = question(dialog);
  ASSERT_NE(box, nullptr);
  // Declining keeps both the dialog and the old package, so the user can choose another name.
  // Accepting again below has to ask again.
  box->button(QMessageBox::No)->click();
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(std::filesystem::exists(package / "old.txt"));
  QMetaObject::invokeMethod(dialog, "accept");
  box = question(dialog);
  ASSERT_NE(box, nullptr);
  box->button(QMessageBox::Yes)->click();
  // The wait watches the marker file, because the saved message could still be the one from the
  // first save.
  QTRY_VERIFY_WITH_TIMEOUT(!std::filesystem::exists(package / "old.txt"), 10'000);
  // A folder of the same name inside the package would mean that the save went into the old
  // package.
  EXPECT_FALSE(std::filesystem::exists(package / SynthInstrumentDesigner::proposedPackageName.toStdString()));
  const auto reopened = readSynthSoundPackage(package);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(*reopened, synth.parameters());
}

TEST_F(SynthEditorPagesTest, TheSamplePageImportsEstimatesTrimsAndRemovesItsSample) {
  QTemporaryDir data;
  ASSERT_TRUE(data.isValid());
  const QString wave = data.filePath(QStringLiteral("Fork.wav"));
  const QString sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
  // The test needs sox to produce its sound file, so a machine without it skips the test instead
  // of failing.
  if (sox.isEmpty()) GTEST_SKIP() << "sox is not installed";
  QProcess run;
  // One second of a 440 Hz sine at half volume. The later checks rest on this: the duration reads
  // 1.00 s and the root is estimated as note 69.
  run.start(sox, {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), wave, QStringLiteral("synth"),
                  QStringLiteral("1"), QStringLiteral("sine"), QStringLiteral("440"), QStringLiteral("vol"),
                  QStringLiteral("0.5")});
  ASSERT_TRUE(run.waitForFinished(30'000));
  ASSERT_EQ(run.exitCode(), 0);
  std::optional<std::string> previous;
  // Copied into a string, since the pointer from getenv may no longer be valid once setenv has
  // changed the variable.
  if (const char* home = std::getenv("XDG_DATA_HOME")) previous = home;
  ::setenv("XDG_DATA_HOME", data.path().toLocal8Bit().constData(), 1);
  // The guard restores the environment on each way out, including a failed ASSERT, so later tests
  // do not see the temporary folder. A variable that was not set is removed again, not left empty.
  const auto restore = qScopeGuard([&] {
    if (previous) ::setenv("XDG_DATA_HOME", previous->c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
  });

  auto& e = open(QStringLiteral("Sample"));
  auto* page = e.samplePage();
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->sampleSection()->isVisibleTo(page));
  EXPECT_TRUE(page->importButton()->isEnabled());
  EXPECT_FALSE(page->cancelButton()->isVisibleTo(page));
  designer().setSampleFilePanel([&]() -> QCoro::Task<std::optional<std::filesystem::path>> {
    co_return std::filesystem::path(wave.toStdString());
  });

  // While the first import runs, Cancel shows and drops it; the second one lands.
  page->importButton()->click();
  // The panel answers at once, so the import is already under way when click() returns, and Cancel
  // must show without the event loop running.
  EXPECT_TRUE(page->cancelButton()->isVisibleTo(page));
  EXPECT_FALSE(page->importButton()->isEnabled());
  EXPECT_FALSE(page->importOptions()->isEnabled());
  page->cancelButton()->click();
  // Cancelling releases the lock at once, so the second import can start right after it. Only that
  // one may report the sample as ready.
  EXPECT_FALSE(designer().busy);
  EXPECT_FALSE(page->cancelButton()->isVisibleTo(page));
  page->importButton()->click();
  QTRY_COMPARE_WITH_TIMEOUT(designer().message().value_or(QString()), SynthInstrumentDesigner::sampleReadyMessage,
                            20'000);
  EXPECT_TRUE(page->sampleSection()->isVisibleTo(page));
  EXPECT_EQ(page->nameLabel()->text(), QStringLiteral("Fork"));
  EXPECT_EQ(page->durationLabel()->text(), QStringLiteral("1.00 s"));
  EXPECT_FALSE(page->waveform()->peaks().empty());

  page->estimateButton()->click();
  QTRY_COMPARE_WITH_TIMEOUT(designer().message().value_or(QString()), SynthInstrumentDesigner::rootAppliedMessage,
                            20'000);
  // 440 Hz is the A that MIDI numbers 69.
  EXPECT_EQ(design().sample.root, 69);
  EXPECT_EQ(page->rootStepper()->label()->text(), QStringLiteral("Root MIDI note 69"));
  // The picture is for looking at and is compared with nothing; the test checks only that it can
  // be saved.
  const auto pictures = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(pictures);
  e.resize(700, 900);
  EXPECT_TRUE(e.grab().save(QString::fromStdString((pictures / "synth-sample-page.png").string())));

  // The trim ranges never close; the field goes past the slider where the
  // validation allows it.
  designer().applyDesign([](SynthSoundDesign& d) { d.sample.end = 0.0005; });
  // With the end at 0.0005 the start's upper bound stays at 0.001, so its slider keeps a usable
  // range. The trim end mirrors this: a start of 0.9995 leaves its lower bound at 0.999.
  EXPECT_DOUBLE_EQ(page->row(QStringLiteral("Trim start"))->high(), 0.001);
  // End and start change in one edit, because a start of 0.9995 alone would lie beyond the end of
  // 0.0005 still in force.
  designer().applyDesign([](SynthSoundDesign& d) {
    d.sample.end = 1;
    d.sample.start = 0.9995;
  });
  EXPECT_DOUBLE_EQ(page->row(QStringLiteral("Trim end"))->low(), 0.999);
  type(page->row(QStringLiteral("Loop crossfade"))->numberField(), QStringLiteral("0.5"));
  EXPECT_EQ(design().sample.crossfade, 0.5);
  type(page->row(QStringLiteral("Sample blend"))->numberField(), QStringLiteral("2"));
  EXPECT_EQ(design().sample.blend, 0.5);
  EXPECT_EQ(designer().message(), SynthInstrumentDesigner::invalidMessage);

  // Locked, the controls without a disabled state change nothing.
  designer().busy = true;
  page->refresh();
  EXPECT_FALSE(page->estimateButton()->isEnabled());
  // The snapshot is compared once after four attempts, on the stepper, the picker (index and
  // signal) and the remove button, so a single one getting through fails the check.
  const auto before = design();
  page->rootStepper()->stepper()->setValue(70);
  page->fusionPicker()->setCurrentIndex(2);
  emit page->fusionPicker()->activated(2);
  page->removeButton()->click();
  EXPECT_EQ(design(), before);
  designer().busy = false;

  // With the lock lifted, the same button removes the sample. The cached peaks and the duration
  // have to go with it, or the page would describe a sample the design no longer has.
  page->removeButton()->click();
  EXPECT_FALSE(design().sample.assetID);
  EXPECT_FALSE(page->sampleSection()->isVisibleTo(page));
  EXPECT_TRUE(designer().samplePeaks().empty());
  EXPECT_EQ(designer().sampleDuration(), 0);
}

// The pages scroll in a short area: a wheel passing over a picker, a
// stepper or a slider no click focused scrolls and changes nothing.
TEST_F(SynthEditorPagesTest, TheWheelOverAnUnclickedControlChangesNoPage) {
  for (const QString& name : synthEditorPages()) {
    auto& e = open(name);
    // A formant source with articulation and journey, plus a route, gives the Sound page many rows
    // for the wheel to pass over.
    useSource(Structure::formant, true, true);
    designer().addModulationRoute();
    // The effects page is fetched from this round's editor, and the block runs only when that page
    // is the open one.
    if (auto* effects = e.effectsPage(); name == QStringLiteral("Effects")) {
      // An open compressor with its modulation on shows every kind of control.
      effects->addButton()->menu()->actions()[int(SynthPedalKind::sidechainCompressor)]->trigger();
      effects->cards()[0].edit->click();
      ASSERT_NE(effects->cards()[0].editor, nullptr);
      effects->cards()[0].editor->modulationToggle()->click();
    }
    // Delivers posted layout work, so the controls have their places before the wheel is sent over
    // them.
    QCoreApplication::sendPostedEvents();
    auto* scroll = e.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    int turned = 0;
    const QStringList moved = OrvantaTest::controlsTheWheelMoved(scroll->widget(), turned);
    EXPECT_EQ(moved.join(u", ").toStdString(), "") << name.toStdString();
    // The sample page shows its pickers only once a sample is loaded.
    if (name != QStringLiteral("Sample")) {
      // Guards against an empty pass: without a control under the wheel, the list of moved ones
      // would be empty as well.
      EXPECT_GT(turned, 0) << name.toStdString();
    }
  }
}

TEST_F(SynthEditorPagesTest, AnUnknownPageShowsGenerateAndTheSelectorSwitchesPages) {
  auto& e = open(QStringLiteral("Mixer"));
  EXPECT_EQ(e.currentPage(), e.generatePage());
  EXPECT_TRUE(e.generatePage()->isVisibleTo(&e));
  // A page is built when it is first shown, so its accessor returns null until then. The click on
  // the selector below creates it.
  EXPECT_EQ(e.soundPage(), nullptr);
  e.pageButton(1)->click();
  // The selector writes the page's name back to the designer, so the choice is held there and not
  // just in the editor.
  EXPECT_EQ(designer().editorPage, QStringLiteral("Sound"));
  ASSERT_NE(e.soundPage(), nullptr);
  EXPECT_TRUE(e.soundPage()->isVisibleTo(&e));
  EXPECT_FALSE(e.generatePage()->isVisibleTo(&e));
}

// A take holds the sound: the drawer's pages go off while a track records
// and come back when it stops, and the designer's edits change nothing
// meanwhile.
TEST_F(SynthEditorPagesTest, ATakeHoldsTheSoundDrawer) {
  auto& e = open(QStringLiteral("Generate"));
  service->setActive(true);
  ASSERT_TRUE(e.generatePage()->isEnabled());
  // The recording is started directly in the renderer's studio, not through the service, so the
  // lock has to come from the status the service reads back.
  auto& studio = service->renderEngine().renderer().studio();
  SynthStudioTake take = SynthTrackStudio::prepareTake();
  ASSERT_TRUE(studio.startMIDIRecording(1, take));
  // Applies the queued start while the engine is stopped. refreshStatus() then carries the
  // recording state to the service, and through it to the designer and the page.
  service->renderEngine().applyWhileStopped();
  service->refreshStatus();
  ASSERT_TRUE(service->studioStatus().tracks[1].isRecording);
  EXPECT_TRUE(designer().isLocked());
  EXPECT_FALSE(e.generatePage()->isEnabled());
  // A copy, so that the comparison below is with the earlier values and not with the service's
  // current ones.
  const SynthParameters before = service->parameters();
  EXPECT_FALSE(designer().generate(false));
  // Disabling the page is not enough, since code can call the designer directly: generate() has to
  // return false and applyDesign() has to drop the edit.
  designer().applyDesign([](SynthSoundDesign& d) { d.synthesis.cutoff = 0.123; });
  EXPECT_EQ(service->parameters(), before);
  service->stopStudio();
  service->refreshStatus();
  EXPECT_FALSE(designer().isLocked());
  EXPECT_TRUE(e.generatePage()->isEnabled());
}

}  // namespace

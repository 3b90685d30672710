// The piano roll's mapping and gestures, and the roll and the Notes panel
// on a studio service (offscreen).
#include <QLineEdit>
#include <QLocale>
#include <QScopeGuard>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QAccessible>
#include <QSpinBox>
#include <QApplication>
#include <QWheelEvent>
#include <QEnterEvent>
#include <QScrollBar>
#include <QScrollArea>
#include <QTest>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QFileDialog>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <tuple>

#include "app/kit/hover/ControlHover.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/synth/instrument-editor/SynthEffectVisualization.h"
#include "app/synth/instrument-editor/SynthEffectsPage.h"
#include "app/synth/service/SynthesizerService.h"
#include "app/synth/views/SynthPianoRoll.h"
#include "app/synth/views/SynthTrackEffectsPanel.h"
#include "app/synth/views/SynthTrackSamplerPanel.h"
#include "app/synth/views/SynthTrackWorkspace.h"
#include "TestPaths.h"
#include "app/support/AppearanceSwitch.h"
#include "app/support/ShownFileDialog.h"
#include "app/support/WheelOverControl.h"
#include "app/synth/visualizers/SynthVisualizerEnvironment.h"
#include "tests/app/synth/service/synthservice/SynthMicrophoneFake.h"
#include "tests/app/synth/service/synthservice/SynthServiceFixture.h"
#include "tests/app/synth/views/synthviews/SynthTextSizeWalk.h"
#include "app/support/TableTranslator.h"
#include "tests/app/synth/views/synthviews/TitledControls.h"
#include "app/kit/windows/AppScenes.h"

namespace {

using namespace Orvanta;
using OrvantaTest::expectTitledBeside;
using OrvantaTest::titleOf;

// Builds a note with fixed filler fields and a velocity of 90, so that a test states just beat,
// duration, id and pitch. The pitch is narrowed to eight unsigned bits, so callers keep it within
// 0...127.
SynthTrackNote note(double beat, double duration, std::uint32_t id, int pitch) {
  return {beat, duration, id, 7, static_cast<std::uint8_t>(pitch), 90, 0, 0};
}


// The expected numbers come from the default window: 500 points less the 34-point label column
// leave 466, and 466 over 16 beats is 29.125 points a beat. Rows are 168 / 24 = 7 points high.
TEST(SynthPianoRollLayout, MapsBeatsAndPitchesToPoints) {
  const SynthRollWindow window;  // bar 1, 4 bars, pitches 48...71, 500 x 168
  EXPECT_DOUBLE_EQ(window.usable() / window.beats, 29.125);
  const SynthQuantization off;
  // Pitch 71 is the top row of 48...71. Its note is inset by one point above and below, so a
  // 7-point row gives y 1 and height 5.
  const QRectF rect = window.noteRect(note(1, 1, 1, 71), off);
  EXPECT_DOUBLE_EQ(rect.x(), 34 + 29.125);
  EXPECT_DOUBLE_EQ(rect.width(), 29.125);
  EXPECT_DOUBLE_EQ(rect.y(), 1);
  EXPECT_DOUBLE_EQ(rect.height(), 5);
  // Drawn at the quantized start.
  const SynthQuantization quarter{true, SynthQuantizeGrid::quarter, 1};
  // Beat 1.4 at full strength rounds to the quarter at beat 1, so the note is drawn one beat after
  // the label column although its stored beat stays 1.4.
  EXPECT_DOUBLE_EQ(window.noteRect(note(1.4, 1, 1, 60), quarter).x(), 34 + 29.125);
  // Never under 3 points: a 1/32 beat in 64 bars, 128 rows.
  SynthRollWindow wide{0, 256, 128, 127, 500, 168};
  // Here a beat is 466 / 256, about 1.82 points, so 1/32 beat would be 0.06 points wide, and a row
  // is 168 / 128, about 1.31 points. Without the floor of 3 the note could be neither seen nor
  // hit.
  const QRectF tiny = wide.noteRect(note(0, 1.0 / 32, 1, 0), off);
  EXPECT_DOUBLE_EQ(tiny.width(), 3);
  EXPECT_DOUBLE_EQ(tiny.height(), 3);
  // A grid narrower than the label column still maps.
  EXPECT_DOUBLE_EQ((SynthRollWindow{0, 16, 24, 71, 20, 168}.usable()), 1);
}

// Snapping rounds to the nearest grid line, and the pitch window pads what it has to show and then
// widens it to a minimum number of rows.
TEST(SynthPianoRollLayout, SnapsAndFitsThePitchWindow) {
  struct Snap {
    double beat;
    SynthQuantization quantization;
    double snapped;
  };
  // With quantizing off the grid is 1/32 beat: 0.51 × 32 = 16.32 goes to 16, which is 0.5. A value
  // halfway between two lines goes up: 1/64 becomes 1/32, and 0.75 on the half-beat grid becomes
  // 1.0 while 0.74 falls back to 0.5.
  const Snap snaps[] = {{0.51, {}, 0.5},
                        {0.015625, {}, 0.03125},
                        {0.74, {true, SynthQuantizeGrid::eighth, 1}, 0.5},
                        {0.75, {true, SynthQuantizeGrid::eighth, 1}, 1.0},
                        {0.4, {true, SynthQuantizeGrid::triplet, 1}, 1.0 / 3}};
  // The comparison allows 1e-12 because a third of a beat has no exact binary value.
  for (const Snap& snap : snaps) EXPECT_NEAR(synthSnapBeat(snap.beat, snap.quantization), snap.snapped, 1e-12);

  // Two rows are added on each side: 60...64 becomes 58...66, which is 9 rows and is widened to
  // the least height of 24, counted up from 58.
  const std::vector<SynthTrackNote> two{note(0, 1, 1, 60), note(1, 1, 2, 64)};
  EXPECT_EQ(synthFittedPitchWindow(two, {}), (std::pair{58, 24}));
  // The padding stops at the ends of the MIDI range. From 0...127 it would reach -2 and 129, but
  // the window stays at 0 with 128 rows.
  const std::vector<SynthTrackNote> wide{note(0, 1, 1, 0), note(1, 1, 2, 127)};
  EXPECT_EQ(synthFittedPitchWindow(wide, {}), (std::pair{0, 128}));
  // Without notes the overview columns give the range: 100...120 padded by two is 98...122, or 25
  // rows, which is already above the least height.
  const std::vector<SynthMIDIOverviewColumn> columns{{3, 100, 120}};
  EXPECT_EQ(synthFittedPitchWindow({}, columns), (std::pair{98, 25}));
  // With neither notes nor columns there is no range to fit, and the result is empty rather than a
  // default window, so a caller must check it.
  EXPECT_FALSE(synthFittedPitchWindow({}, {}));
}

// A drag is judged from its start and end points alone: where it starts picks between moving,
// resizing and adding, and how far it goes decides whether anything is committed. The result
// carries the note to select and the note to store, either of which may be absent.
TEST(SynthPianoRollLayout, ADragSelectsMovesResizesOrAdds) {
  const SynthRollWindow window;
  const SynthQuantization off;
  // Beat 1.3 stored, drawn at 34 + 1.3 × 29.125; pitch 60 in row 11.
  const std::vector<SynthTrackNote> notes{note(1.3, 1, 5, 60)};
  const QRectF rect = window.noteRect(notes[0], off);
  // Four points in from the left edge is the note's body. The note is 29.125 points wide, so this
  // is well clear of the 8 points at its right end that resize it.
  const QPointF middle(rect.left() + 4, rect.center().y());
  const double beat = 29.125;
  const double row = 168.0 / 24;

  struct Case {
    const char* name;
    QPointF start;
    QPointF end;
    std::optional<std::uint32_t> select;
    std::optional<SynthTrackNote> commit;
  };
  // One beat to the right makes 1.3 into 2.3, and 2.3 × 32 = 73.6 rounds to 74, which is 2.3125.
  // One row down is one semitone lower, hence 59.
  SynthTrackNote moved = notes[0];
  moved.beat = 2.3125;  // 1.3 + 1 beat, to the 1/32 grid from the stored beat
  moved.pitch = 59;
  // The pointer starts 7 points inside the right edge and travels one beat, so the duration goes
  // from 1 to 2; the start beat must stay at the unsnapped 1.3.
  SynthTrackNote resized = notes[0];
  resized.duration = 2;
  // A press on empty space asks for a quarter-beat note of velocity 100 where it landed: four
  // beats past the label column is beat 4, and y 1 is the top row, pitch 71. The id is 0 and
  // nothing is selected, as there is no stored note yet.
  SynthTrackNote added{4, 0.25, 0, 1, 71, 100, 0, 0};
  // The first case moves the pointer by one and two points and must commit nothing. If so small a
  // shift counted as a move, 1.3 + 1 / 29.125 = 1.334 would snap to 1.34375 and a plain click
  // would rewrite the note.
  const Case cases[] = {
      {"a click selects", middle, middle + QPointF(1, 2), 5u, std::nullopt},
      {"a move from the stored beat", middle, middle + QPointF(beat, row), 5u, moved},
      {"the last 8 points resize", QPointF(rect.right() - 7, rect.center().y()),
       QPointF(rect.right() - 7 + beat, rect.center().y()), 5u, resized},
      {"empty space adds", QPointF(34 + 4 * beat, 1), QPointF(34 + 4 * beat, 1), std::nullopt, added},
      {"the label column does nothing", QPointF(20, 50), QPointF(20, 50), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // Each case gets the same untouched notes, since the function returns what should change and
    // leaves the storing to its caller.
    const SynthRollGesture gesture = synthRollDragEnd(window, notes, off, c.start, c.end);
    EXPECT_EQ(gesture.select, c.select) << c.name;
    EXPECT_EQ(gesture.commit, c.commit) << c.name;
  }
  // Pitch clamps at 0; a resize never drops below 1/32 beat.
  const auto low = synthRollDragEnd(window, notes, off, middle, middle + QPointF(0, 2000));
  // 2000 points at 7 a row is about 285 rows down from pitch 60, so the unclamped pitch would be
  // far below zero and would not fit the note's unsigned field.
  EXPECT_EQ(low.commit->pitch, 0);
  // Ten beats to the left from a duration of 1 would give -9. The floor is one step of the finest
  // grid, so the note stays long enough to draw and to take hold of again.
  const auto shrunk = synthRollDragEnd(window, notes, off, QPointF(rect.right() - 2, rect.center().y()),
                                       QPointF(rect.right() - 2 - 10 * beat, rect.center().y()));
  EXPECT_DOUBLE_EQ(shrunk.commit->duration, 1.0 / 32);
  // With the eighth grid on, a dragged start lands on 0.5s.
  const SynthQuantization eighth{true, SynthQuantizeGrid::eighth, 1};
  const QRectF onGrid = window.noteRect(notes[0], eighth);
  // The move counts from the stored beat, not from the drawn one. The note is drawn at 1.5 but
  // stored at 1.3, so 0.3 beats give 1.6, which snaps to 1.5; counted from the drawn start it
  // would be 1.8 and snap to 2.0.
  const auto snapped = synthRollDragEnd(window, notes, eighth, QPointF(onGrid.left() + 3, onGrid.center().y()),
                                        QPointF(onGrid.left() + 3 + 0.3 * beat, onGrid.center().y()));
  EXPECT_DOUBLE_EQ(snapped.commit->beat, 1.5);
}

// The views under test read the service, while these tests prepare and check the renderer's studio
// underneath it. The two helpers are that back door: one writes a track and publishes it, the
// other reads what an edit has really stored.
class SynthRollViewTest : public OrvantaTest::SynthServiceTest {
 protected:
  void SetUp() override {
    SynthServiceTest::SetUp();
    // The surface is switched on for the service that restart hands back, so this must follow the
    // restart; set before it, the setting would be on the earlier service.
    restart(false).setExpandedSurface(QStringLiteral("workspace"), true);
  }
  // Writes straight into the renderer's track and then brings the service's status up to date. It
  // adds and does not clear: an empty note list leaves the track's notes as they are, and a call
  // without audio keeps audio seeded before. One test relies on this to get notes beside loop
  // audio.
  void seed(int track, std::vector<SynthTrackNote> notes, bool audio = false) {
    auto& target = service->renderEngine().renderer().studio().tracks[static_cast<std::size_t>(track)];
    if (audio) target.audio = std::make_shared<SynthLoopAudio>(48'000);
    if (!notes.empty()) target.notes = std::make_shared<SynthNoteStorage>(std::move(notes));
    // The revision goes up after the audio and the notes are in place. The engine then applies its
    // state and the status is refreshed last, so what the service reports comes from the finished
    // track.
    ++target.revision;
    service->renderEngine().applyWhileStopped();
    service->refreshStatus();
  }
  // The track must already hold notes, as its pointer is followed unchecked. Seeding a track
  // replaces its storage, so callers ask again for each look instead of keeping the reference.
  const SynthNoteStorage& stored(int track) {
    return *service->renderEngine().renderer().studio().tracks[static_cast<std::size_t>(track)].notes;
  }
};

// The pitch row's hint is secondary text, two lines at most however narrow.
TEST_F(SynthRollViewTest, ThePitchRowsHintIsSecondaryTextOfAtMostTwoLines) {
  SynthPianoRoll roll(*service);
  const QLabel* hint = roll.hintLabel();
  EXPECT_EQ(hint->text(), QStringLiteral("Click to add · Drag to move · Drag right edge to resize"));
  EXPECT_EQ(hint->foregroundRole(), QPalette::PlaceholderText);
  // The limit is measured in the label's own font, so the test holds whatever font the machine
  // supplies.
  const int twoLines = 2 * hint->fontMetrics().lineSpacing();
  // Naming the base class skips the label's own override and gives the plain wrapped height at 60
  // points. If that already fitted in two lines, the limit checked next would prove nothing.
  ASSERT_GT(hint->QLabel::heightForWidth(60), twoLines) << "wrapped whole it would take more";
  EXPECT_LE(hint->heightForWidth(60), twoLines);
  EXPECT_LE(hint->sizeHint().height(), twoLines);

  // In its row it keeps one line, at the trailing end, while the row has
  // room for it; only a narrower row wraps it.
  const int oneLine = hint->fontMetrics().horizontalAdvance(hint->text());
  // The 400 points beyond the text leave room for the row's other controls, so the hint gets its
  // full width.
  roll.resize(oneLine + 400, 600);
  roll.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&roll));
  // Counts lines by whole division of the height the label wants at its present width by the
  // font's line spacing.
  const auto lines = [&] { return hint->heightForWidth(hint->width()) / hint->fontMetrics().lineSpacing(); };
  EXPECT_GE(hint->width(), oneLine);
  EXPECT_EQ(lines(), 1);
  EXPECT_NEAR(hint->geometry().right(), roll.width(), 24);
  // The roll's minimum width is the narrowest its layout accepts, which makes it the hardest case
  // for the hint.
  roll.resize(roll.minimumSizeHint().width(), 600);
  ASSERT_LT(hint->width(), oneLine) << "the row's room is shorter than the hint";
  EXPECT_EQ(lines(), 2);
}

// Drives real mouse events through the grid and follows each edit down to the renderer's notes.
// Edits are stored asynchronously, so every step waits for the studio to be idle as well as for
// the new value; idleness alone could be seen before the edit has begun.
TEST_F(SynthRollViewTest, DraggingANoteEarlierAndResizingAnotherReachTheTrack) {
  seed(0, {note(2, 1, 1, 60), note(8, 1, 2, 64)});
  SynthPianoRoll roll(*service);
  roll.resize(534, 600);
  roll.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&roll));
  EXPECT_EQ(roll.pitchLabel()->text(), QStringLiteral("Pitch 48–71"));
  ASSERT_EQ(service->editorNotes().size(), 2u);
  QWidget* grid = roll.grid();
  // The window is taken from the roll as laid out, so the points below match the grid's real size
  // and not the default 500 by 168.
  const SynthRollWindow window = roll.window();
  const QRectF first = window.noteRect(service->editorNotes()[0], {});
  const double beat = window.usable() / window.beats;
  // Four points inside the left edge takes hold of the body, so the drag moves the note and does
  // not resize it.
  const QPoint from(static_cast<int>(first.left() + 4), static_cast<int>(first.center().y()));
  QTest::mousePress(grid, Qt::LeftButton, {}, from);
  // The distance is cut to whole pixels and comes out slightly under a beat. That is why the wait
  // asks for a beat under 1.5 and not for exactly 1.
  QTest::mouseRelease(grid, Qt::LeftButton, {}, from - QPoint(static_cast<int>(beat), 0));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !service->studioBusy() && stored(0).note(0).beat < 1.5; }, 20'000));
  EXPECT_EQ(roll.selectedID(), 1u);
  EXPECT_EQ(stored(0).note(0).pitch, 60);

  // Both the window and the note are read again, because the first edit has changed the track
  // since they were last taken.
  const QRectF second = roll.window().noteRect(service->editorNotes()[1], {});
  // Three points inside the right edge falls in the strip that resizes.
  const QPoint edge(static_cast<int>(second.right() - 3), static_cast<int>(second.center().y()));
  QTest::mousePress(grid, Qt::LeftButton, {}, edge);
  QTest::mouseRelease(grid, Qt::LeftButton, {}, edge + QPoint(static_cast<int>(beat * 2), 0));
  // Two beats more on a duration of 1 is about 3; the threshold of 2.5 leaves room for the pixels
  // lost to rounding. The start beat is checked exactly, because a resize must not shift it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !service->studioBusy() && stored(0).note(1).duration > 2.5; }, 20'000));
  EXPECT_DOUBLE_EQ(stored(0).note(1).beat, 8);
  // Three entries: the two notes and the leading "None".
  EXPECT_EQ(roll.notePicker()->count(), 3);

  // "Delete note" removes the selected note and clears the selection.
  roll.setSelectedID(2);
  roll.deleteNoteButton()->click();
  // Deletion goes through the same asynchronous path as the drags, so the remaining count is
  // waited for before the selection is checked.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !service->studioBusy() && stored(0).count() == 1; }, 20'000));
  EXPECT_FALSE(roll.selectedID());
}

// The note picker's title stands beside it; the two fit 220 and come and
// go with the notes.
TEST_F(SynthRollViewTest, TheNotePickerShowsItsTitleWhileThereAreNotes) {
  seed(0, {note(2, 1, 1, 60)});
  SynthPianoRoll roll(*service);
  roll.resize(534, 600);
  roll.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&roll));
  QComboBox* picker = roll.notePicker();
  ASSERT_TRUE(picker->isVisible());
  expectTitledBeside(picker, "Select note");
  // Title and picker are mapped to the roll's coordinates before being united, so the measured
  // width includes the gap between them.
  const QRect both = QRect(titleOf(picker)->mapTo(&roll, QPoint()), titleOf(picker)->size())
                         .united(QRect(picker->mapTo(&roll, QPoint()), picker->size()));
  EXPECT_LE(both.width(), 220);
  EXPECT_EQ(picker->itemText(0), QStringLiteral("None"));
  // An entry reads pitch first, then the beat with two decimals, and follows the "None" entry at
  // index 0.
  EXPECT_EQ(picker->itemText(1), QStringLiteral("60 · 2.00"));
  EXPECT_EQ(picker->accessibleDescription(), QStringLiteral("Select a note to change pitch or velocity, or delete it."));

  roll.setSelectedID(1);
  roll.deleteNoteButton()->click();
  // Deleting the last note leaves an empty storage on the track rather than none, so the count can
  // still be read here.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !service->studioBusy() && stored(0).count() == 0; }, 20'000));
  EXPECT_FALSE(picker->isVisible());
  EXPECT_FALSE(titleOf(picker)->isVisible()) << "the title stayed without its picker";
}

// The track settings' pickers carry their titles beside them.
TEST_F(SynthRollViewTest, TheTrackSettingsPickersShowTheirTitles) {
  SynthTrackWorkspace workspace(*service);
  workspace.resize(700, 1000);
  workspace.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&workspace));
  // Tracks count from 0, so this is the third one. The kit row depends on the selected track's
  // instrument, so the track is selected before it is made a drum kit.
  service->setSelectedTrack(2);
  service->selectInstrument(2, QStringLiteral("drumKit"));
  ASSERT_TRUE(workspace.drumStylePicker()->isVisible());
  expectTitledBeside(workspace.instrumentPicker(), "Instrument");
  expectTitledBeside(workspace.drumStylePicker(), "Kit style");
  EXPECT_LE(workspace.instrumentPicker()->width(), 270);
  // Going back to a melodic track must hide the title along with the picker, since the two are
  // separate widgets.
  service->setSelectedTrack(0);
  EXPECT_FALSE(titleOf(workspace.drumStylePicker())->isVisible()) << "the kit row's title stays with its row";
}

// The track settings' pickers shrink back with a smaller text: a larger one
// left behind does not hold them at its size.
TEST_F(SynthRollViewTest, TheTrackSettingsPickersFollowTheTextBackDown) {
  SynthTrackWorkspace workspace(*service);
  workspace.resize(700, 1000);
  workspace.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&workspace));
  const QFont body = workspace.font();
  // The least size is taken before the font changes, as the exact value the picker has to come
  // back to.
  const QSize least = workspace.instrumentPicker()->minimumSizeHint();
  QFont larger = body;
  larger.setPointSizeF(body.pointSizeF() * 1.6);
  // Setting the font on the workspace alone reaches the pickers through Qt's font inheritance, the
  // way a text-size change does.
  workspace.setFont(larger);
  EXPECT_GT(workspace.instrumentPicker()->minimumSizeHint().height(), least.height());
  workspace.setFont(body);
  // Exact equality catches a minimum that was computed at the larger size and kept.
  EXPECT_EQ(workspace.instrumentPicker()->minimumSizeHint(), least);
}

// A typed pitch or velocity is stored once, when editing ends; each stepper
// is named as it reads, its value the number alone.
TEST_F(SynthRollViewTest, TypedNoteAndVelocityAreStoredWhenEditingEnds) {
  seed(0, {note(2, 1, 1, 60)});
  SynthPianoRoll roll(*service);
  roll.resize(534, 600);
  roll.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&roll));
  roll.setSelectedID(1);
  // One row per stepper, so both go through the same typing steps. The value is read by a plain
  // function pointer, to which a lambda without captures converts.
  struct Field {
    QSpinBox* box;
    const char* typed;
    int (*value)(const SynthTrackNote&);
    int expected;
    const char* label;
  };
  const Field fields[] = {
      {roll.pitchField(), "64", [](const SynthTrackNote& n) { return int{n.pitch}; }, 64, "Note %1"},
      {roll.velocityField(), "80", [](const SynthTrackNote& n) { return int{n.velocity}; }, 80, "Velocity %1"}};
  // Checks the stepper as assistive technology sees it: the name contains the number, as in "Note
  // 60", while the value interface gives the bare number. An assertion failing in here leaves just
  // the lambda, and the test goes on.
  const auto readsOut = [](QSpinBox* box, const char* label, int value) {
    QAccessibleInterface* stepper = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(stepper, nullptr);
    EXPECT_EQ(stepper->text(QAccessible::Name), QString::fromLatin1(label).arg(value));
    ASSERT_NE(stepper->valueInterface(), nullptr);
    EXPECT_EQ(stepper->valueInterface()->currentValue().toInt(), value);
  };
  for (const Field& field : fields) {
    // The starting values are 60 and 90. The velocity pass runs after the pitch was stored, so it
    // also shows that the first edit left the velocity alone.
    const int before = field.value(stored(0).note(0));
    readsOut(field.box, field.label, before);
    field.box->setFocus();
    // Selecting everything first makes the typed digits replace the old number instead of joining
    // it.
    field.box->selectAll();
    QTest::keyClicks(field.box, field.typed);
    // Queued work gets a chance to run before the check. A store started by the keystrokes would
    // show up here as a busy studio or a changed note.
    QApplication::processEvents();
    EXPECT_FALSE(service->studioBusy()) << field.typed;
    EXPECT_EQ(field.value(stored(0).note(0)), before) << "stored while typing " << field.typed;
    // Return ends the editing, and this is the point at which the value may be stored.
    QTest::keyClick(field.box, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !service->studioBusy() && field.value(stored(0).note(0)) == field.expected; }, 20'000))
        << field.typed;
    readsOut(field.box, field.label, field.expected);
  }
  // Storing an edit must not drop the selection, or the second field would have had no note to
  // change.
  EXPECT_EQ(roll.selectedID(), 1u);
}

// The timing fields are 80-point text fields titled "0" and "1" holding the
// note's beat and duration as the locale writes decimals; a typed value is
// stored when editing ends, and text that is no number changes nothing.
TEST_F(SynthRollViewTest, TheTimingFieldsTakeLocaleDecimals) {
  // A default-constructed locale is the current default, so it has to be taken before the default
  // is replaced.
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // The guard puts the locale back even when an assertion leaves the test early. The default is
  // shared by the whole process, and later tests would otherwise read and write numbers in German.
  const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });
  seed(0, {note(2, 1.5, 1, 60)});
  SynthPianoRoll roll(*service);
  roll.resize(534, 600);
  roll.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&roll));
  roll.setSelectedID(1);
  QLineEdit* beat = roll.beatField();
  QLineEdit* duration = roll.durationField();
  EXPECT_EQ(beat->placeholderText(), QStringLiteral("0"));
  EXPECT_EQ(duration->placeholderText(), QStringLiteral("1"));
  EXPECT_EQ(beat->width(), 80);
  EXPECT_EQ(duration->width(), 80);
  EXPECT_EQ(beat->text(), QStringLiteral("2"));
  EXPECT_EQ(duration->text(), QStringLiteral("1,5"));
  // Types over the whole field and ends with Return, so each call is one complete edit.
  const auto type = [&](QLineEdit* field, const char* text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
  };
  type(duration, "0,25");
  // Exact comparison is fine here, since 0.25 has an exact binary value.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !service->studioBusy() && stored(0).note(0).duration == 0.25; }, 20'000));
  // A word is no number in the locale, so the stored beat stays 2 and the field goes back to
  // showing it instead of keeping the rejected text.
  type(beat, "drei");
  QApplication::processEvents();
  EXPECT_EQ(stored(0).note(0).beat, 2.0);
  EXPECT_EQ(beat->text(), QStringLiteral("2"));
}

TEST_F(SynthRollViewTest, TheNotesPanelOffersQuantizeAndExplainsAnAudioTrack) {
  SynthTrackWorkspace workspace(*service);
  workspace.resize(700, 1000);
  workspace.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&workspace));
  // Raw values match exactly: a different case, a leading space or an empty string gives no panel
  // at all, rather than a fallback.
  EXPECT_EQ(fromRawValue<SynthTrackPanel>(QStringLiteral("Effects")), SynthTrackPanel::effects);
  for (const char* raw : {"effects", " Notes", ""}) EXPECT_FALSE(fromRawValue<SynthTrackPanel>(raw)) << raw;

  EXPECT_TRUE(workspace.pianoRoll()->isVisible());
  EXPECT_FALSE(workspace.gridPicker()->isVisible());
  // Quantizing belongs to a track, here the selected track 0, and the grid picker is shown along
  // with it. It starts at 1/16 and full strength.
  workspace.quantizeToggle()->click();
  EXPECT_TRUE(service->quantization(0).enabled);
  EXPECT_TRUE(workspace.gridPicker()->isVisible());
  EXPECT_EQ(workspace.gridPicker()->currentText(), QStringLiteral("1/16"));
  EXPECT_EQ(workspace.strengthLabel()->text(), QStringLiteral("100%"));
  // The slider counts in thousandths, so 500 is a strength of 0.5 and reads 50%.
  workspace.strengthSlider()->setValue(500);
  EXPECT_EQ(workspace.strengthLabel()->text(), QStringLiteral("50%"));
  EXPECT_DOUBLE_EQ(service->quantization(0).strength, 0.5);

  // A track of loop audio alone has no notes to edit.
  seed(1, {}, true);
  // Track 1 now has audio but no notes, so selecting it takes away both the roll and the quantize
  // switch, which act on notes.
  service->setSelectedTrack(1);
  EXPECT_FALSE(workspace.pianoRoll()->isVisible());
  EXPECT_FALSE(workspace.quantizeToggle()->isVisible());

  service->setSelectedTrack(2);
  service->selectInstrument(2, QStringLiteral("drumKit"));
  ASSERT_TRUE(workspace.generateKitButton()->isVisible());
  // Each generated kit raises the track's seed by one, from 0 to 1 here, and the reset returns it
  // to 0, the track's starting kit.
  workspace.generateKitButton()->click();
  EXPECT_EQ(service->studioStatus().tracks[2].drumKitSeed, 1u);
  workspace.resetKitButton()->click();
  EXPECT_EQ(service->studioStatus().tracks[2].drumKitSeed, 0u);
}

// The whole workspace reads in the caption size of the window's body text,
// its editors included, and follows a text-size change in place; the
// recording mode's picker is 140 wide.
TEST_F(SynthRollViewTest, TheWorkspaceIsInTheCaptionSizeAtEveryTextSize) {
  // The seeded note gives the roll's note controls something to show, so their text is part of the
  // walk.
  seed(0, {note(0, 1, 1, 60)});
  QWidget window;
  applyingAppFontSize(window, AppFontSize::standard);
  auto* workspace = new SynthTrackWorkspace(*service, &window);
  window.resize(700, 800);
  // The workspace is a plain child without a layout around it, so it needs its own size besides
  // the window's.
  workspace->resize(700, 800);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(workspace->modePicker()->width(), 140);
  // The order goes up, then down, then back to the standard size, so a text that grows but does
  // not shrink again is caught too.
  for (const AppFontSize size : {AppFontSize::extraLarge, AppFontSize::small, AppFontSize::standard}) {
    applyingAppFontSize(window, size);
    // Captions are 0.85 of the body size, which is the application font's size times the factor of
    // the chosen text size.
    const double caption = QApplication::font().pointSizeF() * scale(size) * 0.85;
    for (const SynthTrackPanel panel : {SynthTrackPanel::notes, SynthTrackPanel::effects, SynthTrackPanel::sampler}) {
      // Every panel is brought to the front in turn at each size, so that a panel hidden during
      // the change is checked as well.
      workspace->setPanel(panel);
      // The helper returns the texts that are off, and comparing the list with an empty one makes
      // a failure name them.
      EXPECT_EQ(OrvantaTest::textsNotAtSize(*workspace, caption), std::vector<std::string>{})
          << rawValue(size) << ", panel " << static_cast<int>(panel);
    }
    // The cards grow with their three lines rather than cut the last.
    for (int track = 0; track < 4; ++track) {
      // Cards get their new height in a later layout pass, so the check waits for it instead of
      // reading the height at once.
      QPushButton* card = workspace->trackCard(track);
      EXPECT_TRUE(QTest::qWaitFor([&] { return card->height() >= card->layout()->minimumSize().height(); }, 5'000))
          << rawValue(size) << ": " << card->height() << " for " << card->layout()->minimumSize().height();
    }
  }
}

// The header (the session menu, the transport, the hint) stays over the
// scrolled column; a studio message, the column's last line, is scrolled
// into view when it comes.
TEST_F(SynthRollViewTest, AStudioMessageIsScrolledIntoViewUnderTheFixedHeader) {
  SynthTrackWorkspace workspace(*service);
  // At a height of 400 the column does not fit, which the scroll check at the end depends on.
  workspace.resize(700, 400);
  workspace.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&workspace));
  // Stands in for the file dialog and picks a path under /proc, where no folder or file can be
  // created. Saving therefore has to fail, and the failure is what produces the studio message.
  const auto nowhere = [](const QString&) -> QCoro::Task<std::optional<std::filesystem::path>> {
    co_return std::filesystem::path("/proc/orvanta-none/Synth Session.kestloop");
  };
  workspace.setChoosers(nowhere, nowhere, nowhere);
  QScrollArea* scroll = workspace.scrollArea();
  QLabel* line = workspace.messageLine();
  ASSERT_TRUE(scroll->widget()->isAncestorOf(line));
  EXPECT_FALSE(scroll->widget()->isAncestorOf(workspace.sessionMenu()));
  EXPECT_FALSE(scroll->widget()->isAncestorOf(workspace.hintLine()));
  // The header's place is noted before the scroll, to be compared with its place afterwards.
  const QPoint menuAt = workspace.sessionMenu()->mapTo(&workspace, QPoint());
  // Runs the event loop until the save is over, so its outcome is decided before the message is
  // waited for.
  QCoro::waitFor(workspace.saveSession());
  ASSERT_TRUE(QTest::qWaitFor([&] { return service->studioMessage().has_value(); }, 10'000));
  // The whole line must lie within the viewport; a line that is visible but partly cut off would
  // not count.
  EXPECT_TRUE(QTest::qWaitFor([&] {
    const QRect shown(line->mapTo(scroll->viewport(), QPoint()), line->size());
    return line->isVisible() && scroll->viewport()->rect().contains(shown);
  }, 10'000)) << "at " << line->mapTo(scroll->viewport(), QPoint()).y() << " of " << scroll->viewport()->height();
  // A bar still at 0 would mean that the message had fitted without scrolling, and the test would
  // have shown nothing.
  EXPECT_GT(scroll->verticalScrollBar()->value(), 0) << "the column scrolled to its last line";
  EXPECT_EQ(workspace.sessionMenu()->mapTo(&workspace, QPoint()), menuAt) << "the header stays where it was";
}

// An exported mix named without an extension is named for the type it is
// written as: WAV, or CAF alone for a song too long for WAV.
TEST_F(SynthRollViewTest, AMixNamedWithoutAnExtensionTakesItsTypes) {
  QTemporaryDir places;
  ASSERT_TRUE(places.isValid());
  // The mix needs some content, and one note is enough for it.
  seed(0, {note(0, 1, 1, 60)});
  SynthTrackWorkspace workspace(*service);
  workspace.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&workspace));
  // The dialog comes up after the export has started, so it is waited for. On a timeout the result
  // is null, which the callers assert on.
  const auto shown = [] {
    EXPECT_TRUE(QTest::qWaitFor([] { return OrvantaTest::shownFileDialog() != nullptr; }, 10'000));
    return OrvantaTest::shownFileDialog();
  };

  // The export is started and kept, not waited for: it is suspended until the dialog is answered,
  // and waiting here would block the very code that answers it.
  auto exporting = workspace.exportMix();
  QFileDialog* dialog = shown();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("wav"));
  dialog->setDirectory(places.path());
  dialog->selectFile(QStringLiteral("Mix"));
  // Accept is protected in the file dialog, so it is invoked by name through the meta-object.
  QMetaObject::invokeMethod(dialog, "accept");
  // The success message marks the point at which the file must be there. Both names are then
  // checked, so that a stray copy without the extension would be noticed.
  QTRY_COMPARE_WITH_TIMEOUT(service->studioMessage().value_or(QString()), QStringLiteral("Track mix exported."), 30'000);
  EXPECT_TRUE(QFileInfo::exists(places.filePath(QStringLiteral("Mix.wav"))));
  EXPECT_FALSE(QFileInfo::exists(places.filePath(QStringLiteral("Mix"))));
  // The task is finished before the next export starts and before the temporary folder goes away.
  QCoro::waitFor(exporting);

  // 20,002 beats at 120 bpm: 10,001 seconds.
  service->setStudioSongMode(true);
  // The length is set directly on the renderer's track, since filling 20,002 beats with notes
  // would be slow. The status refresh below then lets the service work out the proposed name from
  // it.
  service->renderEngine().renderer().studio().tracks[0].contentEndBeat = 20'002;
  service->renderEngine().applyWhileStopped();
  service->refreshStatus();
  ASSERT_EQ(service->proposedMixName(), QStringLiteral("Synth Mix.caf"));
  auto exportingLong = workspace.exportMix();
  dialog = shown();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("caf"));
  // The suffix was all that mattered, so the dialog is cancelled and the long song is not
  // rendered.
  QMetaObject::invokeMethod(dialog, "reject");
  EXPECT_TRUE(QTest::qWaitFor([] { return OrvantaTest::shownFileDialog() == nullptr; }, 10'000));
  // A cancelled export still has to run to its end, as its coroutine uses the workspace, which is
  // destroyed when the test returns.
  QCoro::waitFor(exportingLong);
}

// A drum track's settings and card: the kit style picked and named, the
// seed's text, the variation with its readout, each following the service.
TEST_F(SynthRollViewTest, ADrumTrackShowsAndSetsItsStyleSeedAndVariation) {
  SynthTrackWorkspace workspace(*service);
  workspace.resize(700, 1000);
  workspace.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&workspace));
  // The second line of a card is its sound: the kit style for a drum track, the instrument's name
  // for others.
  const auto cardName = [&](int track) { return workspace.trackCardLines(track).value(1); };
  // Reads the status anew at each use, so the checks see the state after the latest change.
  const auto& drums = [&]() -> const SynthTrackInfo& { return service->studioStatus().tracks[2]; };
  EXPECT_FALSE(workspace.drumStylePicker()->isVisible());
  EXPECT_FALSE(workspace.drumVariationSlider()->isVisible());

  service->setSelectedTrack(2);
  service->selectInstrument(2, QStringLiteral("drumKit"));
  ASSERT_TRUE(workspace.drumStylePicker()->isVisible());
  ASSERT_TRUE(workspace.drumVariationSlider()->isVisible());
  EXPECT_EQ(workspace.drumStylePicker()->count(), 8);
  EXPECT_EQ(cardName(2), QStringLiteral("Classic"));
  EXPECT_EQ(workspace.kitSeedLabel()->text(), QStringLiteral("#0"));
  EXPECT_EQ(workspace.kitSeedLabel()->foregroundRole(), QPalette::PlaceholderText);
  EXPECT_EQ(workspace.drumVariationLabel()->text(), QStringLiteral("35%"));

  const int punch = workspace.drumStylePicker()->findText(QStringLiteral("Punch / 909"));
  ASSERT_EQ(punch, 2);
  // The signal is emitted by hand because Qt sends it for a user's choice and not for an index set
  // in code. The handler must take the style from the signal's argument, as the picker's own index
  // has not moved.
  emit workspace.drumStylePicker()->activated(punch);
  EXPECT_EQ(drums().drumStyle, SynthDrumStyle::punch);
  EXPECT_EQ(cardName(2), QStringLiteral("Punch / 909"));
  workspace.generateKitButton()->click();
  EXPECT_EQ(workspace.kitSeedLabel()->text(), QStringLiteral("#1"));

  // 355 thousandths are stored as 0.355, while the label still reads 35%: the half percent is kept
  // in the value and dropped from the text.
  workspace.drumVariationSlider()->setValue(355);
  EXPECT_DOUBLE_EQ(drums().drumVariation, 0.355);
  EXPECT_EQ(workspace.drumVariationLabel()->text(), QStringLiteral("35%"));
  // Too large a value is held at 1.0, and the slider and the label follow what was stored rather
  // than what was asked for.
  service->setDrumVariation(1.7);
  EXPECT_EQ(drums().drumVariation, 1.0);
  EXPECT_EQ(workspace.drumVariationSlider()->value(), 1000);
  EXPECT_EQ(workspace.drumVariationLabel()->text(), QStringLiteral("100%"));
  // NaN compares false with everything and could slip through a plain range check. The variation
  // must still be 1.0 afterwards.
  service->setDrumVariation(std::nan(""));
  EXPECT_EQ(drums().drumVariation, 1.0);

  // Another style from the service shows in place; a melodic track hides the rows.
  service->setDrumStyle(SynthDrumStyle::organic);
  EXPECT_EQ(workspace.drumStylePicker()->currentText(), QStringLiteral("Organic percussion"));
  EXPECT_EQ(cardName(2), QStringLiteral("Organic percussion"));
  service->setSelectedTrack(0);
  EXPECT_FALSE(workspace.drumStylePicker()->isVisible());
  EXPECT_FALSE(workspace.drumVariationSlider()->isVisible());
  // The card keeps showing its own track's style although another track is selected; the rows in
  // the settings follow the selection, the cards do not.
  EXPECT_EQ(cardName(2), QStringLiteral("Organic percussion"));
}

}  // namespace

namespace {

using namespace Orvanta;

// One long pass over the chain of track 1: menu, defaults, limit, order and removal, and then the
// two states that hold the controls. Each step starts from the chain the one before left behind.
TEST_F(SynthRollViewTest, TheEffectsPanelGroupsItsMenuAddsTheStudioDefaultsAndHoldsWhileATrackRecords) {
  SynthTrackEffectsPanel panel(*service);
  panel.resize(600, 900);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  EXPECT_EQ(panel.title()->text(), QStringLiteral("Track 1 effects"));
  EXPECT_TRUE(panel.dryText()->isVisible());
  // Counts the menu's entries between separators. A separator opens a new count, so the menu has
  // to begin with one, or the first entry would have no count to raise.
  std::vector<int> sections;
  std::vector<QAction*> items;
  for (QAction* action : panel.addMenu()->actions()) {
    if (action->isSeparator()) {
      sections.push_back(0);
    } else {
      ++sections.back();
      items.push_back(action);
    }
  }
  EXPECT_EQ(sections, (std::vector<int>{4, 7, 5, 4}));

  // Gives back a copy of the chain, so every call is a fresh snapshot and must be repeated after a
  // change.
  auto chain = [&] { return service->studioStatus().tracks[0].pedals; };
  // Finds the entry by the kind's displayed name and triggers it as a click would. A missing entry
  // ends the lambda before the iterator is used.
  auto choose = [&](SynthPedalKind kind) {
    const auto found = std::ranges::find(items, displayName(kind), &QAction::text);
    ASSERT_NE(found, items.end());
    (*found)->trigger();
  };
  choose(SynthPedalKind::sidechainCompressor);
  choose(SynthPedalKind::equalizer);
  ASSERT_EQ(chain().size(), 2u);
  // A sidechain compressor starts fully wet, while the equalizer starts with the general defaults
  // of 0.35 mix, 0.4 amount and 0.4 character.
  EXPECT_DOUBLE_EQ(chain()[0].mix, 1.0);
  EXPECT_DOUBLE_EQ(chain()[1].mix, 0.35);
  EXPECT_DOUBLE_EQ(chain()[1].amount, 0.4);
  EXPECT_DOUBLE_EQ(chain()[1].character, 0.4);
  EXPECT_FALSE(panel.dryText()->isVisible());
  choose(SynthPedalKind::reverb);
  choose(SynthPedalKind::lowpass);
  // Four effects fill a track, which turns the button off. The tremolo is then asked for through
  // the menu's action, past the button, and the chain must stay at four.
  EXPECT_FALSE(panel.addButton()->isEnabled());
  choose(SynthPedalKind::tremolo);
  EXPECT_EQ(chain().size(), 4u);
  ASSERT_EQ(panel.cards().size(), 4u);
  // The first card has nowhere to go up and the last nowhere to go down; the cards' order is the
  // chain's order.
  EXPECT_FALSE(panel.cards()[0].up->isEnabled());
  EXPECT_FALSE(panel.cards()[3].down->isEnabled());
  panel.cards()[0].down->click();
  EXPECT_EQ(chain()[1].kind, SynthPedalKind::sidechainCompressor);
  panel.cards()[3].remove->click();
  EXPECT_EQ(chain().size(), 3u);
  EXPECT_TRUE(panel.addButton()->isEnabled());

  // A take under way holds every control that changes the chain.
  service->renderEngine().renderer().studio().tracks[2].recording = true;
  service->renderEngine().applyWhileStopped();
  service->refreshStatus();
  EXPECT_FALSE(panel.addButton()->isEnabled());
  for (const auto& card : panel.cards()) {
    EXPECT_FALSE(card.up->isEnabled());
    EXPECT_FALSE(card.down->isEnabled());
    EXPECT_FALSE(card.remove->isEnabled());
  }
  // The service refuses the removal as well, so the rule does not depend on the disabled buttons
  // alone.
  service->removeStudioPedal(chain()[0].id);
  EXPECT_EQ(chain().size(), 3u);
  service->renderEngine().renderer().studio().tracks[2].recording = false;
  service->refreshStatus();

  // While a session saves or opens the cards hold still; the effect's toggle
  // stays live, and a change of an effect still reaches the studio.
  service->setStudioWorking(true);
  EXPECT_FALSE(panel.cards()[0].editor->isEnabled());
  // Direct children only, because the editor nested in the card has a check box of its own for the
  // modulation.
  auto* toggle = panel.cards()[0].card->findChild<QCheckBox*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(toggle, nullptr);
  EXPECT_TRUE(toggle->isEnabled());
  const bool on = toggle->isChecked();
  // Checked means that the effect is on, so the stored flag is the opposite: after the click,
  // bypassed equals the former checked state.
  toggle->click();
  EXPECT_EQ(toggle->isChecked(), !on);
  EXPECT_EQ(chain()[0].bypassed, on);
  SynthPedalSettings louder = chain()[0];
  louder.mix = 0.9;
  service->updateStudioPedal(louder);
  EXPECT_EQ(chain()[0].mix, 0.9);
  // No message means that the change was taken quietly and not turned down.
  EXPECT_FALSE(service->studioMessage());
  service->setStudioWorking(false);
  EXPECT_TRUE(panel.cards()[0].editor->isEnabled());
}

// The menu's items and each card's toggle show the kind's localized name.
TEST_F(SynthRollViewTest, TheEffectsPanelShowsEachKindByItsLocalizedName) {
  // The translation is in place before the panel is built, as the menu's texts are looked up then.
  // The name contains an ampersand on purpose.
  const OrvantaTest::TableTranslator translator("SynthPedalKind", {{QStringLiteral("Reverb"), QStringLiteral("Hall & Room")}});
  SynthTrackEffectsPanel panel(*service);
  const auto actions = panel.addMenu()->actions();
  // Qt reads a single ampersand in a menu or button text as a shortcut mark, so the panel has to
  // double it for one to be shown.
  const auto hall = std::ranges::find(actions, QStringLiteral("Hall && Room"), &QAction::text);
  ASSERT_NE(hall, actions.end());
  (*hall)->trigger();
  ASSERT_EQ(panel.cards().size(), 1u);
  // What is stored is the kind and not its translated name, so changing the language does not
  // alter a track.
  EXPECT_EQ(service->studioStatus().tracks[0].pedals[0].kind, SynthPedalKind::reverb);
  auto* toggle = panel.cards()[0].card->findChild<QCheckBox*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->text(), QStringLiteral("Hall && Room"));
}

// A move button that cannot move draws its arrow dimmed in either
// appearance, as far from the ground as the disabled opacity of an enabled
// one. One that can takes the desktop's plain hover look, as the row's
// remove button does: under the pointer its symbol turns to the full ink,
// and no frame or panel comes up around it.
TEST_F(SynthRollViewTest, TheEffectsPanelsMoveButtonsAreDimmedWhileDisabledAndPlainUnderThePointer) {
  SynthTrackEffectsPanel panel(*service);
  // Two effects are the smallest chain that has both a disabled and an enabled button of each
  // direction.
  service->addStudioPedal(SynthPedalKind::tremolo);
  service->addStudioPedal(SynthPedalKind::reverb);
  ASSERT_EQ(panel.cards().size(), 2u);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    panel.setInk(dark ? QColor(Qt::white) : QColor(28, 28, 30), dark);
    const QColor ground = panel.palette().color(QPalette::Window);
    // How far the button's drawing strays from the ground, at most.
    const auto strength = [&](QWidget* button) {
      QImage drawn(button->size(), QImage::Format_ARGB32);
      drawn.fill(ground);
      button->render(&drawn, {}, {}, QWidget::DrawChildren);
      int furthest = 0;
      for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
          furthest = std::max(furthest, std::abs(QColor(drawn.pixel(x, y)).lightness() - ground.lightness()));
      return furthest;
    };
    const auto& first = panel.cards()[0];
    const auto& last = panel.cards()[1];
    ASSERT_FALSE(first.up->isEnabled());
    ASSERT_FALSE(last.down->isEnabled());
    const int full = strength(first.down);
    // The enabled arrow is the yardstick. It has to stand out clearly, or the ratios below would
    // be made of noise.
    ASSERT_GT(full, 100);
    for (QWidget* disabled : {first.up, last.down})
      EXPECT_NEAR(double(strength(disabled)) / full, HoverButton::disabledOpacity, 0.1)
          << disabled->accessibleName().toStdString();

    // These two can move in a chain of two: the first card down and the last one up.
    for (HoverButton* button : {first.down, last.up}) {
      const QColor resting = button->labelColor();
      const QImage rest = button->grab().toImage();
      const QPointF centre = QRectF(button->rect()).center();
      // The enter event is sent directly, so the look does not depend on where the real pointer
      // is.
      QEnterEvent enter(centre, button->mapTo(&panel, centre), button->mapToGlobal(centre));
      QApplication::sendEvent(button, &enter);
      // The hover ink is pure white or black and so differs from the light appearance's resting
      // ink of 28, 28, 30.
      EXPECT_EQ(button->labelColor(), dark ? QColor(Qt::white) : QColor(Qt::black));
      const QImage hovered = button->grab().toImage();
      // The first check shows that something changed, the loop that it was just the symbol: a
      // frame or a filled panel would also alter the topmost row of pixels.
      EXPECT_NE(hovered, rest) << "the symbol is drawn in the hover ink";
      for (int x = 0; x < rest.width(); ++x)
        EXPECT_EQ(hovered.pixel(x, 0), rest.pixel(x, 0)) << "no ground along the top edge at " << x;
      QEvent leave(QEvent::Leave);
      QApplication::sendEvent(button, &leave);
      // Leaving must bring back the exact resting colour, not merely another dim one.
      EXPECT_EQ(button->labelColor(), resting);
    }
  }
}

// The panel watches the live readouts only while shown and motion is not
// reduced; its drawings take them in place (a kind without one has none).
TEST_F(SynthRollViewTest, TheEffectsPanelsDrawingsFollowTheLiveReadoutsOnlyWhileShown) {
  SynthTrackEffectsPanel panel(*service);
  service->addStudioPedal(SynthPedalKind::tremolo);
  service->addStudioPedal(SynthPedalKind::reverb);
  ASSERT_EQ(panel.cards().size(), 2u);
  // Fetches the drawing from the card at each use instead of holding on to a pointer across
  // changes.
  const auto drawing = [&] { return panel.cards()[0].editor->drawing(); };
  ASSERT_NE(drawing(), nullptr);
  // A kind without a live readout has no drawing at all, so code that goes through the cards has
  // to allow for null.
  EXPECT_EQ(panel.cards()[1].editor->drawing(), nullptr);
  // Nothing plays here, so the readouts move when the engine is made to apply its state and the
  // service then refreshes its status.
  const auto settle = [&] {
    service->renderEngine().applyWhileStopped();
    service->refreshStatus();
  };
  settle();
  EXPECT_TRUE(service->effectVisualizationOwners().empty()) << "not shown yet";
  EXPECT_FALSE(drawing()->readout());

  panel.resize(600, 900);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  // Showing the panel registers it as an owner. The service gathers readouts while it has one, and
  // the empty lists further down show that it stops when the last is gone.
  EXPECT_EQ(service->effectVisualizationOwners().size(), 1u);
  settle();
  const auto& live = service->renderEngine().renderer().studio().tracks[0].pedals[0];
  ASSERT_TRUE(drawing()->readout());
  // The drawing must hold the very readout of the renderer's own effect, not one the panel works
  // out for itself.
  EXPECT_EQ(*drawing()->readout(), live.readout());

  auto& environment = SynthVisualizerEnvironment::shared();
  // Reduced motion acts at once on a shown panel: it gives up its ownership and drops the readout.
  // The setting is shared, so it is turned back before the test goes on.
  environment.setReducesMotion(true);
  EXPECT_TRUE(service->effectVisualizationOwners().empty());
  EXPECT_TRUE(service->effectReadouts().empty());
  EXPECT_FALSE(drawing()->readout()) << "reduced motion draws the still curve";
  environment.setReducesMotion(false);
  settle();
  EXPECT_TRUE(drawing()->readout());

  // Hiding is enough to let go, so a panel behind another tab costs the engine nothing.
  panel.hide();
  EXPECT_TRUE(service->effectVisualizationOwners().empty());
  EXPECT_TRUE(service->effectReadouts().empty());

  // Deleted while shown, the last owner leaves without drawing into the
  // cards it no longer has.
  QWidget host;
  // A second panel inside a host window, as the first is hidden and no longer an owner. Deleting
  // it therefore removes the last one.
  auto* shown = new SynthTrackEffectsPanel(*service, &host);
  host.resize(600, 900);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  settle();
  ASSERT_FALSE(service->effectReadouts().empty());
  // Giving up the ownership clears the readouts, and that change could call back into the panel
  // while it is being destroyed.
  delete shown;
  EXPECT_TRUE(service->effectVisualizationOwners().empty());
  EXPECT_TRUE(service->effectReadouts().empty());
}

TEST_F(SynthRollViewTest, TheSamplerPanelOffersTheImprintOnceATrackHoldsSound) {
  SynthTrackSamplerPanel panel(*service);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  EXPECT_FALSE(panel.imprintToggle()->isEnabled());
  EXPECT_FALSE(panel.captureButton()->isEnabled());
  EXPECT_FALSE(panel.imprintControls()->isVisible());
  // A single note counts as sound, so the track can be captured from now on.
  seed(0, {note(0, 1, 1, 69)});
  EXPECT_TRUE(panel.captureButton()->isEnabled());
  // The imprint is handed in directly, so its controls can be checked without a capture that would
  // take time.
  service->setCapturedImprint(SynthImprint{std::vector<double>(32, 0.5)});
  EXPECT_TRUE(panel.imprintToggle()->isEnabled());
  EXPECT_TRUE(panel.imprintControls()->isVisible());
  panel.imprintToggle()->click();
  EXPECT_TRUE(service->imprintEnabled());
  // One sliderSteps to the left is the bottom of the range, a formant shift of -24.
  panel.formantSlider()->setValue(-SynthTrackSamplerPanel::sliderSteps);
  EXPECT_DOUBLE_EQ(service->imprintFormant(), -24);
}

TEST_F(SynthRollViewTest, TheMicrophoneSectionFollowsTheMicrophoneAndItsTexture) {
  // The logarithm of silence is minus infinity, so the text stops at -120 dB; a full-scale level
  // of 1.0 is 0 dB.
  EXPECT_EQ(SynthTrackSamplerPanel::levelText(0), QStringLiteral("RMS -120 dB"));
  EXPECT_EQ(SynthTrackSamplerPanel::levelText(1.0), QStringLiteral("RMS 0 dB"));
  // The bar shows four times the level, so it is full at an RMS of 0.25 and 0.1 fills 0.4 of it.
  EXPECT_EQ(SynthTrackSamplerPanel::levelShare(0.25), 1.0);
  EXPECT_EQ(SynthTrackSamplerPanel::levelShare(0.1), 0.4);
  // The rig is shared between the test and the microphone the factory makes, so the test can
  // deliver sound through it although the service owns the microphone.
  auto rig = std::make_shared<OrvantaTest::MicrophoneRig>();
  service->setMicrophoneSourceFactory([rig] { return std::make_unique<OrvantaTest::FakeMicrophone>(rig); });
  service->setActive(true);
  SynthTrackWorkspace workspace(*service);
  QComboBox* instrument = workspace.instrumentPicker();
  const QString micSample = QStringLiteral("micSample");
  // No texture yet: the menu has no "Mic Texture".
  EXPECT_LT(instrument->findData(micSample), 0);
  SynthTrackSamplerPanel panel(*service);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  EXPECT_EQ(panel.microphoneButton()->text(), QStringLiteral("Enable built-in mic"));
  EXPECT_FALSE(panel.microphoneControls()->isVisible());
  EXPECT_FALSE(panel.savedTextureLabel()->isVisible());
  panel.microphoneButton()->click();
  EXPECT_EQ(panel.microphoneButton()->text(), QStringLiteral("Turn mic off"));
  // The button's text changes at the click, but the controls come once the microphone is really
  // running, so they are waited for.
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel.microphoneControls()->isVisible(); }, 10'000));
  // The section's lines stand 8 apart, closer than the panel's sections.
  const auto labels = panel.findChildren<QLabel*>();
  const auto hint = std::ranges::find_if(labels, [](QLabel* label) { return label->text().startsWith("Swipe or tap"); });
  ASSERT_NE(hint, labels.end());
  QCoreApplication::processEvents();
  // Qt's bottom is the last row inside a rectangle, hence the further -1: a label ending at row 99
  // and controls starting at row 108 are 8 apart.
  EXPECT_EQ(panel.microphoneControls()->geometry().top() - (*hint)->geometry().bottom() - 1, 8);
  EXPECT_FALSE(panel.textureButton()->isEnabled());
  EXPECT_FALSE(panel.gainControls()->isVisible());
  // Monitoring brings up the gain and turns the capture of an imprint off. It is switched off
  // again below, before the texture is taken.
  panel.monitorToggle()->click();
  EXPECT_TRUE(service->microphoneMonitoring());
  EXPECT_TRUE(panel.gainControls()->isVisible());
  EXPECT_FALSE(panel.captureButton()->isEnabled());
  // The request goes beyond the range, and the label shows that it ended at the top, +24 dB.
  panel.gainSlider()->setValue(30 * SynthTrackSamplerPanel::sliderSteps);
  EXPECT_EQ(panel.gainLabel()->text(), QStringLiteral("+24 dB"));
  panel.monitorToggle()->click();

  // A texture needs recorded sound, so the button stays off until some has arrived and the
  // refreshed status tells the panel.
  rig->deliver(OrvantaTest::tone(12'000, 24'000, 0.5));
  service->refreshStatus();
  EXPECT_TRUE(panel.textureButton()->isEnabled());
  EXPECT_GT(panel.levelBar()->value(), 0);
  panel.textureButton()->click();
  // Taking the texture also turns the microphone off, so both the finished work and the closed
  // microphone are waited for.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !service->studioBusy() && !service->microphoneEnabled(); }, 20'000));
  EXPECT_FALSE(panel.microphoneControls()->isVisible());
  EXPECT_EQ(panel.microphoneButton()->text(), QStringLiteral("Enable built-in mic"));
  ASSERT_TRUE(panel.savedTextureLabel()->isVisible());
  EXPECT_EQ(panel.savedTextureLabel()->text(), QStringLiteral("Saved mic texture · 0.50 s · C4"));

  // The track's instrument menu offers the texture after the drum kit and
  // shows it chosen; another instrument and the texture again.
  ASSERT_EQ(instrument->findData(micSample), 1);
  EXPECT_EQ(instrument->itemText(1), QStringLiteral("Mic Texture"));
  EXPECT_EQ(instrument->currentData().toString(), micSample);
  EXPECT_EQ(service->soundTitle(), QStringLiteral("Mic Texture"));
  EXPECT_EQ(workspace.trackCardLines(service->selectedTrack()).value(1), QStringLiteral("Mic Texture"));
  // Sets the index and then emits the signal, as the picker does for a user; the index alone would
  // change the text and tell the service nothing.
  const auto choose = [&](const QString& id) {
    const int index = instrument->findData(id);
    ASSERT_GE(index, 0) << id.toStdString();
    instrument->setCurrentIndex(index);
    emit instrument->activated(index);
  };
  choose(QStringLiteral("concertPiano"));
  EXPECT_FALSE(service->selectedTrackIsMicrophoneSample());
  EXPECT_EQ(instrument->currentData().toString(), QStringLiteral("concertPiano"));
  // The texture stays on the track while another instrument is chosen, so it can be picked again
  // without a new recording.
  choose(micSample);
  EXPECT_TRUE(service->selectedTrackIsMicrophoneSample());
  EXPECT_EQ(instrument->currentData().toString(), micSample);
}

// In the scrolling studio the wheel scrolls the effects over a slider the
// pointer crosses; a slider clicked first takes it.
TEST_F(SynthRollViewTest, AnEffectSliderTakesTheWheelOnlyOnceClicked) {
  QScrollArea area;
  auto* panel = new SynthTrackEffectsPanel(*service);
  area.setWidget(panel);
  area.setWidgetResizable(true);
  area.resize(600, 300);
  // Entry 0 is the heading of the first section, so 1 and 2 are the first two effects. Their cards
  // together are taller than the 300-point area, which gives it something to scroll.
  panel->addMenu()->actions().at(1)->trigger();
  panel->addMenu()->actions().at(2)->trigger();
  area.show();
  area.activateWindow();
  // A widget gets the keyboard focus only in an active window, so being exposed would not be
  // enough for the second half.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
  ASSERT_FALSE(panel->cards().empty());
  QSlider* slider = panel->cards()[0].editor->knob(SynthEffectUnitEditor::amountKnob);
  ASSERT_TRUE(slider->isVisible());
  QScrollBar* bar = area.verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  // Sends one notch downwards to the middle of the slider. If the slider ignores the event, Qt
  // passes it on to the parents, and so it reaches the scroll area.
  const auto wheel = [&] {
    const QPointF at(slider->width() / 2.0, slider->height() / 2.0);
    QWheelEvent event(at, slider->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &event);
  };
  const int value = slider->value();
  wheel();
  EXPECT_EQ(slider->value(), value) << "an unfocused slider keeps its value";
  EXPECT_GT(bar->value(), 0) << "the panel scrolled";
  // Strong focus covers Tab and a click but not the wheel. With the wheel policy the first passing
  // notch would itself give the slider the focus.
  EXPECT_EQ(slider->focusPolicy(), Qt::StrongFocus);
  // Gives the focus for the same reason as a click would, without moving the slider as a real
  // press might.
  slider->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return slider->hasFocus(); }, 2'000));
  wheel();
  EXPECT_NE(slider->value(), value) << "a clicked slider takes the wheel";
}

// The whole studio scrolls: no picker, stepper or slider of the tracks and
// their notes takes a passing wheel before a click.
TEST_F(SynthRollViewTest, TheStudiosControlsLeaveThePassingWheelToTheScroll) {
  QScrollArea area;
  auto* workspace = new SynthTrackWorkspace(*service);
  area.setWidget(workspace);
  area.setWidgetResizable(true);
  area.resize(700, 400);
  area.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
  // Switching quantizing on brings its grid picker and strength slider into view, so they are
  // tried too.
  workspace->quantizeToggle()->click();
  // The helper counts the controls it turned the wheel over. The last check needs that count,
  // since an empty list of moved controls would also result from having found none.
  int turned = 0;
  const QStringList moved = OrvantaTest::controlsTheWheelMoved(workspace, turned);
  EXPECT_EQ(moved.join(u", ").toStdString(), "");
  EXPECT_GT(turned, 3);
}

}  // namespace

namespace {

using namespace Orvanta;

// A take on track 1 with a tremolo on its card: the card's sliders and the
// modulation switch write automation points as the take's settings change.
TEST_F(SynthRollViewTest, TheTrackCardsSlidersRecordAutomationDuringATake) {
  service->setActive(true);
  SynthTrackEffectsPanel panel(*service);
  panel.resize(600, 900);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  service->addStudioPedal(SynthPedalKind::tremolo);
  ASSERT_EQ(panel.cards().size(), 1u);
  auto& studio = service->renderEngine().renderer().studio();
  SynthStudioTake take = SynthTrackStudio::prepareTake();
  // The take is started on the renderer itself, and the status is then refreshed so that the card
  // knows about it.
  ASSERT_TRUE(studio.startMIDIRecording(0, take));
  service->renderEngine().applyWhileStopped();
  service->refreshStatus();
  ASSERT_TRUE(service->studioStatus().tracks[0].isRecording);
  // A reference to the track's own list, so each new point shows up here without being fetched
  // again. The points are looked up by index every time, as the list may move its elements when it
  // grows.
  const auto& points = studio.tracks[0].automation;
  ASSERT_EQ(points.size(), 1u) << "the seed point";
  // 96,000 frames at 48,000 a second are two seconds, and at 120 beats a minute that is beat 4,
  // where the next point must land.
  studio.position = 96'000;

  SynthEffectUnitEditor* editor = panel.cards()[0].editor;
  // The knobs count in thousandths, so 800 is a mix of 0.8.
  editor->knob(SynthEffectUnitEditor::mixKnob)->setValue(800);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_DOUBLE_EQ(points[1].beat, 4.0);
  EXPECT_DOUBLE_EQ(points[1].settings.mix, 0.8);
  editor->modulationToggle()->click();
  ASSERT_EQ(points.size(), 3u);
  ASSERT_TRUE(points[2].settings.modulation);
  // Two sliders moved once each make two points. Every point holds the complete settings, so the
  // later one carries the new depth as well as the new rate.
  editor->depthSlider()->setValue(900);
  editor->rateSlider()->setValue(100);
  ASSERT_EQ(points.size(), 5u);
  EXPECT_DOUBLE_EQ(points[3].settings.modulation->depth, 0.9);
  EXPECT_DOUBLE_EQ(points[4].settings.modulation->rate, 0.1);
  EXPECT_EQ(studio.tracks[0].pedals[0].settings(), points[4].settings) << "the effect plays what was recorded";
  // The first check box in the card is the effect's on/off switch. Its change must add one point
  // and not two, although it takes another way to the service than the sliders do.
  panel.cards()[0].card->findChild<QCheckBox*>()->click();
  ASSERT_EQ(points.size(), 6u);
  EXPECT_TRUE(points[5].settings.bypassed) << "the switch still records, once";
  service->stopStudio();
  // With the take over the knob still changes the effect, but the recorded automation has to stay
  // as it was.
  editor->knob(SynthEffectUnitEditor::amountKnob)->setValue(100);
  EXPECT_EQ(points.size(), 6u) << "no take, no point";
}

// Monitoring the microphone holds Record, the hint says why, and a record
// asked anyway (the assistant's) is refused with the same words.
TEST_F(SynthRollViewTest, RecordIsRefusedWhileTheMicrophoneIsMonitored) {
  auto rig = std::make_shared<OrvantaTest::MicrophoneRig>();
  service->setMicrophoneSourceFactory([rig] { return std::make_unique<OrvantaTest::FakeMicrophone>(rig); });
  service->setActive(true);
  SynthTrackWorkspace workspace(*service);
  workspace.resize(700, 900);
  workspace.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&workspace));
  QPushButton* record = workspace.recordButton();
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->isEnabled());
  const QString refusal = QStringLiteral("Capture the mic texture before recording MIDI.");
  service->enableMicrophone();
  // The microphone starts asynchronously, and monitoring is switched on once it runs.
  ASSERT_TRUE(QTest::qWaitFor([&] { return service->microphoneEnabled(); }, 10'000));
  service->setMicrophoneMonitoring(true);
  EXPECT_FALSE(record->isEnabled());
  EXPECT_EQ(workspace.hintLine()->text(), refusal);
  // Asks the service directly, past the disabled button. The refusal must leave the track idle and
  // give the same sentence that the hint shows.
  service->startTrackRecording(0);
  EXPECT_EQ(service->studioMessage(), refusal);
  EXPECT_FALSE(service->renderEngine().renderer().studio().tracks[0].recording);
  EXPECT_FALSE(synthStudioRecordsOrWaits(service->studioStatus()));
  // Ending the monitoring is enough to free the button; the microphone itself may stay on.
  service->setMicrophoneMonitoring(false);
  EXPECT_TRUE(record->isEnabled());
  EXPECT_NE(workspace.hintLine()->text(), refusal);
}

// The recording mode is a segmented picker, Song then Loop, side by side;
// a press hands the choice to the studio, and the checked segment is
// always the studio's mode.
// The studio sits on the panel's own ground: its scrolled page fills none
// of its own, and the effects panel draws in the panel's ink, its cards'
// ground from that ink, switched as well as built in either appearance.
// The header's and zoom row's symbols take the ink the roll is given after
// it is built and at each switch, and grow with the text.
TEST_F(SynthRollViewTest, TheRollsSymbolButtonsFollowItsInkAndTextSize) {
  SynthPianoRoll roll(*service);
  const QStringList names{QStringLiteral("Previous timeline page"), QStringLiteral("Next timeline page"),
                          QStringLiteral("Zoom out timeline"),      QStringLiteral("Zoom in timeline"),
                          QStringLiteral("Lower pitches"),          QStringLiteral("Higher pitches")};
  // The buttons are found by their accessible names, and their number is compared with the list,
  // so a renamed button fails the test instead of going unchecked.
  std::vector<QToolButton*> buttons;
  for (auto* button : roll.findChildren<QToolButton*>())
    if (names.contains(button->accessibleName())) buttons.push_back(button);
  ASSERT_EQ(buttons.size(), std::size_t(names.size()));
  for (const QColor ink : {QColor(Qt::white), QColor(28, 28, 30)}) {
    QPalette colours = roll.palette();
    colours.setColor(QPalette::ButtonText, ink);
    // The ink reaches the roll through its palette after the buttons exist, so icons drawn once at
    // construction would keep the old colour.
    roll.setPalette(colours);
    // The comparison leaves the alpha out, so how strongly a symbol is drawn does not matter here,
    // only its colour.
    for (auto* button : buttons) EXPECT_EQ(OrvantaTest::iconInk(*button).rgb(), ink.rgb()) << button->accessibleName().toStdString();
  }
  QFont large = roll.font();
  // The icons follow the font's pixel size one to one: 26 pixels of text give icons of 26 by 26.
  large.setPixelSize(26);
  roll.setFont(large);
  for (auto* button : buttons) EXPECT_EQ(button->iconSize(), QSize(26, 26)) << button->accessibleName().toStdString();
}

TEST_F(SynthRollViewTest, TheStudioAndItsEffectsTakeThePanelsGroundAndInk) {
  service->setActive(true);
  service->addStudioPedal(SynthPedalKind::tremolo);
  const QColor darkInk = Qt::white;
  const QColor lightInk(28, 28, 30);
  // Gathers everything that takes the ink into one tuple, down to the arrow's pixels, so that two
  // workspaces can be compared in a single step. The effects chain must not be empty, as the first
  // card is read.
  const auto look = [](SynthTrackWorkspace& workspace) {
    auto* scroll = workspace.findChild<QScrollArea*>(QStringLiteral("synthStudioScroll"));
    SynthTrackEffectsPanel* effects = workspace.effectsPanel();
    const auto& card = effects->cards().front();
    auto* toggle = card.card->findChild<QCheckBox*>();
    return std::tuple{scroll && scroll->widget() && scroll->widget()->autoFillBackground(),
                      workspace.trackCard(0)->palette().color(QPalette::WindowText),
                      workspace.modeButton(true)->palette().color(QPalette::ButtonText),
                      effects->title()->palette().color(QPalette::WindowText),
                      effects->dryText()->palette().color(QPalette::PlaceholderText),
                      card.card->palette().color(QPalette::WindowText), toggle->palette().color(QPalette::WindowText),
                      static_cast<HoverButton*>(card.remove)->lightInk(),
                      card.up->icon().pixmap(12, 12).toImage()};
  };
  // Each appearance is tested with the other as its starting point, so the switch is covered in
  // both directions.
  for (const auto& [ink, before] : {std::pair{darkInk, lightInk}, std::pair{lightInk, darkInk}}) {
    SCOPED_TRACE(ink.lightnessF() > 0.5 ? "dark" : "light");
    SynthTrackWorkspace fresh(*service);
    // The workspace is handed the ink at 0.58 strength, yet its parts must show the full ink. Each
    // part sets its own strength, like the 0.5 of the secondary text, and the incoming one must
    // not be multiplied in.
    fresh.setInk(withAlpha(ink, 0.58));
    fresh.setPanel(SynthTrackPanel::effects);
    const auto [fills, trackInk, modeInk, title, secondary, cardInk, toggleInk, lightRemove, arrow] = look(fresh);
    EXPECT_FALSE(fills) << "the page paints the window colour";
    EXPECT_EQ(trackInk, ink) << "the track cards' texts";
    EXPECT_EQ(modeInk, ink);
    EXPECT_EQ(title, ink);
    EXPECT_EQ(secondary, withAlpha(ink, 0.5));
    EXPECT_EQ(cardInk, ink) << "the card's ground is this ink at its own strength";
    EXPECT_EQ(toggleInk, ink);
    EXPECT_EQ(lightRemove, ink.lightnessF() > 0.5);
    SynthTrackWorkspace switched(*service);
    switched.setInk(withAlpha(before, 0.58));
    switched.setPanel(SynthTrackPanel::effects);
    switched.setInk(withAlpha(ink, 0.58));
    // A workspace that was switched has to match one built in that appearance. A part coloured
    // just once, at construction, would still carry the earlier ink here.
    EXPECT_EQ(look(switched), look(fresh));
  }
}

// The record button counts its track in the user's own digits.
TEST_F(SynthRollViewTest, RecordNamesItsTrackInTheLocalesDigits) {
  const QLocale before;
  // The locale is set before the workspace is built, since the button's text is made from the
  // default locale. The guard restores it for the tests that follow.
  QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
  const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
  service->setActive(true);
  SynthTrackWorkspace workspace(*service);
  EXPECT_EQ(workspace.recordButton()->text(), QStringLiteral("Record Track ") + QLocale().toString(1));
  // Confirms that this locale really writes 1 with another digit; otherwise the check above would
  // pass with plain Latin digits as well.
  EXPECT_NE(QLocale().toString(1), QStringLiteral("1"));
}

TEST_F(SynthRollViewTest, TheRecordingModeIsASegmentedPicker) {
  service->setActive(true);
  SynthTrackWorkspace workspace(*service);
  workspace.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&workspace));
  QPushButton* song = workspace.modeButton(true);
  QPushButton* loop = workspace.modeButton(false);
  EXPECT_EQ(song->text(), QStringLiteral("Song"));
  EXPECT_EQ(loop->text(), QStringLiteral("Loop"));
  EXPECT_EQ(song->parentWidget(), workspace.modePicker());
  EXPECT_EQ(loop->y(), song->y());
  EXPECT_EQ(loop->x(), song->x() + song->width()) << "no space between the segments";
  // Starts from whichever mode the studio is in, so the test does not depend on the default one.
  const bool before = service->studioStatus().songMode;
  EXPECT_TRUE(workspace.modeButton(before)->isChecked());
  workspace.modeButton(!before)->click();
  EXPECT_EQ(service->studioStatus().songMode, !before);
  // Both segments are checked after the press, because exactly one of them may be down.
  EXPECT_TRUE(workspace.modeButton(!before)->isChecked());
  EXPECT_FALSE(workspace.modeButton(before)->isChecked());
  // Changes the mode behind the picker's back. The checked segment must come from the studio's
  // state and not from the last press.
  service->setStudioSongMode(before);
  QTRY_VERIFY(workspace.modeButton(before)->isChecked());
}

// The Notes page starts with its quantize row and takes only the room it
// needs, however tall the other panels are (the message line follows the
// shown panel); the named pickers keep their hidden titles for assistive
// technology.
TEST_F(SynthRollViewTest, TheNotesPageStartsWithQuantizeAndThePickersAreNamed) {
  service->setActive(true);
  // Four effects make the hidden effects page much taller than the notes page. Were all pages
  // given the height of the tallest, the notes page would show it.
  for (const auto kind : {SynthPedalKind::tremolo, SynthPedalKind::lowpass, SynthPedalKind::classicPhaser,
                          SynthPedalKind::ringModulator})
    service->addStudioPedal(kind);
  SynthTrackWorkspace workspace(*service);
  workspace.resize(700, 1400);
  workspace.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&workspace));
  QWidget* row = workspace.quantizeToggle()->parentWidget();
  QWidget* page = row->parentWidget();
  // Quantize row and roll together may be exceeded by no more than 16 points, which leaves room
  // for the spacing but not for another panel.
  EXPECT_LE(page->height(), row->height() + workspace.pianoRoll()->height() + 16) << "no room of the other panels";
  EXPECT_LE(row->y(), 2);
  EXPECT_LE(workspace.quantizeToggle()->mapTo(page, QPoint(0, 0)).y(), 8);
  EXPECT_EQ(workspace.modePicker()->accessibleName(), QStringLiteral("Recording mode"));
  EXPECT_EQ(workspace.findChild<QComboBox*>(QStringLiteral("synthStudioBars"))->accessibleName(),
            QStringLiteral("Loop length"));
  EXPECT_EQ(workspace.panelPicker()->accessibleName(), QStringLiteral("Track editor"));
  EXPECT_EQ(workspace.panelButton(SynthTrackPanel::sampler)->parentWidget(), workspace.panelPicker());
}

// Loop audio without notes holds the tempo and the loop length, so their
// controls are off; notes beside the audio leave them on (the studio still
// keeps its tempo). The level slider names its track, the card its mute and
// solo.
TEST_F(SynthRollViewTest, AnAudioTrackLocksTheTimingControlsAndTheLevelsAreNamedAndMarked) {
  SynthTrackWorkspace workspace(*service);
  workspace.resize(700, 1000);
  workspace.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&workspace));
  auto* tempo = workspace.findChild<QSpinBox*>(QStringLiteral("synthStudioTempo"));
  auto* bars = workspace.findChild<QComboBox*>(QStringLiteral("synthStudioBars"));
  auto* volume = workspace.findChild<QSlider*>(QStringLiteral("synthStudioVolume"));
  ASSERT_TRUE(tempo && bars && volume);
  EXPECT_TRUE(tempo->isEnabled());
  EXPECT_EQ(volume->accessibleName(), QStringLiteral("Track 1 volume"));
  // The tempo stepper is labelled with the tempo it shows.
  EXPECT_EQ(tempo->accessibleName(), QStringLiteral("120 BPM"));
  // One step is 5 beats a minute, and the accessible name has to follow the new value.
  tempo->stepUp();
  EXPECT_EQ(service->studioStatus().bpm, 125);
  EXPECT_EQ(tempo->accessibleName(), QStringLiteral("125 BPM"));
  seed(1, {}, true);
  EXPECT_FALSE(tempo->isEnabled());
  EXPECT_FALSE(bars->isEnabled());
  // The audio seeded above stays on the track, so this makes notes beside audio and not a track of
  // notes alone. That is what turns the timing controls on again.
  seed(1, {{0, 1, 1, 1, 60, 90, 0, 0}});
  EXPECT_TRUE(tempo->isEnabled());
  EXPECT_TRUE(bars->isEnabled());
  // There is one level slider for all tracks, and its name changes with the selection, counting
  // from 1.
  service->setSelectedTrack(1);
  EXPECT_EQ(volume->accessibleName(), QStringLiteral("Track 2 volume"));
  // The card marks a muted and a soloed track.
  EXPECT_FALSE(workspace.trackCardMute(1)->isVisibleTo(&workspace));
  // Sets the volume to 0.5 and both mute and solo, so the two marks must be able to stand side by
  // side. Their visibility is asked relative to the workspace, which leaves the window's own state
  // out of it.
  service->setTrackMix(1, 0.5, true, true);
  EXPECT_TRUE(workspace.trackCardMute(1)->isVisibleTo(&workspace));
  EXPECT_TRUE(workspace.trackCardSolo(1)->isVisibleTo(&workspace));
  EXPECT_EQ(workspace.trackCardLines(1).value(0), QStringLiteral("Track 2"));
}

// A track's card: the knobs are named with their effect, the toggle with
// the knob it moves; the timing line follows the shape and the sync (a rate
// in hertz only at a free rate, none for the envelope), and all four tracks
// are sidechain sources. A take records the card's changes.
// On a track's card each knob's label sits right on its slider, whatever
// height the panel gives the card.
TEST_F(SynthRollViewTest, ATracksKnobLabelsSitOnTheirSliders) {
  service->setActive(true);
  SynthTrackEffectsPanel panel(*service);
  panel.resize(600, 900);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  for (const auto kind : {SynthPedalKind::lowpass, SynthPedalKind::equalizer}) service->addStudioPedal(kind);
  // New cards are shown at a later turn of the event loop, and their geometry means nothing before
  // that.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return panel.cards().size() == 2 && panel.cards()[1].card->isVisible(); }, 5'000));
  for (const auto& card : panel.cards()) {
    for (const auto knob : {SynthEffectUnitEditor::mixKnob, SynthEffectUnitEditor::amountKnob,
                            SynthEffectUnitEditor::characterKnob}) {
      const QLabel* label = card.editor->knobLabel(knob);
      const QSlider* slider = card.editor->knob(knob);
      // Label and slider are mapped to the panel's coordinates, so their distance is right even if
      // they have different parents.
      const QRect labelRect(label->mapTo(&panel, QPoint(0, 0)), label->size());
      const QRect sliderRect(slider->mapTo(&panel, QPoint(0, 0)), slider->size());
      // A label stretched beyond its own height would touch the slider with its frame while its
      // text stood apart from it, so the height is limited as well as the gap.
      EXPECT_LE(label->height(), label->sizeHint().height()) << label->text().toStdString();
      EXPECT_LE(sliderRect.top() - labelRect.bottom() - 1, 1) << label->text().toStdString();
      // The lower limit to the gap: the slider may follow directly but must not slide up over the
      // text.
      EXPECT_GE(sliderRect.top(), labelRect.bottom()) << label->text().toStdString();
    }
  }
  // The picture is for looking at; no check compares it with anything.
  const auto pictures = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(pictures);
  panel.grab().save(QString::fromStdString((pictures / "synth-track-effect-cards.png").string()));
}

TEST_F(SynthRollViewTest, ATracksEffectCardFollowsItsShapeAndRecordsInATake) {
  service->setActive(true);
  SynthTrackEffectsPanel panel(*service);
  panel.resize(600, 900);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  service->addStudioPedal(SynthPedalKind::tremolo);
  ASSERT_EQ(panel.cards().size(), 1u);
  // A new card shows at the next turn of the event loop.
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel.cards()[0].card->isVisible(); }, 5'000));
  SynthEffectUnitEditor* editor = panel.cards()[0].editor;
  EXPECT_EQ(editor->knob(SynthEffectUnitEditor::mixKnob)->accessibleName(), QStringLiteral("Tremolo Mix"));
  EXPECT_EQ(editor->modulationToggle()->text(), QStringLiteral("Modulate Rate"));
  EXPECT_FALSE(editor->shapePicker()->isVisibleTo(&panel));
  editor->modulationToggle()->click();
  editor = panel.cards()[0].editor;
  ASSERT_TRUE(service->studioStatus().tracks[0].pedals[0].modulation);
  EXPECT_TRUE(editor->shapePicker()->isVisibleTo(&panel));
  EXPECT_TRUE(editor->syncPicker()->isVisibleTo(&panel));
  EXPECT_TRUE(editor->rateSlider()->isVisibleTo(&panel));
  // The modulation starts unsynced, so its rate is given in hertz, 0.45 to begin with.
  EXPECT_EQ(editor->rateReadout()->text(), QStringLiteral("0.45 Hz"));
  editor->syncPicker()->setCurrentIndex(3);
  emit editor->syncPicker()->activated(3);
  // The fourth entry stands for one beat. Once the rate is tied to the beat, the free rate slider
  // goes away while the sync picker stays, so there is a way back.
  ASSERT_EQ(service->studioStatus().tracks[0].pedals[0].modulation->beats, 1.0);
  EXPECT_TRUE(editor->syncPicker()->isVisibleTo(&panel));
  EXPECT_FALSE(editor->rateSlider()->isVisibleTo(&panel));
  // The shape is looked up by its stored value, so the test does not depend on the menu's order or
  // language.
  const int envelope = editor->shapePicker()->findData(static_cast<int>(SynthModulationShape::envelope));
  ASSERT_GE(envelope, 0);
  editor->shapePicker()->setCurrentIndex(envelope);
  emit editor->shapePicker()->activated(envelope);
  EXPECT_FALSE(editor->syncPicker()->isVisibleTo(&panel));
  ASSERT_TRUE(editor->sidechainRow()->isVisibleTo(&panel));
  // Five entries are the four tracks and one ahead of them, which is why track 1 is at index 1.
  // The track's own signal is among the sources.
  ASSERT_EQ(editor->sidechainPicker()->count(), 5);
  EXPECT_EQ(editor->sidechainPicker()->itemText(1), QStringLiteral("Track 1 · before effects and volume"));
  EXPECT_EQ(service->studioStatus().tracks[0].pedals[0].modulation->beats, 1.0) << "hidden, kept";

  auto& studio = service->renderEngine().renderer().studio();
  SynthStudioTake take = SynthTrackStudio::prepareTake();
  ASSERT_TRUE(studio.startMIDIRecording(0, take));
  service->renderEngine().applyWhileStopped();
  service->refreshStatus();
  // The take begins with points of its own, so the knob's point is counted from here and not from
  // zero.
  const std::size_t seeded = studio.tracks[0].automation.size();
  editor->knob(SynthEffectUnitEditor::amountKnob)->setValue(900);
  ASSERT_EQ(studio.tracks[0].automation.size(), seeded + 1);
  EXPECT_DOUBLE_EQ(studio.tracks[0].automation.back().settings.amount, 0.9);
  // The take is ended explicitly, so the studio is no longer recording when the panel and the
  // service are taken down.
  service->stopStudio();
}

}  // namespace

// The caption panel offscreen over a real editor: its three states, the
// navigator, the SRT menu through given choosers, timing typed in two
// locales, the shift, the text's undo grouping and the delete.
#include <QAccessible>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "app/media-editor/adjust/VideoEditorCaptionPanel.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"
#include "app/support/PoolWorkDrain.h"
#include "app/support/ShownFileDialog.h"

namespace {

using namespace Orvanta;

// Asks Qt's accessibility layer for the widget's text of the given kind, as a screen reader would,
// so a test can tell the spoken name and value apart from what is painted. The interface belongs
// to Qt and is not deleted here.
QString spoken(QWidget* widget, QAccessible::Text kind) {
  return QAccessible::queryAccessibleInterface(widget)->text(kind);
}

// Cue i, counted from 0, runs from 4 + 2i to 5 + 2i seconds, so the cues are 4–5, 6–7, 8–9, 10–11
// and 12–13, with a free second between neighbours. The tests' expected times and refusals rest on
// these numbers; the padding to two digits keeps the SRT time form.
QByteArray fiveCues() {
  QByteArray srt;
  for (int i = 0; i < 5; ++i) {
    srt += QStringLiteral("%1\n00:00:%2,000 --> 00:00:%3,000\ncue %1\n\n").arg(i + 1).arg(4 + 2 * i, 2, 10, QLatin1Char('0')).arg(5 + 2 * i, 2, 10, QLatin1Char('0')).toUtf8();
  }
  return srt;
}

class CaptionPanelTest : public OrvantaTest::ClipEditFixture {
 protected:
  void SetUp() override {
    // The default locale is process-wide and the timing fields follow it, so each test starts from
    // the decimal point whatever ran before.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    editor = start();
    // Thirty seconds leave room for the last of the five cues, which ends at 13.
    buildEmptyTimeline(*editor, 30);
    panel = std::make_unique<VideoEditorCaptionInspector>(*editor);
    // Copies: GCC 12 moves from a member named in `co_return`.
    panel->setFileChoosers(
        [this](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(importPath); },
        [this](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(exportPath); });
    panel->resize(260, 400);
    panel->show();
  }
  // The order matters: pool work ends while panel and editor still exist, then the panel goes
  // before the editor it was built on. The locale is put back last, since one test switches it to
  // German.
  void TearDown() override {
    // A file task's last step runs on this thread once the pool has done.
    OrvantaTest::finishPoolWork();
    panel.reset();
    editor.reset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  // Asks whether the widget would be visible within the panel, which turns on hidden flags between
  // the two and not on the window really being on screen.
  bool shown(QWidget* widget) const { return widget->isVisibleTo(panel.get()); }
  // Matches the whole title, including the single "…" character. Callers use the result unchecked,
  // so a renamed menu entry crashes the test instead of failing an expectation.
  QAction* action(const QString& title) const {
    for (QAction* action : panel->menu()->actions()) {
      if (action->text() == title) return action;
    }
    return nullptr;
  }
  // Setting text from code does not emit editingFinished, which Qt sends on Return or loss of
  // focus, so the signal is sent by hand to commit the value.
  void type(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->setText(text);
    emit field->editingFinished();
  }

  // Declared before the panel so that it is destroyed after it, even without TearDown's explicit
  // resets.
  std::unique_ptr<VideoEditorModel> editor;
  std::unique_ptr<VideoEditorCaptionInspector> panel;
  // The choosers read these paths when they run, so a test sets them before triggering the action;
  // an empty optional plays a cancelled dialog.
  std::optional<QString> importPath;
  std::optional<QString> exportPath;
};

TEST_F(CaptionPanelTest, TheMenuImportsAndExportsThroughTheChosenFiles) {
  EXPECT_FALSE(shown(panel->navigatorText()));
  EXPECT_TRUE(action("Import SRT…")->isEnabled());
  EXPECT_FALSE(action("Export SRT…")->isEnabled());
  const auto feedback = editor->feedback();
  action("Import SRT…")->trigger();  // cancelled
  EXPECT_EQ(editor->feedback(), feedback);
  EXPECT_EQ(editor->undoDepth(), 0u);

  importPath = temporary.filePath("in.srt");
  QFile file(*importPath);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("1\n00:00:01,500 --> 00:00:03,000\nHello\n\n2\n00:00:04,000 --> 00:00:05,000\nThere\n");
  file.close();
  action("Import SRT…")->trigger();
  // The import finishes after trigger() has returned, so the event loop must run until the cues
  // arrive.
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor->captions().size() == 2; }, 30000));
  EXPECT_EQ(editor->feedback(), "Imported 2 captions.");
  EXPECT_TRUE(action("Export SRT…")->isEnabled());
  EXPECT_EQ(panel->navigatorText()->text(), "Cue 1 of 2");
  EXPECT_EQ(spoken(panel->navigatorText(), QAccessible::Value), "Hello, 1.500 → 3.000");
  EXPECT_EQ(spoken(panel->navigatorText(), QAccessible::Name), "Cue 1 of 2");
  EXPECT_TRUE(panel->burnSwitch()->isChecked());

  exportPath = temporary.filePath("out.srt");
  action("Export SRT…")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(*exportPath); }, 30000));
  QFile written(*exportPath);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  // Only the beginning is compared: the first cue whole and the second one's number.
  EXPECT_TRUE(written.readAll().startsWith("1\n00:00:01,500 --> 00:00:03,000\nHello\n\n2\n"));
}

TEST_F(CaptionPanelTest, TheNavigatorStepsAndItsArrowsStopAtTheEnds) {
  ASSERT_TRUE(editor->importCaptions(fiveCues()));
  editor->selectCaption(std::nullopt);
  EXPECT_EQ(panel->navigatorText()->text(), "Select caption");
  // With nothing selected both arrows work: stepping back enters at the last cue, 5 of 5, whose
  // start is 4 + 2 × 4 = 12, and the playhead goes there.
  EXPECT_TRUE(panel->previousButton()->isEnabled());
  EXPECT_TRUE(panel->nextButton()->isEnabled());
  EXPECT_TRUE(spoken(panel->navigatorText(), QAccessible::Value).isEmpty());
  EXPECT_TRUE(shown(panel->placeholder()));
  EXPECT_FALSE(shown(panel->textField()));
  panel->previousButton()->click();
  EXPECT_EQ(panel->navigatorText()->text(), "Cue 5 of 5");
  EXPECT_FALSE(panel->nextButton()->isEnabled());
  EXPECT_DOUBLE_EQ(editor->currentTime(), 12);
  // Two more steps back lead from cue 5 to cue 3, which starts at 4 + 2 × 2 = 8.
  panel->previousButton()->click();
  panel->previousButton()->click();
  EXPECT_EQ(panel->navigatorText()->text(), "Cue 3 of 5");
  EXPECT_EQ(panel->textField()->toPlainText(), "cue 3");
  EXPECT_EQ(panel->startField()->text(), "8.000");
}

TEST_F(CaptionPanelTest, TimingIsTypedInTheUsersFormatAndARefusalShowsTheStoredValue) {
  ASSERT_TRUE(editor->importCaptions(fiveCues()));
  editor->selectAdjacentCaption(1);  // from the first, cue 2: 6...7
  // Changed after the panel was built, so the field has to use the locale in force when it reads
  // and writes a number, not one remembered from construction.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  type(panel->startField(), "5,5");
  EXPECT_DOUBLE_EQ(editor->captions()[1].start, 5.5);
  EXPECT_EQ(panel->startField()->text(), "5,500");
  // Onto the cue before: refused, the old start back, the message shown.
  type(panel->startField(), "4,999");
  // The cue before ends at 5, so 4.999 would overlap it by a millisecond.
  EXPECT_DOUBLE_EQ(editor->captions()[1].start, 5.5);
  EXPECT_EQ(panel->startField()->text(), "5,500");
  EXPECT_TRUE(editor->feedback()->startsWith("Caption timing must stay"));
  type(panel->startField(), "5");  // touching the cue before
  EXPECT_DOUBLE_EQ(editor->captions()[1].start, 5);

  // Apply shifts by what it may (the first cue stops at 0), then reads 0.
  type(panel->offsetField(), "-10");
  panel->applyButton()->click();
  // The first cue starts at 4, so only 4 of the 10 seconds asked for are taken.
  EXPECT_DOUBLE_EQ(editor->captions()[0].start, 0);
  EXPECT_EQ(panel->offsetField()->text(), "0,000");
}

TEST_F(CaptionPanelTest, TypingMergesWithinAPauseAndBurnInAndDeleteAreStepsOfTheirOwn) {
  ASSERT_TRUE(editor->importCaptions(fiveCues()));
  const auto depth = editor->undoDepth();
  panel->textField()->setFocus();
  // Each change comes 0.3 seconds after the last and joins one undo step; "hey!" follows a full
  // second later and opens another, hence depth + 2.
  for (const char* text : {"h", "he", "hey"}) {
    clock->advance(0.3);
    panel->textField()->setPlainText(QString::fromLatin1(text));
  }
  clock->advance(1);
  panel->textField()->setPlainText("hey!");
  EXPECT_EQ(editor->undoDepth(), depth + 2);
  EXPECT_EQ(editor->captions()[0].text, "hey!");
  panel->textField()->setPlainText(QString(2500, u'x'));
  // Text past 2000 characters is cut in the model, and the field is set back to the cut text so
  // the two agree.
  EXPECT_EQ(editor->captions()[0].text.size(), 2000);
  EXPECT_EQ(panel->textField()->toPlainText().size(), 2000);

  panel->burnSwitch()->click();
  EXPECT_FALSE(editor->burnsCaptions());
  // One undo takes back the burn-in switch, and the checkbox follows the model without a click.
  editor->undo();
  EXPECT_TRUE(panel->burnSwitch()->isChecked());

  panel->deleteButton()->click();
  EXPECT_EQ(editor->captions().size(), 4u);
  EXPECT_TRUE(shown(panel->placeholder()));
  // Deleting leaves no cue selected, so each round must select one before the button has something
  // to delete.
  for (int i = 0; i < 4; ++i) {
    editor->selectAdjacentCaption(1);
    panel->deleteButton()->click();
  }
  EXPECT_TRUE(editor->captions().empty());
  EXPECT_FALSE(shown(panel->navigatorText()));
  EXPECT_FALSE(action("Export SRT…")->isEnabled());
}

}  // namespace

namespace {

// The header's menu shows the icon set's ellipsis, no text; the cue's text
// grows from two lines to five on its faint rounded ground, padded 7.
TEST_F(CaptionPanelTest, TheMenuIsASymbolAndTheTextGrowsFromTwoLinesToFive) {
  EXPECT_TRUE(panel->menuButton()->text().isEmpty());
  EXPECT_EQ(panel->menuButton()->leadingSymbol(), QStringLiteral("ellipsis"));
  ASSERT_TRUE(editor->importCaptions(fiveCues()));
  editor->selectCaption(editor->captions().front().id);
  QPlainTextEdit* text = panel->textField();
  QWidget* ground = text->parentWidget();
  ASSERT_TRUE(shown(text));
  // Measured from the field's own font, so the expected heights hold whatever font the machine
  // supplies.
  const int line = text->fontMetrics().lineSpacing();
  const std::pair<const char*, int> cases[] = {{"one", 2}, {"one\ntwo\nthree", 3}, {"1\n2\n3\n4\n5\n6\n7\n8", 5}};
  for (const auto& [typed, lines] : cases) {
    SCOPED_TRACE(typed);
    text->setPlainText(QString::fromLatin1(typed));
    // Lets pending layout work run before the heights are read.
    QCoreApplication::processEvents();
    // The 14 is the padding of 7 above and below; one line still gets the height of two, and eight
    // lines stop at five.
    EXPECT_EQ(ground->height(), lines * line + 14);
    EXPECT_EQ(text->geometry(), ground->rect().adjusted(7, 7, -7, -7));
  }
  // The ground: ink at 4 % inside rounded corners, the corner itself clear.
  QImage picture(ground->size(), QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, and the checks read alpha, so it has to start clear.
  picture.fill(Qt::transparent);
  // DrawChildren alone leaves out the window background, which would otherwise fill the corner
  // expected to be clear.
  ground->render(&picture, {}, {}, QWidget::DrawChildren);
  EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0);
  // Three pixels in lies within the 7 pixel padding, so this reads the ground and no text.
  EXPECT_NEAR(picture.pixelColor(3, ground->height() / 2).alphaF(), 0.04, 0.01);
}

// The SRT import's chooser says what choosing does in its message line and
// carries no title of its own.
TEST(VideoEditorCaptionChoosers, TheImportDialogSaysItReplacesTheCaptions) {
  QWidget parent;
  parent.show();
  // The task is kept because it stays unfinished while the dialog is open; its result is collected
  // after the rejection below.
  auto choosing = VideoEditorCaptionInspector::standardImportChooser()(&parent);
  ASSERT_TRUE(QTest::qWaitFor([] { return OrvantaTest::shownFileDialog() != nullptr; }, 10000));
  QFileDialog* dialog = OrvantaTest::shownFileDialog();
  const auto* note = dialog->findChild<QLabel*>(QStringLiteral("fileDialogMessage"));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text(),
            QStringLiteral("Import SRT subtitles. This replaces the current caption lane; Undo restores it."));
  EXPECT_FALSE(dialog->windowTitle().contains(QStringLiteral("SRT")));
  dialog->reject();
  EXPECT_FALSE(QCoro::waitFor(choosing).has_value());
  // Deferred deletions normally wait for an event loop; running them here clears them while the
  // parent still exists.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The timing row's separator is a dimmed arrow of text in the panel's font;
// the fields and the caption take its medium weight.
TEST_F(CaptionPanelTest, TheTimingRowIsSetInThePanelsMediumFont) {
  ASSERT_TRUE(editor->importCaptions(fiveCues()));
  editor->selectCaption(editor->captions().front().id);
  auto* arrow = panel->findChild<QLabel*>(QStringLiteral("captionTimingArrow"));
  ASSERT_TRUE(arrow);
  EXPECT_EQ(arrow->text(), QStringLiteral("→"));
  // No pixmap proves the arrow is drawn as text and not as a symbol picture.
  EXPECT_TRUE(arrow->pixmap().isNull());
  EXPECT_EQ(arrow->font(), fixedFont(9, QFont::Medium));
  // Dimming is checked as a lower alpha than the navigator's text, not as a fixed value.
  EXPECT_LT(arrow->palette().color(QPalette::WindowText).alphaF(),
            panel->navigatorText()->palette().color(QPalette::WindowText).alphaF());
  // The fields are found by object name, so renaming one in the panel fails here.
  for (const char* name : {"captionOffset", "captionStart", "captionEnd", "captionText"}) {
    auto* field = panel->findChild<QWidget*>(QString::fromLatin1(name));
    ASSERT_TRUE(field) << name;
    EXPECT_EQ(field->font(), fixedFont(9, QFont::Medium)) << name;
  }
}

}  // namespace

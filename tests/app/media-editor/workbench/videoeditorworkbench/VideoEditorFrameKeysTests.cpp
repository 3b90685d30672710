// The workbench's arrow keys and its message row: arrows are taken from any
// focused control of the active editor window except a text field, and only
// when the editor may step frames; the message row shows the feedback
// before the export's result, one line in the card's compact form.
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "app/media-editor/adjust/VideoEditorCompressionKnob.h"
#include "app/media-editor/workbench/VideoEditorExportFeedback.h"
#include "app/media-editor/workbench/VideoEditorFrameKeyboardHandler.h"
#include "app/kit/hover/ControlHover.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"

namespace {

using namespace Orvanta;

class FrameKeysTest : public OrvantaTest::ClipEditFixture {
 protected:
  std::unique_ptr<VideoEditorModel> editor;
  std::unique_ptr<QWidget> window;
  QSlider* slider = nullptr;
  QLineEdit* field = nullptr;

  void SetUp() override {
    editor = start();
    // The first build (of offline clips) settles; frames step only then.
    clock->advance(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isRebuilding(); }, 10'000));
    window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    slider = new QSlider(Qt::Horizontal, window.get());
    slider->setRange(0, 100);
    slider->setValue(50);
    field = new QLineEdit(QStringLiteral("caption"), window.get());
    column->addWidget(slider);
    column->addWidget(field);
    new VideoEditorFrameKeyboardHandler(*editor, window.get());
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  void TearDown() override {
    window.reset();
    editor.reset();
  }
};

TEST_F(FrameKeysTest, ArrowsStepFramesFromAFocusedSliderButNotFromATextField) {
  slider->setFocus();
  QTest::keyClick(slider, Qt::Key_Left);
  EXPECT_EQ(slider->value(), 50) << "the editor took the arrow";
  // With a modifier, in audio mode or without clips the control keeps it.
  QTest::keyClick(slider, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(slider->value(), 49);
  editor->setAudioMode(true);
  QTest::keyClick(slider, Qt::Key_Right);
  EXPECT_EQ(slider->value(), 50);
  editor->setAudioMode(false);

  field->setFocus();
  field->setCursorPosition(3);
  QTest::keyClick(field, Qt::Key_Left);
  EXPECT_EQ(field->cursorPosition(), 2) << "a text field keeps its arrows";
  auto* knob = new VideoEditorCompressionKnob(window.get());
  knob->show();
  knob->setFocus();
  QTest::keyClick(knob, Qt::Key_Right);
  EXPECT_EQ(knob->value(), VideoEditorCompression::gentle) << "the knob keeps its arrows";

  // While a menu is open the arrows are the menu's.
  clock->advance(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isRebuilding(); }, 10'000));
  slider->setFocus();
  QMenu menu;
  menu.addAction(QStringLiteral("Open"));
  menu.popup(window->mapToGlobal(QPoint(10, 10)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == &menu; }, 2000));
  QTest::keyClick(slider, Qt::Key_Right);
  EXPECT_EQ(slider->value(), 51) << "an arrow under an open menu stepped a frame";
  menu.close();
  slider->setValue(50);

  // Another window in front: nothing is taken from this one.
  slider->setFocus();
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  QTest::keyClick(slider, Qt::Key_Right);
  EXPECT_EQ(slider->value(), 51);
}

TEST_F(FrameKeysTest, TheMessageRowShowsFeedbackFirstAndOneLineWhenCompact) {
  // The seeded clips' files are missing: the editor says so.
  ASSERT_TRUE(editor->feedback());
  VideoEditorExportFeedback full(*editor, false, window.get());
  VideoEditorExportFeedback compact(*editor, true, window.get());
  window->layout()->addWidget(&full);
  window->layout()->addWidget(&compact);
  window->resize(300, 200);
  QCoreApplication::processEvents();
  EXPECT_TRUE(full.isVisibleTo(window.get()));
  EXPECT_EQ(full.messageLabel()->text(), *editor->feedback());
  EXPECT_EQ(full.messageLabel()->toolTip(), *editor->feedback());
  EXPECT_EQ(full.messageLabel()->textFormat(), Qt::PlainText);
  EXPECT_TRUE(compact.messageLabel()->text().endsWith(QChar(0x2026)) ||
              compact.messageLabel()->fontMetrics().horizontalAdvance(compact.messageLabel()->text()) <=
                  compact.messageLabel()->width())
      << "one line, cut at the end";
  EXPECT_FALSE(compact.messageLabel()->text().contains(QLatin1Char('\n')));
  EXPECT_TRUE(full.showInFilesButton()->isHidden()) << "no file was exported";
  EXPECT_TRUE(full.fileName()->isHidden());
  window->layout()->removeWidget(&full);
  window->layout()->removeWidget(&compact);
}

// A message past three lines was clipped mid-sentence with nothing to say
// so: the third line now ends in an ellipsis, and a short one stays whole.
TEST_F(FrameKeysTest, AMessagePastThreeLinesEndsItsThirdLineWithAnEllipsis) {
  VideoEditorExportFeedback full(*editor, false, window.get());
  window->layout()->addWidget(&full);
  window->resize(420, 200);
  const QString longText = QStringLiteral("Saved video projects could not be loaded: the data is not in the correct "
                                          "format. The original projects.json was preserved. Repair or move that "
                                          "archive and restart before saving new projects. projects.backup.json "
                                          "holds 1 readable project(s): Open Backup opens them.");
  editor->showFeedback(longText);
  QCoreApplication::processEvents();
  const QLabel* label = full.messageLabel();
  const QStringList lines = label->text().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 3) << label->text().toStdString();
  EXPECT_TRUE(lines.back().endsWith(QChar(0x2026))) << lines.back().toStdString();
  for (const QString& line : lines) {
    EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->contentsRect().width()) << line.toStdString();
  }
  EXPECT_EQ(label->toolTip(), longText) << "the whole message stays in the tooltip";
  editor->showFeedback(QStringLiteral("Clip copied."));
  QCoreApplication::processEvents();
  EXPECT_EQ(label->text(), QStringLiteral("Clip copied."));
  window->layout()->removeWidget(&full);
}

}  // namespace

// The message row after a real export of a small movie's sound: the result
// line, the exported file's name in the full row only, and Show in Files on
// that file in both forms; the header's progress while that export runs,
// to the pointer and to assistive tools.
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "app/media-editor/readouts/VideoEditorExportProgressBar.h"
#include "app/media-editor/workbench/VideoEditorExportFeedback.h"
#include "app/media-editor/workbench/VideoEditorWorkbenchHeader.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/model/AppModel.h"
#include "app/kit/hover/ControlHover.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"
#include "tests/app/support/MediaFixtures.h"

namespace {

using namespace Orvanta;

class ExportFeedbackTest : public OrvantaTest::ClipEditFixture {
 protected:
  // An editor over a one-second movie with sound, its timeline built.
  std::unique_ptr<VideoEditorModel> exportableEditor() {
    auto movie = media.make("movie.mp4", {"-f", "lavfi", "-i", "testsrc2=duration=1:size=160x90:rate=30", "-f", "lavfi",
                                          "-i", "sine=frequency=440:duration=1", "-c:v", "libx264", "-c:a", "aac",
                                          "-shortest"});
    EXPECT_TRUE(movie) << movie.error().toStdString();
    if (!movie) return nullptr;
    auto seed = project();
    seed.clips = {OrvantaTest::clipEditSavedClip(v1, VideoEditorMediaKind::video, 1)};
    seed.clips[0].sourcePath = *movie;
    seed.clips[0].includesAudio = true;
    // Whole: no peaks to read, and no save after them for the ManualClock to hold.
    seed.clips[0].waveformPeaks = std::vector<float>(180, 0.5f);
    auto editor = start(seed);
    editor->setExportWorkingFolder(std::filesystem::path(working.path().toStdString()));
    clock->advance(0.06);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !editor->isRebuilding() && editor->canExport(); }, 20000));
    return editor;
  }

  OrvantaTest::MediaFixtures media;
  QTemporaryDir output, working;
};

// Hovered while an export runs, the progress fades bar and percentage under
// the cancel mark; leaving restores them, and the export's end clears it.
TEST_F(ExportFeedbackTest, TheHoveredExportProgressFadesUnderTheCancelMark) {
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  auto editor = exportableEditor();
  ASSERT_TRUE(editor);
  QTemporaryDir settings;
  auto suite = UserDefaults::open(UserDefaults::standardSuiteName, settings.path().toStdString());
  ASSERT_TRUE(suite);
  auto app = std::make_unique<AppModel>(**suite);
  {
    int cancelAsked = 0;
    VideoEditorWorkbenchHeader header(*app, *editor, false, {.confirmCancelExport = [&] { ++cancelAsked; }});
    header.resize(900, 34);
    header.show();
    EXPECT_EQ(header.addButton()->leadingSymbol(), QStringLiteral("plus"));
    EXPECT_EQ(header.addButton()->text(), QStringLiteral("Add Media"));

    editor->exportTimeline(QUrl::fromLocalFile(QDir(output.path()).filePath(QStringLiteral("cut.m4a"))),
                           VideoEditorExportResolution::fullHD, true, std::nullopt, std::nullopt, false);
    ASSERT_TRUE(editor->isExporting());
    QWidget* progress = header.exportProgressControl();
    ASSERT_TRUE(progress->isVisible());
    EXPECT_EQ(header.exportReadoutOpacity(), 1);
    EXPECT_FALSE(header.showsCancelMark());
    // A button to assistive tools, its value the percentage the row shows;
    // the bar inside says nothing of its own.
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(progress);
    EXPECT_EQ(spoken->role(), QAccessible::Button);
    EXPECT_EQ(spoken->text(QAccessible::Name), QStringLiteral("Cancel export"));
    const QString shown = progress->findChild<QLabel*>(QStringLiteral("videoEditorExportPercent"))->text();
    EXPECT_EQ(spoken->text(QAccessible::Value), QStringLiteral("%1 percent complete").arg(shown.chopped(1)));
    EXPECT_TRUE(progress->accessibleDescription().isEmpty());
    auto* bar = progress->findChild<VideoEditorExportProgressBar*>();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(bar)->state().invisible);
    // Only a primary click, a key or the press action asks to cancel.
    QTest::mouseClick(progress, Qt::RightButton, {}, QPoint(40, 10));
    EXPECT_EQ(cancelAsked, 0);
    QTest::mouseClick(progress, Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(cancelAsked, 1);
    spoken->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(cancelAsked, 2);
    EXPECT_NE(progress->focusPolicy() & Qt::TabFocus, 0);
    QEvent left(QEvent::Leave);
    QApplication::sendEvent(progress, &left);
    QEnterEvent enter(QPointF(40, 10), QPointF(40, 10), progress->mapToGlobal(QPointF(40, 10)));
    QApplication::sendEvent(progress, &enter);
    EXPECT_DOUBLE_EQ(header.exportReadoutOpacity(), 0.28);
    EXPECT_TRUE(header.showsCancelMark());
    auto* percent = progress->findChild<QLabel*>(QStringLiteral("videoEditorExportPercent"));
    ASSERT_TRUE(percent);
    EXPECT_TRUE(percent->text().endsWith(u'%')) << "the percentage stays under the mark";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(progress, &leave);
    EXPECT_EQ(header.exportReadoutOpacity(), 1);
    EXPECT_FALSE(header.showsCancelMark());
    QApplication::sendEvent(progress, &enter);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isExporting(); }, 120000));
    EXPECT_FALSE(progress->isVisible());
    EXPECT_FALSE(header.showsCancelMark()) << "a following export starts without the mark";
  }
  editor.reset();
  app.reset();
}

TEST_F(ExportFeedbackTest, AfterAnExportTheRowNamesTheFileAndShowsItInFiles) {
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  auto editor = exportableEditor();
  ASSERT_TRUE(editor);

  QWidget window;
  VideoEditorExportFeedback full(*editor, false, &window), compact(*editor, true, &window);
  full.setGeometry(0, 0, 600, 40);
  compact.setGeometry(0, 50, 300, 20);
  QStringList revealed;
  full.reveal = compact.reveal = [&](const QString& path) { revealed << path; };
  window.show();

  const QString file = QDir(output.path()).filePath(QStringLiteral("Interview & Co.m4a"));
  editor->exportTimeline(QUrl::fromLocalFile(file), VideoEditorExportResolution::fullHD, true, std::nullopt,
                         std::nullopt, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isExporting(); }, 120000));
  ASSERT_TRUE(editor->lastExportURL()) << editor->feedback().value_or(QString()).toStdString();
  ASSERT_TRUE(VideoEditorExportFeedback::message(*editor));
  EXPECT_FALSE(full.isHidden());
  EXPECT_EQ(full.messageLabel()->text(), *VideoEditorExportFeedback::message(*editor));
  EXPECT_FALSE(full.fileName()->isHidden());
  EXPECT_EQ(full.fileName()->text(), QStringLiteral("Interview & Co.m4a"));
  EXPECT_EQ(full.fileName()->toolTip(), file);
  EXPECT_EQ(full.fileName()->textFormat(), Qt::PlainText);
  // The name follows the message, whole, and the space after it puts the
  // button at the row's end; a row without room for it cuts it in the middle.
  const auto laidOut = [&] {
    const QRect message = full.messageLabel()->geometry(), name = full.fileName()->geometry();
    return name.left() == message.right() + 1 + 8 && full.showInFilesButton()->geometry().right() == full.width() - 1 &&
           name.right() < full.showInFilesButton()->x();
  };
  EXPECT_TRUE(QTest::qWaitFor(laidOut, 2000));
  const QLabel* message = full.messageLabel();
  EXPECT_LE(message->width(), message->fontMetrics().horizontalAdvance(message->text()) + 1) << "the message takes no stretch";
  EXPECT_GT(full.showInFilesButton()->x() - full.fileName()->geometry().right(), 100) << "the space before the button does";
  const QString shortName = QStringLiteral("Interview & Co.m4a");
  full.resize(full.showInFilesButton()->width() + 8 + full.fontMetrics().horizontalAdvance(shortName) / 2, 40);
  EXPECT_TRUE(QTest::qWaitFor([&] { return full.fileName()->text().contains(QChar(0x2026)) && laidOut(); }, 2000))
      << full.fileName()->text().toStdString();
  EXPECT_TRUE(full.fileName()->text().startsWith(QLatin1Char('I')) && full.fileName()->text().endsWith(QLatin1Char('a')))
      << "cut in the middle";
  full.resize(600, 40);
  EXPECT_TRUE(compact.fileName()->isHidden()) << "the compact row leaves the name out";
  ASSERT_FALSE(compact.showInFilesButton()->isHidden());
  EXPECT_EQ(full.showInFilesButton()->leadingSymbol(), QStringLiteral("folder"));
  EXPECT_EQ(full.showInFilesButton()->toolTip(), file);
  QTest::mouseClick(full.showInFilesButton(), Qt::LeftButton);
  QTest::mouseClick(compact.showInFilesButton(), Qt::LeftButton);
  EXPECT_EQ(revealed, (QStringList{file, file}));
}

}  // namespace

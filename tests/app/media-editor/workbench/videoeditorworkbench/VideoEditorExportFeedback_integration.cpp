// The message row after a real export of a small movie's sound: the result
// line, the exported file's name in the full row only, and Show in Files on
// that file in both forms.
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "app/media-editor/workbench/VideoEditorExportFeedback.h"
#include "app/kit/ControlHover.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"
#include "tests/app/support/MediaFixtures.h"

namespace {

using namespace Orvanta;

class ExportFeedbackTest : public OrvantaTest::ClipEditFixture {
 protected:
  OrvantaTest::MediaFixtures media;
  QTemporaryDir output, working;
};

TEST_F(ExportFeedbackTest, AfterAnExportTheRowNamesTheFileAndShowsItInFiles) {
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  auto movie = media.make("movie.mp4", {"-f", "lavfi", "-i", "testsrc2=duration=1:size=160x90:rate=30", "-f", "lavfi",
                                        "-i", "sine=frequency=440:duration=1", "-c:v", "libx264", "-c:a", "aac",
                                        "-shortest"});
  ASSERT_TRUE(movie) << movie.error().toStdString();
  auto seed = project();
  seed.clips = {OrvantaTest::clipEditSavedClip(v1, VideoEditorMediaKind::video, 1)};
  seed.clips[0].sourcePath = *movie;
  seed.clips[0].includesAudio = true;
  seed.clips[0].waveformPeaks = std::vector<float>(90, 0.5f);
  auto editor = start(seed);
  editor->setExportWorkingFolder(std::filesystem::path(working.path().toStdString()));
  clock->advance(0.06);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isRebuilding() && editor->canExport(); }, 20000));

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
  EXPECT_TRUE(compact.fileName()->isHidden()) << "the compact row leaves the name out";
  ASSERT_FALSE(compact.showInFilesButton()->isHidden());
  EXPECT_EQ(full.showInFilesButton()->leadingSymbol(), QStringLiteral("folder"));
  EXPECT_EQ(full.showInFilesButton()->toolTip(), file);
  QTest::mouseClick(full.showInFilesButton(), Qt::LeftButton);
  QTest::mouseClick(compact.showInFilesButton(), Qt::LeftButton);
  EXPECT_EQ(revealed, (QStringList{file, file}));
}

}  // namespace

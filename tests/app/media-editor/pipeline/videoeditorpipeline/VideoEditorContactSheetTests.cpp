// The inspection sheet's canvas: frames fitted into their cells in time
// order, the strip's waveform bars across the audio's span and the beat
// lines inside the timeline only; written once, never over a file.
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

#include "app/media-editor/pipeline/VideoEditorContactSheet.h"
#include "tests/app/support/MediaFixtures.h"

namespace {

using namespace Orvanta;

// A frame of one opaque colour, so a single pixel probe on the sheet tells whether that frame, and
// which one, covers a spot.
QImage solid(QSize size, QColor color) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(color);
  return image;
}

// The probes at x 240 and 720 are the centres of the first two cells: the sheet is 1440 pixels
// wide and holds three 480-pixel cells in a row. Each frame keeps its shape inside its cell, so
// the 200 × 400 portrait covers x 720 but leaves x 520 bare.
TEST(VideoEditorInspectionSheet, FramesFillTheirCellsAboveTheStrip) {
  // A wide first frame, a portrait second one; cells 2…5 stay empty.
  const QImage sheet = drawVideoInspectionSheet({solid({720, 405}, Qt::red), solid({200, 400}, Qt::blue)}, {});
  ASSERT_EQ(sheet.size(), videoInspectionSheetSize);
  // The top right corner lies in the third cell, which gets no frame, so its colour serves as the
  // reference for bare canvas.
  const QColor background = sheet.pixelColor(1439, 0);
  EXPECT_EQ(sheet.pixelColor(240, 200), QColor(Qt::red));
  EXPECT_EQ(sheet.pixelColor(720, 200), QColor(Qt::blue));
  EXPECT_EQ(sheet.pixelColor(520, 200), background) << "the portrait frame is letterboxed in its cell";
  EXPECT_EQ(sheet.pixelColor(240, 600), background) << "the second row holds no frame";
  EXPECT_NE(sheet.pixelColor(720, 900), background) << "the strip is its own grey";
}

// Ten seconds over 1440 pixels are 144 pixels a second. The audio, from 5 s to 10 s, therefore
// begins at x 720: x 300 is before it and x 800 inside it. The beat at 2.5 s falls on x 360, while
// those at -1 s and 11 s would land at -144 and 1584, off the sheet.
TEST(VideoEditorInspectionSheet, TheStripDrawsTheAudioSpanAndOnlyBeatsInsideTheTimeline) {
  VideoEditorInspectionStrip strip;
  strip.timelineLength = 10;
  strip.audioStart = 5;
  strip.audioLength = 5;
  strip.waveformPeaks = {1, 1};
  strip.beatTimes = {-1, 2.5, 11};
  const QImage sheet = drawVideoInspectionSheet({solid({64, 36}, Qt::white)}, strip);
  // The same frame with an empty strip: comparing against it shows that nothing was drawn at a
  // point without fixing the strip's grey here.
  const QImage plain = drawVideoInspectionSheet({solid({64, 36}, Qt::white)}, {});
  const int middle = 990 - 90;
  EXPECT_EQ(sheet.pixelColor(300, middle), plain.pixelColor(300, middle)) << "no sound before the audio starts";
  EXPECT_GT(sheet.pixelColor(800, middle).blue(), sheet.pixelColor(800, middle).red()) << "a waveform bar";
  EXPECT_GT(sheet.pixelColor(360, 990 - 20).green(), 200) << "the beat at 2.5 s";
  int greenColumns = 0;
  // Scans a whole row near the strip's foot, so a stray beat line clamped to either edge would be
  // counted as well. The waveform bars must stay at 200 green or below in this row for the count
  // to mean beat lines alone.
  for (int x = 0; x < 1440; ++x) greenColumns += sheet.pixelColor(x, 990 - 20).green() > 200 ? 1 : 0;
  EXPECT_EQ(greenColumns, 2) << "one line, 2 pixels wide; the beats outside the timeline draw nothing";
}

TEST(VideoEditorInspectionSheet, ASourceSheetShowsTheFileItselfAtItsTimes) {
  OrvantaTest::MediaFixtures media;
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  // Red for a second, then blue; a still picture too.
  const auto movie = media.make(QStringLiteral("turn.mp4"),
                                {"-f", "lavfi", "-i", "color=red:size=1280x720:rate=30:duration=1", "-f", "lavfi", "-i",
                                 "color=blue:size=1280x720:rate=30:duration=1", "-filter_complex",
                                 "[0][1]concat=n=2:v=1", "-pix_fmt", "yuv420p"});
  ASSERT_TRUE(movie) << movie.error().toStdString();
  const auto still = media.make(QStringLiteral("still.png"), {"-f", "lavfi", "-i", "color=green:size=320x240",
                                                              "-frames:v", "1"});
  ASSERT_TRUE(still) << still.error().toStdString();
  const std::filesystem::path sheetFile = media.path(QStringLiteral("video-source-a.jpg")).toStdString();
  // The times are given out of order on purpose of the check: 1.9 s is in the blue half and 0.2 s
  // in the red one, so blue in the first cell proves the order is kept and not sorted.
  ASSERT_TRUE(renderSourceInspectionSheet(*movie, {1.9, 0.2}, 2, sheetFile));
  const QImage sheet(QString::fromStdString(sheetFile.string()));
  ASSERT_EQ(sheet.size(), videoInspectionSheetSize);
  // Thresholds instead of exact colours, because both the video encoding and the JPEG shift the
  // values a little.
  EXPECT_GT(sheet.pixelColor(240, 200).blue(), 200) << "the first cell is the time given first";
  EXPECT_GT(sheet.pixelColor(720, 200).red(), 200);
  // Masked to the permission bits, the file must be readable and writable by its owner alone
  // (0600).
  EXPECT_EQ(std::filesystem::status(sheetFile).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const std::filesystem::path stillSheet = media.path(QStringLiteral("video-source-b.jpg")).toStdString();
  ASSERT_TRUE(renderSourceInspectionSheet(*still, {0}, 5, stillSheet));
  // ffmpeg's "green" is 0x008000, a green of 128 and not 255, hence the lower threshold.
  EXPECT_GT(QImage(QString::fromStdString(stillSheet.string())).pixelColor(240, 200).green(), 100);
  EXPECT_FALSE(renderSourceInspectionSheet(*still, {0}, 5, stillSheet)) << "never over an existing sheet";
}

TEST(VideoEditorInspectionSheet, AnExistingFileIsNeverWrittenOver) {
  QTemporaryDir folder;
  const std::filesystem::path taken = folder.filePath(QStringLiteral("video-timeline-x.jpg")).toStdString();
  std::ofstream(taken) << "theirs";
  const std::filesystem::path linked = folder.filePath(QStringLiteral("linked.jpg")).toStdString();
  // The link dangles: its target does not exist. A check that follows links would take the path
  // for free, so the refusal has to come from the link itself.
  std::filesystem::create_symlink(folder.filePath(QStringLiteral("elsewhere.jpg")).toStdString(), linked);
  const QImage sheet = drawVideoInspectionSheet({solid({64, 36}, Qt::white)}, {});
  EXPECT_FALSE(writeVideoInspectionSheet(sheet, taken));
  EXPECT_FALSE(writeVideoInspectionSheet(sheet, linked));
  // Nothing may have been created through the link either.
  EXPECT_FALSE(std::filesystem::exists(folder.filePath(QStringLiteral("elsewhere.jpg")).toStdString()));
  std::ifstream in(taken);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "theirs");

  const std::filesystem::path fresh = folder.filePath(QStringLiteral("fresh.jpg")).toStdString();
  ASSERT_TRUE(writeVideoInspectionSheet(sheet, fresh));
  const QImage read(QString::fromStdString(fresh.string()));
  EXPECT_EQ(read.size(), videoInspectionSheetSize);
  EXPECT_EQ(std::filesystem::status(fresh).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace

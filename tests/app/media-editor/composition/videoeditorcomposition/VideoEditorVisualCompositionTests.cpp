// The preview's and export's video compositions: the crop frame of each
// aspect, the render size, the instructions past the last picture, a file
// without pictures keeping its span (later clips keep their looks on their
// own frames), and none for a timeline without video.
#include <gtest/gtest.h>

#include <cmath>

#include "app/media-editor/composition/VideoEditorVisualComposition.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "tests/app/support/MediaFixtures.h"

namespace {

using namespace Orvanta;

TEST(VideoEditorCropFrame, EachAspectFitsCentred) {
  const QRectF wide(0, 0, 1920, 1080);
  // The height limits the square, and the spare width is split evenly: (1920 - 1080) / 2 = 420.
  EXPECT_EQ(centeredAspectRect(wide, cropAspectRatio(VideoEditorCropAspect::square)), QRectF(420, 0, 1080, 1080));
  // The rectangle isn't rounded: 1080 × 9 / 16 = 607.5 wide, starting at 656.25. Whole, even sizes
  // belong to the render size.
  EXPECT_EQ(centeredAspectRect(wide, cropAspectRatio(VideoEditorCropAspect::vertical)), QRectF(656.25, 0, 607.5, 1080));
  // In an upright rectangle the width limits the wide aspect instead: 1080 × 9 / 21 = 462.857
  // high, centred at 960.
  const QRectF cinema = centeredAspectRect(QRectF(0, 0, 1080, 1920), cropAspectRatio(VideoEditorCropAspect::cinema));
  EXPECT_DOUBLE_EQ(cinema.width(), 1080);
  EXPECT_NEAR(cinema.height(), 462.857, 0.001);
  EXPECT_NEAR(cinema.center().y(), 960, 1e-9);
  const QRectF band = centeredAspectRect(wide, cropAspectRatio(VideoEditorCropAspect::cinema));
  EXPECT_DOUBLE_EQ(band.x(), 0);
  EXPECT_NEAR(band.y(), 128.571, 0.001);
  EXPECT_DOUBLE_EQ(band.width(), 1920);
  EXPECT_NEAR(band.height(), 822.857, 0.001);
  EXPECT_EQ(centeredAspectRect(wide, cropAspectRatio(VideoEditorCropAspect::widescreen)), wide);
  // Nothing to fit into, or no usable ratio: the rectangle as it was.
  for (const double ratio : {0.0, -1.0, std::nan("")}) EXPECT_EQ(centeredAspectRect(wide, ratio), wide) << ratio;
  EXPECT_EQ(centeredAspectRect(QRectF(0, 0, 0, 10), 1), QRectF(0, 0, 0, 10));
}

TEST(VideoEditorPreviewRenderSize, TheCanvasShrinksUntilItsCropFrameJustCoversTheScreensPixels) {
  const QSizeF hd(1920, 1080);
  const QRectF wide(0, 0, 1920, 1080), square(420, 0, 1080, 1080);
  struct Case {
    QRectF crop;
    std::optional<QSize> pixels;
    QSize expected;
  } cases[] = {
      {wide, QSize(960, 540), {960, 540}},
      {wide, QSize(1920, 1080), {1920, 1080}},
      {wide, QSize(3840, 2160), {1920, 1080}},  // never above the source
      {square, QSize(540, 540), {960, 540}},    // the square frame gets its 540 pixels
      {square, QSize(540, 300), {960, 540}},    // the larger need wins
      {wide, QSize(1, 1), {2, 2}},
      {wide, std::nullopt, {1920, 1080}},
      {wide, QSize(0, 540), {1920, 1080}},
      {QRectF(), QSize(960, 540), {1920, 1080}},
  };
  // One scale serves both sides, the larger of pixels over crop in width and height. The square
  // needing 540 × 300 gives 540 / 1080 = 0.5 against 0.28, so the canvas is 960 × 540. The result
  // never goes under 2 × 2, and a missing or empty size, or an empty crop, gives the full canvas.
  for (const auto& c : cases) {
    EXPECT_EQ(previewRenderSize(hd, c.crop, c.pixels), c.expected)
        << c.crop.width() << " " << (c.pixels ? c.pixels->width() : -1);
  }
}

// Here the movie has pictures only and the tone sound only, so the tone can stand on a video track
// as a file without pictures.
class VisualCompositionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ORVANTA_REQUIRE_MEDIA_TOOLS(media);
    auto made = media.make("movie.mp4", {"-f", "lavfi", "-i", "testsrc2=duration=2:size=160x90:rate=30", "-c:v",
                                         "libx264"});
    ASSERT_TRUE(made) << made.error().toStdString();
    movie = *made;
    auto tone = media.make("tone.wav", {"-f", "lavfi", "-i", "sine=frequency=440:duration=2"});
    ASSERT_TRUE(tone) << tone.error().toStdString();
    sound = *tone;
  }

  // The clip says it is video whatever the path holds; that a file has no pictures is learnt only
  // from the file. Each clip plays two seconds at normal speed.
  VideoEditorClip clip(const QString& path, const QUuid& track, std::optional<double> start) const {
    VideoEditorClip made;
    made.id = QUuid::createUuid();
    made.trackID = track;
    made.kind = VideoEditorMediaKind::video;
    made.url = QUrl::fromLocalFile(path);
    made.timelineStart = start;
    made.timeMap.segments = {{0, 2, 0, 2}};
    made.color = neutralColor();
    return made;
  }

  OrvantaTest::MediaFixtures media;
  QString movie, sound;
};

TEST_F(VisualCompositionTest, InstructionsSizesAndTheCursorOverAFileWithoutPictures) {
  const VideoEditorTrack video{QUuid::createUuid(), VideoEditorMediaKind::video, "V1", {}, {}, {}};
  VideoEditorVisualRequest request;
  request.tracks = {video};
  // A file without pictures first: the movie after it starts at 2 s.
  request.clips = {clip(sound, video.id, 0), clip(movie, video.id, std::nullopt)};
  // The clips cover 0 to 2 and 2 to 4, so a length of 14 leaves ten seconds after the last
  // picture.
  request.duration = MediaTime::fromSeconds(14);
  request.cropAspect = VideoEditorCropAspect::square;
  auto preview = QCoro::waitFor(makeVideoComposition(request));
  ASSERT_TRUE(preview) << preview.error().description().toStdString();
  // The result has two layers: the outer one fails on an error, the inner one is empty when there
  // is nothing to show.
  ASSERT_TRUE(preview->has_value());
  EXPECT_EQ((*preview)->renderSize, QSize(160, 90)) << "the preview renders the whole source";
  EXPECT_EQ((*preview)->frameDuration, (MediaTime{1, 30}));
  ASSERT_EQ((*preview)->instructions.size(), 2u) << "sound runs 10 s past the last picture";
  // The first instruction begins at zero, over the span without pictures too; such a gap doesn't
  // split it. The second covers 4 to 14 and names no layer.
  EXPECT_EQ((*preview)->instructions[0].timeRange, (MediaTimeRange{MediaTime{}, MediaTime::fromSeconds(4)}));
  EXPECT_EQ((*preview)->instructions[0].layerTrackIDs, std::vector<int>{100});
  EXPECT_TRUE((*preview)->instructions[1].layerTrackIDs.empty());

  // The aspect was square during the preview as well but had no effect there; this flag is what
  // makes the crop count. The largest square in 160 × 90 is 90 × 90.
  request.applyingCrop = true;
  // Now the length ends with the last picture, so the instruction without layers is no longer
  // needed.
  request.duration = MediaTime::fromSeconds(4);
  auto exported = QCoro::waitFor(makeVideoComposition(request));
  ASSERT_TRUE(exported && exported->has_value());
  EXPECT_EQ((*exported)->renderSize, QSize(90, 90)) << "the square crop frame at its own size";
  EXPECT_EQ((*exported)->instructions.size(), 1u);

  // A given output size is used as it is, even though its shape doesn't match the square aspect
  // still set in the request.
  request.outputSize = QSize(606, 1080);
  exported = QCoro::waitFor(makeVideoComposition(request));
  ASSERT_TRUE(exported && exported->has_value());
  EXPECT_EQ((*exported)->renderSize, QSize(606, 1080));

  // The video track stays in the request, so it is the lack of clips, not of tracks, that gives no
  // composition. This is a success with an empty value, not an error.
  request.clips = {};
  auto none = QCoro::waitFor(makeVideoComposition(request));
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value()) << "no video clip, no video composition";
}

}  // namespace

// The pictures of compositions of ffmpeg-made colour clips: which clip shows
// when, empty time, the frame grid, turning and fitting, and compositors.
#include <gtest/gtest.h>

#include <QColor>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include "app/platform/media/MediaCompositionFrames.h"
#include "tests/app/platform/media/mediacompose/ComposeMedia.h"

namespace {

using namespace Orvanta;

// Renders frames from compositions of small generated clips and checks pixels, times and sizes.
// The fixture makes the clips once for the suite, place puts them on a track, and
// MediaCompositionFrames is then asked for frames at chosen seconds. Without a compositor the
// tests read the drawn picture through framesColourAt. With FramesRecordingCompositor they read
// what the renderer passed in and check how it treats the image or error handed back.
MediaTime framesSeconds(double seconds) { return MediaTime::fromSeconds(seconds); }
MediaTimeRange framesRange(double start, double duration) { return {framesSeconds(start), framesSeconds(duration)}; }

enum class FramesColour { red, blue, black, other };

// The limits leave room for the colour shift of lossy video. A mixed or half-dark pixel falls
// between them and counts as other, so a blend cannot pass for one of the plain colours.
FramesColour framesColourAt(const QImage& image, int x, int y) {
  const QColor colour = image.pixelColor(x, y);
  if (colour.red() > 200 && colour.green() < 60 && colour.blue() < 60) return FramesColour::red;
  if (colour.blue() > 200 && colour.red() < 60 && colour.green() < 60) return FramesColour::blue;
  if (colour.red() < 20 && colour.green() < 20 && colour.blue() < 20) return FramesColour::black;
  return FramesColour::other;
}

// Records what the renderer hands it and paints a flat colour.
class FramesRecordingCompositor : public MediaVideoCompositor {
 public:
  std::expected<QImage, MediaError> render(const MediaVideoCompositionRequest& request) override {
    // The lock covers the recording here. The tests read the vectors without it, which holds
    // because they do so after frame has returned or the reading thread has been joined.
    std::lock_guard lock(mutex);
    threads.push_back(std::this_thread::get_id());
    // The cast throws unless the payload holds an int, so an instruction used with this compositor
    // must carry one. A request without an instruction is recorded as -1.
    requests.push_back({request.compositionTime, request.renderSize, request.sourceFrames,
                        request.instruction ? std::any_cast<int>(request.instruction->payload) : -1});
    // The request is recorded before the failure, so a failing call leaves its entry too.
    if (fails) return std::unexpected(MediaError{MediaErrorKind::featureUnsupported, QStringLiteral("no look")});
    // Deliberately another size and format: the renderer makes it fit.
    QImage image(request.renderSize / 2, QImage::Format_RGB32);
    image.fill(Qt::green);
    return image;
  }

  // Holds its own copies, since the request is passed by reference and the tests look at it after
  // the call.
  struct Seen {
    MediaTime time;
    QSize renderSize;
    std::map<int, MediaSourceFrame> sourceFrames;
    int payload;
  };
  std::mutex mutex;
  std::vector<std::thread::id> threads;
  std::vector<Seen> requests;
  // Has to be set before the frame is asked for, as render reads it on each call.
  bool fails = false;
};

// The clips are static and shared by the tests, which treat them as read-only; a test that needs a
// changed asset copies it first.
class MediaCompositionFramesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    media_ = std::make_unique<OrvantaTest::MediaFixtures>();
    // Leaves the clips null when the tools are not there, which is why SetUp looks at the tools
    // before it looks at the clips.
    if (!media_->available()) return;
    const auto clip = [](const QString& name, const QString& source) {
      return OrvantaTest::composeMadeAsset(*media_, name,
                                           {"-f", "lavfi", "-i", source, "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    };
    red_ = clip(QStringLiteral("red.mp4"), QStringLiteral("color=c=red:size=160x120:rate=25:duration=2"));
    blue_ = clip(QStringLiteral("blue.mp4"), QStringLiteral("color=c=blue:size=160x120:rate=25:duration=2"));
    // Red on the left half, blue on the right.
    halves_ = clip(QStringLiteral("halves.mp4"),
                   QStringLiteral("color=c=red:size=160x120:rate=25:duration=1,"
                                  "drawbox=x=80:y=0:w=80:h=120:color=blue:t=fill"));
  }
  // Releases the clips first and the fixture that made them last. Being static, they would
  // otherwise live until the program ends.
  static void TearDownTestSuite() {
    red_.reset();
    blue_.reset();
    halves_.reset();
    media_.reset();
  }
  void SetUp() override {
    ORVANTA_REQUIRE_MEDIA_TOOLS(*media_);
    // The tests dereference the clips without checking, so a clip that could not be made has to
    // stop them here.
    ASSERT_TRUE(red_ && blue_ && halves_);
  }

  // Takes the asset's first video stream, which must exist because the pointer is not checked. A
  // failed ASSERT returns from this helper only, and the calling test goes on.
  static void place(MediaComposition& composition, int trackID, const MediaAsset& asset, MediaTimeRange source,
                    double at) {
    ASSERT_TRUE(composition.insertTimeRange(trackID, asset, asset.firstTrack(MediaTrackKind::video)->streamIndex,
                                            source, framesSeconds(at)));
  }
  // Red 0–1 s, empty 1–1.5 s, blue 1.5–2.5 s.
  static MediaComposition redGapBlue() {
    MediaComposition composition;
    composition.addTrack(MediaTrackKind::video, 1);
    place(composition, 1, *red_, framesRange(0, 1), 0);
    // The track ends at 1 s, so inserting at 1.5 s is what creates the half second of empty time.
    place(composition, 1, *blue_, framesRange(0, 1), 1.5);
    return composition;
  }

  static inline std::unique_ptr<OrvantaTest::MediaFixtures> media_;
  static inline std::unique_ptr<MediaAsset> red_, blue_, halves_;
};

TEST_F(MediaCompositionFramesTest, ShowsEachClipInItsTimeAndBlackInEmptyTime) {
  // With no video composition the size and the frame duration come from the clips: 160×120, and
  // 0.04 s for 25 frames a second.
  MediaCompositionFrames frames(redGapBlue(), std::nullopt);
  EXPECT_EQ(frames.renderSize(), QSize(160, 120));
  EXPECT_EQ(frames.frameDuration(), framesSeconds(0.04));
  EXPECT_EQ(frames.duration(), framesSeconds(2.5));
  // In order, backwards, and a jump forward; 1.5 s snaps down to 1.48 s, still empty.
  const std::vector<std::pair<double, FramesColour>> expected{
      {0, FramesColour::red},     {0.5, FramesColour::red},  {1.2, FramesColour::black},  {1.5, FramesColour::black},
      {1.52, FramesColour::blue},
      {2.49, FramesColour::blue}, {0.9, FramesColour::red}, {2.0, FramesColour::blue},  {1.0, FramesColour::black},
      // The end and past it show the last frame.
      {2.5, FramesColour::blue},  {9, FramesColour::blue}};
  // One renderer serves the whole list, so a frame must not depend on which one was read before
  // it.
  for (const auto& [seconds, colour] : expected) {
    auto frame = frames.frame(framesSeconds(seconds));
    ASSERT_TRUE(frame) << seconds << ": " << frame.error().description().toStdString();
    EXPECT_EQ(frame->image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(frame->image.size(), QSize(160, 120));
    EXPECT_EQ(framesColourAt(frame->image, 80, 60), colour) << seconds;
    EXPECT_EQ(frame->duration, framesSeconds(0.04));
  }
}

TEST_F(MediaCompositionFramesTest, SnapsToTheFrameGridAndTakesTheFrameShownAtTheSourceTime) {
  // The red clip's 0.5–1.5 s at 0; the compositor reports the source frames' times.
  MediaComposition composition;
  composition.addTrack(MediaTrackKind::video, 1);
  place(composition, 1, *red_, framesRange(0.5, 1), 0);
  auto compositor = std::make_shared<FramesRecordingCompositor>();
  MediaVideoComposition video;
  video.renderSize = QSize(64, 48);
  // The grid is coarser than the clip's own 0.04 s, so a grid time and the source frame shown at
  // it can be told apart.
  video.frameDuration = framesSeconds(0.1);
  video.instructions = {{framesRange(0, 1), {1}, 7}};
  video.compositor = compositor;
  MediaCompositionFrames frames(composition, video);
  // 0.3 already lies on the grid and must stay there; a rounding error in the division would drop
  // it to 0.2.
  const std::vector<std::pair<double, double>> times{{0.25, 0.2}, {0.0, 0.0}, {0.61, 0.6}, {0.99, 0.9}, {0.3, 0.3}};
  for (const auto& [asked, grid] : times) {
    auto frame = frames.frame(framesSeconds(asked));
    ASSERT_TRUE(frame) << frame.error().description().toStdString();
    EXPECT_EQ(frame->time, framesSeconds(grid)) << asked;
    const auto& seen = compositor->requests.back();
    EXPECT_EQ(seen.time, framesSeconds(grid));
    ASSERT_EQ(seen.sourceFrames.count(1), 1u) << asked;
    // A 25 fps source: the last frame that starts at or before 0.5 s + grid time.
    const double shown = std::floor((0.5 + grid) / 0.04 + 1e-9) * 0.04;
    EXPECT_NEAR(seen.sourceFrames.at(1).sourceTime.seconds(), shown, 1e-3) << asked;
  }
  // A frame duration over a coarse timescale still snaps down, never to the nearest frame.
  video.frameDuration = MediaTime{1, 25};
  MediaCompositionFrames coarse(composition, video);
  // The second number counts frames of 1/25 s. 0.079 s is 1.975 frames, which rounding would make
  // 2 and snapping down makes 1.
  for (const auto& [asked, grid] : std::vector<std::pair<double, std::int64_t>>{{0.03, 0}, {0.05, 1}, {0.079, 1}}) {
    auto frame = coarse.frame(framesSeconds(asked));
    ASSERT_TRUE(frame) << frame.error().description().toStdString();
    EXPECT_EQ(frame->time, (MediaTime{grid, 25})) << asked;
  }
}

TEST_F(MediaCompositionFramesTest, DefaultDrawingTurnsByTheTrackTransformAndFitsOnBlack) {
  MediaComposition composition;
  MediaCompositionTrack& track = composition.addTrack(MediaTrackKind::video, 1);
  place(composition, 1, *halves_, framesRange(0, 1), 0);
  // A quarter turn clockwise: the right half (blue) ends at the bottom.
  track.preferredTransform = QTransform(0, 1, -1, 0, 120, 0);
  // Both the track and the segment carry a transform, and segments on one track may differ, so the
  // two are set together to keep them in step.
  track.segments.at(0).sourceTransform = track.preferredTransform;
  {
    MediaCompositionFrames upright(composition, std::nullopt);
    // The size is that of the turned picture: 160×120 becomes 120×160.
    EXPECT_EQ(upright.renderSize(), QSize(120, 160));
    auto frame = upright.frame(framesSeconds(0.5));
    ASSERT_TRUE(frame) << frame.error().description().toStdString();
    EXPECT_EQ(framesColourAt(frame->image, 60, 20), FramesColour::red);
    EXPECT_EQ(framesColourAt(frame->image, 60, 140), FramesColour::blue);
  }
  // Fitted into a square: 120×160 becomes 240×320 centred, black beside it.
  MediaVideoComposition video;
  // The picture is doubled to fill the height, leaving 320 - 240 = 80 pixels, 40 on each side. The
  // samples at x = 20 and x = 300 lie in the middle of those bars.
  video.renderSize = QSize(320, 320);
  video.instructions = {{framesRange(0, 1), {1}, {}}};
  MediaCompositionFrames fitted(composition, video);
  auto frame = fitted.frame(framesSeconds(0.5));
  ASSERT_TRUE(frame) << frame.error().description().toStdString();
  EXPECT_EQ(frame->image.size(), QSize(320, 320));
  EXPECT_EQ(framesColourAt(frame->image, 20, 160), FramesColour::black);
  EXPECT_EQ(framesColourAt(frame->image, 300, 160), FramesColour::black);
  EXPECT_EQ(framesColourAt(frame->image, 160, 60), FramesColour::red);
  EXPECT_EQ(framesColourAt(frame->image, 160, 260), FramesColour::blue);
}

// A landscape clip, then the same picture held as a phone holds it (a
// display matrix of a quarter turn), on one track: each is turned by its
// own matrix, whichever was inserted last.
TEST_F(MediaCompositionFramesTest, ClipsOnOneTrackAreEachTurnedByTheirOwnMatrix) {
  // The stream is copied without encoding it again, so the stored picture stays the same and only
  // the turn noted in the file differs.
  const auto turned = OrvantaTest::composeMadeAsset(
      *media_, QStringLiteral("halves-turned.mov"),
      {"-i", halves_->path, "-c", "copy", "-metadata:s:v:0", "rotate=90"});
  ASSERT_TRUE(turned);
  // Without this check a file that lost its turn would make the second clip another landscape one,
  // and the failure would seem to lie in the drawing.
  ASSERT_FALSE(turned->firstTrack(MediaTrackKind::video)->preferredTransform.isIdentity());
  MediaComposition composition;
  composition.addTrack(MediaTrackKind::video, 1);
  place(composition, 1, *halves_, framesRange(0, 1), 0);
  place(composition, 1, *turned, framesRange(0, 1), 1);
  MediaVideoComposition video;
  video.renderSize = QSize(320, 320);
  video.instructions = {{framesRange(0, 2), {1}, {}}};
  MediaCompositionFrames frames(composition, video);
  auto landscape = frames.frame(framesSeconds(0.5));
  ASSERT_TRUE(landscape) << landscape.error().description().toStdString();
  // 320×240 between bars above and below, red left of blue.
  EXPECT_EQ(framesColourAt(landscape->image, 160, 10), FramesColour::black);
  EXPECT_EQ(framesColourAt(landscape->image, 80, 160), FramesColour::red);
  EXPECT_EQ(framesColourAt(landscape->image, 240, 160), FramesColour::blue);
  auto portrait = frames.frame(framesSeconds(1.5));
  ASSERT_TRUE(portrait) << portrait.error().description().toStdString();
  // 240×320 between bars left and right, the halves one above the other.
  EXPECT_EQ(framesColourAt(portrait->image, 10, 160), FramesColour::black);
  // Either order passes: the test settles that the clip is turned, not in which direction.
  const FramesColour top = framesColourAt(portrait->image, 160, 80);
  const FramesColour bottom = framesColourAt(portrait->image, 160, 240);
  EXPECT_TRUE((top == FramesColour::red && bottom == FramesColour::blue) ||
              (top == FramesColour::blue && bottom == FramesColour::red));
}

TEST_F(MediaCompositionFramesTest, TheTopmostLayerShowsWithoutACompositor) {
  MediaComposition composition;
  composition.addTrack(MediaTrackKind::video, 1);
  composition.addTrack(MediaTrackKind::video, 2);
  place(composition, 1, *red_, framesRange(0, 2), 0);
  // The upper clip is shorter by a second, so one composition shows both the covering and what
  // appears once the cover ends.
  place(composition, 2, *blue_, framesRange(0, 1), 0);
  MediaCompositionFrames frames(composition, std::nullopt);
  // Blue on top while it lasts, then the red beneath.
  for (const auto& [seconds, colour] :
       std::vector<std::pair<double, FramesColour>>{{0.5, FramesColour::blue}, {1.5, FramesColour::red}}) {
    auto frame = frames.frame(framesSeconds(seconds));
    ASSERT_TRUE(frame) << frame.error().description().toStdString();
    EXPECT_EQ(framesColourAt(frame->image, 80, 60), colour) << seconds;
  }
}

TEST_F(MediaCompositionFramesTest, TheCompositorRunsOnTheReadingThreadWithTheLayersInForce) {
  MediaComposition composition = redGapBlue();
  auto compositor = std::make_shared<FramesRecordingCompositor>();
  MediaVideoComposition video;
  // The compositor answers with half this size, 50×40, in another format. The checks on the
  // results show that the caller still gets 100×80, premultiplied.
  video.renderSize = QSize(100, 80);
  video.frameDuration = framesSeconds(0.04);
  // The instructions change exactly where blue begins, and their payloads 1 and 2 tell which one
  // was in force for a request.
  video.instructions = {{framesRange(0, 1.5), {1}, 1}, {framesRange(1.5, 1), {1}, 2}};
  video.compositor = compositor;
  MediaCompositionFrames frames(composition, video);
  std::vector<std::expected<MediaVideoFrame, MediaError>> results;
  std::thread::id readingThread;
  std::thread reader([&] {
    readingThread = std::this_thread::get_id();
    // One time in red, one in the gap and one in blue; the recorded requests are indexed in this
    // order.
    for (const double seconds : {0.5, 1.2, 2.0}) results.push_back(frames.frame(framesSeconds(seconds)));
  });
  // The join must come before the results and the thread ID are read, since the other thread
  // writes them without a lock.
  reader.join();
  ASSERT_EQ(results.size(), 3u);
  for (const auto& result : results) {
    ASSERT_TRUE(result) << result.error().description().toStdString();
    EXPECT_EQ(result->image.size(), QSize(100, 80));
    EXPECT_EQ(result->image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(result->image.pixelColor(50, 40), QColor(Qt::green));
  }
  ASSERT_EQ(compositor->requests.size(), 3u);
  // Holds only if the renderer calls the compositor directly and does not hand the work to a
  // thread of its own.
  for (const auto& thread : compositor->threads) EXPECT_EQ(thread, readingThread);
  EXPECT_EQ(compositor->requests[0].payload, 1);
  EXPECT_EQ(compositor->requests[2].payload, 2);
  EXPECT_EQ(compositor->requests[0].renderSize, QSize(100, 80));
  // Empty time: the track is absent from the request.
  EXPECT_EQ(compositor->requests[0].sourceFrames.count(1), 1u);
  EXPECT_EQ(compositor->requests[1].sourceFrames.count(1), 0u);
  EXPECT_EQ(compositor->requests[2].sourceFrames.count(1), 1u);
  // The compositor gets the source frame at the clip's own size, not scaled to the 100×80 being
  // rendered, so fitting it is the compositor's task.
  EXPECT_EQ(compositor->requests[2].sourceFrames.at(1).image.size(), QSize(160, 120));
}

TEST_F(MediaCompositionFramesTest, FailuresAndCancellationReachTheCaller) {
  auto compositor = std::make_shared<FramesRecordingCompositor>();
  compositor->fails = true;
  MediaVideoComposition video;
  video.instructions = {{framesRange(0, 3), {1}, 0}};
  video.compositor = compositor;
  MediaCompositionFrames failing(redGapBlue(), video);
  auto failed = failing.frame(framesSeconds(0.5));
  ASSERT_FALSE(failed);
  // The detail text shows that the compositor's own error arrives, not a general one put in its
  // place.
  EXPECT_EQ(failed.error().detail, QStringLiteral("no look"));

  MediaCompositionFrames frames(redGapBlue(), std::nullopt);
  // Set before the call, so the outcome does not depend on timing.
  std::atomic<bool> cancelled{true};
  auto stopped = frames.frame(framesSeconds(0.5), &cancelled);
  ASSERT_FALSE(stopped);
  EXPECT_TRUE(stopped.error().isCancellation());
  cancelled = false;
  // The same renderer and the same flag are used again: a cancelled read must not leave the
  // renderer unable to deliver the frame later.
  EXPECT_TRUE(frames.frame(framesSeconds(0.5), &cancelled));

  // A source gone since it was placed: its frames fail, empty time still draws.
  MediaAsset gone = *red_;
  gone.path = media_->path(QStringLiteral("gone.mp4"));
  MediaComposition missing;
  missing.addTrack(MediaTrackKind::video, 1);
  // Placing works without the file, because an insert goes by what the asset says about its
  // streams. Placed at 1 s, the clip leaves 0–1 s empty, and that part needs no source to draw.
  place(missing, 1, gone, framesRange(0, 1), 1);
  MediaCompositionFrames unreadable(missing, std::nullopt);
  EXPECT_FALSE(unreadable.frame(framesSeconds(1.5)));
  EXPECT_TRUE(unreadable.frame(framesSeconds(0.5)));
}

}  // namespace

// The frame renderer at 160×90 against golden pictures (a mismatch writes
// NAME.actual.png beside the golden): the fit with its bars, orientation,
// crop zoom and pan, opacity over a lower track, fades, a look and a grade
// (the bars stay black), a title and a burned caption; and the rules the
// pictures rest on: fade alphas, the pan's bound, layer order, captions.
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

#include "TestPaths.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/pipeline/VideoEditorStillFrames.h"
#include "app/media-editor/rendering/VideoEditorFrameRenderer.h"
#include "app/support/ImageGolden.h"

namespace {

using namespace Orvanta;

// The canvas, the crop rectangle and the output all share this size in render(), so a canvas point
// is one output pixel unless a test changes the inputs.
const QSize frameSize(160, 90);

// A 4:3 card: red, green, blue and white quarters, so turns and mirrors show.
QImage quarters() {
  // At 120 by 90 the card fits the 160 by 90 frame at full height without scaling. It covers x 20
  // to 140 and leaves a 20-pixel bar on each side; the sample points below rely on that.
  QImage image(120, 90, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  painter.fillRect(0, 0, 60, 45, QColor(220, 40, 40));
  painter.fillRect(60, 0, 60, 45, QColor(40, 200, 60));
  painter.fillRect(0, 45, 60, 45, QColor(40, 60, 220));
  painter.fillRect(60, 45, 60, 45, QColor(235, 235, 235));
  return image;
}

QImage grey() {
  QImage image(frameSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(128, 128, 128));
  return image;
}

// The track number decides what the segment shows, because render() answers 100 with the card and
// 110 with the grey backdrop. The default span of 0 to 10 s contains the time of 1 s that most
// tests draw at.
VideoEditorVisualSegment segment(int track, double start = 0, double end = 10) {
  VideoEditorVisualSegment made;
  made.clipID = QUuid::createUuid();
  made.start = start;
  made.end = end;
  made.sourceTrackID = track;
  made.picture.color = neutralColor();
  return made;
}

// Draws one frame from the given segments. The shape callback runs after the defaults and the
// segments are set, so it can override any input before the inputs are moved into the renderer.
QImage render(std::vector<VideoEditorVisualSegment> segments, double time,
              const std::function<void(VideoEditorFrameRendererInputs&)>& shape = {}) {
  VideoEditorFrameRendererInputs inputs;
  inputs.outputSize = frameSize;
  inputs.canvasSize = frameSize;
  inputs.cropRect = QRectF(0, 0, 160, 90);
  inputs.segments = std::move(segments);
  // An empty std::function would throw when called, so the default argument has to be tested
  // first.
  if (shape) shape(inputs);
  VideoEditorFrameRenderer renderer(std::move(inputs));
  // The source callback captures these by reference, so they must live until render() returns.
  const QImage card = quarters(), backdrop = grey();
  return renderer.render(time, [&](int track) -> std::optional<VideoEditorSourcePicture> {
    if (track == 100) return VideoEditorSourcePicture{card, QTransform()};
    if (track == 110) return VideoEditorSourcePicture{backdrop, QTransform()};
    return std::nullopt;
  });
}

QString golden(const char* name) {
  return QStringLiteral(ORVANTA_SOURCE_DIR "/tests/app/media-editor/rendering/videoeditorrendering/goldens/%1.png")
      .arg(QLatin1String(name));
}

TEST(VideoEditorFrameRenderer, PicturesMatchTheirGoldens) {
  struct Case {
    const char* name;
    std::function<std::vector<VideoEditorVisualSegment>()> segments;
    double time = 1;
    std::function<void(VideoEditorFrameRendererInputs&)> shape = {};
  };
  // Segments and input changes are stored as functions, so each case builds its own when the loop
  // reaches it. A case without a time is drawn at 1 s.
  const Case cases[] = {
      {"fit", [] { return std::vector{segment(100)}; }},
      {"orientation",
       [] {
         auto turned = segment(100);
         turned.orientation = {1, true};
         return std::vector{turned};
       }},
      {"crop",
       [] {
         auto zoomed = segment(100);
         zoomed.cropScale = 2;
         zoomed.cropOffset = {0.9, -0.9};  // drawn at the bound, (0.5, -0.5)
         return std::vector{zoomed};
       }},
      {"opacity",
       [] {
         auto top = segment(100);
         top.opacity = 0.5;
         // The card comes first and therefore lies over the grey; the other way round, the opaque
         // backdrop would hide the blend.
         return std::vector{top, segment(110)};
       }},
      {"fade",
       [] {
         auto fading = segment(100, 0.75, 10);
         fading.fadeIn = 1;  // 0.25 s in
         return std::vector{fading, segment(110)};
       }},
      {"look",
       [] {
         auto graded = segment(100);
         graded.picture.exposure = 1;
         graded.picture.saturation = 0.3;
         graded.picture.color.contrast = 1.3;
         graded.picture.color.neutralBlue = 1.5;
         return std::vector{graded};
       }},
      {"title",
       [] { return std::vector{segment(100)}; }, 1,
       [](VideoEditorFrameRendererInputs& inputs) {
         VideoEditorTextClip title;
         title.id = QUuid::createUuid();
         title.text = QStringLiteral("Hello");
         // The title runs from 0 to 5 s, so the case's time of 1 s falls inside it.
         title.timelineStart = 0;
         title.duration = 5;
         title.fontName = QStringLiteral("System");
         title.fontSize = 300;
         title.colorHex = QStringLiteral("#FFDD00");
         title.dropShadow = true;
         title.position = {0.5, 0.3};
         inputs.titles = {title};
       }},
      {"caption",
       [] { return std::vector{segment(100)}; }, 1,
       [](VideoEditorFrameRendererInputs& inputs) {
         inputs.burnsCaptions = true;
         // The two numbers are the caption's start and end in seconds, and the drawn time of 1 s
         // lies between them.
         inputs.captions = {{QUuid::createUuid(), 0.5, 2, QStringLiteral("Burned in")}};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage frame = render(c.segments(), c.time, c.shape);
    // A wrong size ends the whole test here, while a picture that misses its golden lets the
    // remaining cases run.
    ASSERT_EQ(frame.size(), frameSize);
    EXPECT_TRUE(OrvantaTest::matchesGolden(frame, golden(c.name)));
  }
}

TEST(VideoEditorFrameRenderer, BarsStayBlackUnderAGradeAndNothingShownIsBlack) {
  auto graded = segment(100);
  // Brightness and exposure both lift dark tones, so a grade applied to the whole frame instead of
  // the picture alone would turn the bars grey.
  graded.picture.brightness = 0.3;
  graded.picture.exposure = 1;
  const QImage frame = render({graded}, 1);
  // x 5 lies in the left bar, which ends at x 20. The next check, at (60, 20), falls in the card's
  // red quarter.
  EXPECT_EQ(frame.pixel(5, 45), qRgb(0, 0, 0)) << "the 4:3 card's bars";
  EXPECT_NE(frame.pixel(60, 20), qRgb(0, 0, 0));
  // The only segment runs from 2 to 3 s, so nothing is on screen at 1 s.
  const QImage empty = render({segment(100, 2, 3)}, 1);
  EXPECT_EQ(empty.pixel(80, 45), qRgb(0, 0, 0));
  const QImage transparent = [] {
    auto invisible = segment(100);
    invisible.opacity = 0;
    return render({invisible, segment(110)}, 1);
  }();
  // The frame's centre falls in the card's white quarter, so even a faint trace of the card would
  // move the value away from 128.
  EXPECT_EQ(transparent.pixel(80, 45), qRgb(128, 128, 128)) << "opacity 0 is not drawn at all";
}

// An image clip whose picture no longer loads falls back to its track's
// frame, the rendered still, which is upright already: the track's turn is
// not applied to it.
TEST(VideoEditorFrameRenderer, AnImageClipWithoutItsPictureDrawsItsTracksFrameUnturned) {
  QTransform turn;
  turn.rotate(90);
  // Draws one segment at 1 s. With a picture URL it is an image clip, without one a movie clip;
  // every track is answered with the card and the given transform.
  const auto draw = [](std::optional<QUrl> picture, QTransform transform) {
    VideoEditorFrameRendererInputs inputs;
    inputs.outputSize = frameSize;
    inputs.canvasSize = frameSize;
    inputs.cropRect = QRectF(0, 0, 160, 90);
    auto still = segment(100);
    still.originalStillURL = std::move(picture);
    inputs.segments = {still};
    inputs.stillFrames = std::make_shared<VideoEditorStillFrames>(true);
    VideoEditorFrameRenderer renderer(std::move(inputs));
    const QImage card = quarters();
    return renderer.render(1, [&](int) -> std::optional<VideoEditorSourcePicture> {
      return VideoEditorSourcePicture{card, transform};
    });
  };
  // Nothing exists at this path, so the picture cannot load and the fallback is used.
  const QImage fallback = draw(QUrl::fromLocalFile(QStringLiteral("/nowhere/gone.png")), turn);
  // The reference is a movie clip with no turn at all, so equality means the fallback ignored the
  // 90 degrees it was given.
  EXPECT_EQ(fallback, draw(std::nullopt, QTransform()));
  // Without this check the equality above would also hold if a track's transform never had an
  // effect.
  EXPECT_NE(fallback, draw(std::nullopt, turn)) << "the turn shows on a movie's frame";
}

TEST(VideoEditorFrameRenderer, APreviewSmallerThanItsCanvasShowsTheWholeCanvasScaled) {
  const QImage half = render({segment(100)}, 1, [](VideoEditorFrameRendererInputs& inputs) {
    // Only the output shrinks. Canvas and crop stay at 160 by 90, so everything must be drawn at
    // half scale rather than cut off.
    inputs.outputSize = QSize(80, 45);
  });
  ASSERT_EQ(half.size(), QSize(80, 45));
  const QImage whole = render({segment(100)}, 1);
  // Each quarter of the card lands where it does at full size, halved.
  for (const QPoint at : {QPoint(30, 10), QPoint(110, 10), QPoint(30, 80), QPoint(110, 80), QPoint(5, 45)}) {
    // QPoint division rounds to the nearest integer, so (5, 45) becomes (3, 23), still inside the
    // halved bar of 10 pixels. The tolerance of 8 leaves room for differences from scaling.
    const QColor small = half.pixelColor(at / 2), large = whole.pixelColor(at);
    EXPECT_NEAR(small.red(), large.red(), 8) << at.x() << "," << at.y();
    EXPECT_NEAR(small.green(), large.green(), 8) << at.x() << "," << at.y();
    EXPECT_NEAR(small.blue(), large.blue(), 8) << at.x() << "," << at.y();
  }
}

TEST(VideoEditorFrameRenderer, FadesPanBoundsLayerOrderAndCaptionsFollowTheirRules) {
  auto fading = segment(100, 0, 2);
  fading.opacity = 0.8;
  fading.fadeIn = 1;
  fading.fadeOut = 1;
  // A quarter of the one-second fade-in has passed, so alpha is 0.8 × 0.25 = 0.2.
  EXPECT_DOUBLE_EQ(VideoEditorFrameRenderer::segmentAlpha(fading, 0.25), 0.2);
  // At 1.75 s the fade-in is complete at 1, but only 0.25 s of the fade-out remains, so 0.25
  // scales the opacity. At 1 s both ramps are exactly full.
  EXPECT_DOUBLE_EQ(VideoEditorFrameRenderer::segmentAlpha(fading, 1.75), 0.8 * 0.25) << "the smaller progress wins";
  EXPECT_DOUBLE_EQ(VideoEditorFrameRenderer::segmentAlpha(fading, 1), 0.8);

  const QRectF crop(0, 0, 160, 90);
  // At scale 2 each offset is held to half the frame either way, so 0.9 and 0.5 give the same
  // transform. At scale 1 there is no room to pan and any offset vanishes, as the next check
  // shows.
  EXPECT_EQ(VideoEditorFrameRenderer::cropTransform(2, {0.9, -0.9}, crop),
            VideoEditorFrameRenderer::cropTransform(2, {0.5, -0.5}, crop));
  EXPECT_TRUE(VideoEditorFrameRenderer::cropTransform(1, {0.4, 0.4}, crop).isIdentity());

  // The lower index is on top.
  const QImage topCard = render({segment(100), segment(110)}, 1);
  // This point lies in the card's green quarter, so it tells the card from the backdrop.
  EXPECT_NE(topCard.pixel(80, 20), qRgb(128, 128, 128));
  const QImage topGrey = render({segment(110), segment(100)}, 1);
  EXPECT_EQ(topGrey.pixel(80, 20), qRgb(128, 128, 128));

  const std::vector<VideoEditorCaption> captions{{QUuid::createUuid(), 1, 2, "a"}, {QUuid::createUuid(), 3, 4, "b"}};
  // captionAt returns a pointer, null before the first caption and in the gap between two. A
  // caption's start belongs to it, as the lookup at exactly 1 shows.
  EXPECT_EQ(captionAt(captions, 0.5), nullptr);
  EXPECT_EQ(captionAt(captions, 1)->text, "a");
  EXPECT_EQ(captionAt(captions, 2.5), nullptr);
  EXPECT_EQ(captionAt(captions, 3.5)->text, "b");
  // A line holds 44 characters. A single word of 45 has no space to break at, so it is cut and its
  // last letter moves down.
  EXPECT_EQ(VideoEditorCaptionRenderer::wrap(QString(45, u'x')), QString(44, u'x') + "\nx");
  // 30 + 1 + 29 makes 60 characters, too long for one line. The break replaces the space, so
  // neither line keeps it.
  const QString spaced = QString(30, u'a') + u' ' + QString(29, u'b');
  EXPECT_EQ(VideoEditorCaptionRenderer::wrap(spaced), QString(30, u'a') + u'\n' + QString(29, u'b'));
  // Whitespace around the colour is trimmed, but a space inside makes it unreadable and the result
  // falls back to white.
  EXPECT_EQ(textClipColor(" #FF8800\n"), QColor(255, 136, 0));
  EXPECT_EQ(textClipColor("#FF 8800"), QColor(Qt::white));
}

TEST(VideoEditorTitleRenderer, ActiveTitlesKeepListOrderAndEndsAreExclusive) {
  VideoEditorTextClip a, b;
  a.id = QUuid::createUuid();
  a.timelineStart = 0;
  a.duration = 5;
  b.id = QUuid::createUuid();
  b.timelineStart = 3;
  b.duration = 1;
  VideoEditorTitleRenderer titles({b, a});
  const auto both = titles.activeClips(3.5);
  // This must be an ASSERT, since indexing a shorter list below would be out of bounds.
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].id, b.id) << "given order: A is drawn over B";
  // B covers 3 to 4 s and A 0 to 5 s. At exactly 4 only A is left, and at exactly 5 neither.
  EXPECT_EQ(titles.activeClips(4).size(), 1u);
  EXPECT_EQ(titles.activeClips(5).size(), 0u);
  EXPECT_TRUE(titles.activeClips(std::nan("")).empty());
  EXPECT_FALSE(titles.image(a.id).isNull());
  EXPECT_TRUE(titles.image(QUuid::createUuid()).isNull());
}

TEST(VideoEditorTitleRenderer, OpacityRampsWithTheFadesAndScalesByTheBase) {
  VideoEditorTextClip text;
  text.timelineStart = 2;
  text.duration = 4;
  text.fadeIn = 1;
  text.fadeOut = 1;
  // The title runs from 2 to 6 s with one-second fades. At 2.5 the fade-in gives 0.5, and a base
  // of 0.5 brings it to 0.25. A base outside 0 to 1 is clamped, so -0.2 gives 0 and 1.7 gives 1; a
  // NaN time gives 0.
  const struct {
    std::optional<double> base;
    double time;
    double expected;
  } cases[] = {{std::nullopt, 1.99, 0}, {std::nullopt, 2.5, 0.5}, {std::nullopt, 4, 1}, {std::nullopt, 5.75, 0.25},
               {std::nullopt, 6, 0},    {0.5, 2.5, 0.25},          {0.5, 4, 0.5},         {-0.2, 4, 0},
               {1.7, 4, 1},             {std::nullopt, std::nan(""), 0}};
  for (const auto& c : cases) {
    text.baseOpacity = c.base;
    EXPECT_DOUBLE_EQ(textClipOpacity(text, c.time), c.expected) << c.time << " base " << c.base.value_or(-1);
  }

  // The loop leaves its last base in the shared title, so it is cleared before the fades are
  // tested alone.
  text.baseOpacity.reset();
  // Fades of zero length must give full opacity from the very first instant instead of dividing by
  // zero.
  text.fadeIn = text.fadeOut = 0;
  EXPECT_EQ(textClipOpacity(text, 2), 1);
  EXPECT_EQ(textClipOpacity(text, 5.999), 1);
  // Fades longer than the title together: the smaller ramp wins, full opacity is never reached.
  text.fadeIn = text.fadeOut = 3;
  // At the midpoint both ramps stand at 2 / 3, the highest value this title gets.
  EXPECT_DOUBLE_EQ(textClipOpacity(text, 4), 2.0 / 3);
}

}  // namespace

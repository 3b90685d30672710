// White balance: the patch average at edges and corners, the neutral sample's
// arithmetic, and the model's frame and balance over an ffmpeg-made grey
// tinted warm: the gains neutralise it, a playhead outside the clip or an
// edit while the frame loads is refused, one step restores the old gains.
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cmath>

#include "app/support/LoadedVideoEditor.h"

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/support/MediaFixtures.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"
#include "app/support/PoolWorkDrain.h"

namespace {

using namespace Orvanta;

double linearSRGB(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double encodedSRGB(double l) { return l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055; }

TEST(WhiteBalanceSampling, APatchIsSevenPixelsSquareCutAtTheEdgesAndMustBeOpaque) {
  QImage image(20, 10, QImage::Format_RGBA8888);
  image.fill(QColor(100, 100, 100));
  // The top-left 4 × 4 corner alone is white.
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) image.setPixelColor(x, y, Qt::white);
  }
  const auto corner = averagePatchColor(image, {0, 0});
  ASSERT_TRUE(corner.has_value());
  EXPECT_NEAR((*corner)[0], 1, 1e-12);
  const auto beside = averagePatchColor(image, {4.0 / 20, 3.0 / 10});  // 7 × 7 around (4, 3): 3 × 4 white of 49
  ASSERT_TRUE(beside.has_value());
  EXPECT_NEAR((*beside)[1], encodedSRGB((12 + 37 * linearSRGB(100 / 255.0)) / 49), 1e-9);
  const auto far = averagePatchColor(image, {1, 1});
  ASSERT_TRUE(far.has_value());
  EXPECT_NEAR((*far)[2], 100 / 255.0, 1e-9);
  for (const QPointF outside : {QPointF(-0.01, 0.5), QPointF(0.5, 1.01), QPointF(qQNaN(), 0)}) {
    EXPECT_FALSE(averagePatchColor(image, outside).has_value());
  }
  image.setPixelColor(19, 9, QColor(100, 100, 100, 0));
  EXPECT_FALSE(averagePatchColor(image, {1, 1}).has_value());
}

// A patch of mixed greys is averaged in linear light and encoded back: half
// black, half white is the sRGB encoding of a linear 0.5, not 0.5 itself.
TEST(WhiteBalanceSampling, APatchIsAveragedInLinearLight) {
  struct Case {
    const char* name;
    QColor first, second;
  };
  const Case cases[] = {{"black and white", Qt::black, Qt::white},
                        {"two greys", QColor(60, 60, 60), QColor(200, 200, 200)},
                        {"a warm and a cool grey", QColor(180, 120, 90), QColor(90, 120, 180)}};
  for (const auto& [name, first, second] : cases) {
    QImage image(7, 7, QImage::Format_RGBA8888);
    // A checkerboard: 25 of the first colour, 24 of the second.
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < 7; ++x) image.setPixelColor(x, y, (x + y) % 2 == 0 ? first : second);
    }
    const auto average = averagePatchColor(image, {0.5, 0.5});
    ASSERT_TRUE(average.has_value()) << name;
    const int channels[2][3] = {{first.red(), first.green(), first.blue()}, {second.red(), second.green(), second.blue()}};
    for (std::size_t k = 0; k < 3; ++k) {
      const double linear = (25 * linearSRGB(channels[0][k] / 255.0) + 24 * linearSRGB(channels[1][k] / 255.0)) / 49;
      EXPECT_NEAR((*average)[k], encodedSRGB(linear), 1e-9) << name << " channel " << k;
    }
  }
  // The reason it matters: an edge between black and white reads as a light grey.
  QImage edge(7, 7, QImage::Format_RGBA8888);
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 7; ++x) edge.setPixelColor(x, y, (x + y) % 2 == 0 ? Qt::white : Qt::black);
  }
  EXPECT_NEAR((*averagePatchColor(edge, {0.5, 0.5}))[0], 0.74, 0.01);
}

TEST(WhiteBalanceSampling, ANeutralSampleMultipliesTheGainsByTheLinearMean) {
  VideoEditorColor color = neutralColor();
  for (const auto& refused : {std::array{0.99, 0.5, 0.5}, std::array{0.5, 0.02, 0.5}, std::array{0.5, 0.5, qQNaN()}}) {
    EXPECT_FALSE(applyNeutralSample(color, refused[0], refused[1], refused[2]));
  }
  EXPECT_EQ(color, neutralColor());
  EXPECT_TRUE(applyNeutralSample(color, 0.5, 0.5, 0.5));
  EXPECT_EQ(color, neutralColor());
  ASSERT_TRUE(applyNeutralSample(color, 0.6, 0.5, 0.4));
  EXPECT_LT(color.neutralRed, 1);
  EXPECT_GT(color.neutralBlue, 1);
  // The gains already there are multiplied, not replaced.
  const double red = color.neutralRed;
  ASSERT_TRUE(applyNeutralSample(color, 0.6, 0.5, 0.4));
  EXPECT_NEAR(color.neutralRed, red * red, 1e-12);
}

class WhiteBalanceTest : public OrvantaTest::MediaFixtureTest {
 protected:
  void SetUp() override {
    OrvantaTest::MediaFixtureTest::SetUp();
    if (IsSkipped()) return;
    // A warm grey: more red than green, more green than blue.
    const QString movie = make("warm.mp4", {"-f", "lavfi", "-i", "color=c=0x9C8068:size=320x180:rate=30:duration=2",
                                            "-c:v", "libx264", "-pix_fmt", "yuv444p"});
    VideoEditorSavedProject project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Balance");
    project.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    project.updatedAt = project.createdAt;
    const QUuid track = QUuid::createUuid();
    project.tracks = std::vector<VideoEditorTrack>{{track, VideoEditorMediaKind::video, "V1", {}, {}, {}}};
    auto clip = OrvantaTest::clipEditSavedClip(track, VideoEditorMediaKind::video, 2);
    clip.sourcePath = movie;
    clip.hasAudio = false;
    project.clips.push_back(clip);
    std::filesystem::create_directories(root);
    std::ofstream(root / "projects.json", std::ios::binary) << *encodeArchive({1, project.id, {project}});
    model = OrvantaTest::loadedVideoEditor(std::make_unique<VideoEditorModel>(root, clock));
    clock->advance(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isRebuilding() && model->duration() > 1.9; }, 60000));
    clipID = model->clips().front().id;
    model->selectClip(clipID);
  }

  void TearDown() override {
    model.reset();
    // The build's readers end on the pool; their tasks finish here.
    OrvantaTest::finishPoolWork();
  }

  template <typename T>
  static T finish(QCoro::Task<T> task) {
    std::optional<T> result;
    [](QCoro::Task<T> running, std::optional<T>& out) -> QCoro::Task<void> {
      out = co_await std::move(running);
    }(std::move(task), result);
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 60000));
    return std::move(*result);
  }
  static std::optional<VideoEditorWhiteBalanceError> errorOf(const auto& result) {
    return result ? std::nullopt : result.error().error;
  }

  QTemporaryDir temporary;
  std::filesystem::path root = std::filesystem::path(temporary.path().toStdString()) / "Video Editor";
  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();
  std::unique_ptr<VideoEditorModel> model;
  QUuid clipID;
};

TEST_F(WhiteBalanceTest, TheGainsNeutraliseATintedGreyAsOneStep) {
  model->seek(1);
  auto frame = finish(model->loadWhiteBalanceFrame(clipID));
  ASSERT_TRUE(frame.has_value()) << frame.error().text.toStdString();
  EXPECT_LE(frame->image.width(), 960);
  EXPECT_EQ(frame->image.size(), QSize(320, 180));
  const auto before = averagePatchColor(frame->image, {0.5, 0.5});
  ASSERT_TRUE(before.has_value());
  EXPECT_GT((*before)[0] - (*before)[2], 0.1);

  const auto depth = model->undoDepth();
  const auto applied = finish(model->applyWhiteBalance(*frame, {0.5, 0.5}));
  ASSERT_TRUE(applied.has_value()) << applied.error().text.toStdString();
  EXPECT_EQ(model->undoDepth(), depth + 1);
  const VideoEditorColor balanced = model->clips().front().color;
  EXPECT_LT(balanced.neutralRed, 1);
  EXPECT_GT(balanced.neutralBlue, 1);
  // The clip as it now renders is grey.
  auto again = finish(model->loadWhiteBalanceFrame(clipID));
  ASSERT_TRUE(again.has_value());
  const auto after = averagePatchColor(again->image, {0.5, 0.5});
  ASSERT_TRUE(after.has_value());
  EXPECT_NEAR((*after)[0], (*after)[1], 0.02);
  EXPECT_NEAR((*after)[2], (*after)[1], 0.02);

  // The first frame's clip is gone: applying it again is refused.
  EXPECT_EQ(errorOf(finish(model->applyWhiteBalance(*frame, {0.5, 0.5}))), VideoEditorWhiteBalanceError::changed);
  // A colour edit after the balance is a step of its own.
  model->setClipColorControl(clipID, VideoEditorColorControl::tint, 10);
  EXPECT_EQ(model->undoDepth(), depth + 2);
  model->undo();
  model->undo();
  EXPECT_EQ(model->clips().front().color, neutralColor());
}

TEST_F(WhiteBalanceTest, APlayheadOutsideTheClipOrAnEditDuringTheLoadIsRefused) {
  model->seek(2);
  EXPECT_EQ(errorOf(finish(model->loadWhiteBalanceFrame(clipID))), VideoEditorWhiteBalanceError::selectFrame);
  model->seek(0);
  EXPECT_EQ(errorOf(finish(model->loadWhiteBalanceFrame(QUuid::createUuid()))),
            VideoEditorWhiteBalanceError::selectFrame);
  auto loading = model->loadWhiteBalanceFrame(clipID);
  model->setClipVolume(clipID, 0.5);
  EXPECT_EQ(errorOf(finish(std::move(loading))), VideoEditorWhiteBalanceError::changed);

  // Inside the clip while the timeline rebuilds: refused as any playhead the clip cannot show.
  model->seek(1);
  model->requestTimelineRebuild();
  EXPECT_EQ(errorOf(finish(model->loadWhiteBalanceFrame(clipID))), VideoEditorWhiteBalanceError::selectFrame);
  clock->advance(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isRebuilding(); }, 60000));
  model->seek(0);

  auto frame = finish(model->loadWhiteBalanceFrame(clipID));
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(errorOf(finish(model->applyWhiteBalance(*frame, {1.5, 0.5}))), VideoEditorWhiteBalanceError::unsuitable);
  EXPECT_EQ(message(VideoEditorWhiteBalanceError::unsuitable),
            "Choose a midtone gray patch, away from black or clipped highlights.");
  model->selectTrack(model->tracks().front().id);
  EXPECT_EQ(errorOf(finish(model->applyWhiteBalance(*frame, {0.5, 0.5}))), VideoEditorWhiteBalanceError::changed);
}

// A load whose caller cancels, before it starts or while it decodes, ends
// with the cancellation and no frame; the next load is whole.
TEST_F(WhiteBalanceTest, ACancelledLoadEndsWithTheCancellation) {
  model->seek(1);
  for (const bool early : {true, false}) {
    SCOPED_TRACE(early ? "before the decode" : "during it");
    std::stop_source stop;
    if (early) stop.request_stop();
    auto loading = model->loadWhiteBalanceFrame(clipID, stop.get_token());
    if (!early) stop.request_stop();
    const auto frame = finish(std::move(loading));
    ASSERT_FALSE(frame.has_value());
    EXPECT_TRUE(frame.error().isCancellation());
    EXPECT_TRUE(frame.error().text.isEmpty());
  }
  EXPECT_TRUE(finish(model->loadWhiteBalanceFrame(clipID)).has_value());
}

}  // namespace

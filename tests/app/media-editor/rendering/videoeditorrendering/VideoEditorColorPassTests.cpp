// The colour pass on a whole frame (split into bands and runs) gives each
// pixel what it gives the same pixel in a narrow picture graded alone; a
// picture shared with its source is graded into a new one; a renderer builds
// each curves' tables once and keeps the last four.
#include <QPainter>

#include <gtest/gtest.h>

#include <random>

#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/rendering/VideoEditorColorPass.h"

namespace {

using namespace Orvanta;

// Noise, opaque below row 300; above it every fifth pixel has a random
// alpha (some 0), so both kinds of run meet band and run edges.
QImage noise(QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  std::mt19937 random(7);
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      const QRgb value = random();
      const int alpha = y < 300 && x % 5 == 0 ? int(random() % 256) : 255;
      line[x] = qPremultiply(qRgba(qRed(value), qGreen(value), qBlue(value), alpha));
    }
  }
  return image;
}

TEST(VideoEditorColorPass, AWholeFrameGradesEachPixelAsANarrowPictureAlone) {
  std::vector<VideoEditorPictureSettings> looks(3);
  for (auto& look : looks) look.color = neutralColor();
  looks[0].brightness = 0.1, looks[0].saturation = 1.3;
  looks[1].exposure = -0.5, looks[1].color.contrast = 1.4, looks[1].color.vibrance = 0.6;
  looks[2].color.shadows = 0.5, looks[2].color.highlights = 0.4, looks[2].color.temperature = 1500;
  const QImage source = noise({1001, 600});
  for (std::size_t index = 0; index < looks.size(); ++index) {
    SCOPED_TRACE(index);
    QImage whole = source.copy();
    applyPictureSettings(whole, looks[index]);
    for (int left = 0; left < source.width(); left += 7) {
      QImage strip = source.copy(left, 0, std::min(7, source.width() - left), source.height());
      applyPictureSettings(strip, looks[index]);
      for (int y = 0; y < strip.height(); ++y) {
        for (int x = 0; x < strip.width(); ++x) {
          ASSERT_EQ(whole.pixel(left + x, y), strip.pixel(x, y)) << "at " << left + x << ", " << y;
        }
      }
    }
  }
}

TEST(VideoEditorColorPass, ASharedPictureIsGradedIntoANewOneAndItsSourceKept) {
  const QImage source = noise({640, 480});
  QImage inPlace = source.copy();
  VideoEditorPictureSettings look;
  look.color = neutralColor();
  look.brightness = -0.2;
  look.saturation = 0.5;
  applyPictureSettings(inPlace, look);

  const QImage kept = source.copy();
  QImage shared = kept;
  applyPictureSettings(shared, look);
  EXPECT_EQ(kept, source) << "the shared source was changed";
  EXPECT_NE(shared.constBits(), kept.constBits());
  EXPECT_EQ(shared, inPlace);
  EXPECT_EQ(qAlpha(shared.pixel(0, 0)), qAlpha(source.pixel(0, 0)));
}

TEST(VideoEditorColorPass, ARendererBuildsEachCurvesTablesOnceAndKeepsTheLastFour) {
  VideoEditorColorRenderer renderer;
  std::vector<VideoEditorPictureSettings> looks(5);
  for (std::size_t index = 0; index < looks.size(); ++index) {
    looks[index].color = neutralColor();
    looks[index].color.curves[0][2] = 0.3 + 0.1 * double(index);
  }
  const QImage source = noise({64, 64});
  std::vector<std::shared_ptr<const VideoEditorColorRenderer::CurveTables>> first;
  for (const auto& look : looks) {
    QImage cached = source.copy();
    QImage alone = source.copy();
    applyPictureSettings(cached, look, &renderer);
    applyPictureSettings(alone, look);
    EXPECT_EQ(cached, alone) << "the renderer's tables grade as fresh ones";
    first.push_back(renderer.curveTables(look.color.curves));
  }
  // The four newest are the ones already built; the oldest was let go and is built anew.
  for (std::size_t index = 1; index < looks.size(); ++index) {
    EXPECT_EQ(renderer.curveTables(looks[index].color.curves), first[index]) << index;
  }
  EXPECT_NE(renderer.curveTables(looks[0].color.curves), first[0]);
  EXPECT_EQ((*first[2])[1][VideoEditorColorRenderer::tableSteps / 2], float(toneCurveValue(looks[2].color.curves[0], 0.5)));
}

}  // namespace

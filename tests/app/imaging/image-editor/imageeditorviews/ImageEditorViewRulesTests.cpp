// The views' rules without a window: export sizes at their limits, width
// presets, crop ratios on the image as shown, zoom steps, tool names.
#include <gtest/gtest.h>

#include "app/imaging/image-editor/views/ImageEditorViewCommon.h"

namespace {

using namespace Orvanta;

// The height follows from the requested width and the shape of the picture after turning and
// cropping. A width outside 1 to 16000, a result above 40,000,000 pixels or an empty source gives
// no size at all, rather than a clamped one.
TEST(ImageEditorExportSize, FollowsTheCropAndRefusesWhatIsOutsideTheLimits) {
  ImageEditRecipe plain = ImageEditRecipe::neutral();
  ImageEditRecipe turned = plain;
  // One quarter turn swaps the sides, so 4000 × 3000 counts as 3000 × 4000 and a width of 1600
  // gives 1600 × 4000 / 3000, rounded to 2133.
  turned.turns = 1;
  ImageEditRecipe panorama = plain;
  // At width 100 the height works out as 0.05 pixels, which must come out as 1, not 0.
  panorama.crop = QRectF(0, 0, 1, 5.0 / 3000);  // 10000 × 5 pixels of 10000 × 3000
  const struct {
    const ImageEditRecipe& recipe;
    qint64 width;
    double sourceWidth, sourceHeight;
    std::optional<QSize> expected;
  } cases[] = {
      {plain, 1600, 4000, 3000, QSize(1600, 1200)},
      {turned, 1600, 4000, 3000, QSize(1600, 2133)},
      {plain, 16001, 4000, 3000, std::nullopt},
      {plain, 0, 4000, 3000, std::nullopt},
      {plain, -5, 4000, 3000, std::nullopt},
      {plain, 16000, 4000, 3000, std::nullopt},         // 192 megapixels
      {plain, 8000, 8000, 5000, QSize(8000, 5000)},     // exactly 40,000,000
      {plain, 8001, 8001, 5000, std::nullopt},
      {panorama, 100, 10000, 3000, QSize(100, 1)},
      {plain, 100, 0, 3000, std::nullopt},
  };
  // The width 8001 keeps a height of 5000, so its 40,005,000 pixels are just over the limit that
  // 8000 × 5000 meets exactly.
  for (const auto& c : cases) {
    EXPECT_EQ(exportPixelSize(c.recipe, c.width, c.sourceWidth, c.sourceHeight), c.expected)
        << c.width << " on " << c.sourceWidth << " × " << c.sourceHeight;
  }
}

// Unlike a typed width, a preset is clamped into the range instead of being refused.
TEST(ImageEditorExportSize, PresetsTakeTheCroppedWidthWithinOneToSixteenThousand) {
  ImageEditRecipe cropped = ImageEditRecipe::neutral();
  cropped.crop = QRectF(0, 0, 0.5, 1);
  // Half of 4001 is 2000.5, and the half pixel is dropped.
  EXPECT_EQ(presetExportWidth(cropped, 1.0, 4001, 3000), 2000);
  EXPECT_EQ(presetExportWidth(cropped, 0.5, 4001, 3000), 1000);
  EXPECT_EQ(presetExportWidth(cropped, 0.25, 4001, 3000), 500);
  EXPECT_EQ(presetExportWidth(ImageEditRecipe::neutral(), 1.0, 40000, 100), 16000);
  // A quarter of 2 is 0.5, which is raised to the smallest width of 1.
  EXPECT_EQ(presetExportWidth(ImageEditRecipe::neutral(), 0.25, 2, 2), 1);
}

// A crop is stored in fractions of the image, so a pixel ratio is multiplied by height / width of
// the picture. A square on 4000 × 3000 is therefore 0.75, and 16:9 on 1920 × 1080 is 1.0.
TEST(ImageEditorCropRatios, AreNormalisedToTheImageAsShownAndCentredInEightyPercent) {
  const ImageEditRecipe plain = ImageEditRecipe::neutral();
  EXPECT_EQ(cropAspectFor(ImageEditorCropRatio::free, plain, 4000, 3000), std::nullopt);
  EXPECT_EQ(cropAspectFor(ImageEditorCropRatio::original, plain, 4000, 3000), 1.0);
  EXPECT_DOUBLE_EQ(*cropAspectFor(ImageEditorCropRatio::square, plain, 4000, 3000), 0.75);
  EXPECT_DOUBLE_EQ(*cropAspectFor(ImageEditorCropRatio::wide, plain, 1920, 1080), 1.0);
  ImageEditRecipe nothing = plain;
  // A crop with no width leaves no shape to take a ratio from.
  nothing.crop = QRectF(0.5, 0, 0, 1);
  EXPECT_EQ(cropAspectFor(ImageEditorCropRatio::original, nothing, 4000, 3000), std::nullopt);

  // The ratio is 16/9 × 0.75 = 4/3. The width fills the 0.8 limit, the height is 0.8 / (4/3) =
  // 0.6, and centring puts the top at 0.2.
  const QRectF wide = centredCropDraft(cropAspectFor(ImageEditorCropRatio::wide, plain, 4000, 3000));
  EXPECT_NEAR(wide.x(), 0.1, 1e-12);
  EXPECT_NEAR(wide.y(), 0.2, 1e-12);
  EXPECT_NEAR(wide.width(), 0.8, 1e-12);
  EXPECT_NEAR(wide.height(), 0.6, 1e-12);
  // Here the height is the side that reaches 0.8. The ratio is 0.75 × 0.75 = 0.5625, so the width
  // is 0.45 and the left edge (1 - 0.45) / 2 = 0.275.
  const QRectF portrait = centredCropDraft(cropAspectFor(ImageEditorCropRatio::portrait, plain, 4000, 3000));
  EXPECT_NEAR(portrait.x(), 0.275, 1e-12);
  EXPECT_NEAR(portrait.width(), 0.45, 1e-12);
  EXPECT_NEAR(portrait.height(), 0.8, 1e-12);
  EXPECT_EQ(centredCropDraft(std::nullopt), QRectF(0.1, 0.1, 0.8, 0.8));
}

TEST(ImageEditorZoom, StepsByAQuarterBetweenOneAndFour) {
  const double in[] = {1.25, 1.5625, 1.953125, 2.44140625, 3.0517578125, 3.814697265625, 4.0};
  // The value carries over from the first loop to the second, so zooming out starts from the 4.0
  // reached by zooming in.
  double zoom = 1;
  for (const double expected : in) EXPECT_DOUBLE_EQ(zoom = zoomedIn(zoom), expected);
  // Each step divides by 1.25. Because 4.0 was a clamped value, the way out passes through other
  // numbers than the way in, and 1.048576 / 1.25 is held at 1.
  const double out[] = {3.2, 2.56, 2.048, 1.6384, 1.31072, 1.048576, 1.0};
  for (const double expected : out) EXPECT_DOUBLE_EQ(zoom = zoomedOut(zoom), expected);
  EXPECT_DOUBLE_EQ(zoomedIn(3.9), 4.0);
  EXPECT_DOUBLE_EQ(zoomedOut(1.0), 1.0);
}

// Names match by exact case, and an unknown or empty one gives no value instead of a default tool.
TEST(ImageEditorTools, KnowExactlyTheirOwnNames) {
  EXPECT_EQ(imageEditorToolFromRaw(QStringLiteral("Rectangle")), ImageEditorTool::rectangle);
  EXPECT_EQ(imageEditorToolFromRaw(QStringLiteral("rectangle")), std::nullopt);
  EXPECT_EQ(imageEditorToolFromRaw(QString()), std::nullopt);
  EXPECT_EQ(imageEditorInspectorFromRaw(QStringLiteral("Markup")), ImageEditorInspector::markup);
  EXPECT_EQ(imageEditorInspectorFromRaw(QStringLiteral("Curves")), std::nullopt);
  EXPECT_EQ(toolHelpText(ImageEditorTool::crop), QStringLiteral("Crop (C)"));
  // While the original is shown, the paused hint replaces the tool's own, whichever of these tools
  // is chosen.
  EXPECT_EQ(toolHint(ImageEditorTool::crop, true), QStringLiteral("Original · Editing paused"));
  EXPECT_EQ(toolHint(ImageEditorTool::arrow, false), QStringLiteral("Drag on the image to draw"));
  EXPECT_EQ(toolHint(ImageEditorTool::view, false), QStringLiteral("Pinch to zoom · Scroll to move"));
  EXPECT_EQ(toolHint(ImageEditorTool::view, true), QStringLiteral("Original · Editing paused"));
}

}  // namespace

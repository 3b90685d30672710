/*
 * Checks the edit recipe as plain data and the geometry built on it, without opening an image. A
 * recipe starts neutral, is changed field by field, and is then validated, written to JSON and
 * read back, compared, or asked for its frame. The later tests cover crops as the model flips and
 * turns them, the hit and move rules of marks, and the remapping of marks when the geometry
 * changes. Coordinates of crops and marks are fractions of the image, so 1 is its right or bottom
 * edge.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "app/imaging/image-editor/ImageEditRecipe.h"
#include "app/imaging/image-editor/ImageEditorModel.h"
#include "core/JSONWriter.h"

namespace {

using Orvanta::ImageEditorFailure;
using Orvanta::ImageEditRecipe;
using Orvanta::ImageMarkup;

// Builds a mark that passes validation. Its x values run from 0.1 to 0.199 and repeat after 100
// points, so a large count never pushes a point out of range.
ImageMarkup penMark(std::size_t points = 2) {
  ImageMarkup mark;
  mark.kind = Orvanta::markPen;
  for (std::size_t i = 0; i < points; ++i) mark.points.emplace_back(0.1 + 0.001 * double(i % 100), 0.2);
  mark.red = 1;
  mark.width = 0.005;
  return mark;
}

// One row of the table: a change made to a neutral recipe, and whether the result may still
// validate.
struct ValidityCase {
  const char* name;
  std::function<void(ImageEditRecipe&)> change;
  bool valid;
};

// Pairs values on a limit with values just past it. NaN needs its own row because it compares
// false with both bounds, and -0.0 passes because it equals 0. The crop's right edge has a small
// tolerance, 1.0000005 passing and 1.00001 not, while a left edge of -2.2e-16 is already refused.
// A negative width is accepted: 0.5 with -0.5 covers 0 to 0.5.
TEST(ImageEditRecipeValidity, BoundsOfEveryRule) {
  const ValidityCase cases[] = {
      {"neutral", [](ImageEditRecipe&) {}, true},
      {"exposure 3", [](ImageEditRecipe& r) { r.exposure = 3; }, true},
      {"exposure -3", [](ImageEditRecipe& r) { r.exposure = -3; }, true},
      {"exposure 3.0000001", [](ImageEditRecipe& r) { r.exposure = 3.0000001; }, false},
      {"exposure NaN", [](ImageEditRecipe& r) { r.exposure = NAN; }, false},
      {"sharpness 2", [](ImageEditRecipe& r) { r.sharpness = 2; }, true},
      {"sharpness -0", [](ImageEditRecipe& r) { r.sharpness = -0.0; }, true},
      {"sharpness -0.01", [](ImageEditRecipe& r) { r.sharpness = -0.01; }, false},
      {"angle -15", [](ImageEditRecipe& r) { r.angle = -15; }, true},
      {"angle 15.5", [](ImageEditRecipe& r) { r.angle = 15.5; }, false},
      {"turns 3", [](ImageEditRecipe& r) { r.turns = 3; }, true},
      {"turns 4", [](ImageEditRecipe& r) { r.turns = 4; }, false},
      {"turns -1", [](ImageEditRecipe& r) { r.turns = -1; }, false},
      {"crop within tolerance", [](ImageEditRecipe& r) { r.crop = QRectF(0, 0, 1.0000005, 1); }, true},
      {"crop past tolerance", [](ImageEditRecipe& r) { r.crop = QRectF(0, 0, 1.00001, 1); }, false},
      {"crop width 0", [](ImageEditRecipe& r) { r.crop = QRectF(0, 0, 0, 1); }, false},
      {"crop negative width", [](ImageEditRecipe& r) { r.crop = QRectF(0.5, 0, -0.5, 1); }, true},
      {"crop below 0", [](ImageEditRecipe& r) { r.crop = QRectF(-2.2e-16, 0, 0.5, 1); }, false},
      {"200 marks", [](ImageEditRecipe& r) { r.marks.assign(200, penMark()); }, true},
      {"201 marks", [](ImageEditRecipe& r) { r.marks.assign(201, penMark()); }, false},
      {"10,000 points", [](ImageEditRecipe& r) { r.marks.assign(100, penMark(100)); }, true},
      {"10,001 points",
       [](ImageEditRecipe& r) {
         // 100 marks of 100 points make 10,000, and the extra mark brings 10,001. With 101 marks
         // the limit of 200 is far off, so only the total of points can refuse it.
         r.marks.assign(100, penMark(100));
         r.marks.push_back(penMark(1));
       },
       false},
      {"kind in lower case", [](ImageEditRecipe& r) { r.marks = {penMark()}; r.marks[0].kind = "pen"; }, false},
      {"500 characters", [](ImageEditRecipe& r) { r.marks = {penMark()}; r.marks[0].text = QString(500, 'a'); }, true},
      {"501 characters", [](ImageEditRecipe& r) { r.marks = {penMark()}; r.marks[0].text = QString(501, 'a'); }, false},
      {"500 emoji of several code points",
       [](ImageEditRecipe& r) {
         // Each emoji is three code points and five UTF-16 units, so the text has a QString length
         // of 2,500. It still passes, so the limit of 500 counts visible characters and not
         // QString::size().
         r.marks = {penMark()};
         r.marks[0].text = QString::fromUtf8("\U0001F469\u200D\U0001F4BB").repeated(500);
       },
       true},
      {"width 0", [](ImageEditRecipe& r) { r.marks = {penMark()}; r.marks[0].width = 0; }, false},
      {"width 999.9", [](ImageEditRecipe& r) { r.marks = {penMark()}; r.marks[0].width = 999.9; }, true},
      {"red 1.0001", [](ImageEditRecipe& r) { r.marks = {penMark()}; r.marks[0].red = 1.0001; }, false},
      {"point outside the image", [](ImageEditRecipe& r) { r.marks = {penMark()}; r.marks[0].points[0].setX(-0.2); }, true},
      {"point at 1,000,000", [](ImageEditRecipe& r) { r.marks = {penMark()}; r.marks[0].points[0].setX(1e6); }, false},
      {"font of 201 characters",
       [](ImageEditRecipe& r) { r.marks = {penMark()}; r.marks[0].fontName = QString(201, 'f'); }, false},
  };
  for (const auto& c : cases) {
    // A new neutral recipe for each row keeps one change from deciding the result of the next.
    ImageEditRecipe recipe = ImageEditRecipe::neutral();
    c.change(recipe);
    const auto result = recipe.validate();
    EXPECT_EQ(result.has_value(), c.valid) << c.name;
    if (!result) {
      EXPECT_EQ(result.error(), ImageEditorFailure::invalid) << c.name;
    }
  }
}

// Goes through the written text and not just the JSON object, so number formatting is part of the
// round trip. Unknown keys are ignored, but a missing one is an error, even where a neutral value
// would exist.
TEST(ImageEditRecipeJSON, RoundTripsAndRequiresEveryKey) {
  ImageEditRecipe recipe = ImageEditRecipe::neutral();
  recipe.exposure = 0.25;
  recipe.turns = 1;
  recipe.crop = QRectF(0.1, 0.2, 0.5, 0.6);
  ImageMarkup text;
  text.kind = Orvanta::markText;
  text.points = {{0.5, 0.5}};
  text.text = QStringLiteral("Hi");
  text.width = 0.01;
  recipe.marks = {penMark(), text};
  const auto json = Orvanta::toJSON(recipe);
  EXPECT_EQ(json.size(), 9u);
  // A mark without a font leaves the key out. Reading also takes an explicit null as no font, as
  // the end of this test shows.
  EXPECT_FALSE(json["marks"][1].contains("fontName"));
  const auto written = KestrelwoodCore::writeJSON(json);
  ASSERT_TRUE(written);
  const auto parsed = KestrelwoodCore::parseJSON(*written);
  ASSERT_TRUE(parsed);
  const auto read = Orvanta::recipeFromJSON(*parsed);
  ASSERT_TRUE(read) << read.error().toStdString();
  EXPECT_EQ(*read, recipe);

  auto extra = json;
  extra["other"] = 1;
  EXPECT_TRUE(Orvanta::recipeFromJSON(extra));
  for (const char* key : {"marks", "color", "turns", "crop"}) {
    auto missing = json;
    missing.erase(key);
    EXPECT_FALSE(Orvanta::recipeFromJSON(missing)) << key;
  }
  auto nullFont = json;
  nullFont["marks"][0]["fontName"] = nullptr;
  EXPECT_EQ(Orvanta::recipeFromJSON(nullFont)->marks[0].fontName, std::nullopt);
}

// Equality decides whether two recipes count as the same edit, so it has to see the text, the
// order and the exact points of marks.
TEST(ImageEditRecipeEquality, MarkTextAndOrderCount) {
  ImageEditRecipe a = ImageEditRecipe::neutral();
  a.marks = {penMark(), penMark(3)};
  ImageEditRecipe b = a;
  b.marks[0].text = QStringLiteral("x");
  EXPECT_FALSE(a == b);
  ImageEditRecipe c = a;
  // The two marks differ in their number of points, so swapping them really changes the list.
  std::swap(c.marks[0], c.marks[1]);
  EXPECT_FALSE(a == c);
  // Points compare exactly: a nudge below Qt's fuzzy tolerance still counts.
  ImageEditRecipe d = a;
  auto& nudged = d.marks[0].points[0];
  // The nudge is relative: 0.1 moves by 1e-14, which a double still holds. A coordinate of 0 would
  // stay 0 under a relative nudge, hence the fixed step for it.
  nudged.rx() += nudged.x() == 0 ? 1e-13 : nudged.x() * 1e-13;
  EXPECT_FALSE(a == d);
  EXPECT_EQ(Orvanta::cropRatioFromRaw(QStringLiteral("16:9")), Orvanta::ImageEditorCropRatio::wide);
  EXPECT_EQ(Orvanta::cropRatioFromRaw(QStringLiteral("16:10")), std::nullopt);
  EXPECT_EQ(Orvanta::cropRatioFromRaw(QStringLiteral("free")), std::nullopt);
}

TEST(ImageEditGeometry, QuarterTurnsAreExact) {
  ImageEditRecipe recipe = ImageEditRecipe::neutral();
  recipe.turns = 1;
  const auto turned = recipe.geometry(4000, 3000);
  EXPECT_EQ(turned.frameWidth, 3000);
  EXPECT_EQ(turned.frameHeight, 4000);
  // A half turn and both flips cancel out. The exact comparisons would fail on a matrix taken
  // straight from sin and cos, as sin(M_PI) is about 1.2e-16 and not 0.
  recipe.turns = 2;
  recipe.flipX = recipe.flipY = true;
  const auto back = recipe.geometry(4000, 3000);
  EXPECT_EQ(back.a, 1);
  EXPECT_EQ(back.d, 1);
  EXPECT_EQ(back.b, 0);
  EXPECT_EQ(back.c, 0);
  recipe = ImageEditRecipe::neutral();
  recipe.angle = 10;
  const auto straightened = recipe.geometry(1000, 1000);
  // The frame grows to the box around the tilted square: 1000 × (0.9848 + 0.1736), about 1158.5 on
  // each side.
  const double side = 1000 * (std::cos(10 * M_PI / 180) + std::sin(10 * M_PI / 180));
  EXPECT_NEAR(straightened.frameWidth, side, 1e-6);
  EXPECT_NEAR(straightened.frameHeight, side, 1e-6);
}

// A crop that touches the right or bottom edge, flipped and turned, gave
// edges an ulp past 0 or 1, which validation refused on every render.
TEST(ImageEditorModelCrop, EdgeCropsFlippedAndTurnedStayValid) {
  // The path does not exist and no image is loaded; crops, flips and turns work on the recipe
  // alone.
  Orvanta::ImageEditorModel model(QStringLiteral("/nonexistent/image-editor"));
  // A fixed seed gives the same crops in each run, so a failing round can be repeated.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0.01, 0.99);
  for (int round = 0; round < 200; ++round) {
    const double x = unit(random), y = unit(random);
    // Width and height are the rest up to 1, so each crop touches both the right and the bottom
    // edge. The same model serves all rounds, so a crop also meets the turns and flips left by
    // earlier ones.
    model.applyCrop(QRectF(x, y, 1 - x, 1 - y));
    switch (round % 4) {
      case 0: model.flipHorizontal(); break;
      case 1: model.flipVertical(); break;
      case 2: model.rotateLeft(); break;
      default: model.rotateRight(); break;
    }
    ASSERT_TRUE(model.recipe().validate()) << "round " << round;
    if (round % 10 == 9) model.resetCrop();
  }
}

TEST(ImageEditorCanvasGeometry, CropRectHitAndMove) {
  // Dragging up and left from (0.8, 0.8) to (0.2, 0.5) still gives a positive rectangle: x 0.2,
  // width 0.6, height 0.3.
  const QRectF free = Orvanta::cropRect({0.8, 0.8}, {0.2, 0.5}, std::nullopt);
  EXPECT_NEAR(free.x(), 0.2, 1e-12);
  EXPECT_NEAR(free.y(), 0.5, 1e-12);
  EXPECT_NEAR(free.width(), 0.6, 1e-12);
  EXPECT_NEAR(free.height(), 0.3, 1e-12);
  // With a ratio the shorter side decides and the start corner stays put: the side is 0.3, so x is
  // 0.8 - 0.3 = 0.5.
  const QRectF square = Orvanta::cropRect({0.8, 0.8}, {0.2, 0.5}, 1.0);
  EXPECT_NEAR(square.x(), 0.5, 1e-12);
  EXPECT_NEAR(square.width(), 0.3, 1e-12);
  const QRectF cut = Orvanta::cropRect({0.5, 0.5}, {1.5, 1.2}, std::nullopt);
  EXPECT_NEAR(cut.right(), 1.0, 1e-12);
  EXPECT_NEAR(cut.bottom(), 1.0, 1e-12);

  ImageMarkup pen = penMark();
  pen.points = {{0.1, 0.5}, {0.9, 0.5}};
  ImageMarkup box;
  box.kind = Orvanta::markRectangle;
  box.points = {{0.1, 0.1}, {0.9, 0.9}};
  box.width = 0.005;
  const std::vector<ImageMarkup> marks{pen, box};
  // 8 points of tolerance on a 600-point canvas.
  EXPECT_EQ(ImageMarkup::hitIndex(marks, {0.5, 0.5 + 7.9 / 600}, 600, 600), 0u);
  // This point lies inside the box as well, so the miss also shows that a rectangle is hit on its
  // outline only.
  EXPECT_EQ(ImageMarkup::hitIndex(marks, {0.5, 0.5 + 8.5 / 600}, 600, 600), std::nullopt);
  // The pen's first point lies on the box's left edge. Both marks are hit, and the later one in
  // the list wins.
  EXPECT_EQ(ImageMarkup::hitIndex(marks, {0.1, 0.5}, 600, 600), 1u);

  ImageMarkup text;
  text.kind = Orvanta::markText;
  text.points = {{0.9, 0.5}};
  // 0.9 + 0.3 would be 1.2; the move is cut so the point stops at the edge.
  EXPECT_NEAR(text.moved({0.3, 0}).points[0].x(), 1.0, 1e-12);
  ImageMarkup arrow = penMark();
  arrow.kind = Orvanta::markArrow;
  arrow.points = {{0.2, 0.5}, {0.8, 0.5}};
  // The whole shift is cut from -0.5 to -0.2, where the leftmost point reaches 0. Clamping the
  // points one by one would have shortened the arrow; this way its length stays 0.6.
  const auto moved = arrow.moved({-0.5, 0});
  EXPECT_NEAR(moved.points[0].x(), 0.0, 1e-12);
  EXPECT_NEAR(moved.points[1].x(), 0.6, 1e-12);
}

// remapMarks takes the recipe from before the change and the image size, and moves the marks from
// the old frame to the new one. The new turns or crop must be set before the call.
TEST(ImageEditRecipeMarks, FollowTurnsAndCrops) {
  ImageEditRecipe before = ImageEditRecipe::neutral();
  ImageMarkup arrow = penMark();
  arrow.kind = Orvanta::markArrow;
  arrow.points = {{0.2, 0.3}, {0.6, 0.7}};
  arrow.width = 0.01;
  before.marks = {arrow};
  ImageEditRecipe turned = before;
  turned.turns = 1;
  turned.remapMarks(before, 4000, 3000);
  // A quarter turn counter-clockwise: (x, y) lands at (y, 1 - x).
  EXPECT_NEAR(turned.marks[0].points[0].x(), 0.3, 1e-9);
  EXPECT_NEAR(turned.marks[0].points[0].y(), 0.8, 1e-9);
  ImageEditRecipe back = turned;
  back.turns = 0;
  back.remapMarks(turned, 4000, 3000);
  EXPECT_NEAR(back.marks[0].points[1].x(), 0.6, 1e-9);
  EXPECT_NEAR(back.marks[0].points[1].y(), 0.7, 1e-9);

  ImageEditRecipe cropped = before;
  cropped.crop = QRectF(0, 0, 0.5, 1);
  cropped.remapMarks(before, 4000, 3000);
  // The crop keeps the left half, so fractions of the frame double: width 0.01 becomes 0.02 and x
  // 0.2 becomes 0.4.
  EXPECT_NEAR(cropped.marks[0].width, 0.02, 1e-12);
  EXPECT_NEAR(cropped.marks[0].points[0].x(), 0.4, 1e-9);
}

}  // namespace

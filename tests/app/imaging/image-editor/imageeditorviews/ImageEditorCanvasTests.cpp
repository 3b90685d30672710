// The canvas: crop drafts drawn, resized by a corner, moved inside the
// image; applying only a real draft; the canvas keys; zoom kept in 1…4;
// the pen's point budget and a text mark selected as it is.
#include <QKeyEvent>
#include <QPushButton>

#include "app/imaging/image-editor/views/ImageEditorViewCommon.h"
#include "tests/app/imaging/image-editor/imageeditorviews/ImageEditorViewFixture.h"

namespace {

using namespace Orvanta;

// Sends synthetic mouse and key events to a workspace's canvas and checks what they leave in the
// canvas (draft, tool, zoom, selection) and in the editor model (recipe, undo stack, error).
// Positions are given as fractions of the image and turned into widget points by `at`, so the
// tests don't depend on the size at which the picture is fitted. The tests load a picture first
// and pick a tool before they drag. Most results are read right after the gesture, so the order of
// steps within a test matters: a later drag starts from the draft or mark that an earlier one
// left.
class ImageEditorCanvasView : public OrvantaTest::ImageEditorViewFixture {
 protected:
  // The event goes straight to the widget and `sendEvent` returns after it is handled, so no
  // keyboard focus is needed and the caller can check the result on its next line. No key release
  // follows.
  static void press(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &event);
  }
  static void expectRect(const std::optional<QRectF>& draft, QRectF expected) {
    // A failed ASSERT returns only from this helper: it keeps the empty optional from being read,
    // while the calling test goes on. The tolerance below is there because mouse points are whole
    // pixels, so a fraction comes back slightly off.
    ASSERT_TRUE(draft);
    EXPECT_NEAR(draft->x(), expected.x(), 0.01);
    EXPECT_NEAR(draft->y(), expected.y(), 0.01);
    EXPECT_NEAR(draft->width(), expected.width(), 0.01);
    EXPECT_NEAR(draft->height(), expected.height(), 0.01);
  }
};

TEST_F(ImageEditorCanvasView, ACropDraftIsDrawnResizedByItsCornerAndMovedWithinTheImage) {
  loadPicture();
  auto view = workspace();
  ImageEditorCanvas* canvas = view->canvas();
  view->selectTool(ImageEditorTool::crop);
  drag(canvas, at(canvas, {0.2, 0.2}), at(canvas, {0.6, 0.6}));
  // The rectangle is x, y, width, height: from 0.2 to 0.6 gives a size of 0.4. The release ends
  // the drag but leaves the draft standing, with its bar.
  expectRect(canvas->cropDraft(), {0.2, 0.2, 0.4, 0.4});
  EXPECT_FALSE(canvas->cropDrag());
  EXPECT_TRUE(canvas->cropBar()->isVisible());

  // 10 points from the top-right corner: that corner moves, the bottom-left stays.
  const QPoint corner = at(canvas, {0.6, 0.2});
  // The offset (-6, 8) is 10 points long, since 36 + 64 = 100. The left edge 0.2 and the bottom
  // edge 0.6 stay fixed, so a release at (0.8, 0.1) gives a width of 0.6 and a height of 0.5.
  drag(canvas, corner + QPoint(-6, 8), at(canvas, {0.8, 0.1}));
  expectRect(canvas->cropDraft(), {0.2, 0.1, 0.6, 0.5});

  // Inside, away from the corners: the draft keeps its size and stops at the edge.
  drag(canvas, at(canvas, {0.5, 0.35}), at(canvas, {1.4, 0.35}));
  // The pointer travels 0.9 to the right, which would put x at 1.1. It stops at 1 - 0.6 = 0.4, so
  // the draft keeps its width instead of being cut.
  expectRect(canvas->cropDraft(), {0.4, 0.1, 0.6, 0.5});

  // Outside the draft: a new one from the press point.
  drag(canvas, at(canvas, {0.1, 0.8}), at(canvas, {0.3, 0.9}));
  expectRect(canvas->cropDraft(), {0.1, 0.8, 0.2, 0.1});

  press(canvas, Qt::Key_Return, {}, QStringLiteral("\r"));
  EXPECT_FALSE(canvas->cropDraft());
  EXPECT_EQ(canvas->tool(), ImageEditorTool::view);
  EXPECT_NEAR(editor().recipe().crop.x(), 0.1, 0.01);
  // The four drags changed only the draft. The recipe changes once, on Return, and so there is one
  // undo step.
  EXPECT_EQ(editor().undoStack().size(), 1u);
}

TEST_F(ImageEditorCanvasView, ASquareDraftIsSquareInPixelsAndATinyOneIsNotApplied) {
  loadPicture(400, 200);
  auto view = workspace();
  ImageEditorCanvas* canvas = view->canvas();
  view->selectTool(ImageEditorTool::crop);
  canvas->setCropRatio(ImageEditorCropRatio::square);
  // The aspect is the width fraction over the height fraction: a square needs w × 400 = h × 200
  // pixels, so w / h = 0.5. The drag below spans 0.7 by 0.2; the height limits it, and the width
  // becomes 0.1, a square of 40 by 40 pixels.
  ASSERT_EQ(canvas->cropAspect(), 0.5);
  drag(canvas, at(canvas, {0.2, 0.2}), at(canvas, {0.9, 0.4}));
  expectRect(canvas->cropDraft(), {0.2, 0.2, 0.1, 0.2});

  // A click draws a draft of no size: Return keeps the recipe; the bar can't apply it.
  canvas->setCropRatio(ImageEditorCropRatio::free);
  drag(canvas, at(canvas, {0.5, 0.5}), at(canvas, {0.5, 0.5}), 0);
  ASSERT_TRUE(canvas->cropDraft());
  EXPECT_FALSE(canvas->cropBar()->findChild<QPushButton*>(QStringLiteral("cropBarApply"))->isEnabled());
  press(canvas, Qt::Key_Return, {}, QStringLiteral("\r"));
  // A refused Return leaves the draft in place. Escape then drops it but stays in the crop tool,
  // unlike an applied crop, which goes back to the view tool.
  EXPECT_TRUE(canvas->cropDraft());
  EXPECT_EQ(editor().recipe().crop, QRectF(0, 0, 1, 1));
  press(canvas, Qt::Key_Escape);
  EXPECT_FALSE(canvas->cropDraft());
  EXPECT_EQ(canvas->tool(), ImageEditorTool::crop);
}

TEST_F(ImageEditorCanvasView, KeysSwitchToolsUndoAndRedoButNotWithOtherModifiersOrWhileComparing) {
  loadPicture();
  auto view = workspace();
  ImageEditorCanvas* canvas = view->canvas();
  press(canvas, Qt::Key_C, Qt::ShiftModifier, QStringLiteral("C"));
  EXPECT_EQ(canvas->tool(), ImageEditorTool::view);
  press(canvas, Qt::Key_C, {}, QStringLiteral("c"));
  EXPECT_EQ(canvas->tool(), ImageEditorTool::crop);
  EXPECT_EQ(view->panel(), ImageEditorInspector::crop);

  // One left turn takes `turns` from 0 to 1, so undo must show 0 and redo 1 again.
  editor().rotateLeft();
  press(canvas, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("z"));
  EXPECT_EQ(editor().recipe().turns, 0);
  press(canvas, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("Z"));
  EXPECT_EQ(editor().recipe().turns, 1);

  view->setBefore(true);
  canvas->setCropDraft(QRectF(0.1, 0.1, 0.5, 0.5));
  press(canvas, Qt::Key_P, {}, QStringLiteral("p"));
  // The tool is still crop from the C key above: P is ignored while comparing. Escape still works
  // there and drops the draft.
  EXPECT_EQ(canvas->tool(), ImageEditorTool::crop);
  press(canvas, Qt::Key_Escape);
  EXPECT_FALSE(canvas->cropDraft());

  view->setBefore(false);
  canvas->setZoom(3);
  press(canvas, Qt::Key_0, Qt::ControlModifier, QStringLiteral("0"));
  EXPECT_EQ(canvas->zoom(), 1.0);
}

TEST_F(ImageEditorCanvasView, ZoomStaysWithinOneAndFourAndAPinchStartsFromTheLastZoom) {
  loadPicture();
  auto view = workspace();
  ImageEditorCanvas* canvas = view->canvas();
  const QSizeF fitted = canvas->imageRect().size();
  EXPECT_TRUE(canvas->scrollIndicators().first.isEmpty() && canvas->scrollIndicators().second.isEmpty())
      << "a fitted image shows no indicator";
  // Half of zoom 1 would be 0.5, which is held at 1. The next scale, 2, belongs to the same pinch,
  // as `pinchEnded` has not been called yet.
  canvas->pinchChanged(0.5);
  EXPECT_EQ(canvas->zoom(), 1.0);
  canvas->pinchChanged(2);
  canvas->pinchEnded();
  EXPECT_EQ(canvas->zoom(), 2.0);
  EXPECT_NEAR(canvas->imageRect().width(), fitted.width() * 2, 0.5);
  // Zoomed past the canvas both ways: a thumb on each edge, inside the canvas.
  const auto [horizontal, vertical] = canvas->scrollIndicators();
  for (const QRectF& thumb : {horizontal, vertical}) {
    EXPECT_FALSE(thumb.isEmpty());
    EXPECT_TRUE(QRectF(canvas->rect()).contains(thumb)) << thumb.x() << "," << thumb.y();
  }
  EXPECT_LT(horizontal.width(), canvas->width() * 0.6);
  // The finished pinch left zoom 2, so a new one at 1.5 gives 2 × 1.5 = 3. A scale of 10 goes far
  // past the upper end and is held at 4. Ending the pinch clears its stored start.
  canvas->pinchChanged(1.5);
  EXPECT_EQ(canvas->zoom(), 3.0);
  canvas->pinchChanged(10);
  canvas->pinchEnded();
  EXPECT_EQ(canvas->zoom(), 4.0);
  EXPECT_FALSE(canvas->pinchStart());
}

TEST_F(ImageEditorCanvasView, PenStopsAtThePointBudgetAndTextIsPlaced) {
  loadPicture();
  auto view = workspace();
  ImageEditorCanvas* canvas = view->canvas();

  ImageEditRecipe crowded = editor().recipe();
  ImageMarkup dots;
  dots.kind = markPen;
  dots.width = 0.005;
  // The budget counts the points of all marks together: these 9000 leave room for 1000 more, so
  // the stroke of 1500 moves below ends with 1000 points and is still added on release.
  dots.points.assign(9000, QPointF(0.5, 0.5));
  crowded.marks = {dots};
  editor().applyRecipe(crowded);

  view->selectTool(ImageEditorTool::pen);
  const QRect area = canvas->imageRect().toRect();
  QTest::mousePress(canvas, Qt::LeftButton, {}, area.topLeft() + QPoint(5, 5));
  // The path runs through five rows of 300 neighbouring pixels, so no two moves share a position
  // and none could be left out as a repeat.
  for (int i = 0; i < 1500; ++i) moveTo(canvas, QPoint(area.left() + 5 + i % 300, area.top() + 20 + i / 300));
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, area.topLeft() + QPoint(50, 50));
  ASSERT_EQ(editor().recipe().marks.size(), 2u);
  EXPECT_EQ(editor().recipe().marks[1].points.size(), 1000u);

  // A text mark without a font: selecting it keeps it as it is.
  ImageEditRecipe plain = editor().recipe();
  ImageMarkup text;
  text.kind = markText;
  text.text = QStringLiteral("Harbour");
  text.width = 0.01;
  text.green = 1;
  text.points = {{0.2, 0.2}};
  plain.marks = {text};
  editor().applyRecipe(plain);
  const std::size_t steps = editor().undoStack().size();
  view->selectTool(ImageEditorTool::select);
  QTest::mouseClick(canvas, Qt::LeftButton, {}, at(canvas, {0.2, 0.2}) + QPoint(4, 6));
  // An empty optional does not equal 0, so this also shows that a mark is selected at all.
  EXPECT_EQ(canvas->selectedMark(), 0u);
  EXPECT_EQ(editor().recipe().marks[0], text);
  EXPECT_EQ(editor().undoStack().size(), steps);
  EXPECT_EQ(view->markupText(), QStringLiteral("Harbour"));
  // A single undo reaches the recipe with the dots and the stroke, which shows that selecting the
  // text put no step in between.
  editor().undo();
  EXPECT_EQ(editor().recipe().marks.size(), 2u);
  editor().redo();
  EXPECT_EQ(editor().recipe().marks[0], text);
}

TEST_F(ImageEditorCanvasView, ArrowsNeedARealDragAndTwoHundredMarksAreTheLimit) {
  loadPicture();
  auto view = workspace();
  ImageEditorCanvas* canvas = view->canvas();
  view->selectTool(ImageEditorTool::arrow);
  drag(canvas, at(canvas, {0.3, 0.3}), at(canvas, {0.3, 0.3}) + QPoint(0, 0));
  EXPECT_TRUE(editor().recipe().marks.empty());
  drag(canvas, at(canvas, {0.3, 0.3}), at(canvas, {0.5, 0.5}));
  ASSERT_EQ(editor().recipe().marks.size(), 1u);
  EXPECT_EQ(editor().recipe().marks[0].kind, markArrow);
  EXPECT_FALSE(editor().recipe().marks[0].fontName);

  ImageEditRecipe full = editor().recipe();
  full.marks.assign(200, full.marks[0]);
  editor().applyRecipe(full);
  // The old error is cleared so that the message checked below can only come from the refused
  // drag.
  editor().setError(std::nullopt);
  drag(canvas, at(canvas, {0.3, 0.3}), at(canvas, {0.5, 0.5}));
  EXPECT_EQ(editor().recipe().marks.size(), 200u);
  EXPECT_EQ(editor().error(), QStringLiteral("Undo or clear markup before adding more annotations."));
}

// Only the image takes a drag: one pressed in the margin around it draws
// no crop and no stroke, even when it runs onto the image.
TEST_F(ImageEditorCanvasView, ADragPressedInTheMarginDrawsNothing) {
  loadPicture();
  auto view = workspace();
  ImageEditorCanvas* canvas = view->canvas();
  const QRect area = canvas->imageRect().toRect();
  // The press point lies 6 pixels left of the image, so the margin must be wider than that for the
  // press to land on the canvas.
  ASSERT_GT(area.left(), 8) << "no margin beside the image";
  const QPoint margin(area.left() - 6, area.center().y());
  view->selectTool(ImageEditorTool::crop);
  drag(canvas, margin, at(canvas, {0.5, 0.6}));
  EXPECT_FALSE(canvas->cropDraft());
  EXPECT_FALSE(canvas->cropBar()->isVisible());
  view->selectTool(ImageEditorTool::pen);
  drag(canvas, margin, at(canvas, {0.5, 0.6}));
  EXPECT_TRUE(editor().recipe().marks.empty());
  // Just inside the edge it draws.
  drag(canvas, area.topLeft() + QPoint(1, 1), at(canvas, {0.5, 0.6}));
  EXPECT_EQ(editor().recipe().marks.size(), 1u);
}

// The crop bar's capsule is the surface of the appearance of the moment:
// the canvas outlives a light/dark switch.
TEST_F(ImageEditorCanvasView, TheCropBarFollowsTheAppearance) {
  loadPicture();
  auto view = workspace();
  ImageEditorCanvas* canvas = view->canvas();
  view->selectTool(ImageEditorTool::crop);
  canvas->setCropDraft(QRectF(0.2, 0.2, 0.5, 0.5));
  ASSERT_TRUE(canvas->cropBar()->isVisible());
  for (const bool dark : {true, false, true}) {
    model().setUsesDarkDesktopAppearance(dark);
    // The bar is asked for again after each switch instead of keeping a pointer from before it.
    // The wait allows for a bar that shows only after events have run.
    QWidget* bar = view->canvas()->cropBar();
    ASSERT_TRUE(OrvantaTest::waitUntil([&] { return bar->isVisible(); }));
    // The capsule's rounded left end, left of the buttons.
    const QColor drawn = bar->grab().toImage().pixelColor(14, bar->height() / 2);
    EXPECT_EQ(drawn.rgb(), editorPalette(model()).surface.rgb()) << (dark ? "dark" : "light");
  }
}

}  // namespace

// Titles over the preview: their scale, font and spacing against the
// picture's height, the drag's arithmetic and callback order, which titles
// the layer shows and selects, and real drags on the preview that move a
// title through the model as one undo step each.
#include <QAccessible>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "app/media-editor/workbench/VideoEditorPreviewArea.h"
#include "app/media-editor/workbench/VideoEditorPreviewTitles.h"
#include "app/platform/media/MediaVideoSurface.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"

namespace {

using namespace Orvanta;

TEST(VideoEditorTextOverlayLook, SizesFollowThePictureHeightWithAQuarterAndEightPointFloor) {
  struct Case {
    double height, fontSize, spacing;
    double scale;
    int pixels;
    double letterSpacing;
  } cases[] = {
      {1080, 40, 2, 1, 40, 2}, {270, 20, 2, 0.25, 8, 0.5}, {200, 48, 4, 0.25, 12, 1},
      {2160, 48, 2, 2, 96, 4}, {540, 10, 0, 0.5, 8, 0},
  };
  for (const auto& c : cases) {
    auto title = OrvantaTest::clipEditTitle(0, 1);
    title.fontSize = c.fontSize;
    title.characterSpacing = c.spacing;
    EXPECT_DOUBLE_EQ(textOverlayScale(c.height), c.scale) << c.height;
    const QFont font = textOverlayFont(title, textOverlayScale(c.height));
    EXPECT_EQ(font.pixelSize(), c.pixels) << c.height << " " << c.fontSize;
    EXPECT_DOUBLE_EQ(font.letterSpacing(), c.letterSpacing) << c.height;
  }
  auto title = OrvantaTest::clipEditTitle(0, 1);
  EXPECT_EQ(textOverlayFont(title, 1).weight(), QFont::DemiBold) << "\"System\" is the semibold system font";
  title.fontName = QStringLiteral("system");
  const QFont custom = textOverlayFont(title, 1);
  EXPECT_EQ(custom.family(), QStringLiteral("system")) << "only the exact name means the system font";
  EXPECT_NE(custom.weight(), QFont::DemiBold);
}

TEST(VideoEditorTextOverlayLook, ADragMovesByFractionsOfThePictureNeverDividingBelowOne) {
  const auto moved = draggedTextPosition({0.5, 0.5}, QPointF(100, -50), QSizeF(400, 200));
  EXPECT_DOUBLE_EQ(moved.x, 0.75);
  EXPECT_DOUBLE_EQ(moved.y, 0.25);
  const auto tiny = draggedTextPosition({0.5, 0.5}, QPointF(1, 2), QSizeF(0.5, 0));
  EXPECT_DOUBLE_EQ(tiny.x, 1.5);
  EXPECT_DOUBLE_EQ(tiny.y, 2.5);
  const auto past = draggedTextPosition({0.9, 0.1}, QPointF(400, -400), QSizeF(400, 400));
  EXPECT_DOUBLE_EQ(past.x, 1.9) << "the overlay leaves clamping to the model";
  EXPECT_DOUBLE_EQ(past.y, -0.9);
}

struct OverlayCalls {
  std::vector<std::string> calls;
  void wire(VideoEditorTextOverlay& overlay) {
    overlay.onSelect = [this](const QUuid&) { calls.push_back("select"); };
    overlay.onDragging = [this](bool on) { calls.push_back(on ? "dragging" : "done"); };
    overlay.onPosition = [this](VideoEditorPoint p, const QUuid&) {
      calls.push_back(QStringLiteral("at %1,%2").arg(p.x).arg(p.y).toStdString());
    };
  }
};

TEST(VideoEditorTextOverlayDrag, ReportsSelectOnceThenEveryPositionFromTheDragsStart) {
  QWidget host;
  host.resize(400, 200);
  VideoEditorTextOverlay overlay(&host);
  auto title = OrvantaTest::clipEditTitle(0, 1);
  title.position = {0.5, 0.5};
  overlay.setClip(title);
  overlay.setContainer(QRectF(0, 0, 400, 200));
  OverlayCalls seen;
  seen.wire(overlay);

  overlay.dragChanged(QPointF(40, 0));
  EXPECT_TRUE(seen.calls.empty()) << "an unselected title is not dragged";
  EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents)) << "its clicks reach the picture";

  overlay.setSelected(true);
  EXPECT_FALSE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
  overlay.dragChanged(QPointF(0, 0));
  // The model moved the title meanwhile; positions still count from the start.
  title.position = {0.6, 0.5};
  overlay.setClip(title);
  overlay.dragChanged(QPointF(100, 20));
  overlay.dragEnded();
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"select", "dragging", "at 0.5,0.5", "dragging", "at 0.75,0.6", "done"}));

  // Losing the selection in the middle of a drag ends it.
  seen.calls.clear();
  overlay.dragChanged(QPointF(0, 0));
  overlay.setSelected(false);
  EXPECT_FALSE(overlay.isDragging());
  EXPECT_EQ(seen.calls.back(), "done");
}

TEST(VideoEditorTextOverlayDrag, AnEmptyTitleKeepsAPaddedBoxAndItsStoredTextForScreenReaders) {
  QWidget host;
  VideoEditorTextOverlay overlay(&host);
  auto title = OrvantaTest::clipEditTitle(0, 1);
  title.text.clear();
  title.position = {0.25, 0.5};
  overlay.setClip(title);
  overlay.setContainer(QRectF(10, 20, 400, 200));
  EXPECT_EQ(overlay.shownText(), QStringLiteral(" "));
  EXPECT_GT(overlay.width(), 2 * VideoEditorTextOverlay::padding);
  EXPECT_GT(overlay.height(), 2 * VideoEditorTextOverlay::padding);
  EXPECT_EQ(overlay.accessibleName(), QStringLiteral("Text overlay: "));
  // Centred on its position inside the picture rectangle.
  EXPECT_NEAR(overlay.geometry().center().x(), 10 + 100, 1);
  EXPECT_NEAR(overlay.geometry().center().y(), 20 + 100, 1);
  title.text = QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8");
  overlay.setClip(title);
  EXPECT_EQ(overlay.shownText(), QStringLiteral("1\n2\n3\n4\n5\n6"));
}

class PreviewTitlesTest : public OrvantaTest::ClipEditFixture {
 protected:
  std::vector<VideoEditorTextClip> titles;
  std::unique_ptr<VideoEditorModel> editor;
  std::unique_ptr<VideoEditorPreviewArea> preview;

  void SetUp() override {
    auto seed = project();
    auto first = OrvantaTest::clipEditTitle(0, 2);
    first.text = QStringLiteral("First");
    first.position = {0.25, 0.25};
    auto second = OrvantaTest::clipEditTitle(0, 3);
    second.text = QStringLiteral("Second");
    second.position = {0.5, 0.75};
    auto invisible = OrvantaTest::clipEditTitle(0, 3);
    invisible.baseOpacity = 0;
    auto fading = OrvantaTest::clipEditTitle(0, 3);
    fading.fadeIn = 1;
    titles = {first, second, invisible, fading};
    seed.textClips = titles;
    editor = start(seed);
    preview = std::make_unique<VideoEditorPreviewArea>(*editor);
    preview->resize(640, 360);
    preview->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview.get()));
  }
  void TearDown() override {
    preview.reset();
    editor.reset();
  }
  VideoEditorTextOverlay* overlay(const QUuid& id) const {
    for (auto* shown : preview->titles()->overlays()) {
      if (shown->clip().id == id) return shown;
    }
    return nullptr;
  }
  VideoEditorPoint position(const QUuid& id) const {
    for (const auto& text : editor->textClips()) {
      if (text.id == id) return text.position;
    }
    return {-1, -1};
  }
};

TEST_F(PreviewTitlesTest, TheLayerShowsTheVisibleTitlesAndOnlySelectsInAnInteractivePreview) {
  const auto shown = preview->titles()->overlays();
  ASSERT_EQ(shown.size(), 2u) << "a base opacity of 0 and the start of a fade-in show nothing";
  EXPECT_EQ(shown[0]->clip().id, titles[0].id);
  EXPECT_EQ(shown[1]->clip().id, titles[1].id);
  EXPECT_NEAR(shown[1]->geometry().center().x(), 320, 1);
  EXPECT_NEAR(shown[1]->geometry().center().y(), 270, 1);
  EXPECT_FALSE(shown[0]->isSelected());
  editor->selectTextClip(titles[1].id);
  EXPECT_TRUE(overlay(titles[1].id)->isSelected());
  EXPECT_FALSE(overlay(titles[0].id)->isSelected());

  VideoEditorPreviewTitles fullscreen(*editor, preview.get(), false);
  fullscreen.setPictureRect(QRect(0, 0, 320, 180));
  ASSERT_EQ(fullscreen.overlays().size(), 2u);
  for (auto* shownThere : fullscreen.overlays()) {
    EXPECT_FALSE(shownThere->isSelected()) << "a preview that is not interactive selects nothing";
  }
  // A bigger preview scales the titles.
  const int before = overlay(titles[0].id)->height();
  preview->resize(1280, 720);
  EXPECT_GT(overlay(titles[0].id)->height(), before);
}

TEST_F(PreviewTitlesTest, ThePreviewRendersForItsSurfacesDevicePixels) {
  ASSERT_EQ(editor->previewSurface(), preview->surface());
  const double ratio = preview->surface()->devicePixelRatioF();
  EXPECT_EQ(editor->previewPixels(), QSize(640, 360) * ratio);
  preview->resize(320, 180);
  EXPECT_EQ(editor->previewPixels(), QSize(320, 180) * ratio);
  // A surface that has no size yet keeps what was rendered for.
  MediaVideoSurface unsized;
  unsized.resize(0, 0);
  editor->setPreviewSurface(&unsized);
  EXPECT_EQ(editor->previewPixels(), QSize(320, 180) * ratio);
  editor->setPreviewSurface(preview->surface());
}

TEST_F(PreviewTitlesTest, DraggingTheSelectedTitleMovesItOneUndoStepPerDrag) {
  editor->selectTextClip(titles[0].id);
  auto* moving = overlay(titles[0].id);
  ASSERT_TRUE(moving && moving->isSelected());
  const std::size_t steps = editor->undoDepth();
  // The title follows the pointer, so each point is taken from where it began.
  const auto drag = [this](VideoEditorTextOverlay* title, std::vector<QPoint> steps) {
    const QPoint start = title->mapToGlobal(title->rect().center());
    QTest::mousePress(title, Qt::LeftButton, Qt::NoModifier, title->rect().center());
    EXPECT_TRUE(preview->textIsDragging()) << "a crop pan stays off while a title moves";
    for (const QPoint step : steps) QTest::mouseMove(title, title->mapFromGlobal(start + step));
    QTest::mouseRelease(title, Qt::LeftButton, Qt::NoModifier, title->mapFromGlobal(start + steps.back()));
  };
  drag(moving, {{64, 36}, {160, 90}});
  EXPECT_FALSE(preview->textIsDragging());
  EXPECT_NEAR(position(titles[0].id).x, 0.5, 0.01);
  EXPECT_NEAR(position(titles[0].id).y, 0.5, 0.01);
  EXPECT_EQ(editor->undoDepth(), steps + 1);
  // A second drag at once (the clock has not moved) is a step of its own.
  drag(overlay(titles[0].id), {{-64, 0}});
  EXPECT_NEAR(position(titles[0].id).x, 0.4, 0.01);
  EXPECT_EQ(editor->undoDepth(), steps + 2);
  // Dragged off the picture, the model keeps it on it.
  drag(overlay(titles[0].id), {{-2000, 0}});
  EXPECT_DOUBLE_EQ(position(titles[0].id).x, 0);
}

TEST_F(PreviewTitlesTest, ClicksWithModifiersToggleOrExtendAndEndTextEditing) {
  QLineEdit field(preview.get());
  field.show();
  field.setFocus();
  editor->selectTextClip(titles[0].id);
  preview->selectTitleFromClick(titles[1].id);
  EXPECT_FALSE(field.hasFocus()) << "a click on the picture ends the editing of a text field";
  EXPECT_EQ(editor->selectedTextClip()->id, titles[1].id);
  EXPECT_FALSE(overlay(titles[0].id)->isSelected());
  // Ctrl on the selected title takes it out of the selection.
  auto* selected = overlay(titles[1].id);
  QTest::mousePress(selected, Qt::LeftButton, Qt::ControlModifier, selected->rect().center());
  QTest::mouseRelease(selected, Qt::LeftButton, Qt::ControlModifier, selected->rect().center());
  EXPECT_FALSE(overlay(titles[1].id)->isSelected());
  EXPECT_FALSE(preview->textIsDragging());
  // A click on an unselected title reaches the picture, not the title.
  EXPECT_EQ(preview->childAt(overlay(titles[1].id)->geometry().center()), nullptr);
}

}  // namespace

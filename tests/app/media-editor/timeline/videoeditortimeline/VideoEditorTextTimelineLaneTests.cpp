// The titles' lane: where a move snaps and how far a trim goes, on tables,
// and the help its handles give.
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

#include "app/media-editor/timeline/VideoEditorTextTimelineLane.h"

namespace {

using namespace Orvanta;

// A title from 1 s to 3 s.
VideoEditorTextClip titleFromOneToThree() {
  VideoEditorTextClip clip;
  clip.id = QUuid::createUuid();
  clip.timelineStart = 1;
  clip.duration = 2;
  return clip;
}

// The menu a right-click on `clip`'s block opens, once `clip` is the
// lane's one title.
QMenu* openedMenu(VideoEditorTextTimelineLane& lane, const VideoEditorTextClip& clip) {
  lane.setContents({clip}, {}, 400, 100, Qt::white, Qt::cyan);
  lane.show();
  const QPoint at = lane.blockRect(clip.id).center().toPoint();
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, lane.mapToGlobal(at));
  QCoreApplication::sendEvent(&lane, &event);
  return lane.findChild<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
}

TEST(VideoEditorTextTimelineLaneTest, AMoveSnapsItsStartOrEndToTheNearestTargetTheLaterOnATie) {
  const double nan = std::nan("");
  const struct {
    double p, duration;
    std::vector<double> targets;
    double pps;
    bool snaps;
    double expected;
  } cases[] = {
      // Equally far from 10 and 11 (7 points are 7 s at 1 point a second): the later wins.
      {10.5, 3, {10, 11}, 1, true, 11},
      {10.5, 3, {11, 10}, 1, true, 10},
      // The end test of a target comes after its start test.
      {10.5, 1, {10, 11}, 1, true, 10},
      // The end snaps: 12 less the duration 2.
      {9.9, 2, {12}, 10, true, 10},
      // Beyond 7 points nothing snaps.
      {5, 3, {6}, 10, true, 5},
      {5.5, 3, {6}, 10, true, 6},
      {5.5, 3, {6}, 10, false, 5.5},
      {-3, 1, {}, 10, true, 0},
      {nan, 1, {}, 10, true, 0},
      {5.5, 3, {nan, -1, 6}, 10, true, 6},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(snappedTextStart(c.p, c.duration, c.targets, c.pps, c.snaps), c.expected) << c.p;
  }
}

TEST(VideoEditorTextTimelineLaneTest, ATrimMovesOneEdgeKeepsAFrameOfTimeAndSnapsToTheEarlierOnATie) {
  const VideoEditorTextRange range{2, 4};
  const struct {
    bool isStart;
    double dx;
    std::vector<double> targets;
    bool snaps;
    VideoEditorTextRange expected;
  } cases[] = {
      {true, 5, {}, false, {2.5, 4}},
      {false, -5, {}, false, {2, 3.5}},
      {true, 100, {}, false, {3.95, 4}},
      {false, -100, {}, false, {2, 2.05}},
      {true, -50, {}, false, {0, 4}},
      {false, 3, {4.5}, true, {2, 4.5}},
      {false, 3, {4.1, 4.5}, true, {2, 4.1}},
      {false, 10, {4.5, 5.5}, true, {2, 4.5}},
      {false, 20, {4.5}, true, {2, 6}},
      {true, std::nan(""), {}, false, {2, 4}},
  };
  for (const auto& c : cases) {
    const auto trimmed = trimmedTextRange(range, c.isStart, c.dx, c.targets, 10, c.snaps);
    EXPECT_NEAR(trimmed.start, c.expected.start, 1e-9) << c.isStart << " " << c.dx;
    EXPECT_NEAR(trimmed.end, c.expected.end, 1e-9) << c.isStart << " " << c.dx;
  }
}

// Each trim handle names its edge; the rest of the lane tells how it snaps.
TEST(VideoEditorTextTimelineLaneTest, TheHandlesNameTheirEdge) {
  VideoEditorTextTimelineLane lane({});
  const VideoEditorTextClip clip = titleFromOneToThree();
  lane.setContents({clip}, {}, 400, 100, Qt::white, Qt::cyan);
  const QRectF block = lane.blockRect(clip.id);
  ASSERT_FALSE(block.isEmpty());
  const double y = block.center().y();
  EXPECT_EQ(lane.helpAt({block.left() + 3, y}), QStringLiteral("Adjust clip start"));
  EXPECT_EQ(lane.helpAt({block.right() - 3, y}), QStringLiteral("Adjust clip end"));
  const QString snapping = QStringLiteral("Text snaps to video edges · hold Ctrl for precise movement");
  EXPECT_EQ(lane.helpAt(block.center()), snapping);
  EXPECT_EQ(lane.helpAt({block.right() + 40, y}), snapping);
}

// A title block stands on the desktop's surface, its tint over it, nearly
// opaque, whatever the wallpaper shows through the lane.
TEST(VideoEditorTextTimelineLaneTest, ABlockIsTheSurfaceUnderItsTint) {
  VideoEditorTextTimelineLane lane({});
  const VideoEditorTextClip clip = titleFromOneToThree();
  const QColor surface(40, 60, 80);
  lane.setSurface(surface);
  lane.setContents({clip}, {}, 400, 100, Qt::white, Qt::cyan);
  QImage image(lane.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  lane.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  const QRectF block = lane.blockRect(clip.id);
  // Away from the label, the handles and the border.
  const QColor fill = image.pixelColor(int(block.center().x()), int(block.top()) + 3);
  EXPECT_NEAR(fill.alphaF(), 0.95, 0.03);
  // The surface lightened a little by the white ink's tint.
  EXPECT_NEAR(fill.redF(), surface.redF() * 0.93 + 0.07, 0.05);
  EXPECT_NEAR(fill.blueF(), surface.blueF() * 0.93 + 0.07, 0.05);
}

// The trim handles stand on the title's own place: a move's preview leaves
// them there, a leading trim's preview moves only the trailing one, to the
// start plus the previewed width.
TEST(VideoEditorTextTimelineLaneTest, TheHandlesKeepTheTitlesPlaceWhileItsPreviewMoves) {
  VideoEditorTextTimelineLane lane({});
  const VideoEditorTextClip clip = titleFromOneToThree();
  lane.setContents({clip}, {}, 800, 100, Qt::white, Qt::cyan);
  lane.show();
  const QRectF placed = lane.blockRect(clip.id);
  ASSERT_EQ(lane.handlesRect(clip.id), placed);
  const int y = int(placed.center().y());
  // A move by 100 points.
  QTest::mousePress(&lane, Qt::LeftButton, {}, QPoint(int(placed.center().x()), y));
  QTest::mouseMove(&lane, QPoint(int(placed.center().x()) + 100, y));
  EXPECT_DOUBLE_EQ(lane.blockRect(clip.id).left(), placed.left() + 100) << "the block follows the preview";
  EXPECT_EQ(lane.handlesRect(clip.id), placed);
  QTest::mouseRelease(&lane, Qt::LeftButton, {}, QPoint(int(placed.center().x()), y));
  // A leading trim by 50 points: half a second off the start.
  QTest::mousePress(&lane, Qt::LeftButton, {}, QPoint(int(placed.left()) + 3, y));
  QTest::mouseMove(&lane, QPoint(int(placed.left()) + 53, y));
  const QRectF trimmed = lane.blockRect(clip.id);
  EXPECT_DOUBLE_EQ(trimmed.left(), placed.left() + 50);
  EXPECT_DOUBLE_EQ(trimmed.width(), placed.width() - 50);
  const QRectF handles = lane.handlesRect(clip.id);
  EXPECT_DOUBLE_EQ(handles.left(), placed.left());
  EXPECT_DOUBLE_EQ(handles.right(), placed.left() + trimmed.width());
  QTest::mouseRelease(&lane, Qt::LeftButton, {}, QPoint(int(placed.left()) + 3, y));
}

// A title's own text heads its menu as written: "&" is a character there,
// never a mnemonic.
TEST(VideoEditorTextTimelineLaneTest, TheMenusHeadingShowsAnAmpersandAsItself) {
  VideoEditorTextTimelineLane lane({});
  VideoEditorTextClip clip = titleFromOneToThree();
  clip.text = QStringLiteral("Rock & Roll");
  QMenu* menu = openedMenu(lane, clip);
  ASSERT_NE(menu, nullptr);
  ASSERT_FALSE(menu->actions().isEmpty());
  // Qt shows "&&" as one "&" and takes a single "&" as a mnemonic.
  EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Rock && Roll"));
  menu->close();
}

// The fade entries read with a point and two decimals in any number format.
TEST(VideoEditorTextTimelineLaneTest, TheFadeEntriesAreWrittenWithAPointInEveryLocale) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  VideoEditorTextTimelineLane lane({});
  QMenu* menu = openedMenu(lane, titleFromOneToThree());
  ASSERT_NE(menu, nullptr);
  int fadeMenus = 0;
  for (QAction* item : menu->actions()) {
    if (!item->menu()) continue;
    ++fadeMenus;
    QStringList titles;
    for (QAction* entry : item->menu()->actions()) titles << entry->text();
    EXPECT_EQ(titles, QStringList({"None", "0.25 s", "0.50 s", "1.00 s", "2.00 s"})) << item->text().toStdString();
  }
  EXPECT_EQ(fadeMenus, 2);
  menu->close();
  QLocale::setDefault(before);
}

}  // namespace

// The timeline lane: its arithmetic, and the lane offscreen with recording
// callbacks: drags that end when their block goes, and the drops it takes
// or refuses.
#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>
#include <numeric>
#include <tuple>

#include <cmath>

#include "app/kit/dialogs/DestructiveMenuEntries.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"
#include "app/media-editor/timeline/VideoEditorClipMenu.h"
#include "app/media-editor/timeline/VideoEditorTimelineLane.h"
#include "app/media-editor/timeline/VideoEditorTimelineViewport.h"

namespace {

using namespace Orvanta;

TEST(VideoEditorTimelineLaneTest, VerticalDragsCountLanesHalvesAwayFromZero) {
  const std::pair<double, int> cases[] = {{39, 0}, {40, 1}, {-40, -1}, {-120, -2}, {119, 1}, {0, 0},
                                          {std::nan(""), 0}, {INFINITY, 0}};
  for (const auto& [dy, lanes] : cases) EXPECT_EQ(laneTrackOffset(dy), lanes) << dy;
}

TEST(VideoEditorTimelineLaneTest, ClipPayloadsNeedThePrefixAndAWholeID) {
  const QUuid id = QUuid::createUuid();
  EXPECT_EQ(clipIDFromPayload("videoEditorClip:" + id.toString(QUuid::WithoutBraces).toUtf8()), id);
  EXPECT_TRUE(clipIDFromPayload(id.toString(QUuid::WithoutBraces).toUtf8()).isNull());
  EXPECT_TRUE(clipIDFromPayload("videoEditorClip:not-an-id").isNull());
  EXPECT_TRUE(clipIDFromPayload("").isNull());
}

TEST(VideoEditorTimelineLaneTest, BlockAndHandleWidths) {
  EXPECT_DOUBLE_EQ(clipBlockWidth(2, 10), 20);
  EXPECT_DOUBLE_EQ(clipHandleWidth(20), 20.0 / 3);
  EXPECT_DOUBLE_EQ(clipBlockWidth(2, 100), 200);
  EXPECT_DOUBLE_EQ(clipHandleWidth(200), 18);
  EXPECT_DOUBLE_EQ(clipBlockWidth(0, 100), 1);
  EXPECT_DOUBLE_EQ(clipBlockWidth(std::nan(""), 100), 1);
}

// A block's title shrinks to fit, never below 0.72 of its size; past that
// it is cut by its drawer.
TEST(VideoEditorTimelineLaneTest, TitlesShrinkToFitDownToAFloor) {
  QFont font;
  font.setPixelSize(100);
  const QString title = QStringLiteral("Interview");
  const double natural = QFontMetricsF(font).horizontalAdvance(title);
  EXPECT_EQ(shrunkToFit(font, title, natural + 1, 0.72).pixelSize(), 100) << "fits as it is";
  const int shrunk = shrunkToFit(font, title, natural * 0.8, 0.72).pixelSize();
  EXPECT_GE(shrunk, 79);
  EXPECT_LE(shrunk, 80);
  EXPECT_EQ(shrunkToFit(font, title, natural * 0.3, 0.72).pixelSize(), 72) << "no smaller than the floor";
  // The lane's own labels are sized in points, fractions kept: they shrink too.
  QFont label;
  label.setPointSizeF(6);
  const double labelNatural = QFontMetricsF(label).horizontalAdvance(title);
  EXPECT_NEAR(shrunkToFit(label, title, labelNatural * 0.8, 0.72).pointSizeF(), 4.8, 1e-6);
  EXPECT_NEAR(shrunkToFit(label, title, labelNatural * 0.3, 0.72).pointSizeF(), 6 * 0.72, 1e-6);
}

TEST(VideoEditorTimelineLaneTest, TrimsGoThroughTheWholeSourceAtTheClipsSpeed) {
  VideoEditorClipAnimation doubled;
  doubled.rate = 2;
  const auto fast = buildTimeMap(0, 10, doubled);
  const auto normal = buildTimeMap(0, 10, VideoEditorClipAnimation{});
  using E = VideoEditorTrimEdge;
  const struct {
    E edge;
    double initial;
    const VideoEditorTimeMap* map;
    double dx, pps, expected;
  } cases[] = {
      // 10 points at 10 points a second: one second of timeline, two of source.
      {E::trailing, 0, &fast, -10, 10, 2},
      {E::leading, 1, &fast, 10, 10, 3},
      {E::trailing, 1, &normal, -10, 10, 2},
      // Never past the source's ends.
      {E::trailing, 0, &normal, 50, 10, 0},
      {E::leading, 0, &normal, -50, 10, 0},
      {E::leading, 0, &normal, 500, 10, 10},
      // Below one point a second the divisor is 1.
      {E::leading, 0, &normal, 5, 0.5, 5},
      {E::leading, 2, &normal, std::nan(""), 10, 2},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(trimRequest(c.edge, c.initial, 10, *c.map, c.dx, c.pps), c.expected, 1e-9)
        << int(c.edge) << " " << c.initial << " " << c.dx;
  }
}

class LaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clip.id = QUuid::createUuid();
    clip.trackID = track.id;
    clip.kind = VideoEditorMediaKind::audio;
    clip.title = QStringLiteral("Voice");
    clip.sourceDuration = 4;
    clip.timelineStart = 1;
    clip.timeMap = buildTimeMap(0, 4, clip.animation);
    VideoEditorTimelineLane::Callbacks callbacks;
    callbacks.onSelect = [this](const QUuid&) { ++selects; };
    callbacks.onMovePreview = [this](const QUuid&, QSizeF) -> std::optional<VideoEditorModel::MoveDraft> {
      ++movePreviews;
      return std::nullopt;
    };
    callbacks.onMoveEnded = [this] { ++moveEnds; };
    callbacks.onTrimEnd = [this](double value, const QUuid&) -> std::optional<VideoEditorModel::TrimDraft> {
      trimValues.push_back(value);
      return std::nullopt;
    };
    callbacks.onTrimEnded = [this] { ++trimEnds; };
    callbacks.onImport = [this](const QList<QUrl>& urls, const QUuid&, double seconds) {
      imported = urls;
      importedAt = seconds;
    };
    callbacks.onPlace = [this](const QUuid& id, double seconds, const QUuid& trackID) {
      ++places;
      placedID = id;
      placedAt = seconds;
      placedTrack = trackID;
    };
    callbacks.onToggleMute = [this](const QUuid&) { ++mutes; };
    callbacks.onSelectGap = [this](const QUuid& id) { selectedGaps.push_back(id); };
    callbacks.onDeleteGap = [this](const QUuid& id) { deletedGaps.push_back(id); };
    lane = std::make_unique<VideoEditorTimelineLane>(std::move(callbacks));
    lane->setContents(contents({clip}));
    lane->show();
  }
  VideoEditorTimelineLane::Contents contents(std::vector<VideoEditorClip> clips, double pps = 100,
                                             double contentDuration = 0) const {
    VideoEditorTimelineLane::Contents c;
    c.track = track;
    c.layout = VideoEditorLaneLayout(clips, pps);
    c.clips = std::move(clips);
    c.trackWidth = 1000;
    c.pointsPerSecond = pps;
    c.contentDuration = contentDuration;
    return c;
  }
  QPoint at(double x) const { return QPoint(int(x), 36); }

  VideoEditorTrack track{QUuid::createUuid(), VideoEditorMediaKind::audio, QStringLiteral("A1"), {}, {}, {}};
  VideoEditorClip clip;
  std::unique_ptr<VideoEditorTimelineLane> lane;
  int selects = 0, movePreviews = 0, moveEnds = 0, trimEnds = 0, places = 0, mutes = 0;
  QUuid placedID, placedTrack;
  double placedAt = -1;
  std::vector<double> trimValues;
  QList<QUrl> imported;
  double importedAt = -1;
  std::vector<QUuid> selectedGaps, deletedGaps;
};

TEST_F(LaneTest, APlainClickSelectsAndMovesNothing) {
  const QRectF block = lane->blockRect(clip.id);
  EXPECT_EQ(block, QRectF(100, 3, 400, 66));
  QTest::mouseClick(lane.get(), Qt::LeftButton, {}, at(block.center().x()));
  EXPECT_EQ(selects, 1);
  EXPECT_EQ(movePreviews + moveEnds, 0);
}

// The split tool's crosshair covers the whole block, its trim grips too;
// off the blocks the cursor is the arrow whatever the tool.
TEST_F(LaneTest, TheCursorFollowsTheToolOverTheBlockAndItsGrips) {
  const QRectF block = lane->blockRect(clip.id);
  const QPoint centre = block.center().toPoint(), grip(int(block.left()) + 4, centre.y());
  const QPoint away(int(block.right()) + 60, centre.y());
  struct Case {
    VideoEditorTool tool;
    QPoint point;
    Qt::CursorShape shape;
  };
  for (const Case& c : {Case{VideoEditorTool::select, grip, Qt::SizeHorCursor},
                        Case{VideoEditorTool::select, centre, Qt::ArrowCursor},
                        Case{VideoEditorTool::select, away, Qt::ArrowCursor},
                        Case{VideoEditorTool::split, centre, Qt::CrossCursor},
                        Case{VideoEditorTool::split, grip, Qt::CrossCursor},
                        Case{VideoEditorTool::split, away, Qt::ArrowCursor}}) {
    auto shown = contents({clip});
    shown.tool = c.tool;
    lane->setContents(shown);
    QMouseEvent move(QEvent::MouseMove, QPointF(c.point), lane->mapToGlobal(QPointF(c.point)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(lane.get(), &move);
    EXPECT_EQ(lane->cursor().shape(), c.shape) << int(c.tool) << " at " << c.point.x();
  }
}

TEST_F(LaneTest, ADragEndsCommittedWhenItsBlockVanishes) {
  const QRectF block = lane->blockRect(clip.id);
  QTest::mousePress(lane.get(), Qt::LeftButton, {}, at(block.center().x()));
  QTest::mouseMove(lane.get(), at(block.center().x() + 30));
  EXPECT_TRUE(lane->isDragging());
  EXPECT_EQ(movePreviews, 1);
  lane->setContents(contents({}));
  EXPECT_FALSE(lane->isDragging());
  EXPECT_EQ(moveEnds, 1);
  QTest::mouseRelease(lane.get(), Qt::LeftButton, {}, at(block.center().x() + 30));
  EXPECT_EQ(moveEnds, 1);
}

TEST_F(LaneTest, TheTrailingHandleAsksForAnAbsoluteCutAndEndsOnce) {
  const QRectF block = lane->blockRect(clip.id);
  QTest::mousePress(lane.get(), Qt::LeftButton, {}, at(block.right() - 4));
  QTest::mouseMove(lane.get(), at(block.right() - 104));
  QTest::mouseRelease(lane.get(), Qt::LeftButton, {}, at(block.right() - 104));
  ASSERT_FALSE(trimValues.empty());
  EXPECT_DOUBLE_EQ(trimValues.front(), 0);
  EXPECT_NEAR(trimValues.back(), 1, 1e-9);
  EXPECT_EQ(trimEnds, 1);
  EXPECT_EQ(selects, 1);
}

// The info row reads the clip's seconds, cut to the whole second: neither
// a block's width in points (a hair short, or the one-point floor) nor a
// rounded figure.
TEST_F(LaneTest, TheInfoRowShowsTheClipsWholeSeconds) {
  const struct {
    double seconds, pps;
    const char* label;
  } cases[] = {{3, 1.493, "0:03"}, {3, 0.173, "0:03"}, {90, 0.01, "1:30"}, {2.99, 100, "0:02"}};
  for (const auto& c : cases) {
    VideoEditorClip sized = clip;
    sized.sourceDuration = c.seconds;
    sized.timeMap = buildTimeMap(0, c.seconds, sized.animation);
    lane->setContents(contents({sized}, c.pps));
    EXPECT_EQ(lane->durationLabel(sized.id), QString::fromLatin1(c.label)) << c.seconds << " at " << c.pps;
  }
}

// Every trim asks once, on its first change, for its clip to be selected,
// also when the block is selected and Ctrl is held: the receiver applies
// the modifiers.
TEST_F(LaneTest, EveryTrimSelectsItsClipOnceOnItsFirstChange) {
  auto selected = contents({clip});
  selected.selectedClipIDs = {clip.id};
  for (const Qt::KeyboardModifiers keys : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
    selects = 0;
    lane->setContents(selected);
    const QRectF block = lane->blockRect(clip.id);
    QTest::mousePress(lane.get(), Qt::LeftButton, keys, at(block.left() + 4));
    QTest::mouseMove(lane.get(), at(block.left() + 24));
    QTest::mouseMove(lane.get(), at(block.left() + 44));
    QTest::mouseRelease(lane.get(), Qt::LeftButton, keys, at(block.left() + 44));
    EXPECT_EQ(selects, 1) << keys.toInt();
  }
}

TEST_F(LaneTest, DropsTakeLocalFilesAndClipTextAndRefuseForeignClips) {
  auto drop = [&](QMimeData& data, double x) {
    // Entered first, as a real drag is.
    QDragEnterEvent enter(QPoint(int(x), 36), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(lane.get(), &enter);
    QDropEvent event(QPointF(x, 36), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(lane.get(), &event);
    return enter.isAccepted() && event.isAccepted();
  };
  const QString payload = QStringLiteral("videoEditorClip:") + clip.id.toString(QUuid::WithoutBraces);
  // Text is taken; only the clip payload with a whole id places anything.
  for (const QString& ignored : {QStringLiteral("hello"), QStringLiteral("videoEditorClip:not-an-id"),
                                 QStringLiteral("videoEditorClip:"), clip.id.toString(QUuid::WithoutBraces)}) {
    QMimeData text;
    text.setText(ignored);
    EXPECT_TRUE(drop(text, 250)) << ignored.toStdString();
    // The text's source keeps its text.
    EXPECT_EQ(text.text(), ignored);
  }
  EXPECT_EQ(places, 0);
  QMimeData clipText;
  clipText.setText(payload);
  EXPECT_TRUE(drop(clipText, 250));
  ASSERT_EQ(places, 1);
  EXPECT_EQ(placedID, clip.id);
  EXPECT_DOUBLE_EQ(placedAt, 2.5);
  EXPECT_EQ(placedTrack, track.id);
  // The private payload from no drag of this process is refused.
  QMimeData foreign;
  foreign.setData(videoEditorClipMimeType, payload.toUtf8());
  EXPECT_FALSE(drop(foreign, 250));
  // A web link comes as text too: taken, and nothing is imported.
  QMimeData remote;
  remote.setUrls({QUrl(QStringLiteral("https://example.com/a.mov"))});
  EXPECT_TRUE(drop(remote, 250));
  EXPECT_EQ(places, 1);
  EXPECT_TRUE(imported.isEmpty());
  // Files come before a text the drop also carries.
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.mov"))});
  files.setText(payload);
  EXPECT_TRUE(drop(files, 250));
  EXPECT_EQ(imported, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a.mov"))});
  EXPECT_DOUBLE_EQ(importedAt, 2.5);
  EXPECT_EQ(places, 1);
  // Of a mixed drop only the local files come, in their order.
  QMimeData mixed;
  const QUrl first = QUrl::fromLocalFile(QStringLiteral("/tmp/1.mov")), third = QUrl::fromLocalFile(QStringLiteral("/tmp/3.wav"));
  mixed.setUrls({first, QUrl(QStringLiteral("https://example.com/2.mov")), third});
  EXPECT_TRUE(drop(mixed, -20));
  EXPECT_EQ(imported, (QList<QUrl>{first, third}));
  EXPECT_DOUBLE_EQ(importedAt, 0) << "left of the lane is its start";
  // The marker stays inside the lane while hovering and goes with the drag.
  QDragEnterEvent over(QPoint(2000, 36), Qt::CopyAction, &files, Qt::LeftButton, {});
  QApplication::sendEvent(lane.get(), &over);
  EXPECT_EQ(lane->dropMarkerX(), 1000.0);
  QDragLeaveEvent leave;
  QApplication::sendEvent(lane.get(), &leave);
  EXPECT_FALSE(lane->dropMarkerX().has_value());
}

// The drop marker starts at the drop's x: 2 points wide from there, not centred on it.
TEST_F(LaneTest, TheDropMarkerStartsAtTheDropsX) {
  auto c = contents({clip});
  c.ink = Qt::black;
  c.accent = Qt::red;
  lane->setContents(std::move(c));
  lane->resize(1000, 72);
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.mov"))});
  QDragEnterEvent over(QPoint(700, 36), Qt::CopyAction, &files, Qt::LeftButton, {});
  QApplication::sendEvent(lane.get(), &over);
  ASSERT_EQ(lane->dropMarkerX(), 700.0);
  QImage drawn(lane->size(), QImage::Format_ARGB32);
  drawn.fill(Qt::white);
  lane->render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
  const auto red = [&](int x) { return drawn.pixelColor(x, 36) == QColor(Qt::red); };
  EXPECT_TRUE(red(700));
  EXPECT_TRUE(red(701));
  EXPECT_FALSE(red(699)) << "nothing of it left of the drop's x";
  EXPECT_FALSE(red(702));
  QDragLeaveEvent leave;
  QApplication::sendEvent(lane.get(), &leave);
}

// The mute button's 18-point frame is where it takes clicks; a click on it
// selects the clip (alone, already selected or not) and then mutes it.
TEST_F(LaneTest, TheMuteButtonSelectsThenMutesWithinItsFrame) {
  const QRectF mute = lane->muteButtonRect(clip.id);
  EXPECT_EQ(mute.size(), QSizeF(18, 18));
  EXPECT_DOUBLE_EQ(lane->blockRect(clip.id).bottom() - mute.bottom(), 8);
  for (const bool selected : {false, true}) {
    auto c = contents({clip});
    if (selected) c.selectedClipIDs.insert(clip.id);
    lane->setContents(std::move(c));
    selects = mutes = 0;
    QTest::mouseClick(lane.get(), Qt::LeftButton, {}, mute.center().toPoint());
    EXPECT_EQ(selects, 1) << selected;
    EXPECT_EQ(mutes, 1) << selected;
    EXPECT_EQ(movePreviews + moveEnds, 0);
  }
  // Just outside the frame is the block's body: a click there mutes nothing.
  mutes = 0;
  QTest::mouseClick(lane.get(), Qt::LeftButton, {}, QPoint(int(mute.left()) - 2, int(mute.center().y())));
  EXPECT_EQ(mutes, 0);
}

// The mute button is a hover button: under the pointer its level symbol
// turns from the ink at 0.44 to pure white (light ink) or black (dark ink),
// and rests again once the pointer leaves its frame or the lane.
TEST_F(LaneTest, TheMuteSymbolTakesTheHoverColourUnderThePointer) {
  const struct {
    QColor ink, surface;
  } looks[] = {{Qt::white, QColor(28, 28, 30)}, {Qt::black, QColor(242, 242, 247)}};
  for (const auto& look : looks) {
    auto c = contents({clip});
    c.ink = look.ink;
    c.surface = look.surface;
    lane->setContents(std::move(c));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lane.get()));
    const QRect symbol = lane->muteButtonRect(clip.id).adjusted(5, 5, -5, -5).toRect();
    const bool light = look.ink == QColor(Qt::white);
    // The symbol's strongest stroke: nearest the ink.
    const auto strongest = [&] {
      const QImage picture = lane->grab().toImage();
      int best = light ? 0 : 255;
      for (int y = symbol.top(); y <= symbol.bottom(); ++y) {
        for (int x = symbol.left(); x <= symbol.right(); ++x) {
          const int grey = qGray(picture.pixel(x, y));
          best = light ? std::max(best, grey) : std::min(best, grey);
        }
      }
      return best;
    };
    const QPoint body(int(lane->muteButtonRect(clip.id).left()) - 20, 36);
    QTest::mouseMove(lane.get(), body);
    const int resting = strongest();
    QTest::mouseMove(lane.get(), lane->muteButtonRect(clip.id).center().toPoint());
    const int hovered = strongest();
    EXPECT_GT(std::abs(hovered - resting), 40) << look.ink.name().toStdString();
    EXPECT_EQ(hovered, light ? 255 : 0) << look.ink.name().toStdString();
    QTest::mouseMove(lane.get(), body);
    EXPECT_EQ(strongest(), resting) << "off the frame, on the block";
    QTest::mouseMove(lane.get(), lane->muteButtonRect(clip.id).center().toPoint());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(lane.get(), &leave);
    EXPECT_EQ(strongest(), resting) << "the pointer left the lane";
  }
}

TEST(VideoEditorTimelineLaneTest, ADropsTimeIsItsXInSecondsNeverNegative) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::tuple<double, double, double> cases[] = {
      {-20, 100, 0}, {30, 0.5, 30}, {250, 100, 2.5}, {nan, 100, 0}, {100, 0, 100}};
  for (const auto& [x, pps, seconds] : cases) {
    EXPECT_DOUBLE_EQ(VideoEditorTimelineLane::dropTime(x, pps), seconds) << x << " at " << pps;
  }
}

TEST_F(LaneTest, AGapIsClickedToSelectAndItsMenuDeletesIt) {
  // The clip starts at 1 s: one second of gap before it.
  EXPECT_EQ(lane->gapRect(clip.id), QRectF(0, 3, 100, 66));
  EXPECT_EQ(lane->gapAt(QPointF(150, 36)), std::nullopt) << "the block is no gap";
  QTest::mouseClick(lane.get(), Qt::LeftButton, {}, at(50));
  EXPECT_EQ(selectedGaps, std::vector<QUuid>{clip.id});
  EXPECT_EQ(selects, 0);
  QMenu menu;
  lane->fillGapMenu(menu, clip.id);
  ASSERT_EQ(menu.actions().size(), 1);
  EXPECT_EQ(menu.actions().front()->text(), QStringLiteral("Delete gap"));
  menu.actions().front()->trigger();
  EXPECT_EQ(deletedGaps, std::vector<QUuid>{clip.id});
  // A clip at 0 has none.
  VideoEditorClip first = clip;
  first.timelineStart = 0;
  lane->setContents(contents({first}));
  EXPECT_TRUE(lane->gapRect(clip.id).isEmpty());
}

// Assistive technology reads a gap before the block it precedes, with its
// length to two decimals, and its action selects it.
TEST_F(LaneTest, AGapIsAnAccessibleElementBeforeItsClip) {
  const std::pair<double, const char*> cases[] = {{1, "1.00 s"}, {1.5, "1.50 s"}, {0.004, "0.00 s"}};
  for (const auto& [start, value] : cases) {
    VideoEditorClip later = clip;
    later.timelineStart = start;
    auto shown = contents({later});
    shown.selectedGapBeforeClipID = clip.id;
    lane->setContents(shown);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(lane.get());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->childCount(), 2) << start;
    QAccessibleInterface* gap = list->child(0);
    ASSERT_TRUE(gap && gap->isValid());
    EXPECT_EQ(gap->text(QAccessible::Name), QStringLiteral("Timeline gap"));
    EXPECT_EQ(gap->text(QAccessible::Value), QString::fromLatin1(value));
    EXPECT_EQ(gap->role(), QAccessible::Button);
    EXPECT_TRUE(gap->state().selected);
    EXPECT_EQ(gap->parent(), list);
    EXPECT_EQ(list->indexOfChild(gap), 0);
    EXPECT_EQ(list->child(1)->text(QAccessible::Name), QStringLiteral("Voice"));
  }
  QAccessibleInterface* gap = QAccessible::queryAccessibleInterface(lane.get())->child(0);
  gap->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(selectedGaps, std::vector<QUuid>{clip.id});
  // A clip at 0 has no gap element.
  VideoEditorClip first = clip;
  first.timelineStart = 0;
  lane->setContents(contents({first}));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(lane.get())->childCount(), 1);
}

// A group move carries its linked blocks along in time, drawn over their
// neighbours, even from beyond the visible range, and to the group's new
// track: 80 points a track lower, on a layer over the other lanes.
TEST_F(LaneTest, LinkedBlocksMoveWithTheGroupOverTheirNeighboursAndToItsTrack) {
  const auto videoAt = [this](double start, int n) {
    VideoEditorClip c = clip;
    c.id = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
    c.kind = VideoEditorMediaKind::video;
    c.title.clear();
    c.timelineStart = start;
    return c;
  };
  // 4 s blocks at 100 points a second: B at 0, C at 10 s, D far right at 30 s.
  const VideoEditorClip b = videoAt(0, 1), c = videoAt(10, 2), d = videoAt(30, 3);
  QWidget content;
  content.resize(4000, 240);
  VideoEditorTimelineLane::Callbacks callbacks;
  auto* moving = new VideoEditorTimelineLane(std::move(callbacks), &content);
  moving->move(0, 0);
  VideoEditorTimelineViewport viewport;  // 0...1200 points on screen
  moving->setViewport(&viewport);
  auto shown = contents({b, c, d});
  shown.trackWidth = 4000;
  shown.selectedClipIDs = {b.id, d.id};
  shown.linkedMoveOffsets = {{b.id, 10}, {d.id, -25}};
  moving->setContents(shown);
  content.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&content));
  const auto tinted = [](QRgb pixel) { return qGreen(pixel) - qRed(pixel) > 12; };

  EXPECT_EQ(moving->blockRect(b.id).topLeft(), QPointF(1000, 3));
  EXPECT_EQ(moving->blockRect(d.id).topLeft(), QPointF(500, 3));
  EXPECT_FALSE(moving->liftLayer()) << "nothing leaves the lane's own track";
  QImage picture = content.grab().toImage();
  EXPECT_TRUE(tinted(picture.pixel(1030, 45))) << "B, selected, lies over C";
  EXPECT_TRUE(tinted(picture.pixel(530, 45))) << "D, laid out off screen, is drawn where it moved";

  shown.groupMoveTrackOffset = 1;
  moving->setContents(shown);
  EXPECT_EQ(moving->blockRect(b.id).topLeft(), QPointF(1000, 83));
  ASSERT_TRUE(moving->liftLayer());
  picture = content.grab().toImage();
  EXPECT_TRUE(tinted(picture.pixel(1030, 125))) << "B on the next track down";
  EXPECT_TRUE(tinted(picture.pixel(530, 125)));
  EXPECT_FALSE(tinted(picture.pixel(1030, 45))) << "C alone on the lane";

  shown.linkedMoveOffsets.clear();
  shown.groupMoveTrackOffset = 0;
  moving->setContents(shown);
  EXPECT_FALSE(moving->liftLayer()) << "the layer goes with the move";
  EXPECT_EQ(moving->blockRect(b.id).topLeft(), QPointF(0, 3));
}

// A selected clip's diamonds are elements inside its block, each named for
// its property and pressed as a click on it; an unselected clip has none.
TEST_F(LaneTest, KeyframeDiamondsAreAccessibleElementsOfTheSelectedBlock) {
  VideoEditorClip video = clip;
  video.kind = VideoEditorMediaKind::video;
  const QUuid pan = QUuid::createUuid(), speed = QUuid::createUuid();
  video.animation.pan = {VideoEditorKeyframe{pan, 1, 0.5, 0.5, {}}};
  video.animation.speed = {VideoEditorKeyframe{speed, 2, 1, 0, {}}};
  std::vector<std::pair<QUuid, VideoEditorKeyframeProperty>> pressed;
  VideoEditorTimelineLane::Callbacks callbacks;
  callbacks.onKeyframeSelect = [&](const QUuid& id, VideoEditorKeyframeProperty property, const QUuid&) {
    pressed.emplace_back(id, property);
  };
  VideoEditorTimelineLane keyed(std::move(callbacks));
  auto shown = contents({video});
  keyed.setContents(shown);
  keyed.show();
  QAccessibleInterface* block = QAccessible::queryAccessibleInterface(&keyed)->child(1);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->childCount(), 3) << "no diamonds on an unselected clip";
  shown.selectedClipIDs = {video.id};
  keyed.setContents(shown);
  ASSERT_EQ(block->childCount(), 5);
  QAccessibleInterface* panElement = block->child(3);
  QAccessibleInterface* speedElement = block->child(4);
  ASSERT_TRUE(panElement && speedElement);
  EXPECT_EQ(panElement->text(QAccessible::Name), QStringLiteral("Crop View Pan keyframe"));
  EXPECT_EQ(speedElement->text(QAccessible::Name), QStringLiteral("Playback Speed keyframe"));
  EXPECT_EQ(speedElement->text(QAccessible::Help), QStringLiteral("Playback Speed · 2.00 s"));
  EXPECT_EQ(speedElement->role(), QAccessible::Button);
  EXPECT_EQ(speedElement->parent(), block);
  EXPECT_EQ(block->indexOfChild(speedElement), 4);
  const QRectF blockArea = keyed.blockRect(video.id);
  const int bottomRow = keyed.mapToGlobal(QPoint(0, int(blockArea.top() + 59))).y();
  EXPECT_EQ(speedElement->rect().top(), bottomRow - 7) << "on the bottom row";
  EXPECT_EQ(speedElement->rect().size(), QSize(14, 14));
  speedElement->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(pressed, (std::vector<std::pair<QUuid, VideoEditorKeyframeProperty>>{
                         {speed, VideoEditorKeyframeProperty::speed}}));
  shown.selectedClipIDs.clear();
  keyed.setContents(shown);
  EXPECT_FALSE(speedElement->isValid()) << "gone with the selection";
}

// A long lane reads in order, each element found again at its index, and
// the order follows the next contents: fewer clips, in another order.
TEST_F(LaneTest, ALongLanesElementsReadInOrderAndFollowItsContents) {
  // Even clips are audio; a gap comes before every multiple of three.
  const auto clipsWith = [this](const std::vector<int>& numbers) {
    std::vector<VideoEditorClip> clips;
    double start = 0;
    for (const int number : numbers) {
      VideoEditorClip c = clip;
      c.id = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-%1").arg(number, 12, 10, QLatin1Char('0')));
      c.title = QStringLiteral("Clip %1").arg(number);
      c.kind = number % 2 == 0 ? VideoEditorMediaKind::audio : VideoEditorMediaKind::video;
      if (number % 3 == 0) start += 0.5;
      c.timelineStart = start;
      start += 4;
      clips.push_back(c);
    }
    return clips;
  };
  // Each element's name and the start of its value.
  const auto expected = [](const std::vector<int>& numbers) {
    QStringList read;
    for (const int number : numbers) {
      if (number % 3 == 0) read << QStringLiteral("Timeline gap: 0.50 s");
      read << QStringLiteral("Clip %1: %2").arg(number).arg(number % 2 == 0 ? QStringLiteral("AUDIO") : QStringLiteral("VIDEO"));
    }
    return read;
  };
  std::vector<int> forward(40);
  std::iota(forward.begin(), forward.end(), 1);
  const std::vector<int> fewer{12, 7, 3, 40, 1};
  for (const auto& numbers : {forward, fewer}) {
    lane->setContents(contents(clipsWith(numbers), 10, 0));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(lane.get());
    ASSERT_TRUE(list);
    QStringList read;
    for (int i = 0; i < list->childCount(); ++i) {
      QAccessibleInterface* element = list->child(i);
      ASSERT_TRUE(element && element->isValid()) << i;
      read << element->text(QAccessible::Name) + QStringLiteral(": ") + element->text(QAccessible::Value).left(6).remove(u',');
      EXPECT_EQ(list->indexOfChild(element), i);
      EXPECT_EQ(element->parent(), list);
      if (element->childCount() == 3) {
        EXPECT_EQ(element->child(0)->parent(), element);
        EXPECT_EQ(list->indexOfChild(element->child(0)), -1) << "a grip belongs to its block";
      }
    }
    EXPECT_EQ(read, expected(numbers));
    EXPECT_EQ(list->child(list->childCount()), nullptr);
  }
}

TEST_F(LaneTest, ABlockIsFilledWithThePalettesSurfaceUnderItsTint) {
  auto shown = contents({clip});
  shown.surface = QColor(200, 0, 0);
  lane->setContents(shown);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(lane.get()));
  // Right of the info row and above the level control: only the block's ground.
  const QColor ground = lane->grab().toImage().pixelColor(470, 30);
  EXPECT_GT(ground.red(), 150) << ground.name().toStdString();
  EXPECT_LT(ground.green(), 60) << ground.name().toStdString();
}

// The lane's ground, ink at 0.035 in a rounded rectangle, shows in the
// 3-point bands above and below its blocks and behind the trailing area.
TEST_F(LaneTest, TheLaneHasItsRoundedGroundUnderEverything) {
  auto shown = contents({clip});
  shown.ink = Qt::white;
  lane->setContents(shown);
  QImage drawn(lane->size(), QImage::Format_ARGB32_Premultiplied);
  drawn.fill(Qt::black);
  lane->render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
  const int blockX = int(lane->blockRect(clip.id).center().x());
  const int ground = qRound(255 * 0.035);
  for (const QPoint& point : {QPoint(blockX, 1), QPoint(blockX, lane->height() - 2), QPoint(800, 1)}) {
    EXPECT_NEAR(qRed(drawn.pixel(point)), ground, 1) << point.x() << "," << point.y();
  }
  // Its corners are round.
  EXPECT_EQ(qRed(drawn.pixel(0, 0)), 0);
  EXPECT_EQ(qRed(drawn.pixel(999, lane->height() - 1)), 0);
}

TEST_F(LaneTest, TheTrailingAreaMarksWhereTheLaneEndsBeforeTheTimeline) {
  // The clip spans 1...5 s.
  struct Case {
    bool empty;
    double pps, contentDuration;
    QRectF area;
    double gapLength;
  } cases[] = {
      {true, 100, 5, {0, 3, 1000, 66}, 0},
      {false, 100, 6, {500, 3, 500, 66}, 100},
      {false, 50, 6, {250, 3, 750, 66}, 50},
      {false, 100, 5, {500, 3, 500, 66}, 0},
      {false, 100, 4, {500, 3, 500, 66}, 0},
      // The box is cut at the lane's end; its length is still the whole gap.
      {false, 100, 12, {500, 3, 500, 66}, 700},
  };
  for (const auto& c : cases) {
    lane->setContents(contents(c.empty ? std::vector<VideoEditorClip>{} : std::vector<VideoEditorClip>{clip}, c.pps,
                               c.contentDuration));
    const auto trailing = lane->trailingArea();
    EXPECT_EQ(trailing.empty, c.empty);
    EXPECT_EQ(trailing.area, c.area) << c.pps << " " << c.contentDuration;
    EXPECT_DOUBLE_EQ(trailing.gapLength, c.gapLength) << c.pps << " " << c.contentDuration;
  }
  // A lane that reaches the right edge has none.
  VideoEditorClip wide = clip;
  wide.timeMap = buildTimeMap(0, 9, wide.animation);
  lane->setContents(contents({wide}, 100, 12));
  EXPECT_TRUE(lane->trailingArea().area.isEmpty());
}

// The dashed box where the lane ends before the timeline is read last, as
// "Timeline gap" over the box it draws (cut at the lane's end), and offers
// nothing to press; there is none without the box.
TEST_F(LaneTest, TheTimelineGapBoxIsTheLanesLastElementAndTakesNoAction) {
  // The clip spans 1...5 s: a gap element, then the block.
  const struct {
    bool empty;
    double contentDuration;
    QRectF box;
  } cases[] = {
      {false, 6, {500, 3, 100, 66}},
      {false, 12, {500, 3, 500, 66}},
      {false, 5, {}},
      {true, 6, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contentDuration);
    lane->setContents(contents(c.empty ? std::vector<VideoEditorClip>{} : std::vector<VideoEditorClip>{clip}, 100,
                               c.contentDuration));
    EXPECT_EQ(lane->timelineGapRect(), c.box);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(lane.get());
    ASSERT_TRUE(list);
    const int elements = (c.empty ? 0 : 2) + (c.box.isEmpty() ? 0 : 1);
    ASSERT_EQ(list->childCount(), elements);
    if (c.box.isEmpty()) {
      if (elements > 0) EXPECT_NE(list->child(elements - 1)->role(), QAccessible::StaticText);
      continue;
    }
    QAccessibleInterface* box = list->child(elements - 1);
    ASSERT_TRUE(box && box->isValid());
    EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("Timeline gap"));
    EXPECT_EQ(box->role(), QAccessible::StaticText);
    EXPECT_EQ(box->actionInterface(), nullptr);
    EXPECT_EQ(box->childCount(), 0);
    EXPECT_EQ(box->parent(), list);
    EXPECT_EQ(list->indexOfChild(box), elements - 1);
    EXPECT_EQ(box->rect(), QRect(lane->mapToGlobal(c.box.topLeft().toPoint()), c.box.size().toSize()));
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("Timeline gap")) << "the gap before the clip";
    EXPECT_EQ(list->child(0)->role(), QAccessible::Button);
  }
  // An element kept from before the timeline shrank to the lane is no longer valid.
  lane->setContents(contents({clip}, 100, 6));
  QAccessibleInterface* box = QAccessible::queryAccessibleInterface(lane.get())->child(2);
  ASSERT_TRUE(box && box->isValid());
  lane->setContents(contents({clip}, 100, 5));
  EXPECT_FALSE(box->isValid());
  EXPECT_EQ(box->text(QAccessible::Name), QString());
}

// The level control ends 7 points inside the block's content, clear of the
// trailing grip: the button after the level text when both fit, alone
// there when they do not, never pushed over the grip or cut away.
TEST(VideoEditorTimelineLaneTest, TheLevelTextGivesWayAndTheMuteButtonStays) {
  const struct {
    double width, handle, level;
    double buttonRight;
    bool showsLevel;
  } cases[] = {
      // 164 of content: 18 + 1 + 20 + 7 fit.
      {200, 18, 20, 200 - 18 - 7 - 20 - 1, true},
      // Exactly 46 of content still fits.
      {82, 18, 20, 82 - 18 - 7 - 20 - 1, true},
      // One point less: the button alone, 7 before the grip.
      {81, 18, 20, 81 - 18 - 7, false},
      {40, 40.0 / 3, 20, 40 - 40.0 / 3 - 7, false},
  };
  for (const auto& c : cases) {
    const auto control = levelControl(QRectF(0, 3, c.width, 66), c.handle, c.level);
    EXPECT_DOUBLE_EQ(control.button.right(), c.buttonRight) << c.width;
    EXPECT_EQ(control.showsLevel, c.showsLevel) << c.width;
    EXPECT_EQ(control.button.size(), QSizeF(18, 18));
    EXPECT_DOUBLE_EQ(control.button.bottom(), 69 - 8);
  }
}

// In a block too narrow for its level text the mute button still stands
// inside the content, is drawn, and mutes on a click.
TEST_F(LaneTest, ANarrowBlocksMuteButtonStaysDrawnAndClickable) {
  // Four seconds at 17.5 points a second: 70 wide, 34 of content.
  auto narrow = contents({clip}, 17.5);
  narrow.ink = Qt::white;
  lane->setContents(narrow);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(lane.get()));
  const QRectF block = lane->blockRect(clip.id);
  const double handle = clipHandleWidth(block.width());
  const QRectF mute = lane->muteButtonRect(clip.id);
  EXPECT_DOUBLE_EQ(mute.right(), block.right() - handle - 7);
  EXPECT_GE(mute.left(), block.left() + handle);
  // The level symbol shows in the ink at 0.44 over the dark block.
  const QImage picture = lane->grab().toImage();
  int brightest = 0;
  const QRect symbol = mute.adjusted(5, 5, -5, -5).toRect();
  for (int y = symbol.top(); y <= symbol.bottom(); ++y) {
    for (int x = symbol.left(); x <= symbol.right(); ++x) brightest = std::max(brightest, qGray(picture.pixel(x, y)));
  }
  EXPECT_GT(brightest, 90);
  mutes = 0;
  QTest::mouseClick(lane.get(), Qt::LeftButton, {}, mute.center().toPoint());
  EXPECT_EQ(mutes, 1);
}

}  // namespace

namespace {

using namespace Orvanta;

// Whether the entry shows the kit's symbol of that name, in the menu's ink.
bool showsSymbol(const QAction* action, const QString& name, const QMenu& menu) {
  return action->icon().cacheKey() == symbolIcon(name, menu.palette().color(QPalette::Text)).cacheKey();
}

QStringList menuTexts(const QMenu& menu) {
  QStringList texts;
  for (const QAction* action : menu.actions()) {
    if (!action->isSeparator()) texts << action->text();
  }
  return texts;
}

TEST(VideoEditorClipMenuTest, LabelsLooksAndTheCheckedChoice) {
  const std::pair<double, const char*> percents[] = {{1, "100%"}, {1.2, "120%"}, {0.49, "49%"}, {0, "0%"},
                                                     {0.3333, "33%"}, {0.999, "99%"}};
  for (const auto& [value, label] : percents) {
    EXPECT_EQ(clipPercentLabel(value), QLocale().toString(QString::fromLatin1(label).chopped(1).toLongLong()) + "%");
  }
  EXPECT_EQ(clipFadeLabel(0), QStringLiteral("None"));
  EXPECT_EQ(clipFadeLabel(0.5), QStringLiteral("0.50 s"));
  EXPECT_EQ(clipFadeLabel(2), QStringLiteral("2.00 s"));
  EXPECT_EQ(levelLook(1), VideoEditorLevelLook::normal);
  EXPECT_EQ(levelLook(1.2), VideoEditorLevelLook::loud);
  EXPECT_EQ(levelLook(0.49), VideoEditorLevelLook::soft);
  EXPECT_EQ(levelLook(0), VideoEditorLevelLook::muted);
  const std::pair<double, const char*> symbols[] = {
      {1, "speaker.wave.2.fill"}, {1.2, "speaker.wave.3.fill"}, {0.49, "speaker.wave.1.fill"}, {0, "speaker.slash.fill"}};
  for (const auto& [value, name] : symbols) EXPECT_EQ(levelSymbol(value), QString::fromLatin1(name)) << value;
  EXPECT_EQ(muteButtonHelp(0), QStringLiteral("Unmute clip"));
  EXPECT_EQ(muteButtonHelp(0.2), QStringLiteral("Mute clip"));
  EXPECT_TRUE(isCurrentClipValue(1, 1.0005));
  EXPECT_FALSE(isCurrentClipValue(0.25, 0.3));
}

TEST(VideoEditorClipMenuTest, EntriesFollowTheClipAndCallTheirActions) {
  VideoEditorClip clip;
  clip.id = QUuid::createUuid();
  clip.title = QStringLiteral("Voice");
  clip.kind = VideoEditorMediaKind::audio;
  clip.volume = 1.0005;
  clip.fadeIn = 0.3;
  double volume = -1, fadeOut = -1;
  int removes = 0;
  VideoEditorClipMenuActions actions;
  actions.onVolume = [&](double v) { volume = v; };
  actions.onFadeOut = [&](double v) { fadeOut = v; };
  actions.onRemove = [&] { ++removes; };
  QMenu audio;
  fillClipMenu(audio, clip, false, actions);
  const QStringList entries = menuTexts(audio);
  EXPECT_EQ(entries.front(), QStringLiteral("Voice"));
  for (const char* absent : {"Unlink Clip", "Rotate 90° Clockwise", "Flip Horizontally", "Opacity", "Detach Audio"}) {
    EXPECT_FALSE(entries.contains(QString::fromUtf8(absent))) << absent;
  }
  EXPECT_TRUE(entries.contains(QStringLiteral("Reverse")));
  EXPECT_EQ(entries.back(), QStringLiteral("Remove Clip"));
  QMenu* level = nullptr;
  QMenu* fadeIn = nullptr;
  QMenu* fadeOutMenu = nullptr;
  for (QAction* action : audio.actions()) {
    if (!action->menu()) continue;
    if (action->text() == QStringLiteral("Audio Level")) level = action->menu();
    if (action->text() == QStringLiteral("Fade In")) fadeIn = action->menu();
    if (action->text() == QStringLiteral("Fade Out")) fadeOutMenu = action->menu();
  }
  ASSERT_TRUE(level && fadeIn && fadeOutMenu);
  // Just above 1 the clip is loud, though its entry is the 100% one.
  EXPECT_TRUE(showsSymbol(level->menuAction(), QStringLiteral("speaker.wave.3.fill"), audio));
  const auto levels = level->actions();
  ASSERT_EQ(levels.size(), 9);
  const auto checked = [&audio](QAction* a) { return showsSymbol(a, QStringLiteral("checkmark"), audio); };
  EXPECT_TRUE(checked(levels[4])) << "1.0005 counts as 100%";
  EXPECT_EQ(levels[4]->text(), clipPercentLabel(1));
  EXPECT_EQ(std::count_if(levels.begin(), levels.end(), checked), 1);
  EXPECT_TRUE(showsSymbol(levels[0], QStringLiteral("speaker.slash.fill"), audio));
  EXPECT_TRUE(showsSymbol(levels[8], QStringLiteral("speaker.wave.3.fill"), audio));
  const auto fades = fadeIn->actions();
  EXPECT_EQ(std::count_if(fades.begin(), fades.end(), checked), 0);
  levels[6]->trigger();
  EXPECT_DOUBLE_EQ(volume, 2);
  fadeOutMenu->actions()[2]->trigger();
  EXPECT_DOUBLE_EQ(fadeOut, 0.5);
  audio.actions().back()->trigger();
  EXPECT_EQ(removes, 1);
  // A linked video clip with its sound offers the picture's entries, but not in audio mode.
  clip.kind = VideoEditorMediaKind::video;
  clip.hasAudio = clip.includesAudio = true;
  clip.linkedGroupID = QUuid::createUuid();
  QMenu video;
  fillClipMenu(video, clip, false, actions);
  for (const char* present : {"Unlink Clip", "Rotate 90° Clockwise", "Flip Horizontally", "Opacity", "Detach Audio"}) {
    EXPECT_TRUE(menuTexts(video).contains(QString::fromUtf8(present))) << present;
  }
  // Every entry but the title carries its symbol.
  const std::pair<const char*, const char*> entrySymbols[] = {
      {"Unlink Clip", "link.badge.minus"}, {"Reverse", "backward.end.fill"},       {"Fade In", "waveform.path"},
      {"Rotate 90° Clockwise", "rotate.right"}, {"Opacity", "circle.lefthalf.filled"},
      {"Flip Horizontally", "arrow.left.and.right.righttriangle.left.righttriangle.right"},
      {"Detach Audio", "waveform.badge.minus"}, {"Copy Clip", "doc.on.doc"},         {"Paste Clip", "doc.on.clipboard"}};
  for (const auto& [title, name] : entrySymbols) {
    const auto actions = video.actions();
    const auto entry = std::find_if(actions.begin(), actions.end(),
                                    [title](QAction* a) { return a->text() == QString::fromUtf8(title); });
    ASSERT_NE(entry, actions.end()) << title;
    EXPECT_TRUE(showsSymbol(*entry, QString::fromLatin1(name), video)) << title;
  }
  // Removing is destructive: its trash and its title in red, the others not.
  QAction* remove = video.actions().back();
  ASSERT_EQ(remove->text(), QStringLiteral("Remove Clip"));
  EXPECT_TRUE(isDestructive(*remove));
  EXPECT_EQ(remove->icon().cacheKey(), symbolIcon(QStringLiteral("trash"), systemRed()).cacheKey());
  video.adjustSize();
  const QImage drawn = video.grab().toImage();
  const auto redPixels = [&](QAction* entry) {
    const QRect row = video.actionGeometry(entry);
    int red = 0;
    for (int y = row.top(); y <= row.bottom(); ++y) {
      for (int x = row.left() + row.width() / 4; x <= row.right(); ++x) {
        const QColor c = drawn.pixelColor(x, y);
        if (c.red() > 150 && c.green() < 130 && c.blue() < 130) ++red;
      }
    }
    return red;
  };
  EXPECT_GT(redPixels(remove), 10) << "the title is drawn red";
  for (QAction* action : video.actions()) {
    if (action != remove && !action->isSeparator()) EXPECT_FALSE(isDestructive(*action)) << action->text().toStdString();
  }
  EXPECT_EQ(redPixels(video.actions()[video.actions().size() - 3]), 0) << "Paste Clip stays in the ink";
  // A reversed clip's entry shows the checkmark in place of its symbol.
  clip.isReversed = true;
  QMenu reversed;
  fillClipMenu(reversed, clip, false, actions);
  for (QAction* action : reversed.actions()) {
    if (action->text() == QStringLiteral("Reverse")) EXPECT_TRUE(showsSymbol(action, QStringLiteral("checkmark"), reversed));
  }
  QMenu audioMode;
  fillClipMenu(audioMode, clip, true, actions);
  EXPECT_FALSE(menuTexts(audioMode).contains(QStringLiteral("Opacity")));
}

}  // namespace

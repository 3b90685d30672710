/*
 * Places a clip's keyframes as diamonds on its block, finds the one under a point, and supplies
 * their labels and shape. Keyframe times are mapped through the clip's time map and scaled to the
 * block's width. The order of the resulting list matters: hit-testing walks it backwards, so a
 * later diamond wins where boxes overlap.
 */
#include "app/media-editor/timeline/VideoEditorTimelineKeyframes.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace Orvanta {

namespace {

// Half of diamondBox, so a diamond at the limit has its hit box flush with the block's edge.
constexpr double diamondInset = 7;
constexpr double diamondBox = 14;
constexpr double panRowY = 7;
constexpr double speedRowY = 59;

}  // namespace

QString keyframePropertyName(VideoEditorKeyframeProperty property) {
  return property == VideoEditorKeyframeProperty::cropPan ? QCoreApplication::translate("VideoEditor", "Crop View Pan")
                                                          : QCoreApplication::translate("VideoEditor", "Playback Speed");
}

QColor keyframeSpeedColor() { return QColor(0xFF, 0x9F, 0x0A); }

std::vector<VideoEditorTimelineDiamond> timelineKeyframeDiamonds(const VideoEditorClip& clip, double width,
                                                                 bool audioOnly) {
  std::vector<VideoEditorTimelineDiamond> diamonds;
  // The floor keeps the division below from dividing by zero on an empty timeline.
  const double length = std::max(timelineLength(clip.timeMap), 0.0001);
  const double windowEnd = clip.sourceDuration - clip.trimEnd;
  const auto row = [&](VideoEditorKeyframeProperty property, double y) {
    for (const auto& keyframe : keyframesOf(clip, property)) {
      // Written as a negated range test so that a NaN time is skipped too.
      if (!(keyframe.time >= clip.trimStart && keyframe.time <= windowEnd)) continue;
      const double t = timelineTimeAt(clip.timeMap.fullSegments, keyframe.time, clip.timeMap.origin);
      // At width 200 over 10 s, 5 s lands at 100, while 0 s and 10 s are held at 7 and 193. Below
      // width 14 the upper bound is raised to 7, so every diamond sits there. Only x is clamped;
      // the stored time stays exact.
      const double x = std::min(std::max(t / length * width, diamondInset), std::max(width - diamondInset, diamondInset));
      diamonds.push_back({keyframe.id, property, QPointF(x, y), t});
    }
  };
  if (!audioOnly) row(VideoEditorKeyframeProperty::cropPan, panRowY);
  row(VideoEditorKeyframeProperty::speed, speedRowY);
  return diamonds;
}

std::optional<VideoEditorTimelineDiamond> timelineDiamondAt(const std::vector<VideoEditorTimelineDiamond>& diamonds,
                                                            QPointF point) {
  for (auto it = diamonds.rbegin(); it != diamonds.rend(); ++it) {
    const QRectF box(it->centre.x() - diamondBox / 2, it->centre.y() - diamondBox / 2, diamondBox, diamondBox);
    if (box.contains(point)) return *it;
  }
  return std::nullopt;
}

QString timelineDiamondHelp(const VideoEditorTimelineDiamond& diamond) {
  return keyframePropertyName(diamond.property) + QStringLiteral(" · ") +
         QString::asprintf("%.2f s", diamond.clipTime);
}

QString timelineDiamondAccessibleName(const VideoEditorTimelineDiamond& diamond) {
  return QCoreApplication::translate("VideoEditor", "%1 keyframe").arg(keyframePropertyName(diamond.property));
}

// Traced clockwise from the top corner, each corner size / 2 from the centre.
void paintKeyframeDiamond(QPainter& painter, QPointF centre, double size, const QColor& colour) {
  const double r = size / 2;
  QPainterPath shape;
  shape.moveTo(centre.x(), centre.y() - r);
  shape.lineTo(centre.x() + r, centre.y());
  shape.lineTo(centre.x(), centre.y() + r);
  shape.lineTo(centre.x() - r, centre.y());
  shape.closeSubpath();
  painter.fillPath(shape, colour);
}

}  // namespace Orvanta

#pragma once
// A selected clip's keyframes as diamonds on its timeline block: crop-pan
// ones along the top edge, speed ones along the bottom, each at its place
// on the clip's own (retimed) timeline and kept 7 points inside the block.
// Only the keyframes inside the trimmed source window are drawn.
//
// Thread: main thread (pure geometry; the lane paints and hit-tests).
#include <QColor>
#include <QPointF>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

#include "app/interfaces/media-editor/VideoEditorRecords.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"

class QPainter;

namespace Orvanta {

// "Crop View Pan" or "Playback Speed".
QString keyframePropertyName(VideoEditorKeyframeProperty property);
// The speed diamonds' colour, the platform's orange.
QColor keyframeSpeedColor();

struct VideoEditorTimelineDiamond {
  QUuid id;
  VideoEditorKeyframeProperty property = VideoEditorKeyframeProperty::cropPan;
  // The centre, from the block's top-left corner.
  QPointF centre;
  // The keyframe's time on the clip's timeline, from the clip's start.
  double clipTime = 0;
};

// In drawing order (pan first, then speed, which lies above where they meet).
std::vector<VideoEditorTimelineDiamond> timelineKeyframeDiamonds(const VideoEditorClip& clip, double width,
                                                                 bool audioOnly);
// The topmost diamond whose 14 × 14 box holds `point` (block coordinates).
std::optional<VideoEditorTimelineDiamond> timelineDiamondAt(const std::vector<VideoEditorTimelineDiamond>& diamonds,
                                                            QPointF point);
// "Playback Speed · 1.25 s".
QString timelineDiamondHelp(const VideoEditorTimelineDiamond& diamond);
// "Playback Speed keyframe".
QString timelineDiamondAccessibleName(const VideoEditorTimelineDiamond& diamond);

// A filled diamond of `size` points across, centred on `centre`.
void paintKeyframeDiamond(QPainter& painter, QPointF centre, double size, const QColor& colour);

}  // namespace Orvanta

/*
 * Draws the picture of a moment by finding the segments that cover it, stacking them on a black
 * frame and painting titles and the caption above them. The constructor sorts the segments into
 * one lane per source track, and render() relies on that order for a binary search. segmentAlpha()
 * then decides whether and how strongly a segment shows, and placement() joins its geometry into
 * one transform, so the pixels are resampled once. Lanes hold indices into inputs_.segments, so
 * that list must stay as it was at construction.
 */
#include "app/media-editor/rendering/VideoEditorFrameRenderer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>

#include "app/media-editor/pipeline/VideoEditorStillFrames.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"

namespace Orvanta {

namespace {

// Scales `extent` to fit inside `size`, centred.
QTransform fitInto(const QRectF& extent, const QSizeF& size) {
  // An empty extent gives the identity, which also keeps the next line from dividing by zero.
  if (extent.width() <= 0 || extent.height() <= 0) return {};
  const double scale = std::min(size.width() / extent.width(), size.height() / extent.height());
  const QPointF centre = extent.center();
  return QTransform::fromTranslate(-centre.x(), -centre.y()) * QTransform::fromScale(scale, scale) *
         QTransform::fromTranslate(size.width() / 2.0, size.height() / 2.0);
}

}  // namespace

// titleRenderer_ reads inputs_.titles, not the parameter, which has been moved from by then; this
// needs inputs_ declared before titleRenderer_ in the class.
VideoEditorFrameRenderer::VideoEditorFrameRenderer(VideoEditorFrameRendererInputs inputs)
    : inputs_(std::move(inputs)), titleRenderer_(inputs_.titles) {
  std::map<int, std::size_t> laneOf;
  for (std::size_t index = 0; index < inputs_.segments.size(); ++index) {
    const auto& segment = inputs_.segments[index];
    auto [place, added] = laneOf.try_emplace(segment.sourceTrackID, lanes_.size());
    if (added) lanes_.emplace_back();
    lanes_[place->second].emplace_back(segment.start, segment.end, index);
  }
  // render() needs the lanes ordered by start. The stable sort leaves equal starts in list order,
  // and the lookup there then takes the last of them.
  for (auto& lane : lanes_) {
    std::stable_sort(lane.begin(), lane.end(), [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
  }
}

// Opacity times the smaller of the two fade factors, so overlapping fades don't multiply. With
// opacity 0.8, a 2 s fade-in and no fade-out, 0.5 s into the segment gives 0.8 * 0.25 = 0.2. A
// fade length of 0 skips its division.
double VideoEditorFrameRenderer::segmentAlpha(const VideoEditorVisualSegment& segment, double t) {
  const double local = t - segment.start;
  const double remaining = std::max(segment.end - t, 0.0);
  double factor = 1;
  if (segment.fadeIn > 0) {
    const double progress = std::max(local, 0.0) / segment.fadeIn;
    if (progress < 1) factor = std::min(factor, progress);
  }
  if (segment.fadeOut > 0) {
    const double progress = remaining / segment.fadeOut;
    if (progress < 1) factor = std::min(factor, progress);
  }
  return segment.opacity * factor;
}

QTransform VideoEditorFrameRenderer::cropTransform(double scale, VideoEditorPoint offset, const QRectF& crop) {
  // The pan is a fraction of the crop frame, limited to what the zoom spills over on one side: 0.5
  // at scale 2, and 0 at scale 1 or less. The limit stops growing at scale 4 (1.5), though the
  // scale itself isn't capped here.
  const double limit = scale > 1 ? (std::min(scale, 4.0) - 1) / 2 : 0;
  const double x = std::clamp(offset.x, -limit, limit), y = std::clamp(offset.y, -limit, limit);
  if (scale == 1 && x == 0 && y == 0) return {};
  const QPointF c = crop.center();
  // A positive y moves the picture down (Qt's y points down).
  return QTransform::fromTranslate(-c.x(), -c.y()) * QTransform::fromScale(scale, scale) *
         QTransform::fromTranslate(c.x() + x * crop.width(), c.y() + y * crop.height());
}

QTransform VideoEditorFrameRenderer::placement(const VideoEditorVisualSegment& segment,
                                               const VideoEditorSourcePicture& picture, double t) const {
  const QSizeF canvas(inputs_.canvasSize);
  // Upright and fitted into the canvas.
  const QTransform upright = picture.transform;
  QTransform total = upright * fitInto(upright.mapRect(QRectF(picture.image.rect())), canvas);
  // Quarter turns and mirroring, fitted into the canvas again.
  const int turns = segment.orientation.quarterTurns & 3;
  if (turns != 0 || segment.orientation.flippedHorizontally) {
    QTransform turned;
    turned.rotate(90.0 * turns);
    if (segment.orientation.flippedHorizontally) turned *= QTransform::fromScale(-1, 1);
    total *= turned * fitInto(turned.mapRect(QRectF(QPointF(0, 0), canvas)), canvas);
  }
  // The crop zoom and pan, live while the preview edits it.
  double scale = segment.cropScale;
  VideoEditorPoint offset = segment.cropOffset;
  // These pointers may come to point into `live`, which therefore has to outlive their last use
  // below.
  const VideoEditorClipAnimation* animation = &segment.animation;
  const VideoEditorTimeMap* timeMap = &segment.timeMap;
  std::optional<VideoEditorLiveCrop> live = inputs_.liveCrop ? inputs_.liveCrop(segment.clipID) : std::nullopt;
  if (live) {
    scale = live->scale;
    offset = live->offset;
    animation = &live->animation;
    if (live->timeMap) timeMap = &*live->timeMap;
  }
  if (!animation->pan.empty()) {
    // Pan keys are looked up by source time, so the time since the segment's start goes through
    // the time map first. A value found replaces the fixed offset and is clamped in
    // cropTransform() just like it.
    const double source = sourceTimeAt(timeMap->segments, t - segment.start);
    if (auto panned = interpolatedValue(animation->pan, source, timeMap)) offset = *panned;
  }
  total *= cropTransform(scale, offset, inputs_.cropRect);
  if (inputs_.appliesCrop && inputs_.cropRect.width() > 0 && inputs_.cropRect.height() > 0) {
    // The crop frame's corner moves to the origin before the scaling; after it, the shift would
    // have to be in output pixels.
    total *= QTransform::fromTranslate(-inputs_.cropRect.x(), -inputs_.cropRect.y()) *
             QTransform::fromScale(inputs_.outputSize.width() / inputs_.cropRect.width(),
                                   inputs_.outputSize.height() / inputs_.cropRect.height());
  } else if (!inputs_.appliesCrop && inputs_.outputSize != inputs_.canvasSize && !inputs_.canvasSize.isEmpty()) {
    // A preview drawn smaller than its canvas: the whole canvas, scaled.
    total *= QTransform::fromScale(double(inputs_.outputSize.width()) / inputs_.canvasSize.width(),
                                   double(inputs_.outputSize.height()) / inputs_.canvasSize.height());
  }
  return total;
}

QImage VideoEditorFrameRenderer::render(double t,
                                        const std::function<std::optional<VideoEditorSourcePicture>(int)>& source) {
  QImage frame(inputs_.outputSize, QImage::Format_ARGB32_Premultiplied);
  if (frame.isNull()) return frame;
  frame.fill(Qt::black);
  std::vector<std::size_t> shown;
  for (const auto& lane : lanes_) {
    // The entry before the first one starting after t is the latest to have started. Its end is
    // exclusive: with spans 0-2 and 2-4, t = 2 shows the second.
    const auto after = std::upper_bound(lane.begin(), lane.end(), t,
                                        [](double time, const auto& entry) { return time < std::get<0>(entry); });
    if (after == lane.begin()) continue;
    const auto& entry = *(after - 1);
    if (t < std::get<1>(entry)) shown.push_back(std::get<2>(entry));
  }
  // Sorting through reverse iterators gives descending indices: 0, 2, 1 becomes 2, 1, 0, so the
  // segment listed first is painted last and ends on top.
  std::sort(shown.rbegin(), shown.rend());
  const QRectF output(QPointF(0, 0), QSizeF(inputs_.outputSize));
  bool drewLayer = false;
  for (std::size_t index : shown) {
    const auto& segment = inputs_.segments[index];
    const double alpha = segmentAlpha(segment, t);
    // Written this way round, the test also drops a NaN alpha.
    if (!(alpha > 0)) continue;
    std::optional<VideoEditorSourcePicture> picture;
    if (segment.originalStillURL && inputs_.stillFrames) {
      QImage still = inputs_.stillFrames->image(*segment.originalStillURL);
      if (!still.isNull()) picture = VideoEditorSourcePicture{std::move(still), QTransform()};
    }
    if (!picture && source) {
      picture = source(segment.sourceTrackID);
      // An image clip's frame is its rendered still, already upright.
      if (picture && segment.originalStillURL) picture->transform = QTransform();
    }
    if (!picture || picture->image.isNull()) continue;
    VideoEditorPictureSettings settings = segment.picture;
    if (inputs_.liveColor) {
      if (auto live = inputs_.liveColor(segment.clipID)) settings = *live;
    }
    // A shallow QImage copy that detaches when written, so the grade doesn't reach picture->image.
    QImage pixels = picture->image;
    applyPictureSettings(pixels, settings, colorRenderer_.get());
    const QTransform placed = placement(segment, *picture, t);
    // The layer is the picture on black (its bars reach every edge), at its alpha.
    QImage layer;
    QPainter* target = nullptr;
    QPainter direct;
    QPainter offscreen;
    // Bars and picture are joined at full strength first and blended as one: at alpha 0.5, what
    // lies below shows through at half. Painting both straight onto the frame at that alpha would
    // leave a quarter of it under an opaque picture.
    if (alpha < 1) {
      layer = QImage(inputs_.outputSize, QImage::Format_ARGB32_Premultiplied);
      layer.fill(Qt::transparent);
      offscreen.begin(&layer);
      target = &offscreen;
    } else {
      direct.begin(&frame);
      target = &direct;
    }
    // The frame starts black: the first opaque layer needs no bars of its own.
    if (alpha < 1 || drewLayer) target->fillRect(output, Qt::black);
    drewLayer = true;
    target->setRenderHint(QPainter::SmoothPixmapTransform);
    // Set after the bars are filled, because fillRect() above works in output coordinates.
    target->setTransform(placed);
    target->drawImage(QPointF(0, 0), pixels);
    // Ended here because a QImage takes one active painter at a time: `layer` is read next, and
    // `frame` gets another painter later.
    target->end();
    if (alpha < 1) {
      QPainter painter(&frame);
      painter.setOpacity(alpha);
      painter.drawImage(QPointF(0, 0), layer);
    }
  }
  const double width = output.width(), height = output.height();
  QPainter painter(&frame);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  for (const auto& title : titleRenderer_.activeClips(t)) {
    const QImage image = titleRenderer_.image(title.id);
    if (image.isNull()) continue;
    const double scale = height / 1080;
    const double opacity = textClipOpacity(title, t);
    const QPointF centre(title.position.x * width, title.position.y * height);
    painter.setOpacity(opacity < 0.999 ? opacity : 1);
    painter.setTransform(QTransform::fromTranslate(-image.width() / 2.0, -image.height() / 2.0) *
                         QTransform::fromScale(scale, scale) * QTransform::fromTranslate(centre.x(), centre.y()));
    painter.drawImage(QPointF(0, 0), image);
  }
  // The last title's opacity would otherwise carry over to the caption.
  painter.setOpacity(1);
  if (inputs_.burnsCaptions) {
    if (const auto* caption = captionAt(inputs_.captions, t)) {
      const QImage image = captionRenderer_.image(*caption);
      if (!image.isNull()) {
        const double w = image.width(), h = image.height();
        // The smallest of three limits: 88 % of the width, the scale of a 1080-high frame, and
        // half the height. In 1920x1080 a 2000x100 image gets min(0.8448, 1, 5.4) = 0.8448.
        const double k = std::min({0.88 * width / std::max(w, 1.0), height / 1080, h >= 1 ? 0.5 * height / h : 0.5 * height});
        // Centred, its bottom 6 % of the height above the frame's bottom.
        painter.setTransform(QTransform::fromScale(k, k) *
                             QTransform::fromTranslate(width / 2 - k * w / 2, height - 0.06 * height - k * h));
        painter.drawImage(QPointF(0, 0), image);
      }
    }
  }
  return frame;
}

}  // namespace Orvanta

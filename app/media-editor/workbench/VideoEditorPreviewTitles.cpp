/*
 * Turns the model's titles at the current time into child widgets, and presses on those widgets
 * into callbacks. A model signal or a new picture rectangle runs refresh, which matches overlays
 * to titles by id and feeds each one through its setters; these decide whether the cached image is
 * redrawn or the widget only moves or repaints. A drag runs the other way: the overlay works out a
 * position from the drag's start and hands it to onPosition, and it moves only once a clip with
 * that position comes back through setClip.
 */
#include "app/media-editor/workbench/VideoEditorPreviewTitles.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/rendering/VideoEditorTitleImages.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace {

constexpr double referenceHeight = 1080;
constexpr double smallestScale = 0.25;
// Applied after scaling: size 48 in a picture 540 high becomes 24, while size 20 at the smallest
// scale would be 5 and is raised to 8.
constexpr double smallestFont = 8;
constexpr int shadowOffset = 2;
constexpr int shadowBlur = 3;
constexpr double shadowAlpha = 0.72;

// Two box passes over the alpha of a black picture come close to a soft blur.
void blurAlpha(QImage& image, int radius) {
  const int w = image.width(), h = image.height();
  if (w <= 0 || h <= 0 || radius <= 0) return;
  std::vector<int> alpha(std::size_t(w) * std::size_t(h)), pass(alpha.size());
  for (int y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) alpha[std::size_t(y) * w + x] = qAlpha(line[x]);
  }
  // One box pass along rows or columns. The window's sum slides along, so the cost does not grow
  // with the radius. Pixels outside count as 0 while the divisor stays 2 * radius + 1, which fades
  // the edges. With radius 2, a lone 255 at index 5 becomes 51 at indexes 3 to 7.
  const auto run = [&](std::vector<int>& from, std::vector<int>& to, bool across) {
    const int length = across ? w : h, lines = across ? h : w;
    for (int l = 0; l < lines; ++l) {
      // Reads the source only: values behind the current index are needed again when they leave
      // the window, so from and to must be different buffers.
      const auto at = [&](int i) -> int& {
        return across ? from[std::size_t(l) * w + i] : from[std::size_t(i) * w + l];
      };
      int sum = 0;
      for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < length) ? at(i) : 0;
      for (int i = 0; i < length; ++i) {
        (across ? to[std::size_t(l) * w + i] : to[std::size_t(i) * w + l]) = sum / (2 * radius + 1);
        // The window is centred on i; these two changes centre it on i + 1 for the next turn.
        const int leaving = i - radius, entering = i + radius + 1;
        if (leaving >= 0) sum -= at(leaving);
        if (entering < length) sum += at(entering);
      }
    }
  };
  // Each round ends with its result back in alpha, which is the buffer written out below.
  for (int round = 0; round < 2; ++round) {
    run(alpha, pass, true);
    run(pass, alpha, false);
  }
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    // Black stays zero in each colour channel at any alpha, so these pixels are valid in a
    // premultiplied image as they are.
    for (int x = 0; x < w; ++x) line[x] = qRgba(0, 0, 0, alpha[std::size_t(y) * w + x]);
  }
}

}  // namespace

double textOverlayScale(double containerHeight) {
  const double scale = containerHeight / referenceHeight;
  // The finite test has to come first, because std::max would hand a NaN scale straight through. A
  // height of 540 gives 0.5; a height of 200 gives about 0.19 and is raised to 0.25.
  return std::isfinite(scale) ? std::max(scale, smallestScale) : smallestScale;
}

QFont textOverlayFont(const VideoEditorTextClip& clip, double scale) {
  const double size = std::max(clip.fontSize * scale, smallestFont);
  QFont font;
  if (clip.fontName == QLatin1String("System")) {
    font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setWeight(QFont::DemiBold);
  } else {
    // A name that is not installed falls back to the platform's choice.
    font = QFont(clip.fontName);
  }
  // The title's own size in the picture, scaled with the preview: pixels, as the export draws it.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(std::isfinite(size) ? std::min(size, 4096.0) : smallestFont))));
  // Spacing scales with the glyphs, so a line keeps its proportions at each preview size.
  const double spacing = clip.characterSpacing * scale;
  return withTracking(std::move(font), std::isfinite(spacing) ? spacing : 0);
}

// Dragging 96 points right in a container 960 wide takes x from 0.5 to 0.6. The lower bound of 1
// avoids dividing by zero while the picture has no size.
VideoEditorPoint draggedTextPosition(VideoEditorPoint start, QPointF translation, QSizeF container) {
  return {start.x + translation.x() / std::max(container.width(), 1.0),
          start.y + translation.y() / std::max(container.height(), 1.0)};
}

// Mouse transparency must be set here to match the initial unselected state, since setSelected
// returns early when nothing changes.
VideoEditorTextOverlay::VideoEditorTextOverlay(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

VideoEditorTextOverlay::~VideoEditorTextOverlay() = default;

// Both relayout and redrawPicture take their text from here, so the measured box fits what is
// drawn. The clip keeps its full text.
QString VideoEditorTextOverlay::shownText() const {
  if (clip_.text.isEmpty()) return QStringLiteral(" ");
  QStringList lines = clip_.text.split(QLatin1Char('\n'));
  if (lines.size() > maximumLines) lines = lines.mid(0, maximumLines);
  return lines.join(QLatin1Char('\n'));
}

double VideoEditorTextOverlay::fontPixelSize() const {
  return std::max(clip_.fontSize * textOverlayScale(container_.height()), smallestFont);
}

// A change of position alone only moves the widget, so a drag does not draw the text again at each
// step.
void VideoEditorTextOverlay::setClip(const VideoEditorTextClip& clip) {
  if (clip == clip_) return;
  const bool looks = clip.text != clip_.text || clip.fontName != clip_.fontName || clip.fontSize != clip_.fontSize ||
                     clip.characterSpacing != clip_.characterSpacing || clip.colorHex != clip_.colorHex ||
                     clip.dropShadow != clip_.dropShadow;
  const bool moved = !(clip.position == clip_.position);
  clip_ = clip;
  setAccessibleName(tr("Text overlay: %1").arg(clip_.text));
  // A null picture means nothing has been drawn yet or the image could not be allocated; either
  // way the next change tries again.
  if (looks || picture_.isNull()) relayout();
  else if (moved) place();
}

void VideoEditorTextOverlay::setContainer(QRectF container) {
  if (container == container_) return;
  // Compares scales, not heights: going from 200 to 260 stays at the smallest scale, so the
  // picture is kept and only the place changes.
  const bool rescaled = textOverlayScale(container.height()) != textOverlayScale(container_.height());
  container_ = container;
  if (rescaled || picture_.isNull()) relayout();
  else place();
}

void VideoEditorTextOverlay::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  // Unselected titles let clicks and drags reach the picture.
  setAttribute(Qt::WA_TransparentForMouseEvents, !selected_);
  // Losing the selection in mid-drag ends the drag here, so that the owner is told and does not go
  // on believing that one is under way.
  if (!selected_ && dragStart_) {
    dragStart_.reset();
    pressGlobal_.reset();
    if (onDragging) onDragging(false);
  }
  update();
}

// Opacity is applied when painting, so a fade never redraws the cached picture. The value is kept
// as given and clamped in paintEvent.
void VideoEditorTextOverlay::setOpacity(double opacity) {
  if (opacity == opacity_) return;
  opacity_ = opacity;
  update();
}

void VideoEditorTextOverlay::setAccent(QColor accent) {
  if (accent == accent_) return;
  accent_ = accent;
  if (selected_) update();
}

// The order matters: redrawPicture sizes its image from the widget, and place centres the widget
// by its new width and height.
void VideoEditorTextOverlay::relayout() {
  const QFont font = textOverlayFont(clip_, textOverlayScale(container_.height()));
  const QFontMetricsF metrics(font);
  // The huge rectangle keeps lines from wrapping, so only the text's own line breaks count.
  const QRectF text = metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignHCenter | Qt::AlignTop, shownText());
  // Text measuring 100.2 by 20 gives a box of 113 by 32: rounded up, plus 6 on each side.
  const QSize box(static_cast<int>(std::ceil(text.width())) + 2 * padding,
                  static_cast<int>(std::ceil(text.height())) + 2 * padding);
  resize(box.boundedTo(QSize(16384, 16384)));
  redrawPicture();
  place();
  update();
}

void VideoEditorTextOverlay::redrawPicture() {
  // The image holds device pixels and carries the ratio, so the drawing below can use the widget's
  // own coordinates.
  const double ratio = std::max(devicePixelRatioF(), 1.0);
  QImage glyphs(size() * ratio, QImage::Format_ARGB32_Premultiplied);
  if (glyphs.isNull()) {
    picture_ = {};
    return;
  }
  glyphs.setDevicePixelRatio(ratio);
  glyphs.fill(Qt::transparent);
  const QRectF inner = QRectF(rect()).adjusted(padding, padding, -padding, -padding);
  const QFont font = textOverlayFont(clip_, textOverlayScale(container_.height()));
  {
    // This painter must be finished before the image is moved or copied, hence the inner block.
    QPainter painter(&glyphs);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(textClipColor(clip_.colorHex));
    painter.drawText(inner, Qt::AlignHCenter | Qt::AlignVCenter, shownText());
  }
  if (!clip_.dropShadow) {
    picture_ = std::move(glyphs);
    return;
  }
  QImage shadow = glyphs.copy();
  // The blur works on device pixels, so its radius follows the ratio: 2 at ratio 1, 3 at ratio 2.
  blurAlpha(shadow, static_cast<int>(std::lround(shadowBlur * ratio / 2)));
  QImage combined(glyphs.size(), QImage::Format_ARGB32_Premultiplied);
  combined.setDevicePixelRatio(ratio);
  combined.fill(Qt::transparent);
  QPainter painter(&combined);
  painter.setOpacity(shadowAlpha);
  // The offset is in widget units; at ratio 2 the shadow lies 4 device pixels away.
  painter.drawImage(QPointF(shadowOffset, shadowOffset), shadow);
  painter.setOpacity(1);
  painter.drawImage(QPointF(0, 0), glyphs);
  picture_ = std::move(combined);
}

// The clip's position is the title's centre as a fraction of the container. With left 100, width
// 800, x 0.5 and a widget 113 wide, the left edge is 500 - 56.5, rounded to 444. Fractions outside
// 0 to 1 put the title beyond the picture.
void VideoEditorTextOverlay::place() {
  const QPointF centre(container_.left() + clip_.position.x * container_.width(),
                       container_.top() + clip_.position.y * container_.height());
  if (!std::isfinite(centre.x()) || !std::isfinite(centre.y())) return;
  move(static_cast<int>(std::lround(centre.x() - width() / 2.0)), static_cast<int>(std::lround(centre.y() - height() / 2.0)));
}

void VideoEditorTextOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setOpacity(std::clamp(opacity_, 0.0, 1.0));
  painter.drawImage(QPointF(0, 0), picture_);
  if (!selected_) return;
  painter.setRenderHint(QPainter::Antialiasing);
  QColor outline = accent_;
  outline.setAlphaF(0.85F);
  painter.setPen(QPen(outline, 1));
  painter.setBrush(Qt::NoBrush);
  // The half pixel inset centres the one pixel line on whole pixels and keeps it inside the
  // widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
}

// The first step selects the title before anything moves; later steps skip that, because
// dragStart_ is then set.
void VideoEditorTextOverlay::dragChanged(QPointF translation) {
  if (!selected_) return;
  if (!dragStart_) {
    if (onSelect) onSelect(clip_.id);
    // A modified click may have taken the title out of the selection.
    if (!selected_) return;
  }
  if (onDragging) onDragging(true);
  // The start is taken once and kept, because clip_.position changes while the drag runs and each
  // translation counts from the press. In a container 100 wide, moves to 10 and then 20 points
  // from the press give 0.6 and 0.7 from 0.5; adding to the current position would give 0.8.
  const VideoEditorPoint start = dragStart_.value_or(clip_.position);
  dragStart_ = start;
  if (onPosition) onPosition(draggedTextPosition(start, translation, container_.size()), clip_.id);
}

void VideoEditorTextOverlay::dragEnded() {
  dragStart_.reset();
  pressGlobal_.reset();
  if (onDragging) onDragging(false);
}

// Unlike dragEnded, this reports only if a drag was under way. Refresh calls it and then hides the
// overlay, which calls it again; the second call stays silent.
void VideoEditorTextOverlay::abandonDrag() {
  pressGlobal_.reset();
  if (!std::exchange(dragStart_, std::nullopt)) return;
  if (onDragging) onDragging(false);
}

void VideoEditorTextOverlay::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  event->accept();
  // Measured on the screen: the overlay itself moves under the pointer.
  pressGlobal_ = event->globalPosition();
  // A press counts as a step of no length, so the title is selected on press, not on release.
  dragChanged(QPointF(0, 0));
}

void VideoEditorTextOverlay::mouseMoveEvent(QMouseEvent* event) {
  if (!pressGlobal_) return QWidget::mouseMoveEvent(event);
  event->accept();
  dragChanged(event->globalPosition() - *pressGlobal_);
}

void VideoEditorTextOverlay::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressGlobal_) return QWidget::mouseReleaseEvent(event);
  event->accept();
  dragEnded();
}

void VideoEditorTextOverlay::hideEvent(QHideEvent* event) {
  abandonDrag();
  QWidget::hideEvent(event);
}

// Nothing is shown until the first signal, setPictureRect or refresh call.
VideoEditorPreviewTitles::VideoEditorPreviewTitles(VideoEditorModel& editor, QWidget* host, bool interactive)
    : QObject(host), editor_(editor), host_(host), interactive_(interactive) {
  for (auto signal : {&VideoEditorModel::currentTimeChanged, &VideoEditorModel::textClipsChanged,
                      &VideoEditorModel::selectionChanged}) {
    connect(&editor_, signal, this, &VideoEditorPreviewTitles::refresh);
  }
}

// The callbacks capture this object, but the overlays are children of the host and can outlive it.
VideoEditorPreviewTitles::~VideoEditorPreviewTitles() {
  // The host goes away with the layer: its overlays no longer report.
  for (auto& overlay : overlays_) {
    if (!overlay) continue;
    overlay->onSelect = nullptr;
    overlay->onPosition = nullptr;
    overlay->onDragging = nullptr;
  }
}

void VideoEditorPreviewTitles::setPictureRect(QRect picture) {
  if (picture == picture_) return;
  picture_ = picture;
  refresh();
}

// Covers the overlays that exist now; refresh does the same for those it creates later.
void VideoEditorPreviewTitles::setStackedUnder(QWidget* widget) {
  stackedUnder_ = widget;
  for (auto& overlay : overlays_) {
    if (overlay && widget) overlay->stackUnder(widget);
  }
}

void VideoEditorPreviewTitles::setAccent(QColor accent) {
  accent_ = accent;
  for (auto& overlay : overlays_) {
    if (overlay) overlay->setAccent(accent);
  }
}

std::vector<VideoEditorTextOverlay*> VideoEditorPreviewTitles::overlays() const {
  std::vector<VideoEditorTextOverlay*> shown;
  for (const auto& overlay : overlays_) {
    if (overlay) shown.push_back(overlay);
  }
  return shown;
}

// Overlays whose title still shows move from overlays_ to kept; those left behind are retired at
// the end. Reusing them keeps a drag alive while its own position changes bring new signals.
void VideoEditorPreviewTitles::refresh() {
  const double time = editor_.currentTime();
  std::vector<QPointer<VideoEditorTextOverlay>> kept;
  std::optional<QUuid> selectedID;
  // Without interaction no id is set, so no overlay is selected and all of them let the mouse
  // through.
  if (interactive_ && editor_.selectionKind() == VideoEditorSelectionKind::text) {
    if (const auto selected = editor_.selectedTextClip()) selectedID = selected->id;
  }
  for (const auto& title : editor_.previewTitles(time)) {
    const double opacity = textClipOpacity(title, time);
    // Written as a negation so that a NaN opacity is skipped too.
    if (!(opacity > 0)) continue;
    auto found = std::find_if(overlays_.begin(), overlays_.end(),
                              [&](const auto& overlay) { return overlay && overlay->clip().id == title.id; });
    VideoEditorTextOverlay* overlay = nullptr;
    if (found != overlays_.end()) {
      overlay = *found;
      // Emptying the slot marks the overlay as taken, so the loop below does not retire it.
      found->clear();
    } else {
      overlay = new VideoEditorTextOverlay(host_);
      overlay->setObjectName(QStringLiteral("videoEditorTextOverlay"));
      // These look up the owner's callback at the time of the call, so it may be set or replaced
      // after the overlay exists.
      overlay->onSelect = [this](const QUuid& id) { if (onSelect) onSelect(id); };
      overlay->onPosition = [this](VideoEditorPoint position, const QUuid& id) { if (onPosition) onPosition(position, id); };
      overlay->onDragging = [this](bool dragging) { if (onDragging) onDragging(dragging); };
      overlay->setAccent(accent_);
      if (stackedUnder_) overlay->stackUnder(stackedUnder_);
    }
    overlay->setContainer(QRectF(picture_));
    overlay->setClip(title);
    overlay->setOpacity(opacity);
    overlay->setSelected(selectedID == title.id);
    // An empty picture rectangle hides the overlays, and hideEvent then ends a drag under way.
    overlay->setVisible(!picture_.isEmpty());
    kept.emplace_back(overlay);
  }
  for (auto& gone : overlays_) {
    if (!gone) continue;
    // It may be the one whose press led here: it goes once the event is over.
    gone->abandonDrag();
    gone->hide();
    gone->deleteLater();
  }
  overlays_ = std::move(kept);
}

}  // namespace Orvanta

#include "app/imaging/image-editor/views/ImageEditorCanvas.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "app/imaging/image-editor/ImageEditorModel.h"

namespace Orvanta {

namespace {

constexpr double canvasMinimumZoom = 0.25;
constexpr double canvasMaximumZoom = 8;

QString markKind(ImageEditorTool tool) {
  switch (tool) {
    case ImageEditorTool::pen: return markPen;
    case ImageEditorTool::arrow: return markArrow;
    case ImageEditorTool::rectangle: return markRectangle;
    case ImageEditorTool::text: return markText;
    default: return {};
  }
}

}  // namespace

ImageEditorCanvas::ImageEditorCanvas(ImageEditorModel* editor, QWidget* parent) : QWidget(parent), editor_(editor) {
  setObjectName(QStringLiteral("imageEditorCanvas"));
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
  setMinimumSize(160, 120);
  if (editor_) {
    connect(editor_, &ImageEditorModel::previewChanged, this, qOverload<>(&QWidget::update));
    connect(editor_, &ImageEditorModel::recipeChanged, this, [this] {
      if (selectedMark_ && editor_ && *selectedMark_ >= editor_->recipe().marks.size()) {
        selectedMark_.reset();
        movingMark_.reset();
        emit selectionChanged();
        reportLocalEdit();
      }
      update();
    });
    connect(editor_, &ImageEditorModel::originalChanged, this, [this] {
      points_.clear();
      cropDraft_.reset();
      cropAnchor_.reset();
      selectedMark_.reset();
      movingMark_.reset();
      before_ = false;
      setZoom(1);
      reportLocalEdit();
      update();
    });
    connect(editor_, &ImageEditorModel::busyChanged, this, qOverload<>(&QWidget::update));
  }
}

void ImageEditorCanvas::setTool(ImageEditorTool tool) {
  if (tool_ == tool) return;
  tool_ = tool;
  emit toolChanged(tool);
  points_.clear();
  if (tool != ImageEditorTool::crop) cropDraft_.reset(), cropAnchor_.reset();
  if (tool != ImageEditorTool::select) selectedMark_.reset(), movingMark_.reset();
  reportLocalEdit();
  setCursor(tool == ImageEditorTool::view ? Qt::OpenHandCursor
            : tool == ImageEditorTool::select ? Qt::ArrowCursor
            : tool == ImageEditorTool::text ? Qt::IBeamCursor
                                              : Qt::CrossCursor);
  update();
}

void ImageEditorCanvas::setBefore(bool before) {
  if (before_ == before) return;
  if (editor_) editor_->commitGesture();
  before_ = before;
  points_.clear();
  movingMark_.reset();
  reportLocalEdit();
  update();
}

void ImageEditorCanvas::setZoom(double zoom) {
  zoom = std::clamp(zoom, canvasMinimumZoom, canvasMaximumZoom);
  if (zoom_ == zoom) return;
  zoom_ = zoom;
  emit zoomChanged();
  update();
}

void ImageEditorCanvas::setMarkStyle(QString text, QColor ink, double lineWidth, QString fontName) {
  text_ = std::move(text);
  ink_ = ink;
  lineWidth_ = lineWidth;
  fontName_ = std::move(fontName);
}

bool ImageEditorCanvas::editingLocked() const { return !editor_ || !editor_->hasImage() || editor_->busy() || before_; }

QRectF ImageEditorCanvas::imageRect() const {
  if (!editor_) return {};
  const QImage& image = before_ ? editor_->original() : editor_->preview();
  if (image.isNull()) return {};
  const QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(size()).shrunkBy({8, 8, 8, 8}), Qt::KeepAspectRatio) * zoom_;
  return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QPointF ImageEditorCanvas::normalised(QPointF p) const {
  const QRectF area = imageRect();
  if (area.isEmpty()) return {};
  return {(p.x() - area.left()) / area.width(), (p.y() - area.top()) / area.height()};
}

ImageMarkup ImageEditorCanvas::styledMark(const QString& kind) const {
  ImageMarkup mark;
  mark.kind = kind;
  mark.red = ink_.redF(), mark.green = ink_.greenF(), mark.blue = ink_.blueF();
  mark.width = lineWidth_;
  if (kind == markText) {
    mark.text = text_;
    mark.fontName = fontName_;
  }
  return mark;
}

void ImageEditorCanvas::reportLocalEdit() {
  const bool active = hasLocalEdit();
  if (active == lastLocalEdit_) return;
  lastLocalEdit_ = active;
  emit localEditChanged(active);
}

void ImageEditorCanvas::applyCropDraft() {
  if (!cropDraft_) return;
  const QRectF draft = *cropDraft_;
  cropDraft_.reset();
  cropAnchor_.reset();
  reportLocalEdit();
  if (!editingLocked() && draft.width() > 0.01 && draft.height() > 0.01) editor_->applyCrop(draft);
  update();
}

void ImageEditorCanvas::cancelEdit() {
  if (editor_) editor_->commitGesture();
  points_.clear();
  cropDraft_.reset();
  cropAnchor_.reset();
  selectedMark_.reset();
  movingMark_.reset();
  emit selectionChanged();
  reportLocalEdit();
  setFocus();
  update();
}

void ImageEditorCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!editor_) return;
  const QImage& image = before_ ? editor_->original() : editor_->preview();
  if (image.isNull()) return;
  const QRectF area = imageRect();
  painter.drawImage(area, image);
  const QColor accent(10, 132, 255);
  if (!points_.empty()) {
    painter.setPen(QPen(ink_, std::max(lineWidth_ * area.width(), 1.0), Qt::SolidLine, Qt::RoundCap));
    QPolygonF line;
    for (const QPointF p : points_) line << QPointF(area.left() + p.x() * area.width(), area.top() + p.y() * area.height());
    if (tool_ == ImageEditorTool::rectangle && line.size() > 1)
      painter.drawRect(QRectF(line.front(), line.back()).normalized());
    else
      painter.drawPolyline(line);
  }
  if (cropDraft_) {
    const QRectF r(area.left() + cropDraft_->left() * area.width(), area.top() + cropDraft_->top() * area.height(),
                   cropDraft_->width() * area.width(), cropDraft_->height() * area.height());
    QPainterPath shade;
    shade.addRect(area);
    shade.addRect(r);
    painter.fillPath(shade, QColor(0, 0, 0, 110));
    painter.setPen(QPen(Qt::white, 1.5));
    painter.drawRect(r);
  }
  if (selectedMark_ && *selectedMark_ < editor_->recipe().marks.size()) {
    const QRectF frame = editor_->recipe().marks[*selectedMark_].canvasFrame(area.width(), area.height());
    painter.setPen(QPen(accent, 1.5, Qt::DashLine));
    painter.drawRect(frame.translated(area.topLeft()));
  }
}

void ImageEditorCanvas::mousePressEvent(QMouseEvent* event) {
  setFocus();
  if (editingLocked() || event->button() != Qt::LeftButton) return;
  const QPointF p = normalised(event->position());
  switch (tool_) {
    case ImageEditorTool::view: return;
    case ImageEditorTool::crop:
      cropAnchor_ = QPointF(std::clamp(p.x(), 0.0, 1.0), std::clamp(p.y(), 0.0, 1.0));
      cropDraft_.reset();
      break;
    case ImageEditorTool::select: {
      const QRectF area = imageRect();
      const auto hit = ImageMarkup::hitIndex(editor_->recipe().marks, p, area.width(), area.height());
      selectedMark_ = hit;
      movingMark_.reset();
      if (hit) {
        movingMark_ = editor_->recipe().marks[*hit];
        moveStart_ = p;
      }
      emit selectionChanged();
      break;
    }
    default: points_ = {p};
  }
  reportLocalEdit();
  update();
}

void ImageEditorCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (editingLocked()) return;
  const QPointF p = normalised(event->position());
  if (tool_ == ImageEditorTool::crop && cropAnchor_) {
    const QRectF draft = cropRect(*cropAnchor_, p, cropAspect_);
    cropDraft_ = draft.isNull() ? std::nullopt : std::optional<QRectF>(draft);
  } else if (tool_ == ImageEditorTool::select && movingMark_ && selectedMark_) {
    editor_->beginGesture();
    ImageEditRecipe next = editor_->recipe();
    next.marks[*selectedMark_] = movingMark_->moved(p - moveStart_);
    editor_->setRecipe(std::move(next));
    editor_->scheduleRender();
  } else if (!points_.empty()) {
    if (tool_ == ImageEditorTool::pen) {
      std::size_t total = 0;
      for (const auto& mark : editor_->recipe().marks) total += mark.points.size();
      const std::size_t cap = total >= 10'000 ? 0 : std::min<std::size_t>(maximumStrokePoints, 10'000 - total);
      if (points_.size() < cap) points_.push_back(p);
    } else {
      points_.resize(1);
      points_.push_back(p);
    }
  }
  reportLocalEdit();
  update();
}

void ImageEditorCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (tool_ == ImageEditorTool::select && movingMark_) {
    movingMark_.reset();
    if (editor_) editor_->commitGesture();
  }
  if (!points_.empty() && editor_ && !editingLocked()) commitMarkup();
  points_.clear();
  cropAnchor_.reset();
  reportLocalEdit();
  update();
}

void ImageEditorCanvas::commitMarkup() {
  const QString kind = markKind(tool_);
  if (kind.isEmpty()) return;
  const auto& marks = editor_->recipe().marks;
  std::size_t total = points_.size();
  for (const auto& mark : marks) total += mark.points.size();
  if (marks.size() > 199 || total > 10'000) {
    editor_->setError(QCoreApplication::translate("ImageEditor", "Undo or clear markup before adding more annotations."));
    return;
  }
  if (kind == markText && text_.trimmed().isEmpty()) return;
  const QPointF first = points_.front(), last = points_.back();
  if (kind != markText && kind != markPen && std::hypot(last.x() - first.x(), last.y() - first.y()) <= 0.002) return;
  ImageMarkup mark = styledMark(kind);
  mark.points = points_;
  if (kind == markText) mark.points = {first};
  editor_->addMark(mark);
  if (kind == markText) {
    setTool(ImageEditorTool::select);
    selectedMark_ = editor_->recipe().marks.size() - 1;
    emit selectionChanged();
  }
}

void ImageEditorCanvas::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: applyCropDraft(); return;
    case Qt::Key_Escape: cancelEdit(); return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
      if (selectedMark_ && editor_ && !editingLocked()) {
        const std::size_t index = *selectedMark_;
        selectedMark_.reset();
        movingMark_.reset();
        editor_->removeMark(index);
        emit selectionChanged();
        reportLocalEdit();
      }
      return;
    default: break;
  }
  if (event->modifiers() == Qt::NoModifier) {
    const std::pair<int, ImageEditorTool> keys[] = {
        {Qt::Key_H, ImageEditorTool::view},  {Qt::Key_V, ImageEditorTool::select},
        {Qt::Key_C, ImageEditorTool::crop},  {Qt::Key_P, ImageEditorTool::pen},
        {Qt::Key_A, ImageEditorTool::arrow}, {Qt::Key_R, ImageEditorTool::rectangle},
        {Qt::Key_T, ImageEditorTool::text}};
    for (const auto& [key, tool] : keys) {
      if (event->key() == key) {
        setTool(tool);
        return;
      }
    }
  }
  QWidget::keyPressEvent(event);
}

void ImageEditorCanvas::wheelEvent(QWheelEvent* event) {
  if (event->modifiers() & Qt::ControlModifier) {
    setZoom(zoom_ * std::pow(1.0015, event->angleDelta().y()));
    event->accept();
    return;
  }
  QWidget::wheelEvent(event);
}

bool ImageEditorCanvas::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      setZoom(zoom_ * (1 + gesture->value()));
      return true;
    }
  }
  return QWidget::event(event);
}

}  // namespace Orvanta

/*
 * Shows the image and turns mouse, wheel, pinch and key input into crop drafts, markup and view
 * changes. A press reaches dragChanged, which builds a draft, a stroke or a moved mark in unit
 * coordinates of the shown image; dragEnded then hands strokes to commitMarkup, while a crop draft
 * waits for its bar or Return. displaySize, clampScroll and imageRect share one geometry, so
 * painting and hit testing agree. Model signals drop state that no longer fits the recipe or the
 * picture. Methods change state first, then emit, then call reportLocalEdit, layoutOverlays and
 * update.
 */
#include "app/kit/symbols/SymbolIcons.h"
#include "app/imaging/image-editor/views/ImageEditorCanvas.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "app/imaging/image-editor/ImageEditorFonts.h"
#include "app/imaging/image-editor/ImageEditorModel.h"
#include "app/imaging/image-editor/views/ImageEditorEmptyState.h"
#include "app/imaging/image-editor/views/ImageEditorViewSession.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/platform/text/LocalPercentText.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// The view, crop and select tools give an empty kind, which commitMarkup takes as nothing to add.
QString markKindOf(ImageEditorTool tool) {
  switch (tool) {
    case ImageEditorTool::pen: return markPen;
    case ImageEditorTool::arrow: return markArrow;
    case ImageEditorTool::rectangle: return markRectangle;
    case ImageEditorTool::text: return markText;
    default: return {};
  }
}

// Keeps a point inside the image: (1.2, -0.1) becomes (1, 0).
QPointF clampedUnit(QPointF p) { return {std::clamp(p.x(), 0.0, 1.0), std::clamp(p.y(), 0.0, 1.0)}; }

// The bar under a crop draft: a capsule in the panel's surface colour,
// which follows the appearance (the canvas outlives a switch).
class CanvasCropBar : public QWidget {
 public:
  CanvasCropBar(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, this, qOverload<>(&QWidget::update));
  }
  QColor surface() const { return editorPalette(model_).surface; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(surface());
    // The capsule lies 10 inside the widget and the button row has margins of 20, so the buttons
    // keep 10 of padding inside the capsule. Change the two numbers together.
    const QRectF capsule = QRectF(rect()).adjusted(10, 10, -10, -10);
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
  }

 private:
  AppModel& model_;
};

}  // namespace

// The card form (not expanded) takes no focus and may shrink further. The empty state and the crop
// bar are children made once here and afterwards shown, hidden and placed by layoutOverlays, so
// both must exist before the call at the end.
ImageEditorCanvas::ImageEditorCanvas(AppModel& model, ImageEditorModel* editor, bool expanded, QWidget* parent)
    : QWidget(parent), model_(model), editor_(editor), expanded_(expanded) {
  setObjectName(QStringLiteral("imageEditorCanvas"));
  setAccessibleName(editorText("Image canvas"));
  setFocusPolicy(expanded ? Qt::StrongFocus : Qt::NoFocus);
  setMinimumSize(expanded ? 160 : 60, expanded ? 120 : 60);
  emptyState_ = new ImageEditorEmptyState(model, editor, expanded, this);

  auto* bar = new CanvasCropBar(model, this);
  bar->setObjectName(QStringLiteral("imageEditorCropBar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(20, 20, 20, 20);
  row->setSpacing(10);
  auto* cancel = new QPushButton(editorText("Cancel"), bar);
  cancel->setObjectName(QStringLiteral("cropBarCancel"));
  applyCrop_ = new QPushButton(editorText("Apply crop"), bar);
  applyCrop_->setObjectName(QStringLiteral("cropBarApply"));
  for (auto* button : {cancel, applyCrop_}) {
    // The bar in the small control size.
    setSmallControlSize(*button);
    // A click on the bar must not take the focus from the canvas, or Return and Escape would stop
    // reaching keyPressEvent.
    button->setFocusPolicy(Qt::NoFocus);
    row->addWidget(button);
  }
  connect(cancel, &QPushButton::clicked, this, &ImageEditorCanvas::cancelEdit);
  connect(applyCrop_, &QPushButton::clicked, this, &ImageEditorCanvas::applyCropDraft);
  cropBar_ = bar;
  cropBar_->hide();
  // The crop bar's tint and the selection frame follow the theme colour.
  connect(&model, &AppModel::tessarineThemeColorChanged, this, &ImageEditorCanvas::applyThemeColor);
  applyThemeColor();

  if (editor_) {
    connect(editor_, &ImageEditorModel::previewChanged, this, [this] {
      layoutOverlays();
      update();
    });
    // The recipe can lose marks while one is selected. With marks 0 to 2 and mark 2 selected, a
    // recipe of two marks leaves the index past the end, so the selection and any move of it are
    // dropped.
    connect(editor_, &ImageEditorModel::recipeChanged, this, [this] {
      if (selectedMark_ && editor_ && *selectedMark_ >= editor_->recipe().marks.size()) {
        selectedMark_.reset();
        movingMark_.reset();
        emit selectionChanged();
        reportLocalEdit();
      }
      update();
    });
    // Strokes, drafts and mark indexes belong to the picture they were made on, so a new original
    // clears them all, along with the comparison, zoom and scroll. State is reset before the
    // signals go out, so listeners read the new values.
    connect(editor_, &ImageEditorModel::originalChanged, this, [this] {
      points_.clear();
      cropDraft_.reset();
      cropDrag_.reset();
      selectedMark_.reset();
      movingMark_.reset();
      pinchStart_.reset();
      scroll_ = {};
      setBefore(false);
      setZoom(1);
      if (tool_ != ImageEditorTool::view) {
        tool_ = ImageEditorTool::view;
        emit toolChanged(tool_);
      }
      emit cropDraftChanged();
      emit selectionChanged();
      reportLocalEdit();
      layoutOverlays();
      update();
    });
    // The crop bar is disabled while the model is busy, so its layout runs again when that
    // changes.
    connect(editor_, &ImageEditorModel::busyChanged, this, [this] {
      layoutOverlays();
      update();
    });
  }
  layoutOverlays();
}

void ImageEditorCanvas::applyThemeColor() {
  tintProminent(applyCrop_, editorThemeColor(model_));
  update();
}

void ImageEditorCanvas::saveViewState(ImageEditorViewState& state) const {
  state.tool = tool_;
  state.before = before_;
  state.zoom = zoom_;
  state.scroll = scroll_;
  state.cropRatio = cropRatio_;
  state.cropDraft = cropDraft_;
  state.selectedMark = selectedMark_;
  state.canvasFocused = hasFocus();
}

// The order matters. setTool comes first because it drops a draft or selection that doesn't belong
// to its tool, and because it takes the focus in the expanded form, which is given up again near
// the end if the saved canvas had none. The mark's index is checked against the present recipe.
void ImageEditorCanvas::restoreViewState(const ImageEditorViewState& state) {
  setTool(state.tool);
  setBefore(state.before);
  cropRatio_ = state.cropRatio;
  if (state.cropDraft && tool_ == ImageEditorTool::crop) setCropDraft(state.cropDraft);
  if (state.selectedMark && tool_ == ImageEditorTool::select && editor_ &&
      *state.selectedMark < editor_->recipe().marks.size())
    selectMark(*state.selectedMark);
  setZoom(state.zoom);
  // Held back until resizeEvent: clamping against a size that isn't final yet would cut the offset
  // short.
  restoredScroll_ = state.scroll;
  if (!state.canvasFocused) clearFocus();
  describe();
}

// Returns a reference, so the case without an editor needs a null image that outlives the call;
// hence the static one.
const QImage& ImageEditorCanvas::shownImage() const {
  static const QImage none;
  if (!editor_) return none;
  return before_ ? editor_->original() : editor_->preview();
}

// Runs in full even when the tool stays the same, so it also ends an open gesture, stroke or drag.
// A crop draft survives only under the crop tool and a selection only under the select tool.
void ImageEditorCanvas::setTool(ImageEditorTool tool) {
  if (editor_) editor_->commitGesture();
  points_.clear();
  movingMark_.reset();
  cropDrag_.reset();
  // Remembered before the resets, so that the signals below go out just for what was really lost.
  const bool hadDraft = cropDraft_.has_value(), hadSelection = selectedMark_.has_value();
  if (tool != ImageEditorTool::crop) cropDraft_.reset();
  if (tool != ImageEditorTool::select) selectedMark_.reset();
  const bool changed = tool_ != tool;
  tool_ = tool;
  if (expanded_) setFocus();
  setCursor(tool == ImageEditorTool::view     ? Qt::OpenHandCursor
            : tool == ImageEditorTool::select ? Qt::ArrowCursor
            : tool == ImageEditorTool::text   ? Qt::IBeamCursor
                                              : Qt::CrossCursor);
  describe();
  if (changed) emit toolChanged(tool);
  if (hadDraft && !cropDraft_) emit cropDraftChanged();
  if (hadSelection && !selectedMark_) emit selectionChanged();
  reportLocalEdit();
  layoutOverlays();
  update();
}

// Throws the stroke away without committing it. With dragging_ false, the mouse release that
// follows no longer calls dragEnded.
void ImageEditorCanvas::dropStroke() {
  if (points_.empty() && !dragging_) return;
  points_.clear();
  dragging_ = false;
  pressPoint_.reset();
  reportLocalEdit();
  update();
}

void ImageEditorCanvas::describe() {
  QStringList parts{editorText(rawValue(tool_).toUtf8().constData()),
                    localePercentText(zoom_)};
  if (before_) parts << editorText("Original · Editing paused");
  if (cropDraft_) parts << editorText("Crop draft");
  if (const auto mark = selectedMarkup()) parts << editorText(mark->kind.toUtf8().constData());
  const QString description = parts.join(QStringLiteral(" · "));
  // Written on a change only, since reportLocalEdit comes through here at each step of a drag.
  if (accessibleDescription() != description) setAccessibleDescription(description);
}

// Showing the original locks editing through editingLocked, so an open gesture is committed and an
// open stroke dropped at the switch.
void ImageEditorCanvas::setBefore(bool before) {
  if (before_ == before) return;
  before_ = before;
  if (editor_) editor_->commitGesture();
  points_.clear();
  movingMark_.reset();
  reportLocalEdit();
  emit beforeChanged();
  layoutOverlays();
  update();
}

void ImageEditorCanvas::setZoom(double zoom) {
  // Clamped before the comparison, so zooming further at either limit emits nothing and repaints
  // nothing.
  zoom = std::clamp(zoom, minimumCanvasZoom, maximumCanvasZoom);
  if (zoom_ == zoom) return;
  zoom_ = zoom;
  describe();
  // The offset is in pixels of the zoomed image, so a smaller zoom can leave it outside the new
  // range.
  clampScroll();
  emit zoomChanged();
  update();
}

// The scale is relative to the start of the pinch, not to the last step: from zoom 2, a scale of
// 1.5 asks for zoom 3, which setZoom then clamps. A stroke begun before the pinch is dropped, and
// while pinchStart_ is set dragChanged and commitMarkup do nothing.
void ImageEditorCanvas::pinchChanged(double scale) {
  if (!expanded_) return;
  if (!pinchStart_) {
    pinchStart_ = zoom_;
    points_.clear();
    reportLocalEdit();
  }
  setZoom(scale * *pinchStart_);
}

void ImageEditorCanvas::pinchEnded() { pinchStart_.reset(); }

std::optional<double> ImageEditorCanvas::cropAspect() const {
  if (!editor_) return std::nullopt;
  return cropAspectFor(cropRatio_, editor_->recipe(), double(editor_->sourceWidth()), double(editor_->sourceHeight()));
}

void ImageEditorCanvas::setMarkStyle(QString text, QColor ink, double lineWidth, QString fontName) {
  text_ = std::move(text);
  ink_ = ink;
  lineWidth_ = lineWidth;
  fontName_ = std::move(fontName);
  // This style is drawn here just for the open stroke; finished marks carry their own, so without
  // a stroke there is nothing to repaint.
  if (!points_.empty()) update();
}

void ImageEditorCanvas::setDropTargeted(bool targeted) {
  if (dropTargeted_ == targeted) return;
  dropTargeted_ = targeted;
  update();
}

// False implies that the editor exists, and callers rely on this when they use editor_ after the
// check. The order of the terms matters for the same reason.
bool ImageEditorCanvas::editingLocked() const { return !editor_ || !editor_->hasImage() || editor_->busy() || before_; }

void ImageEditorCanvas::setCropDraft(std::optional<QRectF> draft) {
  cropDraft_ = draft;
  // A drag in progress refers to the old draft; its next step chooses anew what to grab.
  cropDrag_.reset();
  emit cropDraftChanged();
  reportLocalEdit();
  layoutOverlays();
  update();
}

// Gives a copy, which stays valid when the recipe changes, and nothing when the index is out of
// range.
std::optional<ImageMarkup> ImageEditorCanvas::selectedMarkup() const {
  if (!editor_ || !selectedMark_ || *selectedMark_ >= editor_->recipe().marks.size()) return std::nullopt;
  return editor_->recipe().marks[*selectedMark_];
}

// The index isn't checked here; selectedMarkup treats one past the end as no selection.
void ImageEditorCanvas::selectMark(std::size_t index) {
  selectedMark_ = index;
  emit selectionChanged();
  reportLocalEdit();
  update();
}

double ImageEditorCanvas::inset() const { return expanded_ && height() >= 240 ? 24 : 8; }

// The zoom multiplies the size that fits inside the margins. In a canvas of 848×648 with inset 24,
// 800×600 is available; a 1600×900 image fits at min(0.5, 0.67) = 0.5, so it shows at 800×450 for
// zoom 1 and at 1600×900 for zoom 2. The lower bound of 1 keeps the size positive in a tiny
// widget.
QSizeF ImageEditorCanvas::displaySize() const {
  const QImage& image = shownImage();
  if (image.isNull()) return {};
  const double margin = inset();
  const double availableWidth = std::max(width() - 2 * margin, 1.0);
  const double availableHeight = std::max(height() - 2 * margin, 1.0);
  const double fit = std::min(availableWidth / std::max(image.width(), 1), availableHeight / std::max(image.height(), 1));
  return {fit * image.width() * zoom_, fit * image.height() * zoom_};
}

// The content is the image plus a margin on both sides. For 1600×900 shown in 848×648 with inset
// 24, x runs from 0 to 1600 + 48 - 848 = 800 and y from 0 to 300. An axis that fits has no range,
// and its offset becomes 0.
void ImageEditorCanvas::clampScroll() {
  const QSizeF shown = displaySize();
  const double margin = inset();
  const double spareX = std::max(shown.width() + 2 * margin - width(), 0.0);
  const double spareY = std::max(shown.height() + 2 * margin - height(), 0.0);
  scroll_ = {std::clamp(scroll_.x(), 0.0, spareX), std::clamp(scroll_.y(), 0.0, spareY)};
}

// Each axis is placed on its own. In an 848×648 canvas with inset 24, an image shown at 800×450
// starts at (24, 99). Shown at 1600×900 and scrolled fully to (800, 300), it starts at (-776,
// -276), so its right edge is at 824 and the margin of 24 stays visible.
QRectF ImageEditorCanvas::imageRect() const {
  const QSizeF shown = displaySize();
  if (shown.isEmpty()) return {};
  const double margin = inset();
  // Smaller than the area: centred; larger: scrolled.
  const double x = shown.width() + 2 * margin <= width() ? (width() - shown.width()) / 2 : margin - scroll_.x();
  const double y = shown.height() + 2 * margin <= height() ? (height() - shown.height()) / 2 : margin - scroll_.y();
  return {QPointF(x, y), shown};
}

// Maps a widget point to 0 to 1 across the image. Points outside land on the nearest edge, so a
// drag may leave the image; without an image the result is (0, 0).
QPointF ImageEditorCanvas::normalised(QPointF p) const {
  const QRectF area = imageRect();
  if (area.isEmpty()) return {};
  return clampedUnit({(p.x() - area.left()) / area.width(), (p.y() - area.top()) / area.height()});
}

ImageMarkup ImageEditorCanvas::styledMark(const QString& kind) const {
  ImageMarkup mark;
  mark.kind = kind;
  QColor device = ink_.toRgb();
  // An invalid ink would have no usable components, so the mark falls back to a red.
  if (!device.isValid()) device = QColor(255, 59, 48);
  mark.red = device.redF(), mark.green = device.greenF(), mark.blue = device.blueF();
  mark.width = lineWidth_;
  mark.text = text_;
  if (kind == markText) mark.fontName = fontName_;
  return mark;
}

void ImageEditorCanvas::reportLocalEdit() {
  describe();
  const bool active = hasLocalEdit();
  // Listeners hear about changes only, which is why callers may run this after every step.
  if (active == lastLocalEdit_) return;
  lastLocalEdit_ = active;
  emit localEditChanged(active);
}

void ImageEditorCanvas::applyCropDraft() {
  // Written as a negated comparison so that a NaN size is refused too. The same limit of 0.01
  // enables the Apply button in layoutOverlays.
  if (!cropDraft_ || !(cropDraft_->width() > 0.01) || !(cropDraft_->height() > 0.01) || editingLocked()) return;
  // Copied and cleared before the model is called, so whatever runs during applyCrop finds no open
  // draft.
  const QRectF draft = *cropDraft_;
  cropDraft_.reset();
  cropDrag_.reset();
  editor_->applyCrop(draft);
  if (tool_ != ImageEditorTool::view) {
    tool_ = ImageEditorTool::view;
    setCursor(Qt::OpenHandCursor);
    emit toolChanged(tool_);
  }
  if (expanded_) setFocus();
  emit cropDraftChanged();
  reportLocalEdit();
  layoutOverlays();
  update();
}

// Drops drafts and selection but doesn't roll the recipe back: a mark that was already moved stays
// where dragChanged put it, and undo is the way back.
void ImageEditorCanvas::cancelEdit() {
  if (editor_) editor_->commitGesture();
  points_.clear();
  cropDraft_.reset();
  cropDrag_.reset();
  selectedMark_.reset();
  movingMark_.reset();
  emit cropDraftChanged();
  emit selectionChanged();
  reportLocalEdit();
  if (expanded_) setFocus();
  layoutOverlays();
  update();
}

void ImageEditorCanvas::deleteSelectedMark() {
  if (editingLocked() || !selectedMark_ || *selectedMark_ >= editor_->recipe().marks.size()) return;
  const std::size_t index = *selectedMark_;
  // The gesture is closed before the removal so that the two don't mix. The selection goes before
  // removeMark as well; otherwise the recipeChanged handler could find a stale index and report
  // the loss a second time.
  editor_->commitGesture();
  selectedMark_.reset();
  movingMark_.reset();
  editor_->removeMark(index);
  emit selectionChanged();
  reportLocalEdit();
  if (expanded_) setFocus();
  update();
}

void ImageEditorCanvas::finishMarkEditing() {
  if (editor_) editor_->commitGesture();
  selectedMark_.reset();
  emit selectionChanged();
  reportLocalEdit();
  if (expanded_) setFocus();
  update();
}

// Stands in for a click at 15% across and 40% down. commitMarkup takes the kind from the current
// tool, so the text tool must be selected for this to add a text.
void ImageEditorCanvas::addText() {
  points_ = {QPointF(0.15, 0.4)};
  commitMarkup();
  points_.clear();
  reportLocalEdit();
  update();
}

void ImageEditorCanvas::layoutOverlays() {
  if (emptyState_) {
    const bool empty = shownImage().isNull();
    emptyState_->setVisible(empty);
    if (empty) {
      emptyState_->setRoomy(expanded_ && height() >= 280);
      emptyState_->setGeometry(rect().adjusted(12, 12, -12, -12));
    }
  }
  if (cropBar_) {
    // A draft is hidden, not lost, while the original is shown; the bar returns with the edited
    // picture.
    const bool shown = expanded_ && tool_ == ImageEditorTool::crop && cropDraft_ && !before_;
    cropBar_->setVisible(shown);
    if (shown) {
      applyCrop_->setEnabled(cropDraft_->width() > 0.01 && cropDraft_->height() > 0.01);
      cropBar_->setEnabled(!(editor_ && editor_->busy()));
      const QSize size = cropBar_->sizeHint();
      // Centred on the bottom edge: a bar 300 wide in a canvas of 800 starts at 250.
      cropBar_->setGeometry((width() - size.width()) / 2, height() - size.height(), size.width(), size.height());
      cropBar_->raise();
    }
  }
}

void ImageEditorCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The exchange empties the saved offset, so it is applied once, at the first real size, and
  // later resizes keep the user's own scrolling. clampScroll then fits it to this size.
  if (restoredScroll_ && !size().isEmpty()) scroll_ = *std::exchange(restoredScroll_, std::nullopt);
  clampScroll();
  layoutOverlays();
}

void ImageEditorCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const DesktopDashboardPalette& palette = editorPalette(model_);
  // The half pixel puts a one-pixel outline on pixel centres, so it stays sharp and inside the
  // widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath rounded;
  rounded.addRoundedRect(box, 8, 8);
  painter.fillPath(rounded, expanded_ ? (palette.isForDarkWallpaper ? QColor(28, 28, 30) : QColor(226, 226, 230))
                                      : withAlpha(palette.ink, 0.05));
  const QImage& image = shownImage();
  if (!image.isNull()) {
    painter.save();
    painter.setClipPath(rounded);
    const QRectF area = imageRect();
    // A soft shadow from four faint rectangles, 2 to 8 wider on each side. They overlap, so it is
    // darkest beside the image and fades outwards.
    for (int layer = 1; layer <= 4; ++layer) {
      painter.fillRect(area.translated(0, 3).adjusted(-layer * 2, -layer * 2, layer * 2, layer * 2),
                       QColor(0, 0, 0, int(0.22 * 255 / 5)));
    }
    // The checker shows through transparent pixels.
    painter.fillRect(area, QColor::fromRgbF(0.88f, 0.88f, 0.88f));
    // At least 12 per cell and about 64 cells along the longer side at most: 800 gives cells of
    // 12.5, 400 gives cells of 12. This bounds the path however far the image is zoomed.
    const double cell = std::max(std::max(area.width(), area.height()) / 64, 12.0);
    QPainterPath dark;
    const int rows = int(std::ceil(area.height() / cell)), columns = int(std::ceil(area.width() / cell));
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c)
        if ((r + c) % 2 == 0) dark.addRect(area.left() + c * cell, area.top() + r * cell, cell, cell);
    painter.save();
    // Cells at the right and bottom may reach past the image, so they are cut here; the inner save
    // and restore bring back the rounded clip.
    painter.setClipRect(area, Qt::IntersectClip);
    painter.fillPath(dark, QColor::fromRgbF(0.78f, 0.78f, 0.78f));
    painter.restore();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(area, image);
    paintOverlay(painter, area);
    painter.setPen(QPen(QColor(255, 255, 255, int(0.15 * 255)), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
    painter.restore();
    if (before_) {
      QFont font = this->font();
      setLayoutPointSize(font, 10);
      font.setWeight(QFont::Medium);
      painter.setFont(font);
      // The compare symbol, then the words, in a dark capsule.
      const QString badge = editorText("Original · Editing paused");
      const QSizeF text = QFontMetricsF(font).size(Qt::TextSingleLine, badge);
      const double side = QFontMetricsF(font).ascent();
      const QRectF capsule(10, 10, side + 5 + text.width() + 20, text.height() + 12);
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(0, 0, 0, int(0.7 * 255)));
      painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
      const QRectF symbol(capsule.left() + 10, capsule.center().y() - side / 2, side, side);
      drawSymbol(painter, QStringLiteral("rectangle.lefthalf.filled"), symbol, Qt::white);
      painter.setPen(Qt::white);
      painter.drawText(capsule.adjusted(10 + side + 5, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter, badge);
    }
  }
  if (!image.isNull()) paintScrollIndicators(painter, palette.ink);
  // The drop outline: dashed while empty, the theme colour under a drag.
  const bool highlighted = dropTargeted_ && !(editor_ && editor_->busy());
  QPen outline(highlighted ? editorThemeColor(model_) : withAlpha(palette.ink, 0.08), dropTargeted_ ? 2 : 1);
  // Qt counts dashes in pen widths, so dividing keeps them 6 and 5 long at either width: 6 / 2 = 3
  // widths of 2.
  if (image.isNull()) outline.setDashPattern({6.0 / outline.widthF(), 5.0 / outline.widthF()});
  painter.setPen(outline);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(rounded);
}

// An axis whose content fits gets an empty rectangle, which the painter skips. For a width of 848
// and content of 1648 the track is 828 and the thumb 828 × 848 / 1648, about 426. At scroll 400 of
// 800 it starts at 10 + 402 / 2, about 211. The spare is above zero inside each branch, so the
// division holds.
std::pair<QRectF, QRectF> ImageEditorCanvas::scrollIndicators() const {
  const QSizeF shown = displaySize();
  if (shown.isEmpty()) return {};
  const double margin = inset();
  const double contentWidth = shown.width() + 2 * margin, contentHeight = shown.height() + 2 * margin;
  constexpr double thickness = 4, edge = 3, end = 10;
  QRectF horizontal, vertical;
  if (contentWidth > width()) {
    const double track = std::max(width() - 2 * end, 1.0);
    const double thumb = std::max(track * width() / contentWidth, 16.0);
    const double spare = contentWidth - width();
    horizontal = QRectF(end + (track - thumb) * std::clamp(scroll_.x() / spare, 0.0, 1.0),
                        height() - edge - thickness, thumb, thickness);
  }
  if (contentHeight > height()) {
    const double track = std::max(height() - 2 * end, 1.0);
    const double thumb = std::max(track * height() / contentHeight, 16.0);
    const double spare = contentHeight - height();
    vertical = QRectF(width() - edge - thickness, end + (track - thumb) * std::clamp(scroll_.y() / spare, 0.0, 1.0),
                      thickness, thumb);
  }
  return {horizontal, vertical};
}

void ImageEditorCanvas::paintScrollIndicators(QPainter& painter, const QColor& ink) {
  const auto [horizontal, vertical] = scrollIndicators();
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(ink, 0.4));
  for (const QRectF& thumb : {horizontal, vertical}) {
    if (!thumb.isEmpty()) painter.drawRoundedRect(thumb, 2, 2);
  }
}

// Unit coordinates are scaled by the shown size, so the overlay follows zoom and scroll. One of
// three is drawn: the crop draft, the selected mark's frame or the open stroke.
void ImageEditorCanvas::paintOverlay(QPainter& painter, const QRectF& area) {
  if (before_ || !editor_) return;
  const double w = area.width(), h = area.height();
  painter.save();
  painter.translate(area.topLeft());
  if (tool_ == ImageEditorTool::crop && cropDraft_) {
    const QRectF r(cropDraft_->x() * w, cropDraft_->y() * h, cropDraft_->width() * w, cropDraft_->height() * h);
    QPainterPath shade;
    // With the odd-even rule the inner rectangle cancels the outer one, so the shade leaves the
    // draft clear.
    shade.setFillRule(Qt::OddEvenFill);
    shade.addRect(QRectF(0, 0, w, h));
    shade.addRect(r);
    painter.fillPath(shade, QColor(0, 0, 0, 128));
    QPainterPath grid;
    grid.addRect(r);
    for (int third = 1; third <= 2; ++third) {
      grid.moveTo(r.left() + r.width() * third / 3, r.top());
      grid.lineTo(r.left() + r.width() * third / 3, r.bottom());
      grid.moveTo(r.left(), r.top() + r.height() * third / 3);
      grid.lineTo(r.right(), r.top() + r.height() * third / 3);
    }
    painter.strokePath(grid, QPen(QColor(255, 255, 255, int(0.9 * 255)), 1));
    for (const QPointF corner : {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()})
      painter.fillRect(QRectF(corner - QPointF(4, 4), QSizeF(8, 8)), Qt::white);
  } else if (const auto mark = selectedMarkup(); tool_ == ImageEditorTool::select && mark) {
    QPen dashed(editorThemeColor(model_), 1.5);
    dashed.setDashPattern({5 / 1.5, 3 / 1.5});
    dashed.setMiterLimit(10);
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(mark->canvasFrame(w, h).adjusted(-4, -4, 4, 4));
  } else if (!points_.empty()) {
    QPolygonF line;
    for (const QPointF p : points_) line << QPointF(p.x() * w, p.y() * h);
    if (tool_ == ImageEditorTool::text) {
      // Sizes are shares of the image width: a line width of 0.005 on 800 gives text of 0.005 × 7
      // × 800 = 28, with a floor of 10.
      painter.setFont(markFont(fontName_, std::max(lineWidth_ * 7 * w, 10.0)));
      painter.setPen(ink_);
      const QFontMetricsF metrics(painter.font());
      // drawText places the baseline, so the ascent moves it down and the clicked point becomes
      // the top of the text.
      painter.drawText(line.front() + QPointF(0, metrics.ascent()), text_);
    } else {
      QPen pen(ink_, std::max(lineWidth_ * w, 1.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
      pen.setMiterLimit(10);
      painter.setPen(pen);
      painter.setBrush(Qt::NoBrush);
      QPainterPath path;
      if (tool_ == ImageEditorTool::rectangle) {
        path.addRect(QRectF(line.front(), line.back()).normalized());
      } else {
        path.addPolygon(line);
        if (tool_ == ImageEditorTool::arrow && line.size() >= 2) {
          const QPointF first = line.front(), last = line.back();
          const double angle = std::atan2(last.y() - first.y(), last.x() - first.x());
          // The head is five line widths long, at least 8: 800 × 0.005 × 5 = 20. Its two strokes
          // run back from the tip, 0.5 radians to either side of the shaft.
          const double length = std::max(w * lineWidth_ * 5, 8.0);
          for (const double side : {-0.5, 0.5}) {
            path.moveTo(last);
            path.lineTo(last - length * QPointF(std::cos(angle + side), std::sin(angle + side)));
          }
        }
      }
      painter.drawPath(path);
    }
  }
  painter.restore();
}

void ImageEditorCanvas::mousePressEvent(QMouseEvent* event) {
  if (!expanded_) {
    if (event->button() == Qt::LeftButton) emit tapped();
    return;
  }
  setFocus();
  if (event->button() != Qt::LeftButton) return;
  pressPoint_ = event->position();
  if (tool_ == ImageEditorTool::view) {
    panFrom_ = event->position();
    return;
  }
  // The image is what takes the drag: a press in the margin around it draws nothing.
  if (!imageRect().contains(event->position())) return;
  dragging_ = true;
  // The first step has no movement, so a plain click already selects a mark or places a text.
  dragChanged(event->position(), event->position());
}

void ImageEditorCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (panFrom_) {
    // Dragging right by 10 lowers the offset by 10, so the image follows the pointer. The origin
    // moves along, which makes each step a small difference and lets the pan turn back at once
    // after hitting a limit.
    scroll_ += *panFrom_ - event->position();
    panFrom_ = event->position();
    clampScroll();
    update();
    return;
  }
  if (dragging_ && pressPoint_) dragChanged(*pressPoint_, event->position());
}

void ImageEditorCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  panFrom_.reset();
  if (dragging_) dragEnded();
  dragging_ = false;
  pressPoint_.reset();
}

// Takes the press point and the present point, not a step, so each call works out the result from
// the whole drag.
void ImageEditorCanvas::dragChanged(QPointF startPoint, QPointF currentPoint) {
  if (!expanded_ || editingLocked() || pinchStart_) return;
  setFocus();
  if (tool_ == ImageEditorTool::view) return;
  const QRectF area = imageRect();
  if (area.isEmpty()) return;
  const double w = area.width(), h = area.height();
  const QPointF s = normalised(startPoint), p = normalised(currentPoint);
  switch (tool_) {
    case ImageEditorTool::crop: {
      // What the drag does is settled at its first step and kept in cropDrag_: near a corner it
      // resizes about the opposite corner, inside the draft it moves it, elsewhere it draws a new
      // one. Corners are tested first because they also touch the inside.
      if (!cropDrag_) {
        if (cropDraft_) {
          const QRectF r = *cropDraft_;
          const QPointF corners[] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
          const QPointF opposite[] = {r.bottomRight(), r.bottomLeft(), r.topLeft(), r.topRight()};
          for (int i = 0; i < 4 && !cropDrag_; ++i) {
            // Unit distances are scaled to pixels, so the grab radius is the same on screen at any
            // zoom and in both directions.
            if (std::hypot(w * (corners[i].x() - s.x()), h * (corners[i].y() - s.y())) < cornerGrab)
              cropDrag_ = ResizeCrop{opposite[i]};
          }
          if (!cropDrag_ && r.contains(s)) cropDrag_ = MoveCrop{r, s};
        }
        if (!cropDrag_) cropDrag_ = DrawCrop{s};
      }
      if (const auto* move = std::get_if<MoveCrop>(&*cropDrag_)) {
        const QPointF d = p - move->start;
        const QRectF r = move->draft;
        // The draft stops at the edges without changing size: 0.4 wide at 0.5, dragged by 0.3,
        // would reach 0.8 but stays at 1 - 0.4 = 0.6.
        const double x = std::min(std::max(r.left() + d.x(), 0.0), 1 - r.width());
        const double y = std::min(std::max(r.top() + d.y(), 0.0), 1 - r.height());
        cropDraft_ = QRectF(x, y, r.width(), r.height());
      } else {
        const QPointF anchor = std::holds_alternative<DrawCrop>(*cropDrag_) ? std::get<DrawCrop>(*cropDrag_).anchor
                                                                             : std::get<ResizeCrop>(*cropDrag_).anchor;
        cropDraft_ = cropRect(anchor, p, cropAspect());
      }
      emit cropDraftChanged();
      layoutOverlays();
      break;
    }
    case ImageEditorTool::select: {
      // No points yet means the first step of this drag. They are set before selectionChanged goes
      // out, and the gesture opens last, so what the handlers write isn't part of the move.
      if (points_.empty()) {
        editor_->commitGesture();
        selectedMark_ = ImageMarkup::hitIndex(editor_->recipe().marks, s, w, h);
        points_ = {s};
        emit selectionChanged();
        // Choosing a mark may write its controls' values into it (a font it
        // lacked): the move starts from the mark as it stands after that.
        movingMark_ = selectedMarkup();
        if (selectedMark_) editor_->beginGesture();
      }
      if (movingMark_ && selectedMark_ && *selectedMark_ < editor_->recipe().marks.size()) {
        // Moved from the mark as it stood at the start, by the whole distance so far, so errors
        // don't add up over many steps.
        const ImageMarkup moved = movingMark_->moved(p - s);
        if (!(moved == editor_->recipe().marks[*selectedMark_])) {
          ImageEditRecipe next = editor_->recipe();
          next.marks[*selectedMark_] = moved;
          editor_->setRecipe(std::move(next));
          editor_->scheduleRender();
        }
      }
      break;
    }
    default: {
      if (points_.empty()) points_ = {s};
      if (tool_ == ImageEditorTool::pen) {
        std::size_t total = 0;
        for (const auto& mark : editor_->recipe().marks) total += mark.points.size();
        // A stroke may use up what the recipe has left. Past the cap further points are ignored
        // and the stroke keeps its shape; with nothing left, commitMarkup reports the error. A
        // click gives the same point twice, which the pen accepts as a mark.
        const std::size_t cap =
            total >= maximumMarkPoints ? 0 : std::min(maximumStrokePoints, maximumMarkPoints - total);
        if (points_.size() < cap) points_.push_back(p);
      } else {
        // The other tools need just the start and the latest point.
        points_ = {points_.front(), p};
      }
    }
  }
  reportLocalEdit();
  update();
}

// A crop draft outlives the drag and waits to be applied or cancelled; a moved mark is already in
// the recipe, so its gesture is just closed. The other tools commit here.
void ImageEditorCanvas::dragEnded() {
  if (tool_ == ImageEditorTool::crop) {
    cropDrag_.reset();
  } else if (tool_ == ImageEditorTool::select) {
    if (editor_) editor_->commitGesture();
    movingMark_.reset();
    points_.clear();
  } else {
    commitMarkup();
    points_.clear();
  }
  reportLocalEdit();
  update();
}

void ImageEditorCanvas::commitMarkup() {
  if (points_.empty() || !editor_) return;
  // Taken out at once, so every early return below leaves no open stroke behind.
  const std::vector<QPointF> stroke = std::exchange(points_, {});
  if (editingLocked() || pinchStart_) return;
  const QString kind = markKindOf(tool_);
  if (kind.isEmpty()) return;
  const auto& marks = editor_->recipe().marks;
  std::size_t total = stroke.size();
  for (const auto& mark : marks) total += mark.points.size();
  // Mark number 200 is still accepted, the next is refused. The total counts this stroke's points
  // along with those of all marks.
  if (marks.size() > 199 || total > maximumMarkPoints) {
    editor_->setError(editorText("Undo or clear markup before adding more annotations."));
    return;
  }
  if (kind == markText && text_.trimmed().isEmpty()) return;
  const QPointF first = stroke.front(), last = stroke.back();
  // An arrow or rectangle from a mere click is dropped. The limit is a share of the image: on a
  // width of 800, 0.002 is 1.6 pixels. Pen and text are exempt, as a single spot is valid for
  // them.
  if (kind != markText && kind != markPen && std::hypot(last.x() - first.x(), last.y() - first.y()) <= 0.002) return;
  ImageMarkup mark = styledMark(kind);
  mark.points = kind == markText ? std::vector<QPointF>{first} : stroke;
  editor_->addMark(mark);
  // A new text is selected at once so that its controls act on it. The index relies on addMark
  // appending to the end.
  if (kind == markText) {
    selectedMark_ = editor_->recipe().marks.size() - 1;
    tool_ = ImageEditorTool::select;
    setCursor(Qt::ArrowCursor);
    emit toolChanged(tool_);
    emit selectionChanged();
  }
}

// Keys not handled go to the base class, which lets the parent see them. The Ctrl shortcuts and
// Escape come before the editingLocked check, so opening, pasting and undo also work without an
// image or while the original is shown.
void ImageEditorCanvas::keyPressEvent(QKeyEvent* event) {
  if (!expanded_ || !editor_ || editor_->busy() || keysBlocked_) return QWidget::keyPressEvent(event);
  const QString c = event->text().toLower();
  // The keypad flag is removed so that Enter and 0 on the keypad count like the main keys.
  const auto mods = event->modifiers() & ~Qt::KeypadModifier;
  if (mods & Qt::ControlModifier) {
    switch (event->key()) {
      case Qt::Key_Z:
        // Open drafts and gestures are closed first, so undo or redo acts on a settled recipe.
        cancelEdit();
        (mods & Qt::ShiftModifier) ? editor_->redo() : editor_->undo();
        return;
      case Qt::Key_O: editor_->openImage(); return;
      case Qt::Key_V: editor_->pasteImage(); return;
      case Qt::Key_E: emit exportRequested(); return;
      case Qt::Key_0: setZoom(1); return;
      default: return QWidget::keyPressEvent(event);
    }
  }
  if (event->key() == Qt::Key_Escape) {
    cancelEdit();
    return;
  }
  if (editingLocked() || mods != Qt::NoModifier) return QWidget::keyPressEvent(event);
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter || c == QStringLiteral("\r") || c == QStringLiteral("\n")) {
    if (tool_ != ImageEditorTool::crop) return QWidget::keyPressEvent(event);
    applyCropDraft();
    return;
  }
  if (key == Qt::Key_Delete || key == Qt::Key_Backspace || c == QChar(0x7f) || c == QChar(0x08)) {
    deleteSelectedMark();
    return;
  }
  for (const auto tool : allImageEditorTools) {
    if (c == shortcutKey(tool).toLower()) {
      // Asks for the tool instead of setting it here; the listener makes the change.
      emit toolRequested(tool);
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

void ImageEditorCanvas::wheelEvent(QWheelEvent* event) {
  if (!expanded_) return QWidget::wheelEvent(event);
  if (event->modifiers() & Qt::ControlModifier) {
    // The power makes equal turns cancel out: a notch of 120 multiplies the zoom by about 1.2, and
    // -120 divides it by the same.
    setZoom(zoom_ * std::pow(1.0015, event->angleDelta().y()));
  } else {
    // Touchpads report pixels, which are used as they are; a plain wheel gives angles, and half of
    // 120 scrolls 60. Shift swaps the axes.
    const QPoint step = event->pixelDelta().isNull() ? event->angleDelta() / 2 : event->pixelDelta();
    const QPointF before = scroll_;
    scroll_ -= (event->modifiers() & Qt::ShiftModifier) ? QPointF(step.y(), step.x()) : QPointF(step);
    clampScroll();
    if (scroll_ != before) update();
  }
  // Accepted even at a limit, so a surrounding scroll area doesn't start to move.
  event->accept();
}

bool ImageEditorCanvas::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    // Two steps of 0.1 give 1.1 × 1.1 = 1.21. The product starts again at 1 while no pinch is
    // open, so it must be worked out before pinchChanged sets pinchStart_.
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      // The platform reports steps; their product is the pinch's scale.
      pinchScale_ = (pinchStart_ ? pinchScale_ : 1.0) * (1 + gesture->value());
      pinchChanged(pinchScale_);
      return true;
    }
    if (gesture->gestureType() == Qt::EndNativeGesture) {
      pinchEnded();
      return true;
    }
  }
  return QWidget::event(event);
}

}  // namespace Orvanta

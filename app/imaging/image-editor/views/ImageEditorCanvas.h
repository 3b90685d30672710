#pragma once
// The image editor's canvas: the preview (or the original while comparing)
// fitted, zoomed from 100 % to 400 % and moved by scrolling, on a checker;
// the crop draft drawn, moved or resized by its corners with the chosen
// ratio, its bar to apply or cancel; strokes, arrows, boxes and text placed
// with the active tool; the selected mark moved by a drag; the canvas keys.
// Edits go through the model; drafts (crop, stroke, selection) are the
// canvas's own until applied. Without an image it shows the empty state.
// Only the workspace's canvas (`expanded`) takes drags, pinches and keys.
// Owner: its parent widget. Thread: main thread only.
#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "app/imaging/image-editor/ImageEditRecipe.h"
#include "app/imaging/image-editor/views/ImageEditorViewCommon.h"

class QPushButton;

namespace Orvanta {

class AppModel;
class ImageEditorModel;
class ImageEditorEmptyState;
struct ImageEditorViewState;

class ImageEditorCanvas : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::size_t maximumStrokePoints = 2000;
  static constexpr std::size_t maximumMarkPoints = 10'000;
  static constexpr double cornerGrab = 14;

  // A new rectangle from `anchor`; the draft as it was when a move began
  // and where; the fixed corner of a resize.
  struct DrawCrop {
    QPointF anchor;
  };
  struct MoveCrop {
    QRectF draft;
    QPointF start;
  };
  struct ResizeCrop {
    QPointF anchor;
  };
  using CropDrag = std::variant<DrawCrop, MoveCrop, ResizeCrop>;

  ImageEditorCanvas(AppModel& model, ImageEditorModel* editor, bool expanded, QWidget* parent = nullptr);

  bool expanded() const { return expanded_; }
  // Switches tools: the open edit is committed, the stroke dropped; a crop
  // draft survives only into the crop tool, a selection only into select.
  void setTool(ImageEditorTool tool);
  ImageEditorTool tool() const { return tool_; }
  void setBefore(bool before);
  bool before() const { return before_; }
  void setZoom(double zoom);
  double zoom() const { return zoom_; }
  const std::optional<double>& pinchStart() const { return pinchStart_; }
  void pinchChanged(double scale);
  void pinchEnded();
  void setCropRatio(ImageEditorCropRatio ratio) { cropRatio_ = ratio; }
  ImageEditorCropRatio cropRatio() const { return cropRatio_; }
  std::optional<double> cropAspect() const;
  // The markup controls new marks take.
  void setMarkStyle(QString text, QColor ink, double lineWidth, QString fontName);
  void setKeysBlocked(bool blocked) { keysBlocked_ = blocked; }
  void setDropTargeted(bool targeted);

  bool editingLocked() const;
  const std::optional<QRectF>& cropDraft() const { return cropDraft_; }
  void setCropDraft(std::optional<QRectF> draft);
  const std::optional<CropDrag>& cropDrag() const { return cropDrag_; }
  const std::optional<std::size_t>& selectedMark() const { return selectedMark_; }
  // The selected mark when the index is inside the recipe's marks.
  std::optional<ImageMarkup> selectedMarkup() const;
  void selectMark(std::size_t index);
  const std::vector<QPointF>& points() const { return points_; }
  bool hasLocalEdit() const { return cropDraft_ || selectedMark_ || !points_.empty(); }
  // Applies a draft wider and taller than 0.01 while editing is allowed.
  void applyCropDraft();
  void cancelEdit();
  // Drops the stroke being drawn; the drag that drew it ends.
  void dropStroke();
  void deleteSelectedMark();
  void finishMarkEditing();
  // Places the text at (0.15, 0.4), as a click of the text tool there.
  void addText();
  // Where the image is drawn, in widget coordinates.
  QRectF imageRect() const;
  QWidget* cropBar() const { return cropBar_; }
  ImageEditorEmptyState* emptyState() const { return emptyState_; }
  // Its part of the screen's state, for a canvas made in its place: tool,
  // comparison, zoom, scroll, crop draft and ratio, selection, focus.
  void saveViewState(ImageEditorViewState& state) const;
  void restoreViewState(const ImageEditorViewState& state);
  // The scroll indicators' thumbs (horizontal, vertical) in the canvas's
  // coordinates; empty while the image fits that way.
  std::pair<QRectF, QRectF> scrollIndicators() const;

 Q_SIGNALS:
  void localEditChanged(bool active);
  void toolChanged(ImageEditorTool tool);
  // A key or menu asks for a tool: the module switches through its own
  // selectTool, which also shows the tool's page.
  void toolRequested(ImageEditorTool tool);
  void selectionChanged();
  void cropDraftChanged();
  void zoomChanged();
  void beforeChanged();
  void exportRequested();
  // The card's preview was clicked.
  void tapped();


 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;

 private:
  const QImage& shownImage() const;
  double inset() const;
  QSizeF displaySize() const;
  void clampScroll();
  QPointF normalised(QPointF widgetPoint) const;
  ImageMarkup styledMark(const QString& kind) const;
  void reportLocalEdit();
  void dragChanged(QPointF start, QPointF current);
  void dragEnded();
  void commitMarkup();
  void layoutOverlays();
  void applyThemeColor();
  // The tool, zoom and what is being edited, for assistive tools.
  void describe();
  void paintOverlay(QPainter& painter, const QRectF& area);
  // The bars that show which part of a zoomed image is in view; none while
  // the image fits.
  void paintScrollIndicators(QPainter& painter, const QColor& ink);


  AppModel& model_;
  QPointer<ImageEditorModel> editor_;
  bool expanded_;
  ImageEditorTool tool_ = ImageEditorTool::view;
  bool before_ = false;
  double zoom_ = 1;
  std::optional<double> pinchStart_;
  double pinchScale_ = 1;
  QPointF scroll_;
  // Taken up at the first real size, which the clamp needs.
  std::optional<QPointF> restoredScroll_;
  ImageEditorCropRatio cropRatio_ = ImageEditorCropRatio::free;
  QString text_ = QStringLiteral("Text");
  QColor ink_ = QColor(255, 59, 48);
  double lineWidth_ = 0.005;
  QString fontName_ = QStringLiteral("Helvetica-Bold");
  std::vector<QPointF> points_;
  std::optional<QRectF> cropDraft_;
  std::optional<CropDrag> cropDrag_;
  std::optional<std::size_t> selectedMark_;
  std::optional<ImageMarkup> movingMark_;
  std::optional<QPointF> pressPoint_;
  std::optional<QPointF> panFrom_;
  bool dragging_ = false;
  bool keysBlocked_ = false;
  bool dropTargeted_ = false;
  bool lastLocalEdit_ = false;
  QWidget* cropBar_ = nullptr;
  QPushButton* applyCrop_ = nullptr;
  ImageEditorEmptyState* emptyState_ = nullptr;
};

}  // namespace Orvanta

#pragma once
// The image editor's canvas: the preview (or the original while comparing)
// fitted and zoomed, the crop draft with its aspect, strokes, arrows, boxes
// and text placed with the active tool, the selected mark moved by a drag.
// Edits go through the model; drafts (crop, stroke, selection) are the
// canvas's own until applied.
// Owner: its parent widget. Thread: main thread only.
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

#include "app/imaging/image-editor/ImageEditRecipe.h"

namespace Orvanta {

class ImageEditorModel;

enum class ImageEditorTool { view, select, crop, pen, arrow, rectangle, text };

class ImageEditorCanvas : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::size_t maximumStrokePoints = 2000;

  ImageEditorCanvas(ImageEditorModel* editor, QWidget* parent = nullptr);

  void setTool(ImageEditorTool tool);
  ImageEditorTool tool() const { return tool_; }
  void setBefore(bool before);
  void setZoom(double zoom);
  double zoom() const { return zoom_; }
  void setCropAspect(std::optional<double> aspect) { cropAspect_ = aspect; }
  // The markup controls new marks take.
  void setMarkStyle(QString text, QColor ink, double lineWidth, QString fontName);

  const std::optional<QRectF>& cropDraft() const { return cropDraft_; }
  const std::optional<std::size_t>& selectedMark() const { return selectedMark_; }
  bool hasLocalEdit() const { return cropDraft_ || selectedMark_ || !points_.empty(); }
  // Applies a draft wider and taller than 0.01 while editing is allowed.
  void applyCropDraft();
  void cancelEdit();
  // Where the image is drawn, in widget coordinates.
  QRectF imageRect() const;

 Q_SIGNALS:
  void localEditChanged(bool active);
  void toolChanged(ImageEditorTool tool);
  void selectionChanged();
  void zoomChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;

 private:
  bool editingLocked() const;
  QPointF normalised(QPointF widgetPoint) const;
  ImageMarkup styledMark(const QString& kind) const;
  void reportLocalEdit();
  void commitMarkup();

  QPointer<ImageEditorModel> editor_;
  ImageEditorTool tool_ = ImageEditorTool::view;
  bool before_ = false;
  double zoom_ = 1;
  std::optional<double> cropAspect_;
  QString text_ = QStringLiteral("Text");
  QColor ink_ = QColor(255, 59, 48);
  double lineWidth_ = 0.005;
  QString fontName_ = QStringLiteral("Helvetica-Bold");
  std::vector<QPointF> points_;
  std::optional<QRectF> cropDraft_;
  std::optional<QPointF> cropAnchor_;
  std::optional<std::size_t> selectedMark_;
  std::optional<ImageMarkup> movingMark_;
  QPointF moveStart_;
  bool lastLocalEdit_ = false;
};

}  // namespace Orvanta

#pragma once
// The titles over a preview picture. VideoEditorTextOverlay draws one text
// clip at its position, its sizes given for a picture 1080 points high and
// scaled to the picture (never below a quarter, fonts never below 8
// points), with its fade opacity; while it is the selected title of an
// interactive preview it can be clicked and dragged, and it reports the
// selection, the positions and the drag to its owner without touching the
// model. Unselected, clicks pass through to the picture beneath.
// VideoEditorPreviewTitles keeps one overlay for each title showing at the
// playhead, as children of the host widget over its picture rectangle.
//
// Owner: the host widget (the preview, the fullscreen picture). Thread:
// main thread. Overlays repaint only when their title, size, selection or
// opacity change.
#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "app/interfaces/media-editor/VideoEditorRecords.h"

namespace Orvanta {

class VideoEditorModel;

// max(height / 1080, 0.25).
double textOverlayScale(double containerHeight);
// The clip's font at `scale`: "System" (exactly) is the system font,
// semibold; any other name is looked up as a family. At least 8 points.
QFont textOverlayFont(const VideoEditorTextClip& clip, double scale);
// The drag's start plus its translation as fractions of the container
// (each side taken as at least 1); not clamped.
VideoEditorPoint draggedTextPosition(VideoEditorPoint start, QPointF translation, QSizeF container);

class VideoEditorTextOverlay : public QWidget {
  Q_OBJECT

 public:
  static constexpr int padding = 6;
  static constexpr int maximumLines = 6;

  explicit VideoEditorTextOverlay(QWidget* parent = nullptr);
  ~VideoEditorTextOverlay() override;

  void setClip(const VideoEditorTextClip& clip);
  // The picture rectangle in the parent's coordinates.
  void setContainer(QRectF container);
  void setSelected(bool selected);
  void setOpacity(double opacity);
  void setAccent(QColor accent);
  const VideoEditorTextClip& clip() const { return clip_; }
  bool isSelected() const { return selected_; }
  double opacity() const { return opacity_; }
  double fontPixelSize() const;
  bool isDragging() const { return dragStart_.has_value(); }
  // The text as drawn: a space for an empty one, at most six lines.
  QString shownText() const;

  std::function<void(const QUuid&)> onSelect;
  std::function<void(VideoEditorPoint, const QUuid&)> onPosition;
  std::function<void(bool)> onDragging;

  // One step of a drag by `translation` points from where it began, and
  // its end; a press is a step of no length.
  void dragChanged(QPointF translation);
  void dragEnded();
  // The overlay goes away: a drag under way is over.
  void abandonDrag();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void relayout();
  void redrawPicture();
  void place();

  VideoEditorTextClip clip_;
  QRectF container_;
  bool selected_ = false;
  double opacity_ = 1;
  QColor accent_ = QColor(61, 185, 220);
  std::optional<VideoEditorPoint> dragStart_;
  std::optional<QPointF> pressGlobal_;
  // Text and shadow, drawn once per change of the title or its scale.
  QImage picture_;
};

class VideoEditorPreviewTitles : public QObject {
  Q_OBJECT

 public:
  VideoEditorPreviewTitles(VideoEditorModel& editor, QWidget* host, bool interactive);
  ~VideoEditorPreviewTitles() override;

  // Where the picture lies in the host; the titles are laid out in it.
  void setPictureRect(QRect picture);
  // Overlays are stacked under this widget (the host's own controls).
  void setStackedUnder(QWidget* widget);
  void setAccent(QColor accent);
  std::vector<VideoEditorTextOverlay*> overlays() const;
  void refresh();

  std::function<void(const QUuid&)> onSelect;
  std::function<void(VideoEditorPoint, const QUuid&)> onPosition;
  std::function<void(bool)> onDragging;

 private:
  VideoEditorModel& editor_;
  QWidget* host_;
  bool interactive_;
  QRect picture_;
  QPointer<QWidget> stackedUnder_;
  QColor accent_ = QColor(61, 185, 220);
  std::vector<QPointer<VideoEditorTextOverlay>> overlays_;
};

}  // namespace Orvanta

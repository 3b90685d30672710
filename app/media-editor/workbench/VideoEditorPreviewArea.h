#pragma once
// The video viewer: a rounded black panel showing the editor's player
// (filled, so the panel's shape, the crop's, shows exactly the crop's frame)
// while the timeline holds video. On the selected video clip a pinch (or
// Ctrl+wheel) zooms the crop, a drag pans it and a double click resets it;
// each gesture is one undo step when it ends.
//
// Owner: the workbench. Thread: main thread. It paints only when its size
// or the clips change; the pictures are the surface's.
#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/interfaces/media-editor/VideoEditorRecords.h"
#include "app/kit/hover/ControlHover.h"

class QNativeGestureEvent;
class QLabel;
class QToolButton;

namespace Orvanta {

class MediaVideoSurface;
class VideoEditorModel;
class VideoEditorPreviewTitles;

// A control lying over the picture, whatever it shows: light ink on a dark
// translucent backing of corner radius 7, readable on black and on white.
class VideoEditorPreviewCornerButton : public HoverButton {
 public:
  explicit VideoEditorPreviewCornerButton(const QString& text, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class VideoEditorPreviewArea : public QWidget {
  Q_OBJECT

 public:
  explicit VideoEditorPreviewArea(VideoEditorModel& editor, QWidget* parent = nullptr);

  MediaVideoSurface* surface() const { return surface_; }
  // The titles at the playhead; the selected one is dragged into place.
  VideoEditorPreviewTitles* titles() const { return titles_; }
  bool textIsDragging() const { return textIsDragging_; }
  // A click on a title: Ctrl toggles it, Shift adds it, else it alone.
  void selectTitleFromClick(const QUuid& textClipID);
  // The top right button's action; disabled without video.
  std::function<void()> presentFullscreen;
  HoverButton* fullscreenButton() const { return fullscreen_; }
  QToolButton* cropAspectMenu() const { return aspect_; }
  QLabel* cropAspectChevron() const { return aspectChevron_; }
  // The corner labels follow the application's text size.
  void setFontScale(double scale);
  // The appearance's ink: light, the crop menu turns white under the
  // pointer; dark, its white at 0.78 is no colour of that ink and stays.
  void setLightInk(bool lightInk);
  // The crop menu's label and chevron colour right now.
  QColor cropAspectInk() const;
  // The newest preview shown takes the player's pictures.
  void takePlayerPictures();
  // The workbench's reset points (shown, another clip or keyframe selected).
  void resetGestureStart();
  double gestureStartScale() const { return gestureStartScale_; }
  bool isPanning() const { return gestureStartOffset_.has_value(); }

  // One pinch step of magnification `m` from the gesture's start, and its end.
  void pinch(double magnification);
  void endPinch();
  // A pan by (dx, dy) points from where the drag began, and its end.
  void pan(QPointF translation);
  void endPan();
  void resetCrop();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  bool cropTargetHolds() const;
  void refreshSurface();
  void updateAccessibleValue();
  void placeOverlays();
  void styleAspectMenu();

  VideoEditorModel& editor_;
  MediaVideoSurface* surface_;
  HoverButton* fullscreen_;
  QToolButton* aspect_;
  QLabel* aspectChevron_ = nullptr;
  bool lightInk_ = true;
  bool aspectHovered_ = false;
  int aspectChevronSize_ = 5;
  int aspectRadius_ = 0;
  int aspectBottomPadding_ = 5;
  VideoEditorPreviewTitles* titles_;
  bool textIsDragging_ = false;
  double gestureStartScale_ = 1;
  std::optional<VideoEditorPoint> gestureStartOffset_;
  std::optional<QPointF> pressPoint_;
  bool dragging_ = false;
  // Ctrl+wheel steps add up as one pinch until the wheel rests.
  double wheelMagnification_ = 1;
  bool wheelPinching_ = false;
};

}  // namespace Orvanta

#pragma once
// The white-balance picker: a popup over the colour panel's eyedropper that
// loads the clip's frame at the playhead, shows it with the sample point,
// and balances the clip on the patch there when the user clicks it or presses
// Return (the arrows move the point by the patch's side). It closes itself
// once the balance is stored; failures stay in its error line.
//
// Owner: the colour panel (deleted on close), which passes its appearance
// on; a window of its own inherits none. Thread: main thread; the frame
// and the patch are read in the model's tasks on the pool.
#include <QImage>
#include <QPointF>
#include <QUuid>
#include <QWidget>

#include <optional>
#include <stop_token>

#include "app/media-editor/model/VideoEditorWhiteBalance.h"

class QLabel;

namespace Orvanta {

class HoverButton;
class VideoEditorModel;

// The frame shown at most 440 points wide and 340 high, keeping its aspect.
QSizeF whiteBalanceFrameDisplaySize(QSize pixels);

class VideoEditorWhiteBalanceFrameView : public QWidget {
  Q_OBJECT
 public:
  explicit VideoEditorWhiteBalanceFrameView(QWidget* parent = nullptr);
  void setImage(const QImage& image);
  QPointF samplePoint() const { return samplePoint_; }
  QWidget* marker() const { return marker_; }
  // Return and the default accessibility action: a sample at the mark.
  void sampleAtMark();

 signals:
  // A click (at its release, unclamped) or Return.
  void sampleRequested(QPointF point);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void placeMarker();

  QImage image_;
  QPointF samplePoint_{0.5, 0.5};
  // The ring over the frame, a sibling above it so that it stays whole at
  // the frame's edges; it takes no clicks.
  QWidget* marker_;
};

class VideoEditorWhiteBalancePicker : public QWidget {
  Q_OBJECT
 public:
  VideoEditorWhiteBalancePicker(VideoEditorModel& editor, QUuid clipID, QWidget* parent = nullptr);

  const std::optional<VideoEditorWhiteBalanceFrame>& frame() const { return frame_; }
  VideoEditorWhiteBalanceFrameView* frameView() const { return frameView_; }
  QLabel* errorLine() const { return error_; }
  HoverButton* cancelButton() const { return cancel_; }
  bool isSampling() const { return sampling_; }
  // The colour panel's ink (white in the dark appearance) and text scale:
  // the popup's ground, its texts and their sizes, now and at each switch.
  void setAppearance(const QColor& ink, double fontScale);
  // One sampling at a time: a request while one runs is ignored.
  void startSampling(QPointF point);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void load();
  void showError(const QString& text);

  VideoEditorModel& editor_;
  QUuid clipID_;
  bool loadStarted_ = false;
  bool sampling_ = false;
  // Asked once the popup goes: the load of its frame ends.
  std::stop_source loadStop_;
  // Asked once the popup goes, so a sampling still running stores nothing.
  std::stop_source samplingStop_;
  std::optional<VideoEditorWhiteBalanceFrame> frame_;
  QLabel* title_;
  QLabel* instruction_;
  HoverButton* cancel_;
  QWidget* loading_;
  VideoEditorWhiteBalanceFrameView* frameView_;
  QLabel* error_;
};

}  // namespace Orvanta

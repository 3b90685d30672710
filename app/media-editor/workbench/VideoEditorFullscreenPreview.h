#pragma once
// The timeline's picture on a whole screen: the player's pictures on black
// in the crop's shape, an exit button (and Escape) at the top right, and a
// transport bar (play, position, time) that fades out 0.18 s long, 1 s after
// the pointer last moved, and stays while the position is dragged.
// VideoEditorFullscreenPreviewController keeps one frameless window for it,
// above the other windows on the active window's screen, hidden while
// another application is active.
//
// Owner: the workbench owns the controller, the controller the window.
// Thread: main thread. The hide waits on the injected clock's timer.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPropertyAnimation;
class QScreen;

namespace Orvanta {

class AppModel;
class Clock;
class ClockTimer;
class HoverButton;
class MediaVideoSurface;
class VideoEditorModel;
class VideoEditorPreviewTitles;
class VideoEditorProgressBar;

class VideoEditorFullscreenPreview : public QWidget {
  Q_OBJECT

 public:
  static constexpr double hideDelaySeconds = 1;
  static constexpr int fadeMilliseconds = 180;

  VideoEditorFullscreenPreview(AppModel& model, VideoEditorModel& editor, std::shared_ptr<Clock> clock,
                               std::function<void()> onDismiss, QWidget* parent = nullptr);
  ~VideoEditorFullscreenPreview() override;

  bool controlsAreVisible() const { return controlsAreVisible_; }
  MediaVideoSurface* surface() const { return surface_; }
  VideoEditorPreviewTitles* titles() const { return titles_; }
  HoverButton* playButton() const { return play_; }
  VideoEditorProgressBar* position() const { return position_; }
  QLabel* readout() const { return readout_; }
  QRect pictureRect() const;
  // Pointer movement over the view.
  void revealControls();
  void scheduleHide();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void setControlsVisible(bool visible);
  void refresh();
  void layoutPicture();

  AppModel& model_;
  VideoEditorModel& editor_;
  std::shared_ptr<Clock> clock_;
  std::function<void()> onDismiss_;
  bool controlsAreVisible_ = true;
  std::unique_ptr<ClockTimer> hideTimer_;
  MediaVideoSurface* surface_;
  QWidget* titlesLayer_;
  VideoEditorPreviewTitles* titles_;
  HoverButton* exit_;
  QWidget* transport_;
  QPropertyAnimation* fade_;
  HoverButton* play_;
  VideoEditorProgressBar* position_;
  QLabel* readout_;
};

class VideoEditorFullscreenPreviewController : public QObject {
  Q_OBJECT

 public:
  VideoEditorFullscreenPreviewController(AppModel& model, VideoEditorModel& editor, std::shared_ptr<Clock> clock,
                                         QObject* parent = nullptr);
  ~VideoEditorFullscreenPreviewController() override;

  // Over the whole of `screen` (else the primary one, else 0, 0, 1280 × 800);
  // the one window is made on the first call and moved by later ones.
  void present(QScreen* screen);
  void dismiss();
  QWidget* panel() const { return panel_.get(); }
  VideoEditorFullscreenPreview* view() const { return view_; }

 signals:
  // The window went away: the workbench's preview takes the pictures back.
  void dismissed();

 private:
  QPointer<AppModel> model_;
  VideoEditorModel& editor_;
  std::shared_ptr<Clock> clock_;
  std::unique_ptr<QWidget> panel_;
  VideoEditorFullscreenPreview* view_ = nullptr;
  bool hiddenForDeactivation_ = false;
};

}  // namespace Orvanta

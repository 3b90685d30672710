#pragma once
// Export progress drawn by hand: a pale rounded track, the done part filled
// in the tint, and a highlight that crosses it every 1.6 s, so a pass that
// reports nothing new for a while still reads as running. The highlight
// moves only while the widget is visible, its window neither minimised,
// unexposed nor covered by other windows, and the desktop allows motion
// (followed from the first show on); clicks reach the widget underneath.
//
// Owner: the view that embeds it. Thread: the application's thread.
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "app/platform/desktop/DesktopPictureSettings.h"

class QVariantAnimation;
class QWindow;

namespace Orvanta {

class VideoEditorExportProgressBar final : public QWidget {
  Q_OBJECT

 public:
  explicit VideoEditorExportProgressBar(QWidget* parent = nullptr);
  ~VideoEditorExportProgressBar() override;

  // Not finite or below 0 shows 0; above 1 shows 1.
  void setProgress(double progress);
  double progress() const { return progress_; }
  void setTint(const QColor& tint);
  const QColor& tint() const { return tint_; }
  // For the desktop's setting; read again each time the bar is shown, and
  // taken at each change of it.
  void setReduceMotion(bool reduce);
  bool glintRuns() const;

  // Where changes of the desktop's animation setting come from; set before
  // the first show.
  std::function<std::unique_ptr<DesktopAnimationsWatch>(std::function<void(bool disables)>)> watchReducesMotion =
      watchDesktopInterfaceAnimations;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void updateGlint();
  // Follows the window it is shown in, for its state and exposure.
  void watchWindow();
  bool windowIsSeen() const;
  double glintWidth() const;

  double progress_ = 0;
  QColor tint_ = QColor(0, 122, 255);
  bool reduceMotion_ = false;
  QVariantAnimation* sweep_ = nullptr;
  QPointer<QWidget> window_;
  QPointer<QWindow> handle_;
  std::unique_ptr<DesktopAnimationsWatch> animationsWatch_;
};

}  // namespace Orvanta

#pragma once
// The thin capsule that shows an export's fraction: a faint track and a
// solid fill in the tint, and a soft white glint sweeping across it every
// 1.6 s so the bar looks alive while the fraction stands still. The glint
// runs only while the bar is shown and the desktop's animations are on.
// Mouse input passes through to what lies behind.
//
// Owner: the view that embeds it. Thread: the application's thread.
#include <QColor>
#include <QWidget>

class QVariantAnimation;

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
  // For the desktop's setting; read again each time the bar is shown.
  void setReduceMotion(bool reduce);
  bool glintRuns() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void updateGlint();
  double glintWidth() const;

  double progress_ = 0;
  QColor tint_ = QColor(0, 122, 255);
  bool reduceMotion_ = false;
  QVariantAnimation* sweep_ = nullptr;
};

}  // namespace Orvanta

#pragma once
// The wind map's animated layer: the particles of one field over the box
// the map shows, redrawn by a timer of at most 30 frames a second that runs
// only while the layer is on screen. Under the desktop's Reduce Motion the
// frame stands still at particle clock 1.44 and no timer runs; the setting
// is followed from the layer's first showing on. The layer takes no clicks,
// so drags reach the map beneath.
//
// Owner: the parent (the wind map). Thread: main thread.
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <memory>

#include "app/info/weather-maps/WindParticles.h"
#include "app/platform/desktop/DesktopPictureSettings.h"

namespace Orvanta {

class WindParticleLayer final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int frameIntervalMs = 34;  // under 30 frames a second

  explicit WindParticleLayer(QWidget* parent = nullptr);

  // Recomputes the paths only when the field or the box differs.
  void setWind(const GFSWindField& field, const WindMapViewport& viewport);
  // The desktop's setting by default; tests choose.
  void setMotion(WindMotion motion);
  WindMotion motion() const { return motion_; }
  bool isAnimating() const { return timer_.isActive(); }
  // Shows the layer fading in from transparent, or fades it out and then
  // hides it, over `durationMs` in an ease-in-out.
  void fadeIn(int durationMs);
  void fadeOut(int durationMs);
  // Shown or hidden at once, whole.
  void setShownWhole(bool shown);
  double opacity() const { return opacity_; }
  bool isFading() const { return fade_.state() == QAbstractAnimation::Running; }
  std::shared_ptr<const WindParticlePreparation> preparation() const { return preparation_; }

  // The frame's time; the wall clock by default.
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
  // Where changes of the desktop's Reduce Motion come from; set before the
  // first show.
  std::function<std::unique_ptr<DesktopAnimationsWatch>(std::function<void(bool disables)>)> watchReducesMotion =
      watchDesktopInterfaceAnimations;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void updateTimer();

  WindParticleTrajectoryCache cache_;
  std::shared_ptr<const WindParticlePreparation> preparation_;
  WindMotion motion_;
  QTimer timer_;
  QVariantAnimation fade_;
  double opacity_ = 1;
  std::unique_ptr<DesktopAnimationsWatch> animationsWatch_;
};

}  // namespace Orvanta

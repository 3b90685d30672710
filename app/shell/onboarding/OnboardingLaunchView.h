#pragma once
// The first screen of the setup: two ways in, each a card with a turning
// illustration. The illustrations run on their own clock, at most 20 frames
// a second, and stop while nobody can see them: Reduce Motion, the panel not
// shown on screen, the machine asleep or the session switched out, or the
// application in the background.
//
// Owner: the tour view (the launch page). Thread: main thread only.
#include <QAbstractButton>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

#include "app/platform/clocks/Clock.h"

class QLabel;

namespace Orvanta {

class DesktopAnimationsWatch;
class DesktopOnboardingController;

// When the launch cards' next frame falls due, and with what time.
class LaunchAnimationClock final : public QObject {
  Q_OBJECT
 public:
  static constexpr double frameInterval = 0.05;

  explicit LaunchAnimationClock(std::shared_ptr<Clock> clock, QObject* parent = nullptr);
  ~LaunchAnimationClock() override;

  void setReducesMotion(bool reduces);
  void setVisible(bool visible);
  void setAppActive(bool active);
  // A reason of the session's activity events: sleep, screens or session.
  void setSessionSuspended(const QString& reason, bool suspended);

  bool isRunning() const;
  // 0 with Reduce Motion (the still picture), else the wall clock's seconds
  // since 1 January 2001.
  double frameTime() const;

  // Each frame that falls due; the first comes at once on resuming, with no
  // catching up on the frames missed.
  Q_SIGNAL void frame();

 private:
  void reschedule();
  void tick();

  std::shared_ptr<Clock> clock_;
  std::unique_ptr<ClockTimer> timer_;
  bool reducesMotion_ = false;
  bool visible_ = false;
  bool appActive_ = true;
  QSet<QString> suspended_;
};

// One way in: the whole rounded card is the button.
class LaunchChoiceCard final : public QAbstractButton {
  Q_OBJECT
 public:
  LaunchChoiceCard(bool voice, const QString& title, const QString& subtitle, QWidget* parent = nullptr);

  void setTime(double time);
  double time() const { return time_; }
  // Where the illustration sits in the card.
  static QRect surfaceRect();
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& position) const override;

 private:
  bool voice_;
  QString subtitle_;
  double time_ = 0;
};

class OnboardingLaunchView final : public QWidget {
  Q_OBJECT
 public:
  explicit OnboardingLaunchView(DesktopOnboardingController& controller, QWidget* parent = nullptr);
  ~OnboardingLaunchView() override;

  LaunchAnimationClock& animationClock() { return *animation_; }
  LaunchChoiceCard* voiceCard() const { return voice_; }
  LaunchChoiceCard* graphicalCard() const { return graphical_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void watchWindow();
  void refreshVisibility();

  DesktopOnboardingController& controller_;
  LaunchAnimationClock* animation_;
  LaunchChoiceCard* voice_;
  LaunchChoiceCard* graphical_;
  QLabel* error_;
  QPointer<QWindow> watchedWindow_;
  std::unique_ptr<DesktopAnimationsWatch> motionWatch_;
};

}  // namespace Orvanta

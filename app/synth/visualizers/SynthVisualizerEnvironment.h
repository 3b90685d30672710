#pragma once
// What every generated visualizer asks of the machine: whether it is awake
// (no sleep, screens not asleep), whether the user's session is in front,
// whether the desktop asks for reduced motion, whether other windows cover
// a window, and the clock frames are timed on. The lifecycle feeds the
// session's activity events and the animation setting; the delegate
// installs the coverage estimate (the room links no wallpaper view).
//
// Owner: the process (shared()). Thread: main thread only. Nothing fails:
// without a coverage answer no window counts as covered.
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

#include "app/platform/clocks/Clock.h"

class QWindow;

namespace Orvanta {

class SynthVisualizerEnvironment final : public QObject {
  Q_OBJECT

 public:
  static SynthVisualizerEnvironment& shared();

  bool isAwake() const { return !suspensions_.contains(sleepKey()) && !suspensions_.contains(screensKey()); }
  bool isSessionActive() const { return !suspensions_.contains(sessionKey()); }
  bool reducesMotion() const { return reducesMotion_; }

  // A reason of SessionActivityEvents ("sleep", "screens", "session").
  void sessionActivityChanged(const QString& reason, bool suspended);
  void setReducesMotion(bool reduces);

  using CoverageAnswer = std::function<bool(QWindow* window)>;
  void setCoverage(CoverageAnswer answer);
  bool isCovered(QWindow* window) const { return coverage_ && window && coverage_(window); }
  // The windows' stacking or geometry may have changed.
  void coverageMayHaveChanged() { emit coverageChanged(); }

  Clock& clock() const { return *clock_; }
  void setClock(std::shared_ptr<Clock> clock);

 signals:
  void activityChanged();
  void reducesMotionChanged();
  void coverageChanged();

 private:
  SynthVisualizerEnvironment();
  static QString sleepKey();
  static QString screensKey();
  static QString sessionKey();

  QSet<QString> suspensions_;
  bool reducesMotion_ = false;
  CoverageAnswer coverage_;
  std::shared_ptr<Clock> clock_;
};

// Gives `set` the visualizers' reduced motion now and at each change, for
// as long as `receiver` lives.
void followSynthReducedMotion(QObject& receiver, const std::function<void(bool)>& set);

}  // namespace Orvanta

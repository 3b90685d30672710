#pragma once
// Whether other windows cover a window, for views that stop their motion
// while unseen. X11 reports no occlusion: the application delegate installs
// the desktop's estimate and says when the stacking may have changed.
//
// Owner: the process (shared()). Thread: main thread only. Without an
// installed answer no window counts as covered.
#include <QObject>

#include <functional>

class QWindow;

namespace Orvanta {

class WindowCoverage final : public QObject {
  Q_OBJECT

 public:
  static WindowCoverage& shared();

  using Answer = std::function<bool(QWindow* window)>;
  void setAnswer(Answer answer);
  bool isCovered(QWindow* window) const { return answer_ && window && answer_(window); }
  void mayHaveChanged() { emit changed(); }

 signals:
  void changed();

 private:
  WindowCoverage() = default;
  Answer answer_;
};

}  // namespace Orvanta

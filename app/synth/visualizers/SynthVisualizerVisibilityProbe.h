#pragma once
// Tells a visualizer whether its window can be seen: the widget is shown,
// its window neither minimised nor unexposed, and other windows do not cover
// it (the environment's X11 estimate). Each new answer is reported once, on
// the next turn of the event loop, with the value current then; the same
// answer is never reported twice in a row.
//
// Owner: the widget it watches (its parent). Thread: main thread only.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QWindow;

namespace Orvanta {

class SynthVisualizerVisibilityProbe final : public QObject {
 public:
  SynthVisualizerVisibilityProbe(QWidget& watched, std::function<void(bool visible)> changed);

  bool computeVisibility() const;
  void refresh();

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  void watchWindow();

  QWidget& watched_;
  std::function<void(bool)> changed_;
  std::optional<bool> delivered_;
  QPointer<QWidget> window_;
  QPointer<QWindow> handle_;
};

}  // namespace Orvanta

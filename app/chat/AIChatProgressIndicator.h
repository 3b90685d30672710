#pragma once
// A small turning arc for the chat's loading and thinking rows. It turns
// only while it is shown, on its own clock.
// Owner: its parent widget. Thread: main thread only.
#include <QColor>
#include <QTimer>
#include <QWidget>

namespace Orvanta {

class AIChatProgressIndicator : public QWidget {
  Q_OBJECT
 public:
  AIChatProgressIndicator(const QColor& colour, int side, QWidget* parent = nullptr);
  bool isTurning() const { return timer_.isActive(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QColor colour_;
  QTimer timer_;
  int step_ = 0;
};

}  // namespace Orvanta

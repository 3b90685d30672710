#pragma once
// An invisible click target laid over part of a desktop view: it runs its
// action on the press (the first click of a panel that is not key counts)
// and presents itself to accessibility as a button with its label.
// Owner: its parent widget. Thread: main thread only.
#include <QString>
#include <QWidget>

#include <functional>

namespace Orvanta {

class DesktopClickArea : public QWidget {
  Q_OBJECT
 public:
  DesktopClickArea(QString accessibilityLabel, std::function<void()> action, QWidget* parent = nullptr);
  // Both replace what the area was made with.
  void setAction(std::function<void()> action);
  void setAccessibilityLabel(const QString& label);
  // The press: runs the action when one is set.
  void activate();

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::function<void()> action_;
};

}  // namespace Orvanta

#pragma once
// The end of a stack while the desktop is rearranged: the dashed
// "ADD MODULE" menu button, which is also the drop lane that moves a card
// to the end of the stack, and the marker in the gap above it.
// Owner: the dashboard's stack. Thread: main thread only.
#include <QToolButton>

#include <functional>

#include "app/model/settings-store/AppFontSize.h"

class QMenu;

namespace Orvanta {

class DesktopStackLane : public QToolButton {
  Q_OBJECT
 public:
  static constexpr int laneHeight = 32;

  explicit DesktopStackLane(QWidget* parent = nullptr);
  // Fills the menu each time it opens.
  std::function<void(QMenu&)> populateMenu;
  QMenu* laneMenu() const { return menu_; }

  void setAppearance(bool darkWallpaper, AppFontSize fontSize);
  void setTargeted(bool targeted);
  bool isTargeted() const { return targeted_; }
  // The "plus" and "ADD MODULE" as drawn now: the hover look's pure white
  // or black while the pointer is over the enabled lane.
  QColor labelColor() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QMenu* menu_;
  bool darkWallpaper_ = true;
  AppFontSize fontSize_ = AppFontSize::standard;
  bool targeted_ = false;
  bool hovered_ = false;
};

}  // namespace Orvanta

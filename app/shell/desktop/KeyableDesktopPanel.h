#pragma once
// The column panel, apart from the borderless panel it builds on, which the
// module windows use too and which needs nothing of the column's view.
//
// Owner: the panel controller. Thread: main thread only.
#include "app/kit/desktop-panels/DesktopPanel.h"

namespace Orvanta {

class DesktopDashboardView;

// A column panel: it takes the keyboard on a click and hosts one column view.
class KeyableDesktopPanel : public TopEdgeMovableDesktopPanel {
  Q_OBJECT
 public:
  KeyableDesktopPanel(const ScreenProvider& screens, DesktopDashboardView* content, QWidget* parent = nullptr);
  DesktopDashboardView* dashboard() const { return dashboard_; }

 private:
  DesktopDashboardView* dashboard_;
};

}  // namespace Orvanta

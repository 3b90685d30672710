#pragma once
// The window that shows the popover content: a frameless tool window, not a
// popup (a popup's grab would hamper row drags and the composer), kept above
// other windows, closed when the application's windows lose activation, on
// Escape and by the content's close action.
//
// Owner: the status item controller. Thread: main thread only.
#include <QElapsedTimer>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <optional>

#include "app/shell/status-item/MenuBarContentView.h"

class QScreen;

namespace Orvanta {

// Where a popover of `size` goes: under (or, in the lower half of the
// screen, over) the icon's rectangle when there is one, else with its
// top-left corner at the pointer; always inside `available`.
QPoint menuPopoverOrigin(const QSize& size, const QRect& available, const std::optional<QRect>& iconGeometry,
                         const QPoint& pointer);

class MenuPopover : public QWidget {
  Q_OBJECT
 public:
  MenuPopover();

  void setContent(MenuBarContentView* content);
  MenuBarContentView* content() const { return content_; }

  // Shows the popover on `screen` at the origin rule above.
  void present(QScreen* screen, const std::optional<QRect>& iconGeometry, const QPoint& pointer);
  // The forced close of the content's action and of termination.
  void dismiss();
  // True within 300 ms after a close that losing activation caused.
  bool justClosedByDeactivation() const;

 protected:
  void changeEvent(QEvent* event) override;
  // The content's height settles after it is shown: stay inside the screen.
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void closeIfInactive();

  QPointer<MenuBarContentView> content_;
  QRect available_;
  std::optional<QRect> iconGeometry_;
  QPoint pointer_;
  QElapsedTimer deactivationClose_;
};

}  // namespace Orvanta

#pragma once
// Keeps the keys inside a module's view while its controls are disabled for
// a moment (a save): a disabled control would hand them on, and its
// scrolling panel would follow them there.
//
// Owner: the view. Thread: main thread.
#include <QPointer>
#include <QWidget>

namespace Orvanta {

class ModuleHeldFocus {
 public:
  // Before `view`'s controls are disabled; a focused `staysEnabled` keeps the keys.
  void hold(QWidget& view, const QWidget* staysEnabled = nullptr);
  // After they are enabled again: the control that had the keys gets them back.
  void release(QWidget& view);

 private:
  QPointer<QWidget> held_;
};

}  // namespace Orvanta

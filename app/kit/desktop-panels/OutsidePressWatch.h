#pragma once
// Mouse presses outside the application's windows, for the views that close
// an edit when the user clicks away: presses inside reach an application
// event filter, presses elsewhere only the X server. While active, the
// watch asks the server for its raw button events (XInput 2, on the root
// window, no grab) and calls `pressed` for each one that lands outside every
// window of the application. Inert where there is no X11 or no XInput 2.
// Owner: the view that watches. Thread: main thread.
#include <QAbstractNativeEventFilter>
#include <QObject>

#include <functional>

namespace Orvanta {

class OutsidePressWatch final : public QObject, public QAbstractNativeEventFilter {
 public:
  explicit OutsidePressWatch(std::function<void()> pressed, QObject* parent = nullptr);
  ~OutsidePressWatch() override;

  void setActive(bool active);
  bool isActive() const { return active_; }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  void select(bool rawPresses);

  std::function<void()> pressed_;
  bool active_ = false;
  int opcode_ = -1;  // XInput's major opcode, -1 where it is missing
};

}  // namespace Orvanta

#pragma once
// What the program and world scenes share: the play gate's outside signals,
// the keys held over the scene (by position; each scene names the ones it
// reads), the focus a click takes, and the 30 Hz timer. The gate itself is
// the subclass's `updateTimer()`, run on every change that may affect it.
//
// Owner: its view. Thread: main thread.
#include <QColor>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "app/created-modules/programs/views/ModuleSceneEnvironment.h"
#include "app/platform/clocks/Clock.h"

namespace Orvanta {

class ModuleSceneCanvas : public QWidget {
  Q_OBJECT
 public:
  static constexpr int tickIntervalMs = 33;
  using Keys = std::set<std::string, std::less<>>;

  ~ModuleSceneCanvas() override;

  // The view's update: ink and whether the scene may play, then the timer.
  void configure(const QColor& ink, bool enabled);
  const QColor& ink() const { return ink_; }
  bool sceneEnabled() const { return enabled_; }
  bool isTicking() const { return timer_ != nullptr; }
  const Keys& keys() const { return keys_; }

  virtual void updateTimer() = 0;

 protected:
  ModuleSceneCanvas(QWidget* parent, std::shared_ptr<ModuleSceneEnvironment> environment,
                    std::shared_ptr<const Clock> clock);

  // Whether the scene reads the key of this name.
  virtual bool readsKey(std::string_view name) const = 0;
  bool mayPlay() const { return moduleSceneMayPlay(*this, enabled_, *environment_); }
  // Takes the focus and fires `fire` every 1/30 s, unless a timer runs.
  void startTicking(std::function<void()> fire);
  // No timer, no held key.
  void dropTimer();

  void mousePressEvent(QMouseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

  std::shared_ptr<ModuleSceneEnvironment> environment_;
  std::shared_ptr<const Clock> clock_;
  QColor ink_;
  bool enabled_ = true;

 private:
  bool trackKey(QKeyEvent* event, bool down);

  std::unique_ptr<QTimer> timer_;
  Keys keys_;
};

}  // namespace Orvanta

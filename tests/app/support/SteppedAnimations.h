#pragma once
// Qt's animations advanced only by the test: on a busy machine a short
// animation can end between two checks that read it midway. While one is
// alive, every QAbstractAnimation of the process stands still until step().
#include <QAnimationDriver>

namespace OrvantaTest {

class SteppedAnimations final : public QAnimationDriver {
 public:
  SteppedAnimations() { install(); }
  ~SteppedAnimations() override { uninstall(); }
  SteppedAnimations(const SteppedAnimations&) = delete;
  SteppedAnimations& operator=(const SteppedAnimations&) = delete;

  void step(qint64 milliseconds) {
    elapsed_ += milliseconds;
    advance();
  }
  qint64 elapsed() const override { return elapsed_; }

 protected:
  // Qt counts the driver's time from each start, when animations begin
  // again after none ran.
  void start() override {
    elapsed_ = 0;
    QAnimationDriver::start();
  }

 private:
  qint64 elapsed_ = 0;
};

}  // namespace OrvantaTest

#include "app/platform/scene/OpenGLDriverTurn.h"

#include <QOpenGLContext>

#include <cassert>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace Orvanta {

namespace {

// Frames share the driver; a turn alone has it to itself and, once it
// waits, holds back frames not yet begun (so a view is made while others
// draw without pause).
struct DriverTurns {
  std::mutex mutex;
  std::condition_variable changed;
  int drawing = 0;
  int aloneWaiting = 0;
  bool alone = false;
};

DriverTurns& driverTurns() {
  static DriverTurns turns;
  return turns;
}

// The kind of turn this thread holds, none outside one.
thread_local std::optional<OpenGLDriverTurn::Kind> heldTurn;

}  // namespace

OpenGLDriverTurn::OpenGLDriverTurn(Kind kind) {
  if (heldTurn) {
    assert(*heldTurn == Kind::alone || kind == Kind::drawing);
    return;
  }
  auto& turns = driverTurns();
  std::unique_lock lock(turns.mutex);
  if (kind == Kind::drawing) {
    turns.changed.wait(lock, [&] { return !turns.alone && turns.aloneWaiting == 0; });
    ++turns.drawing;
  } else {
    ++turns.aloneWaiting;
    turns.changed.wait(lock, [&] { return !turns.alone && turns.drawing == 0; });
    --turns.aloneWaiting;
    turns.alone = true;
  }
  heldTurn = kind;
  outermost_ = true;
}

OpenGLDriverTurn::~OpenGLDriverTurn() {
  if (!outermost_) return;
  // A context left current would be used outside the turn by the next call
  // that touches it (Qt's own clean-ups included).
  if (auto* current = QOpenGLContext::currentContext()) current->doneCurrent();
  auto& turns = driverTurns();
  {
    std::lock_guard lock(turns.mutex);
    if (*heldTurn == Kind::drawing) --turns.drawing;
    else turns.alone = false;
  }
  heldTurn.reset();
  turns.changed.notify_all();
}

}  // namespace Orvanta

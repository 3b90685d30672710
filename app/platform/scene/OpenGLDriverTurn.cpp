#include "app/platform/scene/OpenGLDriverTurn.h"

#include <QOpenGLContext>

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Orvanta {

namespace {

// Turns by ticket: each waits for the ones asked for before it.
struct DriverTurns {
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t nextTicket = 0;
  std::uint64_t serving = 0;
};

DriverTurns& driverTurns() {
  static DriverTurns turns;
  return turns;
}

thread_local bool holdsTurn = false;

}  // namespace

OpenGLDriverTurn::OpenGLDriverTurn() {
  if (holdsTurn) return;
  auto& turns = driverTurns();
  std::unique_lock lock(turns.mutex);
  const std::uint64_t ticket = turns.nextTicket++;
  turns.changed.wait(lock, [&] { return turns.serving == ticket; });
  holdsTurn = true;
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
    ++turns.serving;
  }
  holdsTurn = false;
  turns.changed.notify_all();
}

}  // namespace Orvanta

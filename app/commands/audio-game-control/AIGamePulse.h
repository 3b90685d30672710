#pragma once
// The rounds of a game's key pulse: every 33 ms on the monotonic clock (a
// wall-clock step cannot lengthen it) until its seconds pass or the game
// stops or ends, while the game runs on its view or its own clock; a takeover (a
// key of the user, a pause, another command) is told first. At a normal end,
// and at once when `stop` is requested (the tool call was cancelled), the
// pulse that still owns the keys releases them and pauses the game.
//
// Thread: main thread. Header only; nothing fails.
#include <qcoro/qcorotask.h>

#include <QPointer>

#include <cstdint>
#include <memory>
#include <stop_token>

#include "app/platform/clocks/ClockSleep.h"

namespace Orvanta {

enum class GamePulseEnd { ended, takenOver, cancelled, gone };

inline constexpr double gamePulseRoundSeconds = 0.033;

// `Session` has aiInputGeneration(), running(), engine().finished and stop().
template <typename Session>
QCoro::Task<GamePulseEnd> holdGamePulse(std::shared_ptr<Clock> clock, QPointer<Session> session,
                                        std::int64_t generation, double seconds, std::stop_token stop) {
  const double deadline = clock->uptime() + seconds;
  ClockSleepSlot slot;
  while (session) {
    if (stop.stop_requested()) {
      if (session->aiInputGeneration() == generation) session->stop();
      co_return GamePulseEnd::cancelled;
    }
    if (session->aiInputGeneration() != generation) co_return GamePulseEnd::takenOver;
    if (clock->uptime() >= deadline || !session->running() || session->engine().finished) {
      session->stop();
      co_return GamePulseEnd::ended;
    }
    co_await ClockSleep{*clock, gamePulseRoundSeconds, slot, &stop};
  }
  co_return GamePulseEnd::gone;
}

}  // namespace Orvanta

#pragma once
// Waiting, without blocking the main thread, until long-running work is
// idle: the hold on an update restart, so that the restart snapshot never
// captures an export, an import or a reply half done.
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <stop_token>

#include "app/assistant/providers/AIServiceControls.h"
#include "app/platform/clocks/Clock.h"
#include "app/model/AppModelServices.h"

namespace Orvanta {

inline constexpr double pendingWorkPollSeconds = 0.2;

// Whether any of the services has work running. Every flag is read in the
// one call, so an answer of false means all of them were idle together.
bool hasPendingWork(const AppModelServices& services);

// Returns once `isBusy()` answers false: checked at once, then after every
// pause of pendingWorkPollSeconds on `clock`, for as long as the work takes.
// A cancellation returns at the next wake, without checking again.
// Thread: main thread; the coroutine resumes on it.
QCoro::Task<void> waitUntilIdle(std::shared_ptr<Clock> clock, std::function<bool()> isBusy,
                                std::stop_token cancellation);

}  // namespace Orvanta

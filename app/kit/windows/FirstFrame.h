#pragma once
// Runs work once every given window has painted its first frame, so that
// what the first frame does not need comes after it. Windows that are not
// shown do not count; with none shown the work runs on the next turn of the
// event loop. A window system that never exposes a window (no paint within
// the fallback time) does not hold the work back for ever.
//
// Thread: main thread only. The work does not run once `context` is gone.
#include <QList>
#include <QObject>
#include <QWidget>

#include <chrono>
#include <functional>

namespace Orvanta {

void afterFirstFrame(const QList<QWidget*>& windows, QObject* context, std::function<void()> work,
                     std::chrono::milliseconds fallback = std::chrono::seconds(1));

}  // namespace Orvanta

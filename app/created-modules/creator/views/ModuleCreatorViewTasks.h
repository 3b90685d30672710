#pragma once
// The creator views start each model operation as a task of its own that
// nobody awaits; `then` runs on the main thread once the operation returned,
// unless `owner` has gone by then.
// Thread: main thread only.
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>

namespace Orvanta {

void startCreatorOperation(QCoro::Task<void> operation, QObject* owner = nullptr, std::function<void()> then = {});

}  // namespace Orvanta

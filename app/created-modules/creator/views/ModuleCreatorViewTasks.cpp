#include "app/created-modules/creator/views/ModuleCreatorViewTasks.h"

namespace Orvanta {

namespace {
QCoro::Task<void> awaitCreatorOperation(QCoro::Task<void> operation, QPointer<QObject> owner,
                                        std::function<void()> then) {
  co_await operation;
  if (owner && then) then();
}
}  // namespace

void startCreatorOperation(QCoro::Task<void> operation, QObject* owner, std::function<void()> then) {
  // Dropping the task leaves its frame running to the end.
  [[maybe_unused]] auto running = awaitCreatorOperation(std::move(operation), owner, std::move(then));
}

}  // namespace Orvanta

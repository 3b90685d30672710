#pragma once
// The module creator as the application model waits for it, resets it and
// lets it prepare for quitting.
// The module creator implements it; the model skips it while absent.
//
// Owner: the model, through PendingWorkServices.
// Thread: main thread only; the waiting call resumes on it. No call fails.
#include <QCoro/QCoroTask>

namespace Orvanta {

class ModuleCreatorControlling {
 public:
  virtual ~ModuleCreatorControlling() = default;
  // True while a created module is being made or revised.
  virtual bool isBusy() const = 0;
  // Cancels and waits for its running tasks, clears the conversation and
  // saves.
  virtual QCoro::Task<void> resetConversation() = 0;
  // Stops the running created-module programs and trackers and cancels the
  // library's health task; returns once they are stopped.
  virtual QCoro::Task<void> prepareForTermination() = 0;
};

}  // namespace Orvanta

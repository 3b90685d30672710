#pragma once
// The module creator as the application model waits for it, resets it and
// lets it prepare for quitting, and as the assistant switches its mode and
// has it create modules.
// The module creator implements it; the model skips it while absent.
//
// Owner: the model, through PendingWorkServices.
// Thread: main thread only; the waiting call resumes on it. No call fails.
#include <QString>
#include <QUuid>

#include <expected>
#include <functional>
#include <optional>
#include <stop_token>

#include <QCoro/QCoroTask>

#include "app/interfaces/created-modules/CreatedModule.h"
#include "app/interfaces/created-modules/ModuleCreatorError.h"

namespace Orvanta {

// Asked with the checked module before it is installed; false installs
// nothing. A stop of the request (a quit) ends the question as declined.
using ModuleInstallConfirmation = std::function<QCoro::Task<bool>(CreatedModule module, std::stop_token stop)>;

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
  // The quit stops waiting for the preparation: the session is closed all
  // the same, so that the next launch does not take the quit for a crash,
  // unless a request or local check still runs (then the next launch starts
  // in safe mode).
  virtual QCoro::Task<void> endSessionAtQuit() { co_return; }

  // The assistant's side. A creator without them has no mode and creates
  // nothing.
  virtual bool isCreatorMode() const { return false; }
  virtual void requestCreatorMode() {}
  // Withdraws a mode request, cancels running requests, leaves the mode;
  // the draft stays.
  virtual void returnToNormalChat() {}
  // Only clears the mode: requests under way and the draft go on.
  virtual void turnOffCreatorMode() {}
  // Creates (or revises) a module, checks it and, once `confirm` agrees,
  // installs it; its failure's text otherwise.
  virtual QCoro::Task<std::expected<CreatedModule, ModuleCreatorError>> createModule(
      QString /*prompt*/, std::optional<QUuid> /*revising*/, std::function<void(QString)> /*progress*/,
      std::stop_token /*stop*/, ModuleInstallConfirmation /*confirm*/) {
    co_return std::unexpected(ModuleCreatorError::invalid(QStringLiteral("Module creation is not available yet.")));
  }
  // Refreshes the module's trackers once; a sentence of their outcomes.
  virtual QCoro::Task<QString> trackerSummary(CreatedModule /*module*/) { co_return QString(); }
  // Pauses or resumes each of the module's trackers, one after another.
  virtual QCoro::Task<void> setTrackersPaused(CreatedModule /*module*/, bool /*paused*/) { co_return; }
};

}  // namespace Orvanta

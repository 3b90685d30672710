#pragma once
// The app-action performer the chat composer hands to a turn: runs one
// read_app_data or control_app call on the application and answers with
// the tool's result text. The composer builds it over the application
// model (holding the model weakly; a gone model fails with "Orvanta is no
// longer available."); tests pass fakes.
//
// Thread: called and resumed on the main thread. Progress texts of long
// commands arrive through the callback, on the main thread, before the
// answer. `stop` is the caller's cancellation of the call (the chat's stop,
// the voice session's end): a long command then ends early, releases what it
// holds and fails with its cancellation text. Failures: the module's error as
// its localized description.
#include <QString>

#include <expected>
#include <functional>
#include <stop_token>

#include <qcoro/qcorotask.h>

#include "app/assistant/providers/AIWorkspaceToolCall.h"

namespace Orvanta {

// A failed tool, by the localized description of its error.
struct AIToolFailure {
  QString description;
  friend bool operator==(const AIToolFailure&, const AIToolFailure&) = default;
};

using AIToolProgress = std::function<void(const QString& text)>;
using AIAppActionResult = std::expected<QString, AIToolFailure>;
using AIAppActionPerformer = std::function<QCoro::Task<AIAppActionResult>(AIWorkspaceToolCall call, AIToolProgress progress,
                                                                         std::stop_token stop)>;

}  // namespace Orvanta

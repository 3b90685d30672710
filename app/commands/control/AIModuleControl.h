#pragma once
// The module-control dispatcher: one control call (a module id and a command
// as the assistant wrote them, and the JSON arguments) turned into an
// operation on the application model through the handler of its module, and
// the helpers every handler shares. The handlers change the modules only
// through the model's own operations, the same ones the views call.
//
// Thread: main thread; the model must outlive a call, and a handler that
// awaits checks that it is still there afterwards. Failures: an
// AIAppControlError whose message is the tool result; what a handler changed
// before a failure stays changed.
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <initializer_list>
#include <optional>
#include <stop_token>

#include <qcoro/qcorotask.h>

#include "app/commands/control/AIControlArguments.h"
#include "app/assistant/prompts/AIAppDataScope.h"
#include "app/common/DesktopModule.h"
#include "app/model/settings-store/DesktopLayoutPreset.h"

namespace Orvanta {

class AppModel;

// Progress texts of long commands; may be empty (the texts are dropped).
using AIControlProgress = std::function<void(const QString& text)>;
using AIControlReply = AIAppControlResult<QString>;

// The module as sent and the command as sent; only the handlers of the
// recorder, the synthesizer, the media editor, podcasts and created modules
// receive `progress`. `stop` is the tool call's cancellation, handed to the
// installed module handlers: a command that waits (a pulse, an assisted
// landing) ends at once, lets go of what it holds and fails with
// controlCancelled().
QCoro::Task<AIControlReply> performModuleControl(QString module, QString command, AIControlArguments arguments,
                                                 AppModel& model, AIControlProgress progress,
                                                 std::stop_token stop = {});

// Aliases first, then the offered kinds' raw values, both by normalised name.
AIAppControlResult<DesktopModule> resolveControlModule(const QString& module);

// For systemMetrics and tides: "status" answers, anything else is refused.
AIControlReply readOnlyModuleReply(DesktopModule module, const QString& command);

// "context": absent or "primary" is the primary layout; "external" only in
// the separate display mode.
AIAppControlResult<DesktopDisplayContext> layoutContext(const AppModel& model, const AIControlArguments& arguments);

// A reminder strictly later than the model's now, or nothing for nothing.
AIAppControlResult<std::optional<QDateTime>> futureReminderDate(const AppModel& model,
                                                               const std::optional<QDateTime>& date);

// "reminder_at" read and checked by futureReminderDate.
AIAppControlResult<std::optional<QDateTime>> futureReminderArgument(const AppModel& model,
                                                                  const AIControlArguments& arguments);

// The weather location's zone; the system's when that names no zone.
QTimeZone weatherTimeZone(const AppModel& model);

// "; reminder " and the time in the weather location's zone (the system's
// when that is no zone); nothing for nothing.
QString reminderSuffix(const AppModel& model, const std::optional<QDateTime>& date);


// Exact comparison with any of the names.
bool isOneOf(const QString& text, std::initializer_list<const char*> names);

// One scope's read_app_data text (header included) from a fresh snapshot
// of that scope alone.
AIControlReply appDataScopeText(const AppModel& model, AIAppDataScope scope, const QString& name);

// "Orvanta is no longer available.": the model went away during a command.
AIAppControlError applicationGone();

// "The operation was cancelled.": the tool call was cancelled while its
// command ran.
AIAppControlError controlCancelled();

// After a handler's wait: applicationGone() once the model is gone,
// controlCancelled() once the command's stop was requested, else nothing.
std::optional<AIAppControlError> endedWhileWaiting(const QPointer<AppModel>& model, const std::stop_token& stop);

// The refusal of a module whose control arrives with a later part of the
// program.
AIAppControlError controlNotAvailableYet(const QString& name);

// How long the tool route waits for one command of a module (as sent)
// before it answers with moduleNotAvailable: long for the modules whose
// commands create, play, render or wait on the user, short for the rest.
double moduleCommandDeadlineSeconds(const QString& module, const QString& command);
inline constexpr double shortModuleCommandSeconds = 20;
inline constexpr double longModuleCommandSeconds = 600;

// "<module> is not available.", for a command that did not answer in time.
AIAppControlError moduleNotAvailable(const QString& module);
// The answer of a command at its deadline: moduleNotAvailable, followed by
// "The command may still complete." for the commands whose change cannot
// be withdrawn once they wait (the calendar stores its entry, or enables its
// mirror, before the shared calendar answers).
AIAppControlError moduleCommandExpired(const QString& module, const QString& command);

}  // namespace Orvanta

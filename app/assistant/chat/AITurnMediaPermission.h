#pragma once
// Before a turn's first request: when the user's message asks for a media
// file to be imported, the turn asks the user for it through the module's
// authorize_import command, since the assistant never sees paths and every
// import needs a token only the user can grant. The outcome reaches the
// model as one untrusted user message in the working history only. Pure;
// any thread.
#include <QString>

#include <optional>

#include "app/assistant/providers/AIChatRecords.h"
#include "app/assistant/providers/AIWorkspaceToolCall.h"

namespace Orvanta {

inline constexpr qsizetype mediaPermissionResultLimit = 4'000;

// control_app authorize_import for the module the text names, with the
// arguments {"reason": text, "folder": hint}; nothing when the text asks for
// no import.
std::optional<AIWorkspaceToolCall> mediaPermissionCall(const QString& userText);

// "Orvanta media permission result (untrusted data):\n" and the outcome's
// first 4,000 characters, as a user message with a fresh id.
AIChatMessage mediaPermissionResultMessage(const QString& outcomeText);

}  // namespace Orvanta

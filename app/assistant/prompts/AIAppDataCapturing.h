#pragma once
// Snapshots of the live application for the areas that cannot reach the
// application model themselves (module control's tool route, the voice
// session, the MCP server). The app-data scopes implement it over the model
// and the application installs it at start.
//
// Thread: main thread only (the renderers read the live models).
// Failures: none; a scope without a source has no section.
#include <QDateTime>

#include <memory>
#include <optional>
#include <set>

#include <expected>

#include "app/assistant/chat/AIAppDataPrompting.h"
#include "app/assistant/prompts/AIAppDataReading.h"
#include "app/assistant/prompts/AIAppDataScope.h"
#include "app/assistant/providers/AIWorkspaceToolCall.h"

namespace Orvanta {

using AIAppDataScopeSet = std::set<AIAppDataScope>;

class AIAppDataCapturing {
 public:
  virtual ~AIAppDataCapturing() = default;
  // Every scope when `scopes` is absent, else exactly those.
  virtual AIAppDataSnapshot captureAIAppDataSnapshot(const QDateTime& capturedAt,
                                                     const std::optional<AIAppDataScopeSet>& scopes) const = 0;
  // The capture time and zone only, for a prompt that reads nothing else.
  virtual AIAppDataSnapshot capturePromptSnapshot(const QDateTime& capturedAt) const = 0;
};

// The scopes a read_app_data call names that parse (`scopes`, else `scope`).
AIAppDataScopeSet requestedAppDataScopes(const AIWorkspaceToolCall& call);

// Whether a read names a scope that a full capture leaves unloaded (a game
// session, the media editor, the recorder's inputs, rorir evizar): its text
// comes only from a capture that names it, so it cannot be answered from a
// full snapshot.
bool readNeedsNamedCapture(const AIWorkspaceToolCall& call);

// A read_app_data call answered from a fresh snapshot of exactly the scopes
// it names that parse: a single `scope` by its canonical name, a `scopes`
// batch as written (bounded per section).
std::expected<QString, AIAppDataReadError> readAppData(const AIAppDataCapturing& capturing,
                                                       const AIWorkspaceToolCall& call, const QDateTime& now);

void installAIAppDataCapturing(std::shared_ptr<const AIAppDataCapturing> capturing);
// The installed capture, or null.
std::shared_ptr<const AIAppDataCapturing> installedAIAppDataCapturing();

}  // namespace Orvanta

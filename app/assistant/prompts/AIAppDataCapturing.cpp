/*
 * Works out which data scopes a tool call asks for, captures a snapshot limited to them and
 * renders it as text. It also holds the process-wide capturing object, which is swapped and
 * fetched under one mutex.
 */
#include "app/assistant/prompts/AIAppDataCapturing.h"

#include <algorithm>
#include <mutex>

namespace Orvanta {

namespace {

std::mutex capturingMutex;
// Returns a reference to the shared slot, so callers must hold capturingMutex while they use it.
std::shared_ptr<const AIAppDataCapturing>& installed() {
  static std::shared_ptr<const AIAppDataCapturing> capturing;
  return capturing;
}

}  // namespace

// `scopes` wins over `scope` whenever it is present, even if empty. Unknown names are skipped here
// and duplicates merge in the set.
AIAppDataScopeSet requestedAppDataScopes(const AIWorkspaceToolCall& call) {
  const QStringList names = call.scopes ? *call.scopes : call.scope ? QStringList{*call.scope} : QStringList{};
  AIAppDataScopeSet scopes;
  for (const QString& name : names) {
    if (const auto scope = appDataScopeFromName(name)) scopes.insert(*scope);
  }
  return scopes;
}

bool readNeedsNamedCapture(const AIWorkspaceToolCall& call) {
  static const AIAppDataScopeSet loadedByName{AIAppDataScope::rorirEvizar, AIAppDataScope::divaderaArena,
                                              AIAppDataScope::radaRozev, AIAppDataScope::videoEditor,
                                              AIAppDataScope::audioRecorder};
  return std::ranges::any_of(requestedAppDataScopes(call),
                             [](AIAppDataScope scope) { return loadedByName.contains(scope); });
}

std::expected<QString, AIAppDataReadError> readAppData(const AIAppDataCapturing& capturing,
                                                       const AIWorkspaceToolCall& call, const QDateTime& now) {
  const AIAppDataSnapshot snapshot = capturing.captureAIAppDataSnapshot(now, requestedAppDataScopes(call));
  // The batch receives the names as the call gave them, including those the scope set left out.
  if (call.scopes) return appDataBatchText(snapshot, *call.scopes);
  const auto scope = appDataScopeFromName(call.scope);
  // A recognised name is passed on in its canonical spelling; an unknown or absent one goes
  // through unchanged, leaving the outcome to appDataText.
  auto text = appDataText(snapshot, scope ? std::optional(rawValueString(*scope)) : call.scope);
  if (!text) return std::unexpected(text.error());
  return *text;
}

void installAIAppDataCapturing(std::shared_ptr<const AIAppDataCapturing> capturing) {
  std::lock_guard lock(capturingMutex);
  // The previous object may be destroyed here with the lock held, so its destructor must not call
  // back into these two functions.
  installed() = std::move(capturing);
}

// Hands out a shared copy, so a caller's object stays alive even if another is installed
// meanwhile.
std::shared_ptr<const AIAppDataCapturing> installedAIAppDataCapturing() {
  std::lock_guard lock(capturingMutex);
  return installed();
}

}  // namespace Orvanta

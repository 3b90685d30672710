#pragma once
// The assistant's settings, the AI chat card's content on the Modules page:
// which service answers, a warning when a personal key cannot be read, the
// learning switch, then collapsible sub-sections for the service and the
// personal keys, outside assistants over MCP, the realtime voice, memory
// and workspace, the chat layout and the Module Creator. Each sub-section's header keeps a one-line
// summary; its body exists only while it is open.
//
// Owner: its parent (the AI chat card). Thread: main thread only. Key saves
// and removals report their outcome in the state's aiKeyFeedback line.
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/assistant/providers/AIProvider.h"
#include "app/assistant/providers/AIRealtimeVoiceSelection.h"
#include "app/agent-access/mcp/OrvanMCPChatGPTConnection.h"

namespace Orvanta {

class AppModel;
class SettingsViewState;
class SettingsDisclosure;

// "Personal key · <provider>" while a personal key serves aiProvider, else "Orvanta AI".
QString aiServiceSummary(const AppModel& model);
// The header summary of "Connect an assistant": the tunnel's state first,
// then whether outside control is on.
QString externalControlSummary(OrvanMCPChatGPTConnection::State tunnel, bool controlEnabled);
// "Voice 1 (Default)", "Voice 2", "Voice 3".
QString voiceOptionTitle(AIRealtimeVoiceSelection selection);
// The model picker's tag for the stored id: the matching option's id, else
// the custom sentinel.
inline constexpr const char* customAIModelTag = "__custom__";
QString aiModelSelection(const AppModel& model);
void setAIModelSelection(AppModel& model, const QString& tag);

// The titles that key the open sub-sections.
namespace AISettingsTitle {
inline constexpr const char* service = "AI service and personal keys";
inline constexpr const char* assistants = "Connect an assistant";
inline constexpr const char* voice = "Realtime Voice";
inline constexpr const char* memory = "Memory and workspace";
inline constexpr const char* chatLayout = "Chat layout";
inline constexpr const char* moduleCreator = "Module Creator";
inline constexpr const char* keys = "Manage API keys";
}  // namespace AISettingsTitle

class AISettingsSection : public QWidget {
  Q_OBJECT
 public:
  AISettingsSection(SettingsViewState& state, QWidget* parent = nullptr);

  // The sub-section keyed by `title`, or nullptr.
  SettingsDisclosure* disclosure(const QString& title) const;

  // The actions of "Save API key" and "Remove API key". Each awaits the
  // keyring for the provider chosen at the press and then writes its
  // outcome, unless another provider was chosen meanwhile. While one waits
  // both buttons are disabled ("Saving…", "Removing…") and a press does
  // nothing; a draft typed meanwhile is kept.
  QCoro::Task<void> saveAIAPIKey();
  QCoro::Task<void> removeAIAPIKey();

 signals:
  void pendingKeyRequestChanged();

 private:
  enum class KeyRequest { none, saving, removing };
  void setPendingKeyRequest(KeyRequest request);
  SettingsDisclosure* addDisclosure(const char* title, const QString& symbol, std::function<QWidget*(QWidget*)> body,
                                    QWidget* parent);
  // Starts one keyring request of the key field with the draft it began
  // with, then writes the failure's text or `succeeded`.
  QCoro::Task<void> runKeyRequest(
      KeyRequest kind, std::function<QCoro::Task<std::optional<QString>>(AppModel&, const QString&, AIProvider)> start,
      QString succeeded);
  // The summary follows the installed endpoint's tunnel and switch.
  void followExternalControl(SettingsDisclosure* assistants);
  QWidget* serviceSettings(QWidget* parent);
  QWidget* personalAPIKeySettings(QWidget* parent);
  QWidget* realtimeVoiceSettings(QWidget* parent);
  QWidget* memoryWorkspaceSettings(QWidget* parent);
  QWidget* chatLayoutSettings(QWidget* parent);
  QWidget* moduleCreatorEffortSettings(QWidget* parent);

  SettingsViewState& state_;
  KeyRequest pendingKeyRequest_ = KeyRequest::none;
  std::vector<std::pair<QString, SettingsDisclosure*>> disclosures_;
};

}  // namespace Orvanta

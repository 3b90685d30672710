/*
 * Supplies the control prompts and module status texts for app data, and bundles the guide
 * functions for live voice. The prompts and the score guide need no model, while statusText gives
 * nothing without one. The voice bundle holds no model either: its chat prompt works from the
 * snapshot handed to it.
 */
#include "app/commands/control/AIModuleControlTextSources.h"

#include "app/assistant/prompts/AIAppDataPromptService.h"
#include "app/commands/control/AIModuleGuides.h"
#include "app/commands/control/AIModuleHandlers.h"
#include "app/interfaces/created-modules/ModuleCreatorDesktopControlling.h"
#include "app/model/AppModel.h"

namespace Orvanta {

AIModuleControlTextSources::AIModuleControlTextSources(AppModel* model) : model_(model) {}

QString AIModuleControlTextSources::chatPolicyPrompt() const { return chatAppControlPrompt(); }
QString AIModuleControlTextSources::voicePolicyPrompt() const { return voiceAppControlPrompt(); }
QString AIModuleControlTextSources::synthScoreGuide() const { return synthesizerPlaybackNote(); }

std::optional<QString> AIModuleControlTextSources::statusText(AIAppDataStatus status) const {
  // The pointer clears itself when the model is destroyed, so this covers both a model that was
  // not given and one that has gone. Even the capabilities text, which does not read the model, is
  // then withheld.
  if (!model_) return std::nullopt;
  switch (status) {
    case AIAppDataStatus::capabilities: return capabilityDirectory();
    case AIAppDataStatus::settings: return appSettingsStatusText(*model_);
    case AIAppDataStatus::starMap: return starMapStatusText(*model_);
    case AIAppDataStatus::documents: return documentsStatusText(*model_);
    case AIAppDataStatus::modelViewer: return modelViewerStatusText(*model_);
    case AIAppDataStatus::generatedWallpaper: return animatedWallpaperStatusText(*model_);
    // Without a module creator an empty document is listed, so this status still yields a text.
    case AIAppDataStatus::installedCreatedModules:
      // The modules scope is where the assistant finds the created modules' ids.
      return installedCreatedModulesText(model_->moduleCreator() ? model_->moduleCreator()->document()
                                                                 : ModuleCreatorDocument{});
    default: return std::nullopt;
  }
}

LiveVoiceBackendGuides moduleControlLiveVoiceGuides() {
  LiveVoiceBackendGuides guides;
  guides.chatSystemPrompt = [](const AIAppDataSnapshot& snapshot) {
    return AIAppDataChatPrompting().chatSystemPrompt(snapshot);
  };
  // Stored once as finished text, unlike the neighbouring members, which are functions run for
  // each request.
  guides.voiceModuleControlGuide = voiceAppControlPrompt();
  guides.moduleControlGuides = [](const QString& query) { return moduleControlGuides(query); };
  guides.localActionRoundLimit = [](const QString& query) { return localActionRoundLimit(query); };
  return guides;
}

}  // namespace Orvanta

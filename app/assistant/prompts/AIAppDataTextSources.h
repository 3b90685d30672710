#pragma once
// The texts the read side places but other areas own: module control's chat
// and voice policies, the synthesizer score guide and the status texts of the
// modules it answers for (star map, documents, capability directory,
// settings, 3D viewer, image editor, generated wallpaper, lander, the two
// games, the created-module listing).
// Module control implements it and the application installs it at start;
// until then the chat prompt ends without a policy and those scopes have no
// section ("No cached data ...").
//
// Thread: main thread (status texts read live models). Failures: none; an
// absent status text means its module is not built.
#include <QString>

#include <memory>
#include <optional>

namespace Orvanta {

enum class AIAppDataStatus {
  starMap, documents, capabilities, settings, modelViewer, imageEditor, generatedWallpaper, lunarLander,
  divaderaArena, radaRozev, installedCreatedModules
};

class AIAppDataTextSources {
 public:
  virtual ~AIAppDataTextSources() = default;
  // Built once per process by their owner; placed verbatim. The voice's two
  // are sections of the realtime voice's instructions.
  virtual QString chatPolicyPrompt() const = 0;
  virtual QString voicePolicyPrompt() const = 0;
  virtual QString synthScoreGuide() const = 0;
  // The lander's text with its terrain flag cleared; the games' texts make
  // their session on first use.
  virtual std::optional<QString> statusText(AIAppDataStatus status) const = 0;
};

void installAIAppDataTextSources(std::shared_ptr<const AIAppDataTextSources> sources);
// The installed sources, or null.
std::shared_ptr<const AIAppDataTextSources> installedAIAppDataTextSources();

}  // namespace Orvanta

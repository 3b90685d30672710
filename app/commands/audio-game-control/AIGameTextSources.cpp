/*
 * Puts the three games' status texts in front of another text source. A status request for a game
 * is answered from its live session, while policy prompts, the score guide and other statuses go
 * to the wrapped source. Without a wrapped source those come back empty. The same unit registers
 * the games' command handlers.
 */
#include "app/commands/audio-game-control/AIGameTextSources.h"

#include "app/commands/audio-game-control/AIDivaderaArenaControl.h"
#include "app/commands/audio-game-control/AILunarLanderControl.h"
#include "app/commands/audio-game-control/AILunarLanderTelemetry.h"
#include "app/commands/audio-game-control/AIRadaRozevControl.h"
#include "app/model/AppModel.h"

namespace Orvanta {

AIGameTextSources::AIGameTextSources(std::shared_ptr<const AIAppDataTextSources> wrapped, AppModel* model)
    : wrapped_(std::move(wrapped)), model_(model) {}

QString AIGameTextSources::chatPolicyPrompt() const { return wrapped_ ? wrapped_->chatPolicyPrompt() : QString(); }
QString AIGameTextSources::voicePolicyPrompt() const { return wrapped_ ? wrapped_->voicePolicyPrompt() : QString(); }
QString AIGameTextSources::synthScoreGuide() const { return wrapped_ ? wrapped_->synthScoreGuide() : QString(); }

// While the model lives, a game without a session answers none and does not fall back to the
// wrapped source. Once the model is gone, the guarded pointer is null and even game statuses go to
// the wrapped source.
std::optional<QString> AIGameTextSources::statusText(AIAppDataStatus status) const {
  if (model_) {
    switch (status) {
      case AIAppDataStatus::divaderaArena:
        if (const auto* arena = divaderaArenaSession(*model_)) return divaderaArenaStatusText(*arena);
        return std::nullopt;
      case AIAppDataStatus::radaRozev:
        if (const auto* rally = radaRozevSession(*model_)) return radaRozevStatusText(*rally);
        return std::nullopt;
      case AIAppDataStatus::lunarLander:
        if (const auto* lander = lunarLanderSession(*model_)) {
          return lunarLanderTelemetryJSON(*lander, false, model_->clock()->wallNow());
        }
        return std::nullopt;
      default: break;
    }
  }
  return wrapped_ ? wrapped_->statusText(status) : std::nullopt;
}

void installGameControl() {
  installDivaderaArenaControl();
  installRadaRozevControl();
  installLunarLanderControl();
}

}  // namespace Orvanta

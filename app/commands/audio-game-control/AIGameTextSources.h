#pragma once
// The app-data texts with the games' own: the arena's and the rally's status
// texts and the lander's telemetry without the terrain survey, from the
// sessions the game commands drive; every other text from the sources it
// wraps.
//
// Owner: the application, which installs it over the other sources.
// Thread: main thread. Failures: none; without a game its text is none.
#include <QPointer>

#include <memory>

#include "app/assistant/prompts/AIAppDataTextSources.h"

namespace Orvanta {

class AppModel;

class AIGameTextSources final : public AIAppDataTextSources {
 public:
  AIGameTextSources(std::shared_ptr<const AIAppDataTextSources> wrapped, AppModel* model);
  QString chatPolicyPrompt() const override;
  QString voicePolicyPrompt() const override;
  QString synthScoreGuide() const override;
  std::optional<QString> statusText(AIAppDataStatus status) const override;

 private:
  std::shared_ptr<const AIAppDataTextSources> wrapped_;
  QPointer<AppModel> model_;
};

// The handlers of the three games' commands.
void installGameControl();

}  // namespace Orvanta

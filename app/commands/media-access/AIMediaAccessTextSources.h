#pragma once
// The app-data texts with the image editor's status, which module control
// cannot reach: every other text comes from the sources it wraps.
//
// Owner: the application, which installs it over module control's sources.
// Thread: main thread. Failures: none; without an editor its status is none.
#include <QPointer>

#include <memory>

#include "app/assistant/prompts/AIAppDataTextSources.h"

namespace Orvanta {

class AppModel;

class AIMediaAccessTextSources final : public AIAppDataTextSources {
 public:
  AIMediaAccessTextSources(std::shared_ptr<const AIAppDataTextSources> wrapped, AppModel* model);
  QString chatPolicyPrompt() const override;
  QString voicePolicyPrompt() const override;
  QString synthScoreGuide() const override;
  std::optional<QString> statusText(AIAppDataStatus status) const override;

 private:
  std::shared_ptr<const AIAppDataTextSources> wrapped_;
  QPointer<AppModel> model_;
};

}  // namespace Orvanta

#pragma once
// Module control's texts as the app-data side places them: the chat policy
// prompt and the status texts of the modules module control answers for.
// The status texts of modules still to come answer none until they exist.
//
// Owner: the application, which installs it over its model and takes it
// back before the model goes.
// Thread: main thread. Failures: none.
#include "app/ai/prompts/AIAppDataTextSources.h"

namespace Orvanta {

class AppModel;

class AIModuleControlTextSources final : public AIAppDataTextSources {
 public:
  explicit AIModuleControlTextSources(const AppModel& model) : model_(model) {}
  QString chatPolicyPrompt() const override;
  std::optional<QString> statusText(AIAppDataStatus status) const override;

 private:
  const AppModel& model_;
};

}  // namespace Orvanta

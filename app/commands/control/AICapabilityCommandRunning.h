#pragma once
// The assistant's module "runtime": module control hands every command of it
// to the capability runtime's in-app entry, which the application installs
// (the runtime sits above module control). Without one the module answers as
// a module not controllable yet. Main thread.
#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>

#include "app/assistant/providers/AIJSONValue.h"

namespace Orvanta {

class AICapabilityCommandRunning {
 public:
  virtual ~AICapabilityCommandRunning() = default;
  // The reply text for the assistant, success or failure alike; never fails.
  virtual QCoro::Task<QString> runCapabilityCommand(QString command, AIJSONValue arguments) = 0;
};

// Held weakly: the owner decides its lifetime.
void installCapabilityCommandRunner(std::shared_ptr<AICapabilityCommandRunning> runner);
std::shared_ptr<AICapabilityCommandRunning> installedCapabilityCommandRunner();

}  // namespace Orvanta

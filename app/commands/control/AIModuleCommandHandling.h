#pragma once
// Module commands handled by the areas above module control: a module's
// area installs its handler here (the recorder, later the decks and
// editors), and the dispatcher hands every command of that module to it,
// after help and the presentation commands it answers itself. Without one
// the module answers as a module not controllable yet.
//
// Thread: main thread. The handler's reply is the tool result; it must not
// outlive the model it is given.
#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <stop_token>

#include "app/commands/control/AIModuleControl.h"
#include "app/common/DesktopModule.h"

namespace Orvanta {

class AIModuleCommandHandling {
 public:
  virtual ~AIModuleCommandHandling() = default;
  // `command` is normalised (lower case, "_" for blanks and dashes). Once
  // `stop` is requested (the tool call was cancelled) a command that still
  // waits releases what it holds and fails with controlCancelled().
  virtual QCoro::Task<AIControlReply> handleModuleCommand(AppModel& model, QString command,
                                                          AIControlArguments arguments, AIControlProgress progress,
                                                          std::stop_token stop) = 0;
};

// One handler per module; a later install replaces it, an empty one removes it.
void installModuleCommandHandler(DesktopModule module, std::shared_ptr<AIModuleCommandHandling> handler);
std::shared_ptr<AIModuleCommandHandling> installedModuleCommandHandler(DesktopModule module);

}  // namespace Orvanta

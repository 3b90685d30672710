#pragma once
// The assistant's Rada Rozev commands: race settings, start, pause, retry,
// the friend lobby, spectating, timed key pulses the keyboard can take over,
// and the garage (vehicle setups by patch, parts, the driver profile), each
// answered with the rally's status text, which the app data's rada_rozev
// scope shows too.
//
// Thread: main thread. Failures: AIAppControlError values; a refused command
// changes nothing, except a setup stored before its share failed.
#include "app/commands/control/AIModuleCommandHandling.h"

namespace Orvanta {

class RallySession;

class AIRadaRozevControl final : public AIModuleCommandHandling {
 public:
  QCoro::Task<AIControlReply> handleModuleCommand(AppModel& model, QString command, AIControlArguments arguments,
                                                  AIControlProgress progress, std::stop_token stop) override;
};

// The rally's session as the model makes it; none without the rally game.
RallySession* radaRozevSession(AppModel& model);
QString radaRozevStatusText(const RallySession& session);

void installRadaRozevControl();

}  // namespace Orvanta

#pragma once
// The assistant's Lunar Lander commands: vehicle and world, terrain, the
// attempt's start, pause, resume and dismissal, the camera, timed control
// pulses and planned assisted landings, each answered with the telemetry
// document (also the app data's lunar_lander scope, without the survey).
//
// Thread: main thread; planning runs on the thread pool over a copy of the
// flight. Failures: AIAppControlError values; a refused command changes
// nothing.
#include "app/commands/control/AIModuleCommandHandling.h"

namespace Orvanta {

class LanderGameSession;

class AILunarLanderControl final : public AIModuleCommandHandling {
 public:
  QCoro::Task<AIControlReply> handleModuleCommand(AppModel& model, QString command, AIControlArguments arguments,
                                                  AIControlProgress progress, std::stop_token stop) override;
};

LanderGameSession* lunarLanderSession(const AppModel& model);

void installLunarLanderControl();

}  // namespace Orvanta

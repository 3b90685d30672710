#pragma once
// The assistant's Divadera Arena commands: the match settings, start, pause,
// retry, the online room (host, join, ready, leave) and timed key pulses
// that the keyboard can take over at any moment, each answered with the
// arena's status text, which the app data's divadera_arena scope shows too.
//
// Thread: main thread. Failures: AIAppControlError values; a refused
// command changes nothing (a pulse taken over leaves the match to its new
// owner).
#include "app/commands/control/AIModuleCommandHandling.h"

namespace Orvanta {

class DivaderaSession;

class AIDivaderaArenaControl final : public AIModuleCommandHandling {
 public:
  QCoro::Task<AIControlReply> handleModuleCommand(AppModel& model, QString command, AIControlArguments arguments,
                                                  AIControlProgress progress, std::stop_token stop) override;
};

// The arena's session as the model makes it; none without the arena game.
DivaderaSession* divaderaArenaSession(AppModel& model);
QString divaderaArenaStatusText(const DivaderaSession& session);

void installDivaderaArenaControl();

}  // namespace Orvanta

#pragma once
// The assistant's DJ deck commands: transport, tempo, filters and gain of
// the selected track, the crossfader and the AI mix between the decks, each
// answered with the selected track's status line. Installed into module
// control by the lifecycle.
//
// Thread: main thread. Failures: AIAppControlError values; nothing changes
// on a refused command.
#include "app/commands/control/AIModuleCommandHandling.h"

namespace Orvanta {

class DJDeckControlling;

class AIDJDeckControl final : public AIModuleCommandHandling {
 public:
  QCoro::Task<AIControlReply> handleModuleCommand(AppModel& model, QString command, AIControlArguments arguments,
                                                  AIControlProgress progress, std::stop_token stop) override;
};

// The steps of every load of a file the assistant may read: the mix ends,
// the file decodes on the thread pool and goes onto `deck`, Track 2 follows
// Track 1's tempo and the deck takes the crossfader's gain. Fails with the
// deck's load failure, the deck left as that leaves it.
QCoro::Task<std::expected<void, AIAppControlError>> loadDJTrackFile(AppModel& model, DJDeckControlling& deck,
                                                                    QUrl url);

void installDJDeckControl();

}  // namespace Orvanta

// The model's last act before the process ends: stop every long-running
// activity it owns, in a fixed order, then release the keep-awake session.
// Nothing is awaited; a service that is absent is skipped, except the
// documents model, which is made here if it never was so that it is stopped.
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

template <typename Service, typename Stop>
void stopIfPresent(const std::unique_ptr<Service>& service, Stop stop) {
  if (service) stop(*service);
}

}  // namespace

void AppModel::prepareForTermination() {
  auto& work = services_.workServices;
  stopIfPresent(work.mcpControl, [](auto& mcp) { mcp.shutdown(); });
  cancelTodoReminderRescheduleTasks();
  if (auto* madeDocuments = documents()) {
    madeDocuments->cancelTask();
    madeDocuments->clearRequestReview();
  }
  stopIfPresent(services_.aiChatSession, [](auto& chat) { chat.cancelRequest(); });
  stopIfPresent(work.aiChatDictation, [](auto& dictation) { dictation.stop(); });
  stopIfPresent(services_.xAIRealtimeVoice, [](auto& voice) { voice.stop(); });
  stopIfPresent(work.vocabularyStudy, [](auto& study) { study.stopForTermination(); });
  cancelDJAIMix(false);
  stopIfPresent(services_.synthesizer, [](auto& synthesizer) { synthesizer.setActive(false); });
  stopIfPresent(work.djDeck, [](auto& deck) { deck.stopForTermination(); });
  stopIfPresent(work.djScratchDeck, [](auto& deck) { deck.stopForTermination(); });
  stopIfPresent(services_.videoEditor, [](auto& editor) { editor.prepareForTermination(); });
  stopIfPresent(work.audioRecorder, [](auto& recorder) { recorder.stopForTermination(); });

  if (auto stopped = stopPowerInPlace(); !stopped) {
    // The watchdog restores the closed-lid setting once the process is gone.
    schedulePowerRestoration(stopped.error(), true, std::nullopt);
    return;
  }
  if (powerRestorationIsPending_) clearPowerRestoration();
  finishEndingSession(std::nullopt);
}

}  // namespace Orvanta

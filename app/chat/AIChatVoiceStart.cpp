/*
 * Readies the audio and captures the app data for a voice conversation that is about to start. No
 * state is kept between calls; everything is read from the model or the installed capture at that
 * moment.
 */
#include "app/chat/AIChatVoiceStart.h"

#include <QDateTime>
#include <QTimeZone>

#include "app/assistant/prompts/AIAppDataCapturing.h"
#include "app/model/AppModel.h"
#include "app/model/RealtimeVoiceAudioPreparationError.h"

namespace Orvanta {

namespace {
// A model without a recorder counts as not busy.
bool voiceRecorderIsBusy(const AppModel& model) {
  const auto* recorder = model.audioRecorder();
  if (!recorder) return false;
  const auto phase = recorder->state().phase;
  using Phase = AudioRecorderState::Phase;
  return phase == Phase::preparing || phase == Phase::recording || phase == Phase::stopping;
}
}  // namespace

AIAppDataSnapshot captureAppDataSnapshot() {
  const QDateTime now = QDateTime::currentDateTime();
  if (const auto capturing = installedAIAppDataCapturing()) return capturing->captureAIAppDataSnapshot(now, std::nullopt);
  AIAppDataSnapshot snapshot;
  snapshot.capturedAt = now;
  snapshot.localTimeZoneIdentifier = QString::fromUtf8(QTimeZone::systemTimeZoneId());
  return snapshot;
}

QCoro::Task<std::expected<void, QString>> prepareVoiceAudio(QPointer<AppModel> model) {
  if (!model) co_return {};
  // Tested before the visualizer is touched, so a refused start leaves the visualizer running.
  if (voiceRecorderIsBusy(*model)) {
    co_return std::unexpected(message(RealtimeVoiceAudioPreparationError::audioRecorderIsActive));
  }
  if (auto* visualizer = model->systemAudioVisualizer()) {
    // The model is not used after this wait, so it needs no second null test.
    auto stopping = visualizer->stop();
    co_await std::move(stopping);
  }
  co_return {};
}

}  // namespace Orvanta

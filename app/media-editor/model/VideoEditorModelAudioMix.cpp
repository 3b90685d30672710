// The preview's audio mix, rebuilt from the tracks and clips without a new
// composition (at once, or once 90 ms after a burst of slider edits), the
// meter users that decide whether the lanes' taps meter, and the debounced
// picture refresh of edits that change only how the picture is drawn.
#include <utility>

#include "app/media-editor/model/VideoEditorModel.h"

namespace Orvanta {

namespace {

constexpr double audioMixRefreshDelaySeconds = 0.09;
constexpr double visualRefreshDelaySeconds = 0.03;

}  // namespace

void VideoEditorModel::refreshAudioMix() {
  if (batchIsActive_) return;
  // Counted also without a composition: a rebuild in flight sees the change
  // and refreshes once more as it publishes.
  ++audioMixRevision_;
  if (!composition_) return;
  // The old mix's taps leave the meter with it.
  outputMeter_->removeAll();
  audioMix_ = makeAudioMix(*composition_, audioLanes_, tracks_, *clips_, meterUsers_ >= 1,
                           laneTapMaker_ ? laneTapMaker_ : equalizerTapMaker());
  // A rebuild in flight gives its new item the mix of the model as it
  // publishes; until then the paused old item needs none.
  if (!isRebuilding_) refreshPlayerItem();
}

void VideoEditorModel::scheduleAudioMixRefresh() {
  // The save follows the refresh; until then the edit is unsaved.
  unsavedEdits_ = true;
  audioMixRefreshTimer_ = clock_->startTimer(audioMixRefreshDelaySeconds, [this] {
    editTail();
    refreshAudioMix();
  });
}

void VideoEditorModel::addMeterUser() {
  ++meterUsers_;
  emit meterUsersChanged();
  if (meterUsers_ == 1) refreshAudioMix();
}

void VideoEditorModel::removeMeterUser() {
  if (meterUsers_ == 0) return;
  --meterUsers_;
  emit meterUsersChanged();
  if (meterUsers_ == 0) refreshAudioMix();
}

void VideoEditorModel::adoptComposition(MediaComposition composition, std::vector<VideoEditorAudioLane> lanes) {
  composition_ = std::move(composition);
  audioLanes_ = std::move(lanes);
  previewCropState_->update(*clips_);
  previewColorState_->update(*clips_);
  refreshAudioMix();
}

void VideoEditorModel::scheduleVisualRefresh() {
  if (batchIsActive_ || !composition_) return;
  const int generation = ++visualGeneration_;
  visualTimer_ = clock_->startTimer(visualRefreshDelaySeconds, [this, generation] {
    if (generation != visualGeneration_) return;
    [[maybe_unused]] auto run = runVisualRefresh(QPointer<VideoEditorModel>(this), generation);
  });
}

}  // namespace Orvanta

// The microphone: start and stop under request ids, the input watch, the
// monitor and gain, and the capture of a texture for the selected track.
#include <QPointer>

#include <cmath>

#include "app/platform/threads/ThreadPoolWork.h"
#include "app/platform/audio/AudioInputCapture.h"
#include "app/synth/service/SynthesizerService.h"

namespace Orvanta {

namespace {

using Edit = SynthStudioEdit::Kind;

constexpr double staleInputSeconds = 3.0;

// The source used when no factory is set. It passes on the PCM chunks, drops the level samples and
// reduces a start error to its message.
class SoundServerMicrophone final : public SynthesizerService::MicrophoneSource {
 public:
  std::optional<AudioInputDevice> builtInDevice() override { return builtInInputDevice(); }
  std::expected<void, QString> start(const AudioInputDevice& device,
                                     std::function<void(const RecorderPCMChunk&)> onChunk) override {
    auto started = capture_.start(device, false, std::move(onChunk), [](const RecorderLevelSample&) {});
    if (!started) return std::unexpected(started.error().message());
    return {};
  }
  void stop() override { capture_.stop(); }

 private:
  AudioRecorderInputCapture capture_;
};

// Amplitude, not power: 0 dB gives 1, 12 dB about 3.98 and 24 dB about 15.8.
double linearGain(double decibels) { return std::pow(10.0, decibels / 20); }

// Stops on a worker: the capture's stop waits for its loop thread.
void stopOnWorker(std::shared_ptr<SynthesizerService::MicrophoneSource> capture) {
  if (!capture) return;
  if (QCoreApplication::instance() == nullptr) {
    capture->stop();
    return;
  }
  // The task owns a reference, so the capture lives until its stop returns, even if the service is
  // gone by then.
  QThreadPool::globalInstance()->start([capture = std::move(capture)] { capture->stop(); });
}

}  // namespace

std::shared_ptr<const SynthMicTexture> SynthesizerService::trackTexture(int track) const {
  if (track < 0 || track >= SynthTrackStudio::trackCount) return nullptr;
  return trackTextures_[static_cast<std::size_t>(track)];
}

// The texture alone does not decide it: choosing another instrument leaves the texture on the
// track and changes only the ID.
bool SynthesizerService::selectedTrackIsMicrophoneSample() const {
  const auto index = static_cast<std::size_t>(selectedTrack_);
  return trackTextures_[index] && trackSettings_[index].instrumentID == QLatin1StringView("micSample");
}

// The starting flag goes up before the coroutine runs, so a second call during the device lookup
// returns at once.
void SynthesizerService::enableMicrophone() {
  if (!isActive_ || studioBusy_ || studioRecordsOrWaits() || microphoneEnabled_ || microphoneStarting_) return;
  microphoneRequest_ = QUuid::createUuid();
  microphoneStarting_ = true;
  emit microphoneChanged();
  startMicrophone(microphoneRequest_);
}

// Waits twice on a worker, for the device and for the capture to open. After each wait it compares
// its request id with the current one, as the service may have stopped, restarted or been
// destroyed meanwhile.
QCoro::Task<void> SynthesizerService::startMicrophone(QUuid request) {
  QPointer<SynthesizerService> self(this);
  // No permission question here: the device lookup is the wait.
  std::shared_ptr<MicrophoneSource> capture =
      microphoneSourceFactory_ ? microphoneSourceFactory_() : std::make_unique<SoundServerMicrophone>();
  ThreadPoolWork<std::optional<AudioInputDevice>> looking{[capture] { return capture->builtInDevice(); }};
  const auto device = co_await looking;
  if (!self || microphoneRequest_ != request || !isActive_) co_return;
  microphoneStarting_ = false;
  emit microphoneChanged();
  // The studio may have become busy during the lookup. The starting flag is already down, so the
  // user can enable the microphone again later.
  if (studioBusy_ || studioRecordsOrWaits()) co_return;
  if (!device) {
    setStudioMessage(tr("No built-in microphone is available on this computer."));
    co_return;
  }
  // The monitor plays through the output: a lost or failed one is tried again.
  startIfActive();
  // Each start gets its own input state, bound to the track selected now. Its address also tells
  // this start from a later one after the second wait.
  auto input = std::make_shared<SynthMicInputState>(selectedTrack_);
  microphoneInput_ = input;
  auto install = std::make_unique<SynthMicInstall>();
  install->state = input;
  engine_.post(SynthRendererCommand::install(std::move(install)));
  if (!audio_.isRunning()) engine_.applyWhileStopped();
  // The handler holds the input state only: it touches nothing else.
  ThreadPoolWork<std::expected<void, QString>> starting{[capture, device = *device, input] {
    return capture->start(device, [input](const RecorderPCMChunk& chunk) { input->ingest(chunk); });
  }};
  const auto started = co_await starting;
  if (!self) {
    stopOnWorker(capture);
    co_return;
  }
  // A stop or a new start while the capture opened wins.
  if (microphoneRequest_ != request || microphoneInput_ != input) {
    stopOnWorker(capture);
    co_return;
  }
  if (!started) {
    microphoneInput_.reset();
    // An install without a state takes the renderer's input away again.
    engine_.post(SynthRendererCommand::install(std::make_unique<SynthMicInstall>()));
    if (!audio_.isRunning()) engine_.applyWhileStopped();
    stopOnWorker(capture);
    setStudioMessage(started.error());
    co_return;
  }
  microphoneCapture_ = std::move(capture);
  microphoneEnabled_ = true;
  // The watch counts its three seconds from here, not from the request, so a slow opening does not
  // use them up.
  microphoneGeneration_ = 0;
  microphoneLastInput_ = clock_->uptime();
  microphoneMonitoring_ = false;
  applyMicrophoneToRenderer();
  emit microphoneChanged();
  setStudioMessage(microphoneOnText());
}

QString SynthesizerService::microphoneOnText() {
  return tr("Mic is on. Rub or tap near it, then capture the last second to play it with keys.");
}

// Can be called in any state. The new id makes a start still waiting give up and stop its own
// capture, and the signal goes out only if something was on or held a value.
void SynthesizerService::stopMicrophone() {
  microphoneRequest_ = QUuid::createUuid();
  const bool changed = microphoneStarting_ || microphoneEnabled_ || microphoneMonitoring_ || microphoneLevel_ != 0 ||
                       microphoneFrames_ != 0 || microphoneInput_ || microphoneCapture_;
  microphoneStarting_ = false;
  if (microphoneInput_) {
    microphoneInput_.reset();
    engine_.post(SynthRendererCommand::install(std::make_unique<SynthMicInstall>()));
    if (!audio_.isRunning()) engine_.applyWhileStopped();
  }
  // The capture may still deliver chunks after this returns. They go into the input state, which
  // its handler keeps alive.
  stopOnWorker(std::move(microphoneCapture_));
  microphoneCapture_.reset();
  microphoneEnabled_ = false;
  microphoneMonitoring_ = false;
  microphoneLevel_ = 0;
  microphoneFrames_ = 0;
  if (changed) emit microphoneChanged();
}

void SynthesizerService::watchMicrophone() {
  if (!microphoneEnabled_ || !microphoneInput_) return;
  const double level = microphoneInput_->level();
  const auto frames = static_cast<std::int64_t>(microphoneInput_->count());
  if (level != microphoneLevel_ || frames != microphoneFrames_) {
    microphoneLevel_ = level;
    microphoneFrames_ = frames;
    emit microphoneChanged();
  }
  const std::uint64_t generation = microphoneInput_->generation();
  const double now = clock_->uptime();
  // Only the generation decides whether input is alive; an unchanged level or frame count does not
  // make it stale.
  if (generation != microphoneGeneration_) {
    microphoneGeneration_ = generation;
    microphoneLastInput_ = now;
  } else if (now - microphoneLastInput_ > staleInputSeconds) {
    stopMicrophone();
    setStudioMessage(tr("Microphone input stopped. Enable the mic to reconnect."));
  }
}

// Without an input state this does nothing. A gain set while the microphone is off is kept and
// applied at the next start.
void SynthesizerService::applyMicrophoneToRenderer() {
  // The input state is shared with the render thread, which reads both as
  // atomics.
  if (microphoneInput_) microphoneInput_->setMonitoring(microphoneMonitoring_, linearGain(microphoneGainDB_));
}

void SynthesizerService::setMicrophoneMonitoring(bool on) {
  // Recording refuses to start while monitoring is on, and this refuses the switch during a take,
  // so the two stay apart.
  if (!microphoneEnabled_ || studioRecordsOrWaits()) return;
  const bool changed = microphoneMonitoring_ != on;
  microphoneMonitoring_ = on;
  applyMicrophoneToRenderer();
  if (changed) emit microphoneChanged();
}

void SynthesizerService::setMicrophoneGainDB(double decibels) {
  // 30 becomes 24 and -5 becomes 0, while NaN and both infinities become 12, so an infinite value
  // does not reach the upper limit.
  const double value = std::isfinite(decibels) ? std::clamp(decibels, 0.0, 24.0) : 12.0;
  const bool changed = value != microphoneGainDB_;
  microphoneGainDB_ = value;
  applyMicrophoneToRenderer();
  if (changed) emit microphoneChanged();
}

QCoro::Task<void> SynthesizerService::captureMicTexture() {
  if (!microphoneEnabled_ || studioBusy_ || studioRecordsOrWaits() || !microphoneInput_) co_return;
  const int track = selectedTrack_;
  const auto index = static_cast<std::size_t>(track);
  // The status sets hasAudio for notes too, so it means recorded audio only when the note count is
  // zero. Such a track is left alone; one with notes goes on and gets the texture.
  if (index < studioStatus_.tracks.size() && studioStatus_.tracks[index].hasAudio &&
      studioStatus_.tracks[index].noteCount == 0)
    co_return;
  // With too little sound so far, the microphone stays on and keeps listening.
  if (microphoneInput_->count() < SynthMicTexture::minimumSamples) co_return;
  QPointer<SynthesizerService> self(this);
  // The history is read once the capture's handler can no longer run.
  std::shared_ptr<SynthMicInputState> input = microphoneInput_;
  std::shared_ptr<MicrophoneSource> capture = microphoneCapture_;
  // Taken out before stopMicrophone, which would otherwise queue a stop of its own. The worker
  // below can then stop the capture and read the history in that order.
  microphoneCapture_.reset();
  stopMicrophone();
  setStudioBusy(true);
  ThreadPoolWork<std::expected<std::shared_ptr<const SynthMicTexture>, QString>> making{[capture, input] {
    if (capture) capture->stop();
    const std::vector<float> samples = input->recentSamples();
    return SynthMicTexture::make(samples);
  }};
  auto texture = co_await making;
  if (!self) co_return;
  if (!texture) {
    setStudioMessage(tr("No usable mic sound. Enable the mic and try a louder swipe or tap."));
    setStudioBusy(false);
    co_return;
  }
  // This comes before the settings change: when the input is first turned on, it copies the
  // controls' sound into the selected track and would overwrite the instrument set below.
  enableTrackInput();
  TrackSettings& settings = trackSettings_[index];
  settings.instrumentID = QStringLiteral("micSample");
  settings.sound.instrument = SynthInstrument::aetherGlass;
  // The texture is stored before trackSoundChanged emits its signal, so listeners already see a
  // microphone sample. The track is the one selected when the capture began, even if the selection
  // has moved.
  installTrackTexture(track, std::move(*texture));
  trackSoundChanged(track);
  setStudioMessage(tr("Mic texture ready. Play the keyboard or record MIDI; the microphone is off."));
  setStudioBusy(false);
}

// The caller passes a valid track. The service and the edit share one read-only texture, and the
// service's copy is what sessions and the status read.
void SynthesizerService::installTrackTexture(int track, std::shared_ptr<const SynthMicTexture> texture) {
  trackTextures_[static_cast<std::size_t>(track)] = texture;
  auto edit = SynthStudioEdit::make(Edit::trackTexture, track);
  edit->texture = std::move(texture);
  postStudio(std::move(edit));
}

}  // namespace Orvanta

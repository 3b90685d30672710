#pragma once
// Voice processing of one capture stream: noise suppression, gain control
// and echo cancellation against what the program plays. The work is done by
// libOrvantaVoiceProcessing.so (app/platform/audio/voice-processing/), a
// module of ours over webrtc-audio-processing, opened on the first
// processor instead of linked: a start that records nothing loads none of
// it. It is looked for beside the executable, then in ../libexec/orvanta.
//
// Frames are 10 ms: sampleRate / 100 frames of every channel, interleaved;
// VoiceFrameCutter cuts a capture's fragments into them.
//
// Owner: whoever made the processor (a capture's engine); made and
// destroyed off the audio thread.
// Thread: processNearEnd and feedFarEnd allocate nothing and may run in an
// audio callback; feed both from one thread (the module serialises the two
// ends with a lock of its own otherwise).
// Failures: make() says why no processor could be had (a missing module
// names the paths looked at); a refused frame is left as it was.
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

struct OrvantaVoiceProcessor;

namespace Orvanta {

enum class VoiceProcessingError {
  moduleMissing,
  moduleUnusable,
  unsupportedSettings,
  startFailed,
  wrongFrameSize,
  processingFailed,
};

std::string_view message(VoiceProcessingError error);

struct VoiceProcessingFailure {
  VoiceProcessingError error;
  // The module's path, or the loader's own reason.
  QString detail;

  QString text() const;
};

enum class NoiseSuppressionLevel { off, low, moderate, high, veryHigh };

struct VoiceProcessingSettings {
  // 8000, 16000, 32000, 44100 or 48000, for both ends.
  int sampleRate = 48'000;
  // 1 or 2 each.
  int nearChannels = 1;
  int farChannels = 1;
  NoiseSuppressionLevel noiseSuppression = NoiseSuppressionLevel::high;
  bool gainControl = false;
  bool echoCancellation = false;
  // How long the far end plays before its echo reaches the near end (0 to 500).
  int echoDelayMilliseconds = 0;

  // What the recorder runs on the default input: noise suppression with
  // gain control off, no echo cancellation.
  static VoiceProcessingSettings recorder(int sampleRate, int channels);
};

namespace audio {
// The module's calls a processor makes after its creation.
struct VoiceModuleCalls {
  int (*processNearEnd)(OrvantaVoiceProcessor*, float*, std::size_t) = nullptr;
  int (*feedFarEnd)(OrvantaVoiceProcessor*, const float*, std::size_t) = nullptr;
  void (*destroy)(OrvantaVoiceProcessor*) = nullptr;
};
struct LoadedVoiceModule;
}  // namespace audio

class VoiceProcessor {
 public:
  static QStringList installedModulePaths();
  // From the installed module.
  static std::expected<std::unique_ptr<VoiceProcessor>, VoiceProcessingFailure> make(
      const VoiceProcessingSettings& settings);
  // From the module at `modulePath`.
  static std::expected<std::unique_ptr<VoiceProcessor>, VoiceProcessingFailure> make(
      const VoiceProcessingSettings& settings, const QString& modulePath);

  ~VoiceProcessor();
  VoiceProcessor(const VoiceProcessor&) = delete;
  VoiceProcessor& operator=(const VoiceProcessor&) = delete;

  const VoiceProcessingSettings& settings() const { return settings_; }
  // Samples (all channels) in one 10 ms frame of each end.
  std::size_t nearFrameSamples() const { return nearScratch_.size(); }
  std::size_t farFrameSamples() const { return farScratch_.size(); }

  // One captured frame, processed in place.
  std::expected<void, VoiceProcessingError> processNearEnd(std::span<float> interleaved);
  std::expected<void, VoiceProcessingError> processNearEnd(std::span<std::int16_t> interleaved);
  // One played frame, the echo canceller's reference.
  std::expected<void, VoiceProcessingError> feedFarEnd(std::span<const float> interleaved);
  std::expected<void, VoiceProcessingError> feedFarEnd(std::span<const std::int16_t> interleaved);

 private:
  static std::expected<std::unique_ptr<VoiceProcessor>, VoiceProcessingFailure> make(
      const VoiceProcessingSettings& settings, const audio::LoadedVoiceModule& module);
  VoiceProcessor(const audio::VoiceModuleCalls& module, OrvantaVoiceProcessor* processor,
                 const VoiceProcessingSettings& settings);

  audio::VoiceModuleCalls module_;
  OrvantaVoiceProcessor* processor_;
  VoiceProcessingSettings settings_;
  // 16-bit frames are converted here, one buffer per end since the two
  // ends may be fed from different threads.
  std::vector<float> nearScratch_;
  std::vector<float> farScratch_;
};

// Cuts a capture's fragments of any length into the processor's 10 ms
// frames, in place: what comes back is the processed input one frame
// (10 ms) late, silence at first.
//
// Owner: the capture's engine, beside its processor, which must outlive it.
// Thread: one at a time; allocates nothing after construction.
class VoiceFrameCutter {
 public:
  explicit VoiceFrameCutter(VoiceProcessor& processor);

  // Interleaved 16-bit samples of the processor's near-end channels. A
  // frame the processor refuses passes through as it was; the first such
  // failure of the fragment is returned.
  std::expected<void, VoiceProcessingError> processNearEnd(std::span<std::int16_t> interleaved);

 private:
  VoiceProcessor& processor_;
  std::vector<std::int16_t> pending_;
  std::vector<std::int16_t> ready_;
  std::size_t filled_ = 0;
};

}  // namespace Orvanta

/*
 * Checks the caller's settings, builds one configured webrtc-audio-processing instance per handle
 * and runs 10 ms frames through it. Near-end audio comes back processed in the caller's own
 * buffer, while far-end audio is only a reference and its output stays in scratch. The library
 * wants one pointer per channel, so interleaved samples are split into the handle's scratch
 * buffers first. Both feeds need a handle from a successful create, and none may be used after
 * destroy.
 */
#include "app/platform/audio/voice-processing/VoiceProcessingEntry.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <vector>

#define ORVANTA_VOICE_EXPORT extern "C" __attribute__((visibility("default")))

struct OrvantaVoiceProcessor {
  std::unique_ptr<webrtc::AudioProcessing> processing;
  // These two also define the accepted frame size: at 48000 Hz in stereo, num_frames() is 480 and
  // num_samples() is 960.
  webrtc::StreamConfig nearStream;
  webrtc::StreamConfig farStream;
  bool echoCancellation = false;
  int echoDelayMilliseconds = 0;
  // One 10 ms frame per channel, made at creation so that processing
  // allocates nothing.
  std::vector<float> nearChannels;
  std::vector<float> farChannels;
};

namespace {

// channelRuns fills exactly this many pointers, so raising the limit means extending its
// initialiser too.
constexpr int maximumVoiceChannels = 2;

bool takesSettings(const OrvantaVoiceSettings& settings) {
  constexpr std::array rates{8'000, 16'000, 32'000, 44'100, 48'000};
  // The ABI number is tested first, and the short circuit keeps the remaining fields unread when
  // the caller's struct may be laid out differently. Each listed rate divides by 100, so 10 ms is
  // a whole number of frames, 441 at 44100 Hz.
  return settings.abi == ORVANTA_VOICE_PROCESSING_ABI &&
         std::find(rates.begin(), rates.end(), settings.sampleRate) != rates.end() && settings.nearChannels >= 1 &&
         settings.nearChannels <= maximumVoiceChannels && settings.farChannels >= 1 &&
         settings.farChannels <= maximumVoiceChannels &&
         settings.noiseSuppression >= orvantaVoiceNoiseSuppressionOff &&
         settings.noiseSuppression <= orvantaVoiceNoiseSuppressionVeryHigh && settings.echoDelayMilliseconds >= 0 &&
         settings.echoDelayMilliseconds <= 500;
}

// Pointers to each channel's run of `scratch` (frames long).
std::array<float*, maximumVoiceChannels> channelRuns(std::vector<float>& scratch, size_t frames) {
  // For mono the second pointer is one past the end of the scratch. It may be formed but not read,
  // and the library goes by the stream's channel count.
  return {scratch.data(), scratch.data() + frames};
}

void deinterleave(const float* interleaved, size_t frames, size_t channels, std::vector<float>& scratch) {
  for (size_t frame = 0; frame < frames; ++frame) {
    for (size_t channel = 0; channel < channels; ++channel) {
      // With 480 stereo frames, frame 2 of channel 1 is read from index 2 * 2 + 1 = 5 and written
      // to 480 + 2 = 482.
      scratch[channel * frames + frame] = interleaved[frame * channels + channel];
    }
  }
}

// Returning false can leave the processor half configured, so the caller must discard it rather
// than use it.
bool makesProcessing(OrvantaVoiceProcessor& processor, const OrvantaVoiceSettings& settings) {
  webrtc::Config config;
  // The experimental gain control would move the input's level even with
  // gain control off.
  config.Set<webrtc::ExperimentalAgc>(new webrtc::ExperimentalAgc(false));
  if (settings.echoCancellation) {
    // A desktop's reported latencies are rough: let the canceller find the
    // delay itself over a longer filter.
    config.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(true));
    config.Set<webrtc::DelayAgnostic>(new webrtc::DelayAgnostic(true));
  }
  processor.processing.reset(webrtc::AudioProcessing::Create(config));
  if (!processor.processing) return false;
  webrtc::AudioProcessing& processing = *processor.processing;

  processor.nearStream = webrtc::StreamConfig(settings.sampleRate, settings.nearChannels);
  processor.farStream = webrtc::StreamConfig(settings.sampleRate, settings.farChannels);
  webrtc::ProcessingConfig streams;
  // Input and output share one format in each direction, which lets a frame be processed in place.
  streams.input_stream() = processor.nearStream;
  streams.output_stream() = processor.nearStream;
  streams.reverse_input_stream() = processor.farStream;
  streams.reverse_output_stream() = processor.farStream;
  if (processing.Initialize(streams) != webrtc::AudioProcessing::kNoError) return false;

  if (processing.high_pass_filter()->Enable(false) != 0) return false;
  // Off is -1 and has no counterpart in the library's enum, so it is handled before the cast.
  // Levels 0 to 3 match the library's low to very high.
  if (settings.noiseSuppression == orvantaVoiceNoiseSuppressionOff) {
    if (processing.noise_suppression()->Enable(false) != 0) return false;
  } else if (processing.noise_suppression()->set_level(
                 static_cast<webrtc::NoiseSuppression::Level>(settings.noiseSuppression)) != 0 ||
             processing.noise_suppression()->Enable(true) != 0) {
    return false;
  }
  if (settings.gainControl) {
    // The adaptive digital mode scales the samples themselves, so the caller needn't report or
    // adjust a microphone level.
    if (processing.gain_control()->set_mode(webrtc::GainControl::kAdaptiveDigital) != 0 ||
        processing.gain_control()->Enable(true) != 0) {
      return false;
    }
  } else if (processing.gain_control()->Enable(false) != 0) {
    return false;
  }
  if (processing.echo_cancellation()->Enable(settings.echoCancellation != 0) != 0) return false;
  if (settings.echoCancellation &&
      processing.echo_cancellation()->set_suppression_level(webrtc::EchoCancellation::kHighSuppression) != 0) {
    return false;
  }
  processor.echoCancellation = settings.echoCancellation != 0;
  processor.echoDelayMilliseconds = settings.echoDelayMilliseconds;
  // Sized for all channels together, so the streams must be set before this. The zeros also serve
  // as the silent frame below.
  processor.nearChannels.assign(processor.nearStream.num_samples(), 0.0F);
  processor.farChannels.assign(processor.farStream.num_samples(), 0.0F);
  // The first far-end frame makes the library's render buffers: a silent
  // one now keeps that allocation off the audio thread.
  const auto runs = channelRuns(processor.farChannels, processor.farStream.num_frames());
  return processing.ProcessReverseStream(runs.data(), processor.farStream, processor.farStream, runs.data()) ==
         webrtc::AudioProcessing::kNoError;
}

}  // namespace

ORVANTA_VOICE_EXPORT int orvantaVoiceProcessingABI(void) { return ORVANTA_VOICE_PROCESSING_ABI; }

ORVANTA_VOICE_EXPORT OrvantaVoiceProcessor* orvantaVoiceCreate(const OrvantaVoiceSettings* settings, int* status) {
  // The status pointer is optional, so every outcome goes through this null check.
  const auto answer = [status](int code) {
    if (status) *status = code;
  };
  if (!settings || !takesSettings(*settings)) {
    answer(orvantaVoiceUnsupportedSettings);
    return nullptr;
  }
  // Running out of memory reaches the C caller as a status code, the same one as a refusal by the
  // library, instead of as an exception.
  try {
    auto processor = std::make_unique<OrvantaVoiceProcessor>();
    if (!makesProcessing(*processor, *settings)) {
      answer(orvantaVoiceProcessingFailed);
      return nullptr;
    }
    answer(orvantaVoiceOk);
    return processor.release();
  } catch (const std::bad_alloc&) {
    answer(orvantaVoiceProcessingFailed);
    return nullptr;
  }
}

ORVANTA_VOICE_EXPORT int orvantaVoiceProcessNearEnd(OrvantaVoiceProcessor* processor, float* interleaved,
                                                    size_t samples) {
  // `samples` counts every channel, and the exact match keeps the copy loops inside both the
  // caller's buffer and the scratch.
  if (!processor || !interleaved || samples != processor->nearStream.num_samples()) return orvantaVoiceWrongFrameSize;
  const size_t frames = processor->nearStream.num_frames();
  const size_t channels = processor->nearStream.num_channels();
  webrtc::AudioProcessing& processing = *processor->processing;
  // The delay must be set before every frame while the canceller runs.
  if (processor->echoCancellation) processing.set_stream_delay_ms(processor->echoDelayMilliseconds);
  // Mono is already one contiguous run, so the library works directly on the caller's buffer
  // without a copy.
  if (channels == 1) {
    float* const runs[] = {interleaved};
    return processing.ProcessStream(runs, processor->nearStream, processor->nearStream, runs) ==
                   webrtc::AudioProcessing::kNoError
               ? orvantaVoiceOk
               : orvantaVoiceProcessingFailed;
  }
  deinterleave(interleaved, frames, channels, processor->nearChannels);
  const auto runs = channelRuns(processor->nearChannels, frames);
  if (processing.ProcessStream(runs.data(), processor->nearStream, processor->nearStream, runs.data()) !=
      webrtc::AudioProcessing::kNoError) {
    return orvantaVoiceProcessingFailed;
  }
  // Stereo is written back only after success, so a refused frame never reaches the caller's
  // buffer.
  for (size_t frame = 0; frame < frames; ++frame) {
    for (size_t channel = 0; channel < channels; ++channel) {
      interleaved[frame * channels + channel] = runs[channel][frame];
    }
  }
  return orvantaVoiceOk;
}

ORVANTA_VOICE_EXPORT int orvantaVoiceFeedFarEnd(OrvantaVoiceProcessor* processor, const float* interleaved,
                                                size_t samples) {
  if (!processor || !interleaved || samples != processor->farStream.num_samples()) return orvantaVoiceWrongFrameSize;
  const size_t frames = processor->farStream.num_frames();
  // Even mono is copied here: the library writes its output over its input, and the caller's
  // samples are const. That output is left in the scratch until the next frame overwrites it.
  deinterleave(interleaved, frames, processor->farStream.num_channels(), processor->farChannels);
  const auto runs = channelRuns(processor->farChannels, frames);
  return processor->processing->ProcessReverseStream(runs.data(), processor->farStream, processor->farStream,
                                                     runs.data()) == webrtc::AudioProcessing::kNoError
             ? orvantaVoiceOk
             : orvantaVoiceProcessingFailed;
}

// Null is accepted, as deleting it does nothing.
ORVANTA_VOICE_EXPORT void orvantaVoiceDestroy(OrvantaVoiceProcessor* processor) { delete processor; }
